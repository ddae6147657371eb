/*
 * Plays the private protocol for every device of the fleet that has it enabled, on one io_context
 * run by two to four threads. A single UDP socket answers searches, key requests and network
 * changes, while each device has its own TCP acceptor. An accepted socket becomes a Connection
 * that loops from readHeader() through onFrame() to handleHello() or handleSecure() and back, with
 * answers queued by write(). A connection's handlers run on its strand, so its members need no
 * lock; the side's maps and lists are shared between threads under m_mutex. Fleet events turn into
 * pushes to logged-in clients or into closed sessions. start() fills m_devices before any thread
 * runs.
 */
#include "ZovadSide.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <asio.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "BoundedText.h"
#include "Channel.h"
#include "Crypto.h"
#include "Frame.h"
#include "Messages.h"
#include "SetNet.h"
#include "Settings.h"
#include "SimFleet.h"
#include "Tlv.h"
#include "ZovadDevice.h"

using namespace zovad;

namespace devsim
{
namespace
{

using asio::ip::tcp;
using asio::ip::udp;
using Strand = asio::strand<asio::io_context::executor_type>;

class ZovadSideImpl;

// One TCP connection of a client to a simulated device.
class Connection : public std::enable_shared_from_this<Connection>
{
public:
    Connection(ZovadSideImpl& side, std::shared_ptr<ZovadDevice> dev, tcp::socket socket, Strand strand)
        : m_side(side), m_dev(std::move(dev)), m_strand(strand), m_socket(std::move(socket)), m_timer(strand)
    {
    }
    void start() { readHeader(); }
    // Callable from any thread: the socket is touched only on the strand, and self keeps the
    // object alive until the posted handler has run. A repeated close is harmless, as the error is
    // ignored.
    void close()
    {
        auto self = shared_from_this();
        asio::post(m_strand,
                   [this, self]
                   {
                       asio::error_code ec;
                       m_socket.close(ec);
                   });
    }
    // The login check and the sealing happen on the strand, in order with the connection's other
    // frames. A push for a client that is not logged in is dropped, not kept for later.
    void push(uint16_t type, std::vector<uint8_t> payload)
    {
        auto self = shared_from_this();
        asio::post(m_strand,
                   [this, self, type, p = std::move(payload)]
                   {
                       if (m_loggedIn)
                           write(m_channel.seal(type, 0, p), false);
                   });
    }
    const std::shared_ptr<ZovadDevice>& device() const { return m_dev; }

private:
    void readHeader();
    void onFrame();
    void handleHello(const std::vector<uint8_t>& payload);
    void handleSecure(const FrameHeader& h, const std::vector<uint8_t>& payload);
    void reply(uint16_t type, uint32_t status, uint32_t reqId, TlvWriter w);
    void write(std::vector<uint8_t> frame, bool faults);
    void writeNext();
    void logReq(const std::string& what) { m_dev->sim().logRequest("zovad", what); }

    ZovadSideImpl& m_side;
    std::shared_ptr<ZovadDevice> m_dev;
    Strand m_strand;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    // The undecoded header bytes are kept because Channel::open() takes them along with the
    // decoded header.
    uint8_t m_rawHeader[kHeaderSize]{};
    FrameHeader m_header;
    std::vector<uint8_t> m_body;
    Channel m_channel;
    bool m_loggedIn = false;
    bool m_activatedAtHello = true;
    // The front frame is the one being sent and must stay in place until its write completes.
    std::deque<std::vector<uint8_t>> m_writes;
    // True while an async_write is under way; whoever queues a frame then leaves the sending to
    // its completion handler.
    bool m_writing = false;
    // Takes effect when the queue runs empty, not when it is set, so frames already queued still
    // go out.
    bool m_closeAfterWrite = false;
    // upgrade in progress
    bool m_upgrading = false;
    // m_fwGot is also the offset the next chunk must carry.
    uint64_t m_fwSize = 0, m_fwGot = 0;
    std::unique_ptr<devlib::Sha256Stream> m_fwHash;
    // The first 64 bytes at most, enough to read the image's opening line when the upload ends.
    std::string m_fwHead;
};

class ZovadSideImpl : public ProtocolSide
{
public:
    const char* name() const override { return "zovad"; }
    bool start(SimFleet& fleet, std::string& error) override;
    void stop() override;

    asio::io_context& io() { return m_io; }
    // The list holds weak pointers, so it does not keep a session alive; users lock each entry and
    // skip those that are gone.
    void track(const std::shared_ptr<Connection>& c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_conns.push_back(c);
    }
    void closeDevice(const std::shared_ptr<SimDevice>& d, bool rebootAfter);
    bool upgradeBusy(const ZovadDevice* d, bool claim);
    void upgradeDone(const ZovadDevice* d);
    void pushAll(const std::shared_ptr<SimDevice>& d, uint16_t type, std::vector<uint8_t> payload);

private:
    bool listen(const std::shared_ptr<ZovadDevice>& dev, std::string& error);
    void accept(const std::shared_ptr<ZovadDevice>& dev, std::shared_ptr<tcp::acceptor> acc);
    void udpWait();
    void onDatagram(const uint8_t* data, size_t n, const sockaddr_in& from, uint32_t dst);
    void sendFrom(const std::string& srcIp, const sockaddr_in& to, const std::vector<uint8_t>& frame);
    void onProbe(const std::vector<uint8_t>& payload, const sockaddr_in& from, uint32_t dst);
    void onKeyRequest(const std::vector<uint8_t>& payload, const sockaddr_in& from);
    void onSetNet(const std::vector<uint8_t>& payload, const sockaddr_in& from);
    std::shared_ptr<ZovadDevice> byMac(const std::string& mac);

