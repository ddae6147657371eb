#pragma once
// Range search: one probe per address of the range, paced, in two passes; each address that
// answers is handed over once; the null text follows a short wait after the last probe.

#include "MultidevWire.h"
#include "UdpTask.h"

#include <unordered_set>

namespace multidev
{

class RangeTask : public UdpTask
{
public:
    RangeTask(const RangeRequest& request, bool valid, DevLibJsonCallback callback, void* user);

protected:
    void Begin() override;
    void OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint& from) override;

private:
    void SendBatch();
    void End();

    static constexpr int kPasses = 2;
    static constexpr uint32_t kBatch = 256;
    static constexpr int kBatchGapMs = 2;
    static constexpr int kPassGapMs = 300;
    static constexpr int kLingerMs = 2000;

    const RangeRequest m_request;
    const bool m_valid;
    const unsigned short m_port;
    std::string m_frame;
    uint64_t m_next = 0;
    int m_pass = 0;
    std::unordered_set<uint32_t> m_seen;
};

} // namespace multidev
