#pragma once
// Activation or network update: each named device gets its secrets sealed to its own key and
// resent every `delay` ms until it answers; at the time-out every device still silent gets
// "no response". Each device is reported exactly once.

#include "MultidevWire.h"
#include "UdpTask.h"

#include <map>
#include <vector>

namespace multidev
{

class SealedTask : public UdpTask
{
public:
    SealedTask(TaskKind kind, TaskRequest request, DevLibJsonCallback callback, void* user);

protected:
    void Begin() override;
    void OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint& from) override;

private:
    struct Pending
    {
        std::string frame;
        bool answered = false;
    };
    void SendPending();
    void TimeOut();
    void Report(const std::string& id, const std::string& result);

    const TaskKind m_kind;
    const int m_delayMs;
    const int m_timeoutMs;
    std::vector<std::pair<std::string, std::string>> m_localResults;
    std::map<std::string, Pending> m_pending;
    size_t m_open = 0;
    std::vector<asio::ip::udp::endpoint> m_targets;
};

} // namespace multidev
