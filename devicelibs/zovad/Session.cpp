#include "Session.h"

#include <cstring>

#include "Tlv.h"

namespace zovad
{

namespace
{

int LoginCode(uint32_t status)
{
    switch (status)
    {
    case DEVLIB_STATUS_NOT_ACTIVATED:
    case DEVLIB_STATUS_LOGIN_FAILED:
    case DEVLIB_STATUS_DEVICE_BUSY:
    case DEVLIB_STATUS_VERSION_REFUSED:
    case DEVLIB_STATUS_MODE_REFUSED:
        return int(status);
    default:
        return DEVLIB_STATUS_OTHER_ERROR;
    }
}

} // namespace

// The socket and timer are created on the strand, so handlers given to them without bind_executor,
// such as the one for async_connect, run there as well.
Session::Session(std::shared_ptr<Library> lib, int handle, Params params)
    : m_lib(std::move(lib)), m_handle(handle), m_params(std::move(params)),
      m_strand(asio::make_strand(m_lib->io())), m_socket(m_strand), m_timer(m_strand)
{
}

Session::~Session()
{
    devlib::SecureWipe(m_params.password);
}

void Session::start()
{
    auto self = shared_from_this();
    m_posts.post(m_strand,
                 [this, self]
                 {
                     asio::error_code ec;
                     auto address = asio::ip::make_address_v4(m_params.ip, ec);
                     if (ec)
                     {
                         finish(DEVLIB_STATUS_MISSING_DATA);
                         return;
                     }
                     m_timer.expires_after(std::chrono::milliseconds(kConnectTimeoutMs));
                     m_timer.async_wait(
                         [this, self](const asio::error_code& e)
                         {
                             if (!e && m_state != State::Open && m_state != State::Closed)
                                 finish(DEVLIB_STATUS_CONNECTION_LOST);
                         });
                     m_socket.async_connect({address, m_params.port},
                                            [this, self](const asio::error_code& e) { onConnected(e); });
                 });
}

void Session::stop()
{
    m_finished = true;
    m_gate->close();
    auto self = shared_from_this();
    m_posts.postLast(m_strand,
                     [this, self]
                     {
                         m_state = State::Closed;
                         m_open = false;
                         asio::error_code ec;
                         m_timer.cancel();
                         m_socket.close(ec);
                         completeAll();
                     });
}

bool Session::devInfo(uint8_t* out, size_t size) const
{
    // The login reply is stored on the strand while callers come from other threads. A buffer that
    // is too small is refused rather than filled in part.
    std::lock_guard<std::mutex> lock(m_infoMutex);
    if (!m_haveInfo || size < m_devInfo.size())
        return false;
    std::memcpy(out, m_devInfo.data(), m_devInfo.size());
    return true;
}

void Session::onConnected(const asio::error_code& ec)
{
    if (m_state == State::Closed)
        return;
    if (ec)
    {
        finish(DEVLIB_STATUS_CONNECTION_LOST);
        return;
    }
    asio::error_code ignore;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignore);
    if (!devlib::X25519Generate(m_keys) || !devlib::RandomBytes(m_nonce.data(), m_nonce.size()))
    {
        finish(DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    TlvWriter w;
    w.bytes(tPubKey, m_keys.pub.data(), 32)
        .bytes(tNonce, m_nonce.data(), 16)
        .u32(tProtoVersion, kProtocolVersion);
    m_helloPayload = w.take();
    FrameHeader h;
    h.type = kHello;
    m_state = State::Hello;
    send(EncodeFrame(h, m_helloPayload));
    readHeader();
}

void Session::readHeader()
{
    auto self = shared_from_this();
    asio::async_read(
        m_socket, asio::buffer(m_rawHeader, kHeaderSize),
        asio::bind_executor(m_strand,
                            [this, self](const asio::error_code& ec, size_t)
                            {
                                if (m_state == State::Closed)
                                    return;
                                if (ec || !DecodeHeader(m_rawHeader, kHeaderSize, m_header))
                                {
                                    finish(ec || m_state == State::Open ? DEVLIB_STATUS_CONNECTION_LOST
                                                                        : DEVLIB_STATUS_OTHER_ERROR);
                                    return;
                                }
                                m_body.resize(m_header.length);
                                asio::async_read(
                                    m_socket, asio::buffer(m_body),
                                    asio::bind_executor(m_strand,
                                                        [this, self](const asio::error_code& e, size_t)
                                                        {
                                                            if (m_state == State::Closed)
                                                                return;
                                                            if (e)
                                                            {
                                                                finish(DEVLIB_STATUS_CONNECTION_LOST);
                                                                return;
                                                            }
                                                            onFrame();
                                                        }));
                            }));
}

void Session::onFrame()
{
    m_lastRx = std::chrono::steady_clock::now();
    if (!m_channel.ready())
    {
        if (m_header.flags & kFlagEncrypted)
        {
            finish(DEVLIB_STATUS_OTHER_ERROR);
            return;
        }
        handlePlain(m_header, m_body);
    }
    else
    {
        std::vector<uint8_t> payload;
        if (!m_channel.open(m_header, m_rawHeader, m_body, payload))
        {
            finish(m_state == State::Open ? DEVLIB_STATUS_CONNECTION_LOST : DEVLIB_STATUS_OTHER_ERROR);
            return;
        }
        handleSecure(m_header, payload);
    }
    if (m_state != State::Closed)
        readHeader();
}

void Session::handlePlain(const FrameHeader& h, const std::vector<uint8_t>& payload)
{
    if (m_state != State::Hello || h.type != kHelloReply)
    {
        finish(DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    if (h.status != 0)
    {
        finish(LoginCode(h.status));
        return;
    }
    TlvReader r;
    const uint8_t *pub = nullptr, *nonce = nullptr, *salt = nullptr;
    size_t pubLen = 0, nonceLen = 0, saltLen = 0;
    uint32_t iterations = 0;
    uint8_t activated = 0;
    if (!r.parse(payload) || !r.bytes(tPubKey, pub, pubLen) || !r.bytes(tNonce, nonce, nonceLen) ||
        nonceLen != 16 || !r.bytes(tSalt, salt, saltLen) || saltLen < 16 || saltLen > 64 ||
        !r.u32(tIter, iterations) || iterations == 0 || iterations > kMaxIterations ||
        !r.u8(tActivated, activated) ||
        !m_channel.derive(true, m_keys.priv, pub, pubLen, m_nonce.data(), nonce, m_helloPayload, payload))
    {
        finish(DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    devlib::SecureWipe(m_keys.priv.data(), m_keys.priv.size());
    if (m_params.mode == Mode::SavePassword)
    {
        if (activated)
        {
            finish(DEVLIB_STATUS_VERSION_REFUSED); // already has a password
            return;
        }
        TlvWriter w;
        w.str(tPassword, m_params.password);
        auto p = w.take();
        send(m_channel.seal(kSavePassword, 0, p));
        devlib::SecureWipe(p.data(), p.size());
        devlib::SecureWipe(m_params.password);
        m_state = State::Saving;
        return;
    }
    if (!activated)
    {
        finish(DEVLIB_STATUS_NOT_ACTIVATED);
        return;
    }
    if (iterations < kMinIterations)
    {
        finish(DEVLIB_STATUS_OTHER_ERROR); // no proof for a count that cheap
        return;
    }
    std::array<uint8_t, 32> key{}, proof{};
    devlib::ScopedWipe wipe;
    wipe.add(m_params.password).add(key).add(proof);
    if (!PasswordKey(m_params.password, salt, saltLen, iterations, key) ||
        !LoginProof(key, m_channel.transcript(), m_params.user, proof))
    {
        finish(DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    TlvWriter w;
    w.str(tUser, m_params.user).bytes(tProof, proof.data(), proof.size()).u8(tLoginMode, m_params.loginMode);
    send(m_channel.seal(kLogin, 0, w.take()));
    m_state = State::LoggingIn;
}

void Session::handleSecure(const FrameHeader& h, const std::vector<uint8_t>& payload)
{
    TlvReader r;
    if (!r.parse(payload))
    {
        finish(m_state == State::Open ? DEVLIB_STATUS_CONNECTION_LOST : DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    switch (m_state)
    {
    case State::Saving:
        if (h.type != kSavePasswordReply)
        {
            finish(DEVLIB_STATUS_OTHER_ERROR);
            return;
        }
        finish(h.status == 0 ? DEVLIB_STATUS_PASSWORD_SAVED
                             : (h.status == DEVLIB_STATUS_VERSION_REFUSED ? DEVLIB_STATUS_VERSION_REFUSED
                                                                          : DEVLIB_STATUS_OTHER_ERROR));
        return;
    case State::LoggingIn:
    {
        if (h.type != kLoginReply)
        {
            finish(DEVLIB_STATUS_OTHER_ERROR);
            return;
        }
        if (h.status != 0)
        {
            finish(LoginCode(h.status));
            return;
        }
        const uint8_t* info = nullptr;
        size_t infoLen = 0;
        if (!r.bytes(tDevInfo, info, infoLen) || infoLen != sizeof(ZOVadDevInfoBlock))
        {
            finish(DEVLIB_STATUS_OTHER_ERROR);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_infoMutex);
            std::memcpy(m_devInfo.data(), info, infoLen);
            ZOVadDevInfoBlock* block = reinterpret_cast<ZOVadDevInfoBlock*>(m_devInfo.data());
            block->size = int32_t(sizeof(ZOVadDevInfoBlock));
            block->model[sizeof block->model - 1] = 0;
            block->softwareVersion[sizeof block->softwareVersion - 1] = 0;
            m_haveInfo = true;
        }
        m_state = State::Open;
        m_open = true;
        m_timer.cancel();
        report(DEVLIB_STATUS_LOGGED_IN);
        armHeartbeat();
        return;
    }
    case State::Open:
        break;
    default:
        finish(DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    switch (h.type)
    {
    case kHeartbeatReply:
        return;
    case kClosePush:
        finish(DEVLIB_STATUS_DEVICE_CLOSED);
        return;
    case kAlarmPush:
    {
        uint16_t code = 0;
        uint32_t v1 = 0, v2 = 0;
        r.u16(tAlarmCode, code);
        r.u32(tValue1, v1);
        r.u32(tValue2, v2);
        if (m_params.alarm)
        {
            auto cb = m_params.alarm;
            void* user = m_params.userPtr;
            m_lib->dispatcher().post(m_gate, [cb, code, v1, v2, user] { cb(code, int(v1), int(v2), user); });
        }
        return;
    }
    default:
        break;
    }
    uint32_t reqId = 0;
    if (!r.u32(tReqId, reqId))
        return; // unknown push: ignored
    auto it = m_pending.find(reqId);
    if (it == m_pending.end())
        return; // a reply that came after its caller gave up
    auto pending = it->second;
    m_pending.erase(it);
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->done = true;
    pending->ok = true;
    pending->status = h.status;
    pending->payload = payload;
    pending->cv.notify_all();
}

void Session::send(std::vector<uint8_t> frame)
{
    if (frame.empty())
    {
        finish(DEVLIB_STATUS_OTHER_ERROR);
        return;
    }
    m_writes.push_back(std::move(frame));
    if (!m_writing)
        writeNext();
}

void Session::writeNext()
{
    if (m_writes.empty() || m_state == State::Closed)
    {
        m_writing = false;
        return;
    }
    m_writing = true;
    auto self = shared_from_this();
    asio::async_write(m_socket, asio::buffer(m_writes.front()),
                      asio::bind_executor(m_strand,
                                          [this, self](const asio::error_code& ec, size_t)
                                          {
                                              if (m_state == State::Closed)
                                                  return;
                                              if (!m_writes.empty())
                                                  m_writes.pop_front();
                                              if (ec)
                                              {
                                                  finish(DEVLIB_STATUS_CONNECTION_LOST);
                                                  return;
                                              }
                                              writeNext();
                                          }));
}

void Session::armHeartbeat()
{
    auto self = shared_from_this();
    int period = m_lib->settings().heartbeatMs;
    m_timer.expires_after(std::chrono::milliseconds(period));
    m_timer.async_wait(
        [this, self, period](const asio::error_code& ec)
        {
            if (ec || m_state != State::Open)
                return;
            if (std::chrono::steady_clock::now() - m_lastRx >
                std::chrono::milliseconds(kHeartbeatMisses * period))
            {
                finish(DEVLIB_STATUS_CONNECTION_LOST);
                return;
            }
            send(m_channel.seal(kHeartbeat, 0, {}));
            armHeartbeat();
        });
}

bool Session::request(uint16_t type, std::vector<uint8_t> payload, uint32_t& status,
                      std::vector<uint8_t>& reply, int timeoutMs, const std::atomic<bool>* cancel)
{
    if (!m_open)
        return false;
    auto pending = std::make_shared<Pending>();
    auto self = shared_from_this();
    auto p = std::make_shared<std::vector<uint8_t>>(std::move(payload));
    bool queued = m_posts.post(m_strand,
                               [this, self, type, pending, p]
                               {
                                   if (m_state != State::Open)
                                   {
                                       devlib::SecureWipe(p->data(), p->size());
                                       std::lock_guard<std::mutex> lock(pending->mutex);
                                       pending->done = true;
                                       pending->cv.notify_all();
                                       return;
                                   }
                                   uint32_t id = ++m_nextReqId;
                                   TlvWriter w;
                                   w.u32(tReqId, id);
                                   std::vector<uint8_t> body = w.take();
                                   body.insert(body.end(), p->begin(), p->end());
                                   devlib::SecureWipe(p->data(), p->size());
                                   m_pending[id] = pending;
                                   send(m_channel.seal(type, 0, body));
                                   devlib::SecureWipe(body.data(), body.size());
                               });
    if (!queued)
    { // stopped meanwhile
        devlib::SecureWipe(p->data(), p->size());
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->done)
    {
        if (cancel && *cancel)
            break;
        if (pending->cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                                std::chrono::milliseconds(kRequestPollMs))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (!pending->done || !pending->ok)
        return false;
    status = pending->status;
    reply = std::move(pending->payload);
    return true;
}

void Session::finish(int code)
{
    // The first cause wins: an error that follows, such as a read aborted by the close, finds
    // Closed and is not reported.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_open = false;
    asio::error_code ec;
    m_timer.cancel();
    m_socket.close(ec);
    completeAll();
    devlib::SecureWipe(m_params.password);
    // stop() sets the same flag, so either this code is reported once or the stop came first and
    // nothing is. A code of 0 closes silently.
    if (!m_finished.exchange(true) && code)
        report(code);
    // The handle stays valid (and fails cleanly) until the caller stops it.
}

void Session::report(int code)
{
    Trace("session %#x status %d", unsigned(m_handle), code);
    if (!m_params.status)
        return;
    // The callback runs later on the dispatcher, so it gets copies of what it needs instead of a
    // reference to the session.
    auto cb = m_params.status;
    void* user = m_params.userPtr;
    m_lib->dispatcher().post(m_gate, [cb, code, user] { cb(code, user); });
}

void Session::completeAll()
{
    for (auto& p : m_pending)
    {
        std::lock_guard<std::mutex> lock(p.second->mutex);
        p.second->done = true;
        p.second->cv.notify_all();
    }
    m_pending.clear();
}

} // namespace zovad
