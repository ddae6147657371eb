#include "UdpTask.h"

#include "IoEngine.h"
#include "MultidevCrypto.h"

#include <sys/socket.h>

namespace multidev
{

UdpTask::UdpTask(Type type, DevLibJsonCallback callback, void* user)
    : m_context(IoEngine::Instance().Context()), m_taskId(RandomHex(8)), m_timer(m_context),
      m_deadline(m_context), m_type(type), m_callback(callback), m_user(user), m_socket(m_context)
{
}

UdpTask::~UdpTask() = default;

devlib::HandleTable<UdpTask>& UdpTask::Table()
{
    static devlib::HandleCounter* counter = new devlib::HandleCounter(0x38000001);
    static devlib::HandleTable<UdpTask>* table = new devlib::HandleTable<UdpTask>(*counter);
    return *table;
}

int UdpTask::Start(const std::shared_ptr<UdpTask>& task)
{
    if (task->m_taskId.empty() || !task->OpenSocket())
        return 0;
    const int handle = Table().Add(task);
    if (handle == 0)
        return 0;
    task->m_handle = handle;
    try
    {
        asio::post(task->m_context,
                   [task]
                   {
                       task->Receive();
                       task->Begin();
                   });
    }
    catch (...)
    {
        // Not started: nothing of it may call back.
        Table().Take(handle);
        task->m_gate.close();
        throw;
    }
    task->m_gate.open();
    return handle;
}

void UdpTask::Stop(int handle, Type a, Type b)
{
    auto task = Table().Find(handle);
    if (!task || (task->m_type != a && task->m_type != b))
        return;
    task->m_gate.close();
    asio::post(task->m_context, [task] { task->Finish(); });
}

bool UdpTask::OpenSocket()
{
    asio::error_code ec;
    m_socket.open(asio::ip::udp::v4(), ec);
    if (ec)
        return false;
    m_socket.set_option(asio::socket_base::broadcast(true), ec);
    // Large searches answer in a burst; a deep queue keeps replies from being dropped.
    const int size = 8 * 1024 * 1024;
    // SO_RCVBUFFORCE may exceed the system limit but needs privileges; the plain option is capped
    // by the kernel. Neither failure stops the task, as bind overwrites ec.
    if (setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        m_socket.set_option(asio::socket_base::receive_buffer_size(size), ec);
    m_socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), 0), ec);
    return !ec;
}

void UdpTask::Receive()
{
    auto self = shared_from_this();
    m_socket.async_receive_from(asio::buffer(m_buffer), m_from,
                                [self](const asio::error_code& ec, size_t n)
                                {
                                    if (self->m_finished || ec == asio::error::operation_aborted)
                                        return;
                                    if (!ec && n > 0 && n < self->m_buffer.size())
                                        self->OnDatagram(self->m_buffer.data(), n, self->m_from);
                                    if (!self->m_finished)
                                        self->Receive();
                                });
}

void UdpTask::Deliver(const char* text)
{
    if (m_finished)
        return;
    m_gate.call([&] { m_callback(text, m_user); });
}

void UdpTask::SendTo(const std::string& frame, const asio::ip::udp::endpoint& to)
{
    asio::error_code ec;
    m_socket.send_to(asio::buffer(frame), to, 0, ec); // a lost frame is covered by the resends
}

void UdpTask::After(asio::steady_timer& timer, int ms, void (UdpTask::*step)())
{
    auto self = shared_from_this();
    timer.expires_after(std::chrono::milliseconds(ms));
    timer.async_wait(
        [self, step](const asio::error_code& ec)
        {
            if (!ec && !self->m_finished)
                ((*self).*step)();
        });
}

void UdpTask::Finish()
{
    // A posted Stop and the task's own end can both get here; the second call does nothing.
    if (m_finished)
        return;
    m_finished = true;
    m_timer.cancel();
    m_deadline.cancel();
    asio::error_code ec;
    m_socket.close(ec);
    Table().Take(m_handle);
}

} // namespace multidev
