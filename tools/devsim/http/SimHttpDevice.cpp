/*
 * Keeps three expiring tables for one device: login challenges, sessions and transfer keys. A
 * login takes two calls, challenge and then login with the seq it gave out, and ends in
 * openSession. Transfer keys work alike: issueSalt comes before checkSecondaryAuth, issuePublicKey
 * before decryptPassword. m_mutex guards the tables, the seq counter and the cached verifier; it
 * is not held during key derivation or while the device state is updated.
 */
#include "SimHttpDevice.h"

#include <cstdlib>

#include "SimDevice.h"

namespace
{

constexpr auto kChallengeLife = std::chrono::seconds(30);
constexpr auto kSessionLife = std::chrono::minutes(30);
constexpr auto kTransKeyLife = std::chrono::seconds(120);
constexpr size_t kMaxPending = 4096;
constexpr const char* kCookieName = "SIMSESSION";

// Two digits per byte, high half first: 0x3F gives "3f". The unsigned type keeps bytes from 0x80
// up from becoming negative indexes.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int LoginIterations()
{
    const char* env = std::getenv("DEVSIM_LOGIN_ITER");
    // Text without a number reads as 0, so an unset, unreadable or out-of-range value falls back
    // to the default: 0 and 1000001 both give 10000.
    const long v = env ? std::strtol(env, nullptr, 10) : 0;
    return v >= 1 && v <= 1000000 ? int(v) : 10000;
}

} // namespace

// The secret is drawn anew for each object, so the salts made from it last only as long as the
// object.
SimHttpDevice::SimHttpDevice(std::shared_ptr<SimDevice> device)
    : m_device(std::move(device)), m_secret(simcrypto::Random(32))
{
}

std::string SimHttpDevice::saltFor(const std::string& user) const
{
    // Stable per device and user, so that an unknown user is not told apart by its salt.
    return simcrypto::Hmac(m_secret, "salt:" + user).substr(0, 16);
}

// The caller must hold m_mutex. Expired entries leave the tables only when this runs, so login and
// sessionValid compare the time themselves.
void SimHttpDevice::prune()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_challenges.begin(); it != m_challenges.end();)
        it = it->second.expires < now ? m_challenges.erase(it) : std::next(it);
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->second.expires < now ? m_sessions.erase(it) : std::next(it);
    for (auto it = m_transKeys.begin(); it != m_transKeys.end();)
        it = it->second.expires < now ? m_transKeys.erase(it) : std::next(it);
}

SimHttpDevice::LoginVerdict SimHttpDevice::challenge(const std::string& user, ChallengeData& out)
{
    const SimDeviceState s = m_device->snapshot();
    if (s.locked)
        return LoginVerdict::Locked;
    if (!s.activated)
        return LoginVerdict::Inactive;
    std::lock_guard<std::mutex> lock(m_mutex);
    prune();
    // Seq numbers only grow, so the first entry is the oldest challenge, and it makes room for the
    // new one.
    if (m_challenges.size() >= kMaxPending)
        m_challenges.erase(m_challenges.begin());
    Pending p;
    // The name is not checked here; an unknown user gets a challenge as well and fails only in
    // login.
    p.user = user;
    p.nonce = simcrypto::Random(16);
    p.salt = saltFor(user);
    // A positive count in the device's state wins over the environment.
    p.iterations = s.loginIterations > 0 ? s.loginIterations : LoginIterations();
    p.expires = std::chrono::steady_clock::now() + kChallengeLife;
    out.salt = p.salt;
    out.iterations = p.iterations;
    out.nonce = p.nonce;
    out.seq = m_nextSeq++;
    m_challenges[out.seq] = p;
    return LoginVerdict::Ok;
}

