#pragma once
// One ONVIF device session: the login runs on its own thread and reports one status code; the
// network queries and sets then run on the caller's thread.

#include "CallbackGate.h"
#include "Crypto.h"
#include "OnvifHttp.h"
#include "OnvifSettings.h"
#include "OnvifSoap.h"
#include "OnvifWork.h"
#include "OwnedThread.h"

#include "DevLibRecords.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace onvif
{

class OnvifSession : public OnvifWork, public std::enable_shared_from_this<OnvifSession>
{
public:
    struct Params
    {
        std::string ip;
        int port = 0;
        std::string path;
        std::string user;
        std::string password;
        DevLibStatusCallback callback = nullptr;
        void* user_ptr = nullptr;
        int timeoutSeconds = kDefaultSoapTimeoutSeconds;
    };

    enum CallResult
    {
        CallOk,
        CallFault,
        CallAuthRejected,
        CallUnreachable,
        CallUnreadable,
        CallInternal
    };

    // Copies params (the caller wipes its own password).
    explicit OnvifSession(const Params& params);

    // Starts the login thread.
    void Start();
    // No callback after it returns; returns at once (a request in flight is cancelled), and the
    // login thread ends on its own (see Finished, Join).
    void Stop() override;
    // The login thread has run its last line (Join then returns at once).
    bool Finished() const { return m_finished.load(); }
    void Join() override;

    // Each blocks the caller for its requests and closes the connection when done.
    bool QueryNet(OnvifNetRecord& record);
    bool SetNet(const OnvifNetRecord& record);

    // Validation of a record before anything is sent (exposed for tests).
    static bool CheckNetRecord(const OnvifNetRecord& record);

private:
    struct NetState
    {
        NetInterface iface;
        uint8_t gateway[4] = {};
        int httpPort = 0;
        bool dnsKnown = false;
        DnsInfo dns;
    };

    void RunLogin();
    int Login();
    // Once, from the login thread.
    void Report(int code);
    CallResult Call(const char* action, const std::string& body, bool authenticated, SoapReply& reply);
    bool ReadNetState(NetState& state, const char* preferredToken);
    bool QueryNetOnce(OnvifNetRecord& record);
    bool SetNetOnce(const OnvifNetRecord& record);
    std::string Url() const;
    // Closes the connection once an operation (login, query, set) is over: idle sessions hold no socket.
    void EndOperation();

    Params m_params;
    devlib::ScopedWipe m_wipe; // the password, when the session goes
    std::atomic<bool> m_cancelled{false};
    devlib::CallbackGate m_gate;
    std::mutex m_callMutex; // one request at a time on the connection context
    OnvifHttp m_http;
    std::atomic<long> m_clockOffset{0};
    bool m_digest = false;       // under m_callMutex
    std::atomic<int> m_state{0}; // 0 starting, 1 open, 2 failed
    std::atomic<bool> m_finished{false};
    OwnedThread m_thread;
};

} // namespace onvif