    SimFleet* m_fleet = nullptr;
    asio::io_context m_io;
    // Keeps run() from returning in the worker threads while nothing is pending.
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> m_guard;
    std::vector<std::thread> m_threads;
    std::unique_ptr<udp::socket> m_udp;
    std::mutex m_mutex;
    std::map<SimDevice*, std::shared_ptr<ZovadDevice>> m_devices;
    // One acceptor per device, so that listen() can replace it when the address or port changes.
    std::map<const ZovadDevice*, std::shared_ptr<tcp::acceptor>> m_acceptors;
    std::vector<std::weak_ptr<Connection>> m_conns;
    std::map<const ZovadDevice*, bool> m_upgrading;
    // Not thread-safe by itself; onProbe() draws from it under m_mutex.
    std::mt19937 m_rng{std::random_device{}()};
    // Gates fleet events, the UDP loop and delayed probe replies, so that they do nothing before
    // start() is done or after stop() began.
    std::atomic<bool> m_running{false};
};

// ------------------------------------------------------------------ connection

void Connection::readHeader()
{
    // Each pending handler holds self, and nothing else owns the connection for long. When a
    // handler returns without starting another operation, the last reference goes and the object
    // is destroyed.
    auto self = shared_from_this();
    asio::async_read(
        m_socket, asio::buffer(m_rawHeader, kHeaderSize),
        asio::bind_executor(m_strand,
                            [this, self](const asio::error_code& ec, size_t)
                            {
                                if (ec || !DecodeHeader(m_rawHeader, kHeaderSize, m_header))
                                {
                                    asio::error_code ignore;
                                    m_socket.close(ignore);
                                    return;
                                }
                                // A frame without payload needs no special case: reading into an
                                // empty buffer completes at once and onFrame() still runs.
                                m_body.resize(m_header.length);
                                asio::async_read(
                                    m_socket, asio::buffer(m_body),
                                    asio::bind_executor(m_strand,
                                                        [this, self](const asio::error_code& e, size_t)
                                                        {
                                                            if (e)
                                                                return;
                                                            onFrame();
                                                        }));
                            }));
}

// Handles one whole frame and only then asks for the next. The order matters because the next read
// overwrites m_header and m_body, which the handlers still use.
void Connection::onFrame()
{
    // Checked for each frame, so the fault can be switched on in the middle of a session. Reading
    // goes on, so the client can keep sending but gets no answer.
    if (m_dev->sim().snapshot().faults.silence)
    {
        readHeader(); // swallow everything
        return;
    }
    if (!m_channel.ready())
    {
        // Before the keys exist only an unencrypted hello is accepted; anything else ends the
        // connection.
        if (m_header.type != kHello || (m_header.flags & kFlagEncrypted))
        {
            asio::error_code ec;
            m_socket.close(ec);
            return;
        }
        handleHello(m_body);
    }
    else
    {
        std::vector<uint8_t> payload;
        if (!m_channel.open(m_header, m_rawHeader, m_body, payload))
        {
            logReq("bad frame");
            asio::error_code ec;
            m_socket.close(ec);
            return;
        }
        handleSecure(m_header, payload);
    }
    // If a handler has closed the socket, this read fails at once, and that ends the loop.
    readHeader();
}

// Answers the client's public key and nonce with a fresh pair and nonce, and derives the channel
// keys from both. The salt and iteration count go along because the client needs them to turn its
// password into the same key as passwordKey().
void Connection::handleHello(const std::vector<uint8_t>& payload)
{
    TlvReader r;
    const uint8_t *pub = nullptr, *nonce = nullptr;
    size_t pubLen = 0, nonceLen = 0;
    if (!r.parse(payload) || !r.bytes(tPubKey, pub, pubLen) || !r.bytes(tNonce, nonce, nonceLen) ||
        nonceLen != 16)
    {
        asio::error_code ec;
        m_socket.close(ec);
        return;
    }
    logReq("hello");
    devlib::X25519KeyPair eph;
    uint8_t devNonce[16];
    devlib::X25519Generate(eph);
    devlib::RandomBytes(devNonce, sizeof devNonce);
    auto salt = m_dev->salt();
    m_activatedAtHello = m_dev->sim().snapshot().activated;
    TlvWriter w;
    w.bytes(tPubKey, eph.pub.data(), 32)
        .bytes(tNonce, devNonce, 16)
        .bytes(tSalt, salt.data(), salt.size())
        .u32(tIter, m_dev->iterations())
        .u8(tActivated, m_activatedAtHello ? 1 : 0);
    std::vector<uint8_t> replyPayload = w.take();
    // derive() takes both payloads as they went over the wire, so the reply must be complete
    // before this call; a field added afterwards would make the two ends disagree.
    if (!m_channel.derive(false, eph.priv, pub, pubLen, nonce, devNonce, payload, replyPayload))
    {
        asio::error_code ec;
        m_socket.close(ec);
        return;
    }
    // Sent as a plain frame, not through seal(): the client can derive the keys only after it has
    // read this reply.
    FrameHeader h;
    h.type = kHelloReply;
    write(EncodeFrame(h, replyPayload), true);
}

// Puts the request id in front of the caller's fields and seals the whole. Only the id tells the
// client which request is answered; a request without one gets 0 back.
void Connection::reply(uint16_t type, uint32_t status, uint32_t reqId, TlvWriter w)
{
    TlvWriter out;
    out.u32(tReqId, reqId);
    std::vector<uint8_t> body = out.take();
    const auto& rest = w.data();
    body.insert(body.end(), rest.begin(), rest.end());
    write(m_channel.seal(type, status, body), true);
}

// Serves the decrypted requests. Until login only saving the first password and logging in are
// handled; other types, and payloads that do not parse, are dropped without an answer while the
// connection stays open.
void Connection::handleSecure(const FrameHeader& h, const std::vector<uint8_t>& payload)
{
    TlvReader r;
    if (!r.parse(payload))
        return;
    uint32_t reqId = 0;
    r.u32(tReqId, reqId);
    SimDevice& sim = m_dev->sim();

    if (!m_loggedIn)
    {
        if (h.type == kSavePassword)
        {
            std::string pw;
            r.str(tPassword, pw, 255);
            uint32_t status = 0;
            // Works only once per device: if it is already activated the status is 107 and its
            // password stays, and an empty or missing password gives 109.
            if (sim.snapshot().activated)
                status = 107;
            else if (pw.empty())
                status = 109;
            else
                sim.update(
                    [&](SimDeviceState& s)
                    {
                        s.password = pw;
                        s.activated = true;
                    });
            devlib::SecureWipe(pw);
            logReq(std::string("save first password: ") + (status ? "refused" : "saved"));
            write(m_channel.seal(kSavePasswordReply, status, {}), true);
            // Setting this after write() is early enough: the write's completion runs on this
            // strand, so not before the current handler has returned.
            m_closeAfterWrite = true;
            return;
        }
        if (h.type != kLogin)
            return;
        std::string user;
        const uint8_t* proof = nullptr;
        size_t proofLen = 0;
        r.str(tUser, user, 64);
        r.bytes(tProof, proof, proofLen);
        SimDeviceState s = sim.snapshot();
        uint32_t status = 0;
        if (!s.activated)
        {
            status = DEVLIB_STATUS_NOT_ACTIVATED;
        }
        else
        {
            std::array<uint8_t, 32> expected{};
            // The proof covers this connection's transcript, so one recorded on another connection
            // does not match. The length test stands before the comparison, which reads 32 bytes.
            bool match = LoginProof(m_dev->passwordKey(), m_channel.transcript(), user, expected) &&
                         user == s.user && proofLen == 32 && devlib::SecureEqual(expected.data(), proof, 32);
            // The return value decides, not match alone: every attempt is reported, and the device
            // may refuse one whose proof is right.
            if (!sim.loginAttempt(match))
                status = DEVLIB_STATUS_LOGIN_FAILED;
        }
        logReq("login user=" + user + (status ? " refused " + std::to_string(status) : " ok"));
        TlvWriter w;
        if (status == 0)
        {
            w.bytes(tDevInfo, m_dev->infoBlock().data(), sizeof(ZOVadDevInfoBlock));
            // From here on the requests in the switch below are served and push() sends events to
            // this client.
            m_loggedIn = true;
        }
        write(m_channel.seal(kLoginReply, status, w.data()), true);
        // A refused client gets its answer and is then disconnected, so each further try needs a
        // new hello.
        if (status)
            m_closeAfterWrite = true;
        return;
    }

    switch (h.type)
    {
    case kHeartbeat:
        // Passes false for faults: heartbeat answers stay whole and prompt even while replies are
        // being delayed or damaged.
        write(m_channel.seal(kHeartbeatReply, 0, {}), false);
        return;
    case kQuery:
    {
        uint32_t type = 0;
        r.u32(tParamType, type);
        std::vector<uint8_t> header, block;
        std::vector<std::vector<uint8_t>> items;
        TlvWriter w;
        bool ok = m_dev->query(int32_t(type), header, items, block);
        // Serves both record shapes: query() leaves the parts that do not apply empty, and empty
        // parts are not sent.
        if (ok)
        {
            if (!header.empty())
                w.bytes(tHeader, header.data(), header.size());
            for (const auto& it : items)
                w.bytes(tItem, it.data(), it.size());
            if (!block.empty())
                w.bytes(tBlock, block.data(), block.size());
        }
        logReq("query " + std::to_string(type));
        reply(kQueryReply, ok ? 0 : 1, reqId, std::move(w));
        return;
    }
    case kSet:
    {
        uint32_t type = 0;
        r.u32(tParamType, type);
        std::vector<std::vector<uint8_t>> items;
        // The reader gives pointer and length pairs; they are copied because set() takes whole
        // vectors.
        for (const auto& it : r.all(tItem))
            items.emplace_back(it.first, it.first + it.second);
        const uint8_t* b = nullptr;
        size_t bl = 0;
        std::vector<uint8_t> block;
        if (r.bytes(tBlock, b, bl))
            block.assign(b, b + bl);
        uint32_t status = m_dev->set(int32_t(type), items, block);
        logReq("set " + std::to_string(type) + (status ? " refused" : " ok"));
        reply(kSetReply, status, reqId, TlvWriter());
        return;
    }
    case kPtz:
    {
        uint32_t cmd = 0;
        r.u32(tCommand, cmd);
        sim.setOp("ptz.last", std::to_string(cmd));
        logReq("ptz " + std::to_string(cmd));
        reply(kPtzReply, 0, reqId, TlvWriter());
        return;
    }
    case kRemoteTest:
    {
        uint32_t cmd = 0;
        r.u32(tCommand, cmd);
        logReq("remote test " + std::to_string(cmd));
        // Reboot is the one command carried out; any other is logged and answered with status 1.
        bool reboot = cmd == DEVLIB_REMOTE_TEST_REBOOT;
        reply(kRemoteTestReply, reboot ? 0 : 1, reqId, TlvWriter());
        if (reboot)
        {
            sim.startReboot();
            m_closeAfterWrite = true;
            // The reply is queued before this. closeDevice() waits a moment and then ends every
            // session of the device, those of other clients included.
            m_side.closeDevice(m_dev->simPtr(), false);
        }
        return;
    }
    case kExport:
    {
        std::string text = m_dev->exportParams();
        TlvWriter w;
        w.str(tName, "params");
        // The text is cut into blocks of at most 60000 bytes: 130000 bytes travel as 60000, 60000
        // and 10000. Import joins the blocks again in the order they arrive.
        for (size_t off = 0; off < text.size(); off += 60000)
            w.bytes(tBlock, text.data() + off, std::min<size_t>(60000, text.size() - off));
        logReq("export " + std::to_string(text.size()) + " bytes");
        reply(kExportReply, 0, reqId, std::move(w));
        return;
    }
    case kImport:
    {
        std::vector<uint8_t> data;
        for (const auto& part : r.all(tBlock))
            data.insert(data.end(), part.first, part.first + part.second);
        // The size is tested first, so oversized data is refused without being parsed.
        bool ok = data.size() <= DEVLIB_PARAM_DATA_MAX && m_dev->importParams(data);
        logReq("import " + std::to_string(data.size()) + " bytes" + (ok ? " ok" : " refused"));
        reply(kImportReply, ok ? 0 : 1, reqId, TlvWriter());
        return;
    }
    case kUpgradeBegin:
    {
        uint64_t size = 0;
        r.u64(tSize, size);
        uint32_t status = 0;
        // At most 64 MiB, which is 67108864 bytes. The size is tested before upgradeBusy(),
        // because that call claims the device and a refused size must not leave it claimed.
        if (size == 0 || size > (64u << 20))
            status = DEVLIB_UPGRADE_REFUSED;
        else if (m_side.upgradeBusy(m_dev.get(), true))
            status = DEVLIB_UPGRADE_DEVICE_BUSY;
        if (status == 0)
        {
            m_upgrading = true;
            m_fwSize = size;
            m_fwGot = 0;
            m_fwHead.clear();
            m_fwHash = std::make_unique<devlib::Sha256Stream>();
            sim.setOp("fw.bytes", "0");
        }
        logReq("upgrade begin " + std::to_string(size) + " bytes" + (status ? " refused" : ""));
        reply(kUpgradeBeginReply, status, reqId, TlvWriter());
        return;
    }
    case kUpgradeChunk:
    {
        uint64_t offset = 0;
        const uint8_t* b = nullptr;
        size_t bl = 0;
        uint32_t status = 0;
        // Chunks must follow each other without gap or overlap: after 1000 bytes only offset 1000
        // is taken. A refused chunk changes neither hash nor counter, so the client can still send
        // the right one.
        if (!m_upgrading || !r.u64(tOffset, offset) || offset != m_fwGot || !r.bytes(tBlock, b, bl) ||
            m_fwGot + bl > m_fwSize)
            status = DEVLIB_UPGRADE_REFUSED;
        else
        {
            m_fwHash->update(b, bl);
            // Collects the head across chunks: a first chunk of 40 bytes and a second of 100
            // contribute 40 and 24.
            if (m_fwHead.size() < 64)
                m_fwHead.append(reinterpret_cast<const char*>(b), std::min<size_t>(bl, 64 - m_fwHead.size()));
            m_fwGot += bl;
            sim.setOp("fw.bytes", std::to_string(m_fwGot));
        }
        reply(kUpgradeChunkReply, status, reqId, TlvWriter());
        return;
    }
    case kUpgradeEnd:
    {
        const uint8_t* digest = nullptr;
        size_t dl = 0;
        uint32_t status = DEVLIB_UPGRADE_REFUSED;
        // The digest is looked at only when the announced number of bytes has arrived; otherwise
        // the upgrade stays refused.
        if (m_upgrading && m_fwGot == m_fwSize && r.bytes(tSha256, digest, dl) && dl == 32)
        {
            std::array<uint8_t, 32> mine{};
            // Images start with "SIMFW <version>\n".
            if (m_fwHash->finish(mine) && devlib::SecureEqual(mine.data(), digest, 32) &&
                m_fwHead.compare(0, 6, "SIMFW ") == 0)
            {
                // For "SIMFW 2.1\n" the newline is at 9, and substr(6, 3) gives "2.1". Without a
                // newline in the kept 64 bytes the rest of them is taken, and then cut to 35
                // characters.
                size_t nl = m_fwHead.find('\n');
                std::string version =
                    m_fwHead.substr(6, nl == std::string::npos ? std::string::npos : nl - 6);
                sim.update(
                    [&](SimDeviceState& s)
                    {
                        if (!version.empty())
                            s.softwareVersion = version.substr(0, 35);
                    });
                sim.setOp("fw.sha256", devlib::ToHex(mine.data(), mine.size()));
                status = 0;
            }
        }
        // Cleared on success and on failure alike: after an end request further chunks are refused
        // until a new begin.
        m_upgrading = false;
        m_side.upgradeDone(m_dev.get());
        logReq(std::string("upgrade end: ") + (status ? "refused" : "ok"));
        reply(kUpgradeEndReply, status, reqId, TlvWriter());
        if (status == 0)
        {
            sim.startReboot();
            m_closeAfterWrite = true;
            m_side.closeDevice(m_dev->simPtr(), false);
        }
        return;
    }
    default:
        // An unknown request is answered too, on its type plus one with status 1, so that a
        // waiting client hears something.
        reply(uint16_t(h.type + 1), 1, reqId, TlvWriter());
    }
}

// Applies the device's reply faults and queues the frame. The faults can combine: the bytes are
// garbled first, then the frame is cut, then it is delayed. Runs on the strand, as it touches the
// queue without a lock.
void Connection::write(std::vector<uint8_t> frame, bool faults)
{
    SimFaults f = m_dev->sim().snapshot().faults;
    if (faults && f.malformedReply)
    {
        for (auto& b : frame)
            b ^= 0x5A; // no longer a frame
    }
    if (faults && f.dropMidReply)
    {
        // A frame of 100 bytes leaves as 50, and the connection closes behind it, so the client
        // sees the stream end inside a reply.
        frame.resize(frame.size() / 2);
        m_closeAfterWrite = true;
    }
    if (faults && f.delayMs > 0)
    {
        auto self = shared_from_this();
        // The handler holds the timer itself, since destroying the timer would cancel the wait. It
        // is made on m_strand, so the handler may use the queue.
        auto timer = std::make_shared<asio::steady_timer>(m_strand, std::chrono::milliseconds(f.delayMs));
        timer->async_wait(
            [this, self, timer, fr = std::move(frame)](const asio::error_code&) mutable
            {
                m_writes.push_back(std::move(fr));
                if (!m_writing)
                    writeNext();
            });
        return;
    }
    m_writes.push_back(std::move(frame));
    if (!m_writing)
        writeNext();
}

// Sends the queue one frame at a time, calling itself from each completion. Asio does not allow
// two async_write calls on one socket to overlap, which is why write() starts this only when
// m_writing is false.
void Connection::writeNext()
{
    if (m_writes.empty())
    {
        m_writing = false;
        if (m_closeAfterWrite)
        {
            asio::error_code ec;
            m_socket.shutdown(tcp::socket::shutdown_both, ec);
            m_socket.close(ec);
        }
        return;
    }
    m_writing = true;
    auto self = shared_from_this();
    // The buffer refers to the front element without copying it. push_back on a deque leaves
    // references to its elements valid, so frames may be queued during the write.
    asio::async_write(m_socket, asio::buffer(m_writes.front()),
                      asio::bind_executor(m_strand,
                                          [this, self](const asio::error_code& ec, size_t)
                                          {
                                              m_writes.pop_front();
                                              // After a failed write the remaining frames are
                                              // discarded.
                                              if (ec)
                                              {
                                                  m_writes.clear();
                                                  m_writing = false;
                                                  return;
                                              }
                                              writeNext();
                                          }));
}

// ------------------------------------------------------------------ side

bool ZovadSideImpl::start(SimFleet& fleet, std::string& error)
{
    m_fleet = &fleet;
    // Without outstanding work run() returns; the guard keeps the threads in place until stop()
    // releases it.
    m_guard =
        std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(m_io.get_executor());
    asio::error_code ec;
    m_udp = std::make_unique<udp::socket>(m_io);
    m_udp->open(udp::v4(), ec);
    // A failed option is not fatal: each call overwrites ec, and the first check comes after bind.
    // The reuse option has to be set before bind to have an effect on it.
    m_udp->set_option(asio::socket_base::reuse_address(true), ec);
    m_udp->set_option(asio::socket_base::broadcast(true), ec);
    m_udp->set_option(asio::socket_base::receive_buffer_size(4 << 20), ec);
    m_udp->set_option(asio::socket_base::send_buffer_size(4 << 20), ec);
    // Makes the kernel hand over each datagram's destination address, from which onProbe() tells a
    // search for one device from a search for all.
    int one = 1;
    ::setsockopt(m_udp->native_handle(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    m_udp->bind({asio::ip::address_v4::any(), fleet.options().zovadPort}, ec);
    if (ec)
    {
        error = "UDP port " + std::to_string(fleet.options().zovadPort) + ": " + ec.message();
        return false;
    }
    // The group on loopback; only works where lo takes multicast (a test namespace).
    m_udp->set_option(asio::ip::multicast::join_group(asio::ip::address_v4(kMulticastGroup),
                                                      asio::ip::address_v4::loopback()),
                      ec);
    // udpWait() reads until nothing is left; on a blocking socket its last recvmsg would hold the
    // thread.
    m_udp->non_blocking(true, ec);
    for (const auto& d : fleet.devices())
    {
        if (!d->snapshot().zovad)
            continue;
        auto dev = std::make_shared<ZovadDevice>(d);
        m_devices[d.get()] = dev;
        // One device that cannot listen fails the whole start, with its address and port in error.
        if (!listen(dev, error))
            return false;
    }
    fleet.addEventListener(
        [this](const std::shared_ptr<SimDevice>& d, const std::string& event)
        {
            if (!m_running)
                return;
            if (event == "close")
            {
                pushAll(d, kClosePush, {});
            }
            else if (event.compare(0, 6, "alarm ") == 0)
            {
                TlvWriter w;
                // For "alarm 12" the text after the six-character prefix gives code 12; both
                // values are sent as 0.
                w.u16(tAlarmCode, uint16_t(std::atoi(event.c_str() + 6))).u32(tValue1, 0).u32(tValue2, 0);
                pushAll(d, kAlarmPush, w.take());
            }
            else if (event == "drop")
            {
                closeDevice(d, false);
            }
        });
    // Must be set before the threads run: a UDP handler that finds it false returns without
    // waiting again, and no later datagram would be read.
    m_running = true;
    udpWait();
    // Between two and four threads, also where hardware_concurrency() reports 0 for unknown.
    unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i)
        m_threads.emplace_back([this] { m_io.run(); });
    return true;
}

// A second call finds m_running false and no threads, and returns. Must not be called from one of
// the io threads, since a thread cannot join itself.
void ZovadSideImpl::stop()
{
    if (!m_running.exchange(false) && m_threads.empty())
        return;
    asio::post(m_io,
               [this]
               {
                   asio::error_code ec;
                   if (m_udp)
                       m_udp->close(ec);
                   std::lock_guard<std::mutex> lock(m_mutex);
                   for (auto& a : m_acceptors)
                       a.second->close(ec);
                   for (auto& w : m_conns)
                       if (auto c = w.lock())
                           c->close();
               });
    m_guard.reset();
    m_io.stop();
    for (auto& t : m_threads)
        t.join();
    m_threads.clear();
}

// Opens an acceptor at the device's present address and media port. Used at start and again after
// a network change. When a step fails, the acceptor already in the map stays in use.
bool ZovadSideImpl::listen(const std::shared_ptr<ZovadDevice>& dev, std::string& error)
{
    SimDeviceState s = dev->sim().snapshot();
    asio::error_code ec;
    auto acc = std::make_shared<tcp::acceptor>(m_io);
    auto addr = asio::ip::make_address_v4(s.ip, ec);
    // Each step runs only if the one before succeeded, so ec still holds the first error when the
    // message is built.
    if (!ec)
        acc->open(tcp::v4(), ec);
    if (!ec)
        acc->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acc->bind({addr, uint16_t(s.mediaPort)}, ec);
    if (!ec)
        acc->listen(64, ec);
    if (ec)
    {
        error = "cannot listen on " + s.ip + ":" + std::to_string(s.mediaPort) + ": " + ec.message();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& slot = m_acceptors[dev.get()];
        if (slot)
        {
            asio::error_code ignore;
            // Closing the old acceptor ends its pending accept with an error, and with that its
            // accept loop.
            slot->close(ignore);
        }
        slot = acc;
    }
    accept(dev, acc);
    return true;
}

void ZovadSideImpl::accept(const std::shared_ptr<ZovadDevice>& dev, std::shared_ptr<tcp::acceptor> acc)
{
    // Each connection gets a strand of its own: sessions run in parallel on the io threads, while
    // the handlers of one session never overlap.
    auto strand = asio::make_strand(m_io);
    acc->async_accept(strand,
                      [this, dev, acc, strand](const asio::error_code& ec, tcp::socket socket)
                      {
                          if (ec)
                              return; // closed
                          SimDeviceState s = dev->sim().snapshot();
                          // Looked up for each client, as the state can change at run time. A
                          // client that comes during a reboot is accepted and dropped at once,
                          // because its socket is destroyed with the handler.
                          if (!dev->sim().rebooting() && s.zovad)
                          {
                              asio::error_code ignore;
                              socket.set_option(tcp::no_delay(true), ignore);
                              auto c = std::make_shared<Connection>(*this, dev, std::move(socket), strand);
                              track(c);
                              c->start();
                          }
                          accept(dev, acc);
                      });
}

void ZovadSideImpl::closeDevice(const std::shared_ptr<SimDevice>& d, bool)
{
    // The strong pointers are collected under the lock and keep the sessions alive until the timer
    // fires. A client that connects in between is not in the list and stays connected.
    std::vector<std::shared_ptr<Connection>> conns;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& w : m_conns)
            if (auto c = w.lock())
                if (&c->device()->sim() == d.get())
                    conns.push_back(c);
    }
    // Let the reply leave first: the connections close after their pending writes.
    auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(100));
    timer->async_wait(
        [timer, conns](const asio::error_code&)
        {
            for (auto& c : conns)
                c->close();
        });
}