SimHttpDevice::LoginVerdict SimHttpDevice::login(const std::string& user, int64_t seq,
                                                 const std::string& proof, std::string& cookie,
                                                 std::string& token)
{
    Pending p;
    {
        // Finding, copying and erasing under one lock means two threads cannot both use the same
        // seq.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_challenges.find(seq);
        if (it == m_challenges.end())
            return LoginVerdict::Wrong;
        p = it->second;
        m_challenges.erase(it); // single use, whatever the outcome
    }
    const SimDeviceState s = m_device->snapshot();
    if (s.locked)
        return LoginVerdict::Locked;
    if (!s.activated)
        return LoginVerdict::Inactive;
    bool match = false;
    // The name must fit both the challenge and the account. A mismatch or an expired challenge
    // skips the derivation but still counts as a failed login below.
    if (p.user == user && user == s.user && p.expires >= std::chrono::steady_clock::now())
    {
        std::string verifier;
        // The zero bytes keep the parts apart, so "ab" with "c" differs from "a" with "bc". A new
        // password, salt or iteration count misses the cache and forces a new derivation.
        const std::string cacheKey = s.password + '\0' + p.salt + '\0' + std::to_string(p.iterations);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_verifierFor == cacheKey)
                verifier = m_verifier;
        }
        if (verifier.empty() && simcrypto::Pbkdf2(s.password, p.salt, p.iterations, 32, verifier))
        {
            // Key and verifier change together under the lock, so a reader never sees one without
            // the other, even if two logins derive at the same time.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_verifierFor = cacheKey;
            m_verifier = verifier;
        }
        // The client must build the same bytes: login, user, nonce and the decimal seq, with one
        // zero byte between them. The one-character string is needed because adding a plain '\0'
        // to the literal would be pointer arithmetic and append nothing.
        const std::string message =
            "login" + std::string(1, '\0') + user + '\0' + p.nonce + '\0' + std::to_string(seq);
        match = !verifier.empty() && simcrypto::Equal(simcrypto::Hmac(verifier, message), proof);
    }
    bool locked = false;
    m_device->update(
        [&](SimDeviceState& st)
        {
            // Checked again because another login may have locked the device since the snapshot;
            // then even a correct proof is refused.
            if (st.locked)
            {
                locked = true;
                return;
            }
            if (match)
            {
                st.failedLogins = 0;
                return;
            }
            // With lockoutAfter 3, the third failure in a row sets locked but is itself still
            // answered Wrong; the next attempt gets Locked. With 0 the failures are counted and
            // never lock.
            ++st.failedLogins;
            if (st.faults.lockoutAfter > 0 && st.failedLogins >= st.faults.lockoutAfter)
                st.locked = true;
        });
    if (locked)
        return LoginVerdict::Locked;
    if (!match)
        return LoginVerdict::Wrong;
    openSession(cookie, token);
    return LoginVerdict::Ok;
}

void SimHttpDevice::openSession(std::string& cookie, std::string& token)
{
    const std::string id = Hex(simcrypto::Random(16));
    token = Hex(simcrypto::Random(16));
    cookie = std::string(kCookieName) + "=" + id;
    // Empty or unreadable text reads as 0 and gives the default life; 1500 gives 1.5 seconds.
    const long ms = std::atol(m_device->op("http.session_ms").c_str());
    const auto life = ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::milliseconds(kSessionLife);
    std::lock_guard<std::mutex> lock(m_mutex);
    prune();
    // The expiry is fixed here; using the session does not extend it.
    m_sessions[id] = Session{token, std::chrono::steady_clock::now() + life};
}

// Goes field by field, so the name counts only at the start of a field: from "a=1; SIMSESSION=ab"
// it returns "ab", while "XSIMSESSION=ab" gives an empty string. The first match wins.
std::string SimHttpDevice::SessionId(const std::string& cookieHeader)
{
    const std::string key = std::string(kCookieName) + "=";
    size_t pos = 0;
    while (pos < cookieHeader.size())
    {
        while (pos < cookieHeader.size() && (cookieHeader[pos] == ' ' || cookieHeader[pos] == ';'))
            ++pos;
        size_t end = cookieHeader.find(';', pos);
        if (end == std::string::npos)
            end = cookieHeader.size();
        // The key contains no semicolon, so a match lies wholly before end and the length below
        // cannot wrap around.
        if (cookieHeader.compare(pos, key.size(), key) == 0)
            return cookieHeader.substr(pos + key.size(), end - pos - key.size());
        pos = end;
    }
    return std::string();
}

