#include "RangeTask.h"

#include "SearchTargets.h"

namespace multidev
{

RangeTask::RangeTask(const RangeRequest& request, bool valid, DevLibJsonCallback callback, void* user)
    : UdpTask(Type::Range, callback, user), m_request(request), m_valid(valid),
      m_port(SearchTargets::DevicePort())
{
}

void RangeTask::Begin()
{
    if (!m_valid)
    {
        End();
        return;
    }
    m_frame = BuildProbeFrame(m_taskId, m_request.oemType);
    m_next = m_request.first;
    SendBatch();
}

void RangeTask::SendBatch()
{
    const uint64_t last = m_request.last;
    for (uint32_t i = 0; i < kBatch && m_next <= last; ++i, ++m_next)
        SendTo(m_frame, asio::ip::udp::endpoint(asio::ip::address_v4(static_cast<uint32_t>(m_next)), m_port));
    if (m_next <= last)
    {
        After(m_timer, kBatchGapMs, static_cast<void (UdpTask::*)()>(&RangeTask::SendBatch));
        return;
    }
    if (++m_pass < kPasses)
    {
        m_next = m_request.first;
        After(m_timer, kPassGapMs, static_cast<void (UdpTask::*)()>(&RangeTask::SendBatch));
        return;
    }
    After(m_deadline, kLingerMs, static_cast<void (UdpTask::*)()>(&RangeTask::End));
}

void RangeTask::OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint& from)
{
    if (!from.address().is_v4())
        return;
    const uint32_t a = from.address().to_v4().to_uint();
    // Only addresses that were probed may answer, each once.
    if (a < m_request.first || a > m_request.last || m_seen.count(a))
        return;
    std::string text;
    std::string key;
    if (!ParseSearchReply(data, size, m_taskId, true, text, key))
        return;
    m_seen.insert(a);
    Deliver(text.c_str());
}

void RangeTask::End()
{
    Deliver(nullptr);
    Finish();
}

} // namespace multidev
