// One device's HTTP state: login challenges, sessions and transfer keys, under its own mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "SimCrypto.h"

class SimDevice;

class SimHttpDevice
{
public:
    explicit SimHttpDevice(std::shared_ptr<SimDevice> device);

    const std::shared_ptr<SimDevice>& device() const { return m_device; }

    struct ChallengeData
    {
        std::string salt;
        int iterations = 0;
        std::string nonce;
        int64_t seq = 0;
    };
    enum class LoginVerdict
    {
        Ok,
        Wrong,
        Locked,
        Inactive
    };
    // A fresh single-use challenge for user.
    LoginVerdict challenge(const std::string& user, ChallengeData& out);
    // Checks proof against the challenge seq (used up either way); counts failures against the
    // lockout. On Ok, cookie ("name=value") and token of a new session.
    LoginVerdict login(const std::string& user, int64_t seq, const std::string& proof, std::string& cookie,
                       std::string& token);

    // A new session as a successful login opens it; its life is op.http.session_ms (default
    // 30 min).
    void openSession(std::string& cookie, std::string& token);
    // The session named by a Cookie header value and an X-csrftoken value; false when none.
    bool sessionValid(const std::string& cookieHeader, const std::string& csrfToken) const;
    bool endSession(const std::string& cookieHeader);
    size_t sessionCount() const;
    void endAllSessions();

    // Transfer keys: a salt (16 random bytes, iter) and, on request, an X25519 key, each under a
    // single-use seq.
    struct SaltKey
    {
        std::string salt;
        int iterations = 0;
        int64_t seq = 0;
    };
    struct PublicKey
    {
        std::string pub;
        int64_t seq = 0;
    };
    SaltKey issueSalt();
    PublicKey issuePublicKey();
    // Secondary authentication: cipher == Base64(PBKDF2(password, salt, iter, salt length)).
    bool checkSecondaryAuth(int64_t seq, const std::string& cipher);
    // New password sent as "0" + Base64(ct || IV || tag) with "0" + Base64(peer key).
    bool decryptPassword(int64_t seq, const std::string& cipher, const std::string& peerKey,
                         std::string& plain);

private:
    struct Pending
    {
        std::string user;
        std::string nonce;
        std::string salt;
        int iterations = 0;
        std::chrono::steady_clock::time_point expires;
    };
    struct Session
    {
        std::string token;
        std::chrono::steady_clock::time_point expires;
    };
    struct TransKey
    {
        std::string salt;
        int iterations = 0;
        simcrypto::KeyPair keys;
        std::chrono::steady_clock::time_point expires;
    };
    std::string saltFor(const std::string& user) const;
    static std::string SessionId(const std::string& cookieHeader);
    void prune();

    std::shared_ptr<SimDevice> m_device;
    const std::string m_secret;
    mutable std::mutex m_mutex;
    int64_t m_nextSeq = 1;
    std::map<int64_t, Pending> m_challenges;
    std::map<std::string, Session> m_sessions; // session id -> session
    std::map<int64_t, TransKey> m_transKeys;
    std::string m_verifierFor; // password + salt the cached verifier belongs to
    std::string m_verifier;
};
