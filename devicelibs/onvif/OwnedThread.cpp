#include "OwnedThread.h"

namespace onvif
{

void OwnedThread::Start(std::function<void()> body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = std::thread(std::move(body));
}

OwnedThread::~OwnedThread()
{
    Join();
}

void OwnedThread::Join()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

} // namespace onvif
