#include "SealedTask.h"

#include "MultidevCrypto.h"
#include "SearchTargets.h"

namespace multidev
{

SealedTask::SealedTask(TaskKind kind, TaskRequest request, DevLibJsonCallback callback, void* user)
    : UdpTask(kind == TaskKind::Activate ? Type::Activate : Type::Update, callback, user), m_kind(kind),
      m_delayMs(request.delayMs), m_timeoutMs(request.timeoutMs)
{
    for (TaskDevice& d : request.devices)
    {
        if (!d.valid)
        {
            m_localResults.emplace_back(d.id, d.result);
            continue;
        }
        std::string keyBytes;
        Base64Decode(d.key, keyBytes);
        std::string plain = SealedPlainText(d);
        SealedBox box;
        const bool sealed = SealToDevice(keyBytes, SealedAad(kind, m_taskId, d.id), plain, box);
        Wipe(plain);
        if (!sealed)
        {
            m_localResults.emplace_back(d.id, "key error");
            continue;
        }
        m_pending[d.id].frame = BuildSealedFrame(kind, m_taskId, d.id, box.peerKey, box.box);
    }
    m_open = m_pending.size();
}

void SealedTask::Begin()
{
    for (const auto& r : m_localResults)
    {
        if (Finished())
            return;
        Report(r.first, r.second);
    }
    m_localResults.clear();
    if (m_open == 0)
    {
        Finish();
        return;
    }
    m_targets = SearchTargets::Current();
    SendPending();
    After(m_deadline, m_timeoutMs, static_cast<void (UdpTask::*)()>(&SealedTask::TimeOut));
}

void SealedTask::SendPending()
{
    for (const auto& p : m_pending)
    {
        if (p.second.answered)
            continue;
        for (const auto& to : m_targets)
            SendTo(p.second.frame, to);
    }
    After(m_timer, m_delayMs, static_cast<void (UdpTask::*)()>(&SealedTask::SendPending));
}

void SealedTask::OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint&)
{
    std::string id;
    std::string result;
    if (!ParseResultReply(data, size, m_kind, m_taskId, id, result))
        return;
    auto it = m_pending.find(id);
    if (it == m_pending.end() || it->second.answered)
        return; // not ours, or a repeated answer
    it->second.answered = true;
    --m_open;
    Report(id, result);
    if (m_open == 0)
        Finish();
}

void SealedTask::TimeOut()
{
    for (auto& p : m_pending)
    {
        if (p.second.answered)
            continue;
        p.second.answered = true;
        Report(p.first, "no response");
        if (Finished())
            return;
    }
    Finish();
}

void SealedTask::Report(const std::string& id, const std::string& result)
{
    const std::string text = BuildResultText(id, result);
    Deliver(text.c_str());
}

} // namespace multidev