void ZovadSideImpl::pushAll(const std::shared_ptr<SimDevice>& d, uint16_t type, std::vector<uint8_t> payload)
{
    // Holding the lock over the loop is cheap, since push() only posts to each connection's
    // strand.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& w : m_conns)
        if (auto c = w.lock())
            if (&c->device()->sim() == d.get())
                c->push(type, payload);
}

// Test and claim happen under one lock, so of two clients that begin an upgrade at once only one
// gets the device. A device not seen before starts as not busy, the value operator[] creates.
bool ZovadSideImpl::upgradeBusy(const ZovadDevice* d, bool claim)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool& busy = m_upgrading[d];
    if (busy)
        return true;
    if (claim)
        busy = true;
    return false;
}

void ZovadSideImpl::upgradeDone(const ZovadDevice* d)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upgrading[d] = false;
}

// Gives null both for an unknown MAC and for a fleet device that this side does not serve.
std::shared_ptr<ZovadDevice> ZovadSideImpl::byMac(const std::string& mac)
{
    auto d = m_fleet->findByMac(mac);
    if (!d)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_devices.find(d.get());
    return it == m_devices.end() ? nullptr : it->second;
}

// Waits for readability, drains the socket and waits again. Only one wait is pending at a time, so
// datagrams are handled one after another even though several threads run the io_context.
void ZovadSideImpl::udpWait()
{
    m_udp->async_wait(udp::socket::wait_read,
                      [this](const asio::error_code& ec)
                      {
                          if (ec || !m_running)
                              return;
                          // At most 256 datagrams in a row, so that a flood cannot keep this
                          // thread from other work; the rest is left to the next wait.
                          for (int i = 0; i < 256; ++i)
                          {
                              uint8_t buf[4096];
                              sockaddr_in from{};
                              iovec iov{buf, sizeof buf};
                              char control[256];
                              msghdr msg{};
                              msg.msg_name = &from;
                              msg.msg_namelen = sizeof from;
                              msg.msg_iov = &iov;
                              msg.msg_iovlen = 1;
                              msg.msg_control = control;
                              msg.msg_controllen = sizeof control;
                              // recvmsg is used because it also returns the control data with the
                              // destination address.
                              ssize_t n = ::recvmsg(m_udp->native_handle(), &msg, 0);
                              if (n <= 0)
                                  break;
                              // Kept in host byte order; stays 0 when the kernel gave no address,
                              // which onProbe() treats as a search for all.
                              uint32_t dst = 0;
                              for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                                  if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                                      dst =
                                          ntohl(reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_addr.s_addr);
                              onDatagram(buf, size_t(n), from, dst);
                          }
                          udpWait();
                      });
}

