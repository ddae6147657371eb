#include "SearchTask.h"

#include "SearchTargets.h"

namespace multidev
{

SearchTask::SearchTask(const SearchRequest& request, bool valid, DevLibJsonCallback callback, void* user)
    : UdpTask(Type::Search, callback, user), m_request(request), m_valid(valid),
      m_seen(devlib::SearchCapFromEnvironment("MULTIDEV_SEARCH_CAP"))
{
}

void SearchTask::Begin()
{
    if (!m_valid)
    {
        End();
        return;
    }
    m_frame = BuildSearchFrame(m_taskId, m_request);
    m_targets = SearchTargets::Current();
    SendRound();
    After(m_deadline, m_request.timeoutMs, static_cast<void (UdpTask::*)()>(&SearchTask::End));
}

void SearchTask::SendRound()
{
    for (const auto& to : m_targets)
        SendTo(m_frame, to);
    // Another round goes out only if a full delay remains after it: with 1000 and 3000 ms the
    // second passes (2000 < 3000), the third does not.
    if (++m_roundsSent < kRounds && (m_roundsSent + 1) * m_request.delayMs < m_request.timeoutMs)
        After(m_timer, m_request.delayMs, static_cast<void (UdpTask::*)()>(&SearchTask::SendRound));
}

void SearchTask::OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint&)
{
    std::string text;
    std::string key;
    if (!ParseSearchReply(data, size, m_taskId, false, text, key) ||
        m_seen.insert(key) != devlib::CappedSeenSet<std::string>::Result::New)
        return;
    Deliver(text.c_str());
}

void SearchTask::End()
{
    m_seen.report("VEDUDIvirudi", unsigned(Handle()));
    Deliver(nullptr);
    Finish();
}

} // namespace multidev
