/*
 * Answers JSON datagrams for a whole fleet from one thread running one io_context. A socket on the
 * any address takes broadcasts, and each device serving the protocol has a socket on its own
 * address. Both receive loops pass frames to handle(), which picks the devices concerned, lets
 * their SimMultidevDevice do the work and replies through send(), where the faults are applied. A
 * timer keeps the sockets in step with the devices' current addresses. Once start() has launched
 * the thread, sockets and endpoints are touched only there until stop() has joined it, which is
 * why they have no lock.
 */
#include "MultidevSide.h"

#include <asio.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <json/reader.h>
#include <json/writer.h>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimMultidevDevice.h"

namespace
{

using asio::ip::udp;

constexpr unsigned short kDefaultPort = 35602;
constexpr int kReconcileMs = 300;

// An unset variable, text without a leading number or a value outside 1..65535 gives the default:
// "70000" and "abc" both end as 35602.
unsigned short PortFromEnv()
{
    const char* env = std::getenv("MULTIDEV_PORT");
    const long v = env ? std::strtol(env, nullptr, 10) : 0;
    return v >= 1 && v <= 65535 ? static_cast<unsigned short>(v) : kDefaultPort;
}

// Empty indentation puts the whole document on one line, which keeps the datagram small.
std::string Write(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// Accepts only an object with v equal to 1 and string cmd and task. The task is echoed in replies,
// so its length is capped at 64 bytes.
bool ParseFrame(const char* data, size_t size, Json::Value& frame)
{
    Json::CharReaderBuilder b;
    b["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    // jsoncpp throws on some input, such as nesting beyond its stack limit. Uncaught, that would
    // end the io thread and with it the process.
    try
    {
        if (!r->parse(data, data + size, &frame, &err) || !frame.isObject())
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    return frame["v"].isInt() && frame["v"].asInt() == 1 && frame["cmd"].isString() &&
           frame["task"].isString() && frame["task"].asString().size() <= 64;
}

// One device's socket on its own address: receives unicast frames, sends every reply.
struct Endpoint
{
    std::unique_ptr<SimMultidevDevice> sim;
    std::unique_ptr<udp::socket> socket;
    // Address the socket is bound to, empty exactly when there is no socket; bind() compares it
    // with the wanted one.
    std::string boundIp;
    // A pending receive writes into from and buffer, so an Endpoint must not move or die while one
    // is outstanding. That is why they are held by unique_ptr.
    udp::endpoint from;
    std::array<char, 65536> buffer;
};

class MultidevSide : public ProtocolSide
{
public:
    ~MultidevSide() override { stop(); }
    const char* name() const override { return "multidev"; }

    bool start(SimFleet& fleet, std::string& error) override
    {
        // Makes a second start() begin afresh. After a failed start the partly built members stay
        // until the next stop() or the destructor.
        stop();
        m_fleet = &fleet;
        m_port = PortFromEnv();
        m_io = std::make_unique<asio::io_context>();
        m_any = std::make_unique<udp::socket>(*m_io);
        asio::error_code ec;
        m_any->open(udp::v4(), ec);
        // The any-address socket and the device sockets share one port; without this option on all
        // of them the later binds would fail as address in use.
        m_any->set_option(asio::socket_base::reuse_address(true), ec);
        m_any->bind(udp::endpoint(asio::ip::address_v4::any(), m_port), ec);
        if (ec)
        {
            error = "multidev: cannot bind UDP port " + std::to_string(m_port) + ": " + ec.message();
            return false;
        }
        for (const auto& device : fleet.devices())
        {
            auto e = std::make_unique<Endpoint>();
            e->sim = std::make_unique<SimMultidevDevice>(device);
            // Ids are read once, here. The raw pointers stay valid because m_endpoints keeps its
            // elements until stop().
            m_byId[device->snapshot().devId] = e.get();
            m_endpoints.push_back(std::move(e));
        }
        for (auto& e : m_endpoints)
            if (!bind(*e, error))
                return false;
        // The receives and the timer are queued before the thread starts, as run() returns at once
        // when there is no work.
        receiveAny();
        m_reconcile = std::make_unique<asio::steady_timer>(*m_io);
        scheduleReconcile();
        m_thread = std::thread([this] { m_io->run(); });
        return true;
    }

    void stop() override
    {
        // No io_context means not started or already stopped, so repeated calls do nothing.
        if (!m_io)
            return;
        // run() returns without waiting for pending operations. After the join no handler can run,
        // so the objects they refer to can go, with the io_context last because sockets and timer
        // depend on it.
        m_io->stop();
        if (m_thread.joinable())
            m_thread.join();
        m_reconcile.reset();
        m_endpoints.clear();
        m_byId.clear();
        m_any.reset();
        m_io.reset();
    }

private:
    // (Re)binds a device's socket to its current address when it serves the protocol.
    bool bind(Endpoint& e, std::string& error)
    {
        const SimDeviceState s = e.sim->device()->snapshot();
        const std::string want = s.multidev ? s.ip : std::string();
        if (want == e.boundIp)
            return true;
        if (e.socket)
        {
            asio::error_code ignored;
            e.socket->close(ignored);
            e.socket.reset();
        }
        // Cleared before the attempt, so a failed bind is tried again on the next reconcile pass.
        e.boundIp.clear();
        if (want.empty())
            return true;
        asio::error_code ec;
        auto sock = std::make_unique<udp::socket>(*m_io);
        sock->open(udp::v4(), ec);
        sock->set_option(asio::socket_base::reuse_address(true), ec);
        sock->set_option(asio::socket_base::broadcast(true), ec);
        sock->bind(udp::endpoint(asio::ip::make_address_v4(want, ec), m_port), ec);
        if (ec)
        {
            error = "multidev: cannot bind " + want + ":" + std::to_string(m_port) + ": " + ec.message();
            return false;
        }
        e.socket = std::move(sock);
        e.boundIp = want;
        // The raw pointer identifies this socket's receive loop, so the loop can tell when it has
        // been replaced.
        receiveOn(e, e.socket.get());
        return true;
    }

    // Polls instead of being notified: a changed address or multidev switch takes effect within
    // about 300 ms. A failed bind is only printed here, whereas in start() it is fatal.
    void scheduleReconcile()
    {
        m_reconcile->expires_after(std::chrono::milliseconds(kReconcileMs));
        m_reconcile->async_wait(
            [this](const asio::error_code& ec)
            {
                if (ec)
                    return;
                std::string error;
                for (auto& e : m_endpoints)
                    if (!bind(*e, error))
                        std::fprintf(stderr, "devsim %s\n", error.c_str());
                scheduleReconcile();
            });
    }

    void receiveAny()
    {
        m_any->async_receive_from(asio::buffer(m_anyBuffer), m_anyFrom,
                                  [this](const asio::error_code& ec, size_t n)
                                  {
                                      // Other errors do not end the loop, as one failed receive
                                      // must not silence the side. The next receive is queued only
                                      // after handle() returns, since both use the same buffer.
                                      if (ec == asio::error::operation_aborted || !m_any)
                                          return;
                                      if (!ec)
                                          handle(m_anyBuffer.data(), n, m_anyFrom, nullptr);
                                      receiveAny();
                                  });
    }

    void receiveOn(Endpoint& e, udp::socket* sock)
    {
        sock->async_receive_from(asio::buffer(e.buffer), e.from,
                                 [this, &e, sock](const asio::error_code& ec, size_t n)
                                 {
                                     // After a rebind the old loop must end here, or two loops
                                     // would write into the same buffer.
                                     if (ec == asio::error::operation_aborted || e.socket.get() != sock)
                                         return;
                                     if (!ec)
                                         handle(e.buffer.data(), n, e.from, &e);
                                     receiveOn(e, sock);
                                 });
    }

    // unicast: the device whose own socket received the frame, or null for a broadcast.
    void handle(const char* data, size_t size, const udp::endpoint& from, Endpoint* unicast)
    {
        Json::Value frame;
        if (!ParseFrame(data, size, frame))
            return;
        const std::string cmd = frame["cmd"].asString();
        if (cmd == "search")
        {
            if (unicast)
                answerSearch(*unicast, frame, from, "search reply");
            else
                for (auto& e : m_endpoints)
                    answerSearch(*e, frame, from, "search reply");
        }
        else if (cmd == "probe")
        {
            // A probe asks one address, so one that came in on the any-address socket gets no
            // answer.
            if (unicast)
                answerSearch(*unicast, frame, from, "probe reply");
        }
        else if (cmd == "activate" || cmd == "update")
        {
            if (!frame["id"].isString())
                return;
            auto it = m_byId.find(frame["id"].asString());
            // A broadcast may name any device by id, but a frame sent to one device's address must
            // carry that device's id.
            if (it == m_byId.end() || (unicast && unicast != it->second))
                return;
            Endpoint& e = *it->second;
            if (!e.socket || !available(e))
                return;
            const std::string result =
                cmd == "activate" ? e.sim->activate(frame) : e.sim->update(frame, *m_fleet);
            // Failures are answered too, with the result text telling the sender what happened.
            e.sim->device()->logRequest("multidev", cmd + " -> " + result);
            Json::Value reply(Json::objectValue);
            reply["v"] = 1;
            reply["cmd"] = cmd + " reply";
            reply["task"] = frame["task"];
            reply["id"] = frame["id"];
            reply["result"] = result;
            send(e, reply, from);
        }
    }

    bool available(const Endpoint& e) const
    {
        const SimDeviceState s = e.sim->device()->snapshot();
        return s.multidev && !s.faults.silence && !e.sim->device()->rebooting();
    }

    void answerSearch(Endpoint& e, const Json::Value& frame, const udp::endpoint& to, const char* cmd)
    {
        if (!e.socket || !available(e) || !e.sim->matchesSearch(frame))
            return;
        const bool wrongKinds = e.sim->device()->snapshot().faults.wrongKinds;
        Json::Value reply(Json::objectValue);
        reply["v"] = 1;
        reply["cmd"] = cmd;
        reply["task"] = frame["task"];
        reply["device"] = e.sim->record(wrongKinds);
        e.sim->device()->logRequest("multidev", cmd);
        send(e, reply, to);
    }

    // Sends with the device's faults: delay, cut or malformed datagrams, a second copy.
    void send(Endpoint& e, const Json::Value& reply, const udp::endpoint& to)
    {
        const SimDeviceState s = e.sim->device()->snapshot();
        auto text = std::make_shared<std::string>(Write(reply));
        // Malformed wins if both faults are set: the text stops after "task": and is never valid
        // JSON. A cut keeps the first half, so 201 bytes become 100.
        if (s.faults.malformedReply)
            *text = "{\"v\":1,\"cmd\":\"" + reply["cmd"].asString() + "\",\"task\":";
        else if (s.faults.dropMidReply)
            text->resize(text->size() / 2);
        const int copies =
            s.ops.count("multidev.answer_twice") && s.ops.at("multidev.answer_twice") == "1" ? 2 : 1;
        udp::socket* sock = e.socket.get();
        // The reply leaves through the socket that was current when it was built. The text is
        // shared so that it outlives send() when delayed.
        auto fire = [this, &e, sock, text, to, copies]
        {
            if (e.socket.get() != sock)
                return; // rebound meanwhile
            for (int i = 0; i < copies; ++i)
            {
                asio::error_code ec;
                sock->send_to(asio::buffer(*text), to, 0, ec);
            }
        };
        if (s.faults.delayMs <= 0)
        {
            fire();
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(*m_io, std::chrono::milliseconds(s.faults.delayMs));
        // The handler holds its own timer; otherwise the timer would be destroyed on return and
        // the wait cancelled. Waiting this way leaves the thread free for other devices.
        timer->async_wait(
            [timer, fire](const asio::error_code& ec)
            {
                if (!ec)
                    fire();
            });
    }

    SimFleet* m_fleet = nullptr;
    unsigned short m_port = kDefaultPort;
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<udp::socket> m_any;
    udp::endpoint m_anyFrom;
    std::array<char, 65536> m_anyBuffer{};
    std::vector<std::unique_ptr<Endpoint>> m_endpoints;
    std::map<std::string, Endpoint*> m_byId;
    std::unique_ptr<asio::steady_timer> m_reconcile;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<ProtocolSide> MakeMultidevSide()
{
    return std::make_unique<MultidevSide>();
}