void ZovadSideImpl::sendFrom(const std::string& srcIp, const sockaddr_in& to,
                             const std::vector<uint8_t>& frame)
{
    // Each reply leaves from its own device's address.
    iovec iov{const_cast<uint8_t*>(frame.data()), frame.size()};
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr_in*>(&to);
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo* pi = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c));
    // ipi_spec_dst sets the source address of this one datagram, so a single socket can speak for
    // every device. The interface index stays 0, which leaves the choice to routing.
    inet_pton(AF_INET, srcIp.c_str(), &pi->ipi_spec_dst);
    ::sendmsg(m_udp->native_handle(), &msg, MSG_DONTWAIT);
}

void ZovadSideImpl::onDatagram(const uint8_t* data, size_t n, const sockaddr_in& from, uint32_t dst)
{
    FrameHeader h;
    std::vector<uint8_t> payload;
    // What does not decode, or has a type not named below, is dropped without an answer.
    if (!DecodeFrame(data, n, h, payload))
        return;
    if (h.type == kProbe)
        onProbe(payload, from, dst);
    else if (h.type == kKeyRequest)
        onKeyRequest(payload, from);
    else if (h.type == kSetNet)
        onSetNet(payload, from);
}

void ZovadSideImpl::onProbe(const std::vector<uint8_t>& payload, const sockaddr_in& from, uint32_t dst)
{
    TlvReader r;
    uint32_t searchId = 0;
    if (!r.parse(payload) || !r.u32(tSearchId, searchId))
        return;
    std::vector<std::shared_ptr<ZovadDevice>> targets;
    bool unicast = (dst >> 24) == 127 && (dst & 0x00FFFFFF) != 0x00FFFFFF;
    if (unicast)
    {
        in_addr a{htonl(dst)};
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, text, sizeof text);
        auto d = m_fleet->findByIp(text);
        std::lock_guard<std::mutex> lock(m_mutex);
        // A search sent to an address without a device finds no target and gets no reply.
        if (d && m_devices.count(d.get()))
            targets.push_back(m_devices[d.get()]);
    }
    else
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& kv : m_devices)
            targets.push_back(kv.second);
    }
    // Real devices answer a broadcast after a random pause; a burst of 1000 replies would
    // overrun the searcher's socket.
    int spread = unicast ? 0 : std::min(400, int(targets.size()) / 2);
    const char* via =
        unicast ? "probe unicast" : (dst == kMulticastGroup ? "probe multicast" : "probe broadcast");
    for (auto& dev : targets)
    {
        SimDeviceState s = dev->sim().snapshot();
        if (s.faults.silence || dev->sim().rebooting() || !s.zovad)
            continue;
        // With more than 64 targets the search is not logged, so in such a fleet a broadcast
        // leaves no trace in the request logs.
        if (targets.size() <= 64)
            dev->sim().logRequest("zovad", via);
        DeviceAnnounce a;
        a.ip = s.ip;
        a.mac = s.mac;
        a.netmask = s.netmask;
        a.gateway = s.gateway;
        a.dns1 = s.dns1;
        a.dns2 = s.dns2;
        a.devType = s.devTypeText;
        a.software = s.softwareVersion;
        a.devName = s.name;
        a.manufacturer = s.manufacturer;
        a.mediaPort = uint32_t(s.mediaPort);
        a.webPort = uint32_t(s.webPort);
        a.channels = uint32_t(s.channels);
        a.netMode = uint8_t(s.netMode);
        a.activated = s.activated ? 1 : 0;
        a.rtspPort = uint16_t(s.rtspPort);
        a.devTypeCode = uint64_t(s.devTypeCode);
        a.libValue = 1;
        int year = 0, month = 0, day = 0;
        // "2023-05-17" gives 2023, 5 and 17. If fewer than three numbers are read, or the year
        // does not fit 16 bits, the date fields keep their initial values.
        if (std::sscanf(s.prodDate.c_str(), "%d-%d-%d", &year, &month, &day) == 3 && year > 0 && year < 65536)
        {
            a.prodYear = uint16_t(year);
            a.prodMonth = uint8_t(month);
            a.prodDay = uint8_t(day);
        }
        if (!s.ipv6.empty())
            inet_pton(AF_INET6, s.ipv6.c_str(), a.ipv6.data());
        a.alarmIn = uint8_t(s.alarmIn);
        a.alarmOut = uint8_t(s.alarmOut);
        a.twoWayTalk = s.twoWayTalk ? 1 : 0;
        FrameHeader h;
        h.type = kProbeReply;
        auto frame = EncodeFrame(h, EncodeSearchReply(searchId, a));
        // The header still announces the full payload, so the datagram is shorter than it says.
        if (s.faults.malformedReply)
            frame.resize(frame.size() - 7);
        int delay = s.faults.delayMs;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // 1000 devices give a spread of 400 and an extra 0 to 399 ms; 20 devices give 10 and 0
            // to 9 ms. A single target gives 0, and the test avoids a modulo by zero.
            if (spread > 0)
                delay += int(m_rng() % unsigned(spread));
        }
        std::string ip = s.ip;
        if (delay <= 0)
        {
            sendFrom(ip, from, frame);
        }
        else
        {
            auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(delay));
            // Address and frame are captured by value because the loop has moved on by the time
            // the timer fires. m_running is tested again, since the side may have stopped
            // meanwhile.
            timer->async_wait(
                [this, timer, ip, from, frame](const asio::error_code& ec)
                {
                    if (!ec && m_running)
                        sendFrom(ip, from, frame);
                });
        }
    }
}