bool SimHttpDevice::sessionValid(const std::string& cookieHeader, const std::string& csrfToken) const
{
    const std::string id = SessionId(cookieHeader);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(id);
    // The cookie picks the session, and the token must be the one issued with it.
    return !id.empty() && it != m_sessions.end() && it->second.expires >= std::chrono::steady_clock::now() &&
           simcrypto::Equal(it->second.token, csrfToken);
}

bool SimHttpDevice::endSession(const std::string& cookieHeader)
{
    const std::string id = SessionId(cookieHeader);
    std::lock_guard<std::mutex> lock(m_mutex);
    return !id.empty() && m_sessions.erase(id) > 0;
}

size_t SimHttpDevice::sessionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions.size();
}

void SimHttpDevice::endAllSessions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.clear();
}

SimHttpDevice::SaltKey SimHttpDevice::issueSalt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    prune();
    if (m_transKeys.size() >= kMaxPending)
        m_transKeys.erase(m_transKeys.begin());
    SaltKey k{simcrypto::Random(16), 1000, m_nextSeq++};
    // keys stays empty here, just as issuePublicKey leaves salt empty; the two checking methods
    // tell the entries apart by that.
    TransKey t;
    t.salt = k.salt;
    t.iterations = k.iterations;
    t.expires = std::chrono::steady_clock::now() + kTransKeyLife;
    m_transKeys[k.seq] = t;
    return k;
}

SimHttpDevice::PublicKey SimHttpDevice::issuePublicKey()
{
    TransKey t;
    // The key pair is generated before the lock is taken, so other requests do not wait for it.
    t.keys = simcrypto::X25519Generate();
    t.expires = std::chrono::steady_clock::now() + kTransKeyLife;
    std::lock_guard<std::mutex> lock(m_mutex);
    PublicKey k{t.keys.pub, m_nextSeq++};
    m_transKeys[k.seq] = t;
    return k;
}

bool SimHttpDevice::checkSecondaryAuth(int64_t seq, const std::string& cipher)
{
    TransKey t;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_transKeys.find(seq);
        // An entry made by issuePublicKey is refused and stays in the table; a salt entry is used
        // up even if the cipher then proves wrong.
        if (it == m_transKeys.end() || it->second.salt.empty())
            return false;
        t = it->second;
        m_transKeys.erase(it);
    }
    std::string derived;
    const std::string password = m_device->snapshot().password;
    // Derives as many bytes as the salt has, 16 for salts from issueSalt, and compares them in
    // Base64 form.
    return simcrypto::Pbkdf2(password, t.salt, t.iterations, t.salt.size(), derived) &&
           simcrypto::Equal(simcrypto::B64Encode(derived), cipher);
}

bool SimHttpDevice::decryptPassword(int64_t seq, const std::string& cipher, const std::string& peerKey,
                                    std::string& plain)
{
    TransKey t;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_transKeys.find(seq);
        if (it == m_transKeys.end() || it->second.keys.priv.empty())
            return false;
        t = it->second;
        m_transKeys.erase(it);
    }
    std::string blob, peer;
    // The entry is already gone at this point, so malformed input also costs the client its key.
    // The leading "0" is cut off before decoding, and an X25519 public key is exactly 32 bytes.
    if (cipher.size() < 2 || cipher[0] != '0' || peerKey.size() < 2 || peerKey[0] != '0' ||
        !simcrypto::B64Decode(cipher.substr(1), blob) || !simcrypto::B64Decode(peerKey.substr(1), peer) ||
        peer.size() != 32)
        return false;
    return simcrypto::OpenEncPassword(t.keys.priv, peer, blob, plain);
}
