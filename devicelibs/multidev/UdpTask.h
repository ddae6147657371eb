#pragma once
// One search, range search, activation or update: its own UDP socket (so replies of other tasks
// never reach it), its timers on the library's loop, and the gate of its callback.

#include "CallbackGate.h"
#include "DevLibRecords.h"
#include "HandleTable.h" // devlibs_common

#include <asio.hpp>

#include <array>
#include <memory>
#include <string>

namespace multidev
{

class UdpTask : public std::enable_shared_from_this<UdpTask>
{
public:
    enum class Type
    {
        Search,
        Range,
        Activate,
        Update
    };

    UdpTask(Type type, DevLibJsonCallback callback, void* user);
    virtual ~UdpTask();

    static devlib::HandleTable<UdpTask>& Table();
    // Registers the task, starts it on the loop and returns its handle (0 when it cannot run).
    static int Start(const std::shared_ptr<UdpTask>& task);
    // Stops the task of handle when it is of one of the given types; no callback after the return.
    static void Stop(int handle, Type a, Type b);

    Type GetType() const { return m_type; }
    int Handle() const { return m_handle; }

protected:
    virtual void Begin() = 0;
    virtual void OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint& from) = 0;

    // Calls the program back unless the task was stopped; only on the loop.
    void Deliver(const char* text);
    void SendTo(const std::string& frame, const asio::ip::udp::endpoint& to);
    // Ends the task on the loop: no more frames, timers or callbacks.
    void Finish();
    bool Finished() const { return m_finished; }
    void After(asio::steady_timer& timer, int ms, void (UdpTask::*step)());

    asio::io_context& m_context;
    const std::string m_taskId;
    asio::steady_timer m_timer;
    asio::steady_timer m_deadline;

private:
    bool OpenSocket();
    void Receive();

    const Type m_type;
    const DevLibJsonCallback m_callback;
    void* const m_user;
    int m_handle = 0;
    bool m_finished = false;
    devlib::CallbackGate m_gate{devlib::CallbackGate::Start::Held};
    asio::ip::udp::socket m_socket;
    asio::ip::udp::endpoint m_from;
    std::array<char, 65536> m_buffer;
};

} // namespace multidev