// First step of a network change: returns the device's public key, salt, iteration count and a
// nonce that onSetNet() will ask for. An unknown MAC, silence or a reboot gets no answer.
void ZovadSideImpl::onKeyRequest(const std::vector<uint8_t>& payload, const sockaddr_in& from)
{
    TlvReader r;
    std::string mac;
    const uint8_t* nonce = nullptr;
    size_t nl = 0;
    if (!r.parse(payload) || !r.str(tMac, mac, 31) || !r.bytes(tNonce, nonce, nl) || nl != 16)
        return;
    auto dev = byMac(mac);
    if (!dev)
        return;
    SimDeviceState s = dev->sim().snapshot();
    if (s.faults.silence || dev->sim().rebooting())
        return;
    std::array<uint8_t, 16> devNonce{};
    std::array<uint8_t, 32> pub{};
    {
        // The same request arrives by unicast and broadcast: answer both with one nonce.
        std::lock_guard<std::mutex> lock(dev->keyMutex());
        ZovadKeys& k = dev->keys();
        // Only one request can be pending per device. A new client nonce replaces the old one, and
        // a change built on the earlier device nonce is then ignored by onSetNet().
        if (!k.havePending || std::memcmp(k.pendingFor.data(), nonce, 16) != 0)
        {
            devlib::RandomBytes(k.pendingNonce.data(), 16);
            std::memcpy(k.pendingFor.data(), nonce, 16);
            k.havePending = true;
        }
        devNonce = k.pendingNonce;
        pub = k.pair.pub;
    }
    auto salt = dev->salt();
    // The MAC is echoed as the client wrote it.
    TlvWriter w;
    w.str(tMac, mac)
        .bytes(tNonce, nonce, 16)
        .bytes(tDevNonce, devNonce.data(), 16)
        .bytes(tPubKey, pub.data(), 32)
        .bytes(tSalt, salt.data(), salt.size())
        .u32(tIter, dev->iterations());
    FrameHeader h;
    h.type = kKeyReply;
    std::vector<uint8_t> body = w.take();
    dev->sim().logRequest("zovad", "key request");
    sendFrom(s.ip, from, EncodeFrame(h, body));
}

