#pragma once
// One device handle: at most one login at a time, and the web session the last login opened.
//
// Login, our own challenge-response over the device's HTTP(S) port (see PROTOCOL.md):
//   POST /API/Web/Login/Challenge {"data":{"username"}} -> salt, iter, nonce, seq
//   POST /API/Web/Login {"data":{"username","seq","proof"}} -> Set-Cookie, token, device type
// where proof = HMAC-SHA256(PBKDF2-HMAC-SHA256(password, salt, iter, 32), "login"|user|nonce|seq).
// The password itself never leaves the program.

#include "CallbackGate.h"
#include "DevLibRecords.h"
#include "HandleTable.h" // devlibs_common
#include "MultidevWire.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace multidev
{

class LoginDevice : public std::enable_shared_from_this<LoginDevice>
{
public:
    static devlib::HandleTable<LoginDevice>& Table();

    // 0 when started; -1 when a login runs already or the request is unusable.
    int StartLogin(const WrapperLoginParam& param);
    int DeviceType() const { return m_deviceType.load(); }
    // Cancels a running login (its reply never comes) and ends an open web session.
    void Logout();

private:
    struct Session
    {
        bool open = false;
        bool https = false;
        std::string ip;
        int port = 0;
        std::string cookie;
        std::string token;
    };
    struct Attempt
    {
        LoginRequest request;
        DevLibLoginResultCallback callback = nullptr;
        void* user = nullptr;
        std::atomic<bool> cancel{false};
        devlib::CallbackGate gate{devlib::CallbackGate::Start::Held};
    };

    void Run(const std::shared_ptr<Attempt>& attempt);
    // The reply text for the program; fills session on success.
    std::string Exchange(Attempt& attempt, Session& session, int& deviceType);
    static void PostLogout(const Session& session);

    std::mutex m_mutex;
    std::shared_ptr<Attempt> m_attempt;
    Session m_session;
    std::atomic<int> m_deviceType{0};
};

} // namespace multidev