// Second step of a network change: matches the nonces, decrypts the request, checks the login
// proof and applies the new settings. Malformed requests and unknown nonces are ignored; from the
// decryption on, each outcome gets a status.
void ZovadSideImpl::onSetNet(const std::vector<uint8_t>& payload, const sockaddr_in& from)
{
    TlvReader r;
    std::string mac;
    const uint8_t *nonce = nullptr, *devNonce = nullptr, *pub = nullptr, *sealed = nullptr;
    size_t nl = 0, dl = 0, pl = 0, sl = 0;
    if (!r.parse(payload) || !r.str(tMac, mac, 31) || !r.bytes(tNonce, nonce, nl) || nl != 16 ||
        !r.bytes(tDevNonce, devNonce, dl) || dl != 16 || !r.bytes(tPubKey, pub, pl) ||
        !r.bytes(tSealed, sealed, sl))
        return;
    auto dev = byMac(mac);
    if (!dev)
        return;
    SimDevice& sim = dev->sim();
    SimDeviceState s = sim.snapshot();
    if (s.faults.silence || sim.rebooting())
        return;
    // op.net.drop_after_change: the device takes the change and drops off before it answers
    // (and stays silent to the repeats), as a device that restarts its network at once.
    const auto drop = s.ops.find("net.drop_after_change");
    const bool dropsAfterChange = drop != s.ops.end() && drop->second == "1";
    auto sendResult = [&](uint32_t status)
    {
        if (status == 0 && dropsAfterChange)
            return;
        TlvWriter w;
        w.str(tMac, mac).bytes(tNonce, nonce, 16);
        FrameHeader h;
        h.type = kSetNetReply;
        h.status = status;
        // s was taken before the change, so the answer comes from the address the client knows,
        // even when the device has just moved to another.
        sendFrom(s.ip, from, EncodeFrame(h, w.data()));
    };
    std::array<uint8_t, 32> priv{};
    bool repeat = false;
    uint32_t lastResult = 0;
    {
        std::lock_guard<std::mutex> lock(dev->keyMutex());
        ZovadKeys& k = dev->keys();
        // The same request can arrive more than once. A repeat gets the remembered status and is
        // not applied again; its nonce has been used up, so without this test it would go
        // unanswered.
        if (k.haveLast && std::memcmp(k.lastClientNonce.data(), nonce, 16) == 0)
        {
            repeat = true;
            lastResult = k.lastResult;
        }
        else
        {
            if (!k.havePending || std::memcmp(k.pendingNonce.data(), devNonce, 16) != 0)
                return;
            // The device nonce works once. A change that fails later has used it up as well, and
            // the client must start with a new key request.
            k.havePending = false;
            priv = k.pair.priv;
        }
    }
    if (repeat)
    {
        sendResult(lastResult); // a repeat of a request already answered
        return;
    }
    uint32_t status = 1;
    std::array<uint8_t, 32> secret{};
    // 32 bytes of AES key followed by the 12-byte GCM nonce.
    uint8_t okm[44];
    uint8_t salt[32];
    // The HKDF salt is the client's nonce followed by the device's. Both ends must use this order,
    // or the sealed part does not open.
    std::memcpy(salt, nonce, 16);
    std::memcpy(salt + 16, devNonce, 16);
    devlib::Bytes plain;
    // If a step here fails, status stays 1; that result is still remembered and sent below.
    if (devlib::X25519Derive(priv, pub, pl, secret) &&
        devlib::HkdfSha256(secret.data(), 32, salt, 32, "zovad setnet v1", okm, sizeof okm) &&
        devlib::AesGcmOpen(okm, okm + 32, reinterpret_cast<const uint8_t*>(mac.data()), mac.size(), sealed,
                           sl, plain))
    {
        TlvReader in;
        std::string user;
        const uint8_t *proof = nullptr, *ip = nullptr, *mask = nullptr, *gw = nullptr, *d1 = nullptr,
                      *d2 = nullptr;
        size_t prl = 0, il = 0, ml = 0, gl = 0, d1l = 0, d2l = 0;
        uint32_t media = 0, web = 0;
        uint8_t mode = 0;
        // The length tests make the fixed reads further down valid: 4 bytes for each address and
        // 32 for the proof.
        if (in.parse(plain) && in.str(tUser, user, 64) && in.bytes(tProof, proof, prl) && prl == 32 &&
            in.bytes(tNewIp, ip, il) && il == 4 && in.bytes(tNewMask, mask, ml) && ml == 4 &&
            in.bytes(tNewGateway, gw, gl) && gl == 4 && in.bytes(tNewDns1, d1, d1l) && d1l == 4 &&
            in.bytes(tNewDns2, d2, d2l) && d2l == 4 && in.u32(tMediaPort, media) && in.u32(tWebPort, web) &&
            in.u8(tNetMode, mode))
        {
            std::array<uint8_t, 32> expected{};
            // loginAttempt(true) stands last, so a success is reported only after proof and user
            // name matched; the device can still refuse it.
            bool auth = SetNetProof(dev->passwordKey(), nonce, devNonce, mac, user, expected) &&
                        user == s.user && devlib::SecureEqual(expected.data(), proof, 32) &&
                        sim.loginAttempt(true);
            if (!auth)
            {
                sim.loginAttempt(false);
                status = DEVLIB_STATUS_LOGIN_FAILED;
            }
            else
            {
                NewDevInfoRecord check{};
                devlib::CopyBounded(check.mac, sizeof check.mac, mac);
                std::memcpy(check.newIp, ip, 4);
                std::memcpy(check.netmask, mask, 4);
                std::memcpy(check.gateway, gw, 4);
                check.mediaPort = int32_t(media);
                check.webPort = int32_t(web);
                check.netMode = mode;
                // The device refuses what would cut it off.
                std::string newIp = FormatIpv4(ip);
                bool ok = zovad::ValidNetworkChange(check) && (mode == 0 || (ip[0] == 127));
                std::string err;
                // The move to another address can fail, so it comes before the update: if it is
                // refused, no other setting has changed.
                if (ok && mode != 0 && newIp != s.ip)
                    ok = m_fleet->changeIp(dev->simPtr(), newIp, err);
                if (ok)
                {
                    sim.update(
                        [&](SimDeviceState& st)
                        {
                            st.netMode = mode;
                            if (mode != 0)
                            {
                                st.netmask = FormatIpv4(mask);
                                st.gateway =
                                    gw[0] || gw[1] || gw[2] || gw[3] ? FormatIpv4(gw) : std::string();
                                st.dns1 = d1[0] || d1[1] || d1[2] || d1[3] ? FormatIpv4(d1) : std::string();
                                st.dns2 = d2[0] || d2[1] || d2[2] || d2[3] ? FormatIpv4(d2) : std::string();
                            }
                            // A port of 0 keeps the present one.
                            if (media)
                                st.mediaPort = int(media);
                            if (web)
                                st.webPort = int(web);
                        });
                    status = 0;
                }
                else
                {
                    // Tells a refused setting from a request that could not be opened or parsed,
                    // which gives 1, and from a failed login.
                    status = 2;
                }
            }
            sim.logRequest("zovad", std::string("network change: ") + (status ? "refused" : "applied"));
        }
    }
    devlib::SecureWipe(okm, sizeof okm);
    devlib::SecureWipe(priv.data(), 32);
    {
        std::lock_guard<std::mutex> lock(dev->keyMutex());
        // Remembered before the answer goes out, for failures too, so that a repeat gets the same
        // status.
        dev->keys().lastResult = status;
        dev->keys().haveLast = true;
        std::memcpy(dev->keys().lastClientNonce.data(), nonce, 16);
    }
    sendResult(status);
    if (status == 0)
    {
        asio::post(m_io,
                   [this, dev]
                   {
                       std::string e;
                       // listen() takes a new snapshot and so picks up the changed address and
                       // port.
                       listen(dev, e); // the sessions move to the new address and port
                   });
    }
}

} // namespace
} // namespace devsim

// The way in from outside: the class sits in an unnamed namespace and is reached only through the
// ProtocolSide interface.
std::unique_ptr<ProtocolSide> MakeZovadSide()
{
    return std::make_unique<devsim::ZovadSideImpl>();
}
