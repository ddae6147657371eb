/*
 * Runs one asio web server for a whole fleet, with listeners on the devices' own addresses.
 * mount() registers a handler for a path prefix, and reconcile() compares the listeners the mounts
 * want with those that are open, then opens and closes the difference; a timer repeats this to
 * follow changed device settings. accept() turns a socket into a Connection, which reads a
 * request, gets the reply from serve() and writes it with the faults it asks for. A pool of
 * threads runs it all: strands keep the work of one listener or connection in sequence, and
 * unmount() waits for handlers that are still running.
 */
#include "SimWebServer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "SimDevice.h"
#include "SimFleet.h"

namespace
{

using asio::ip::tcp;

// Also the cap of the buffer m_in, which holds whatever has been read ahead.
constexpr size_t kMaxHeader = 16 * 1024;
constexpr size_t kMaxBody = 64 * 1024 * 1024;
// A changed port or protocol setting takes about this long to show, unless refresh() is called.
constexpr int kReconcileMs = 300;

std::mutex g_registryMutex;
// Weak pointers, so the registry does not keep a server alive; it goes with its last user.
std::map<const SimFleet*, std::weak_ptr<SimWebServer>> g_registry;

const char* Reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t\r");
    // Without the test, a string of blanks would make substr() throw for a start of npos.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits a request head into the request line and its headers; false makes onHead() answer 400.
bool ParseHead(const std::string& head, SimWebRequest& req, size_t& contentLength)
{
    size_t pos = head.find("\r\n");
    const std::string line = head.substr(0, pos);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the two characters from 4. A
    // path with a raw space is refused, because "HTTP/" does not follow the second space.
    const size_t sp1 = line.find(' ');
    const size_t sp2 = line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.compare(sp2 + 1, 5, "HTTP/") != 0)
        return false;
    req.method = line.substr(0, sp1);
    req.path = line.substr(sp1 + 1, sp2 - sp1 - 1);
    req.version = Trim(line.substr(sp2 + 1));
    contentLength = 0;
    // pos stands on the line break before a header and next on the one after it. The empty line
    // that ends the head has no colon and is skipped.
    while (pos != std::string::npos && pos + 2 < head.size())
    {
        const size_t next = head.find("\r\n", pos + 2);
        const std::string h =
            head.substr(pos + 2, (next == std::string::npos ? head.size() : next) - pos - 2);
        pos = next;
        const size_t colon = h.find(':');
        if (colon == std::string::npos)
            continue;
        // Names are stored in lower case, so the lookups need one spelling. Of repeated headers
        // the last one stays.
        req.headers[Lower(Trim(h.substr(0, colon)))] = Trim(h.substr(colon + 1));
    }
    auto it = req.headers.find("content-length");
    if (it != req.headers.end())
    {
        // At most 12 characters, digits only, so stoull() below can neither throw nor overflow;
        // "-1" is refused.
        if (it->second.empty() || it->second.size() > 12 ||
            it->second.find_first_not_of("0123456789") != std::string::npos)
            return false;
        contentLength = std::stoull(it->second);
    }
    // Chunked bodies are not decoded, so such a request is refused here instead of its chunks
    // being read as the next request.
    return req.headers.find("transfer-encoding") == req.headers.end();
}

// HTTP/1.1 stays open unless the client says close; HTTP/1.0 closes unless it says keep-alive.
bool KeepAlive(const SimWebRequest& req)
{
    auto it = req.headers.find("connection");
    const std::string c = it == req.headers.end() ? std::string() : Lower(it->second);
    if (c == "close")
        return false;
    return req.version != "HTTP/1.0" || c == "keep-alive";
}

std::string Render(const SimWebReply& r, bool keepAlive)
{
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    if (!r.contentType.empty())
        out += "Content-Type: " + r.contentType + "\r\n";
    const long long length = r.claimedLength >= 0 ? r.claimedLength : static_cast<long long>(r.body.size());
    out += "Content-Length: " + std::to_string(length) + "\r\nConnection: ";
    out += keepAlive ? "keep-alive\r\n" : "close\r\n";
    // The body stays last, because onRequest() cuts a reply short from the end of this text.
    return out + r.extraHeaders + "\r\n" + r.body;
}

SimWebReply Plain(int status, const std::string& body)
{
    SimWebReply r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = body;
    return r;
}

using TlsStream = asio::ssl::stream<tcp::socket>;

// One connection, plain or TLS: requests one after the other, each answered as its mount says.
template <class Stream> class Connection : public std::enable_shared_from_this<Connection<Stream>>
{
public:
    // The timer takes the executor of the stream, which is the strand accept() gave the socket, so
    // its callback does not run beside the socket's.
    Connection(std::unique_ptr<Stream> stream, SimWebServer& server, std::shared_ptr<SimDevice> device,
               bool tls)
        : m_stream(std::move(stream)), m_server(server), m_device(std::move(device)), m_tls(tls),
          m_timer(m_stream->get_executor())
    {
    }

    // Kept apart from the constructor because shared_from_this() needs an owning shared_ptr. From
    // here the pending operations hold the object; when one ends and starts no other, the
    // connection is destroyed and its socket closes.
    void run()
    {
        if constexpr (std::is_same_v<Stream, TlsStream>)
        {
            auto self = this->shared_from_this();
            m_stream->async_handshake(asio::ssl::stream_base::server,
                                      [self](const asio::error_code& ec)
                                      {
                                          if (!ec)
                                              self->readHead();
                                      });
        }
        else
        {
            firstBytes();
        }
    }

private:
    // A TLS hello on the plain port is answered at once, as web servers do, so that a client
    // trying TLS first learns quickly that this port speaks plain HTTP.
    void firstBytes()
    {
        auto self = this->shared_from_this();
        auto chunk = std::make_shared<std::array<char, 4096>>();
        m_stream->async_read_some(asio::buffer(*chunk),
                                  [self, chunk](const asio::error_code& ec, size_t n)
                                  {
                                      if (ec || n == 0)
                                          return;
                                      // 0x16 is the TLS record type for a handshake, and no HTTP
                                      // method starts with that byte.
                                      if ((*chunk)[0] == 0x16)
                                      {
                                          self->fail(400);
                                          return;
                                      }
                                      // These bytes have left the socket, so they go into m_in,
                                      // which async_read_until() searches before it reads more.
                                      self->m_in.assign(chunk->data(), n);
                                      self->readHead();
                                  });
    }

    void readHead()
    {
        auto self = this->shared_from_this();
        asio::async_read_until(*m_stream, asio::dynamic_buffer(m_in, kMaxHeader), "\r\n\r\n",
                               [self](const asio::error_code& ec, size_t n)
                               {
                                   if (ec)
                                   {
                                       // not_found means the buffer reached kMaxHeader without an
                                       // empty line. Other errors, such as a closed peer, end the
                                       // connection without a reply.
                                       if (ec == asio::error::not_found)
                                           self->fail(400);
                                       return;
                                   }
                                   self->onHead(n);
                               });
    }

    void onHead(size_t n)
    {
        // On a kept connection the headers of the previous request must not stay behind.
        m_request = SimWebRequest();
        m_request.https = m_tls;
        size_t length = 0;
        if (!ParseHead(m_in.substr(0, n), m_request, length))
        {
            fail(400);
            return;
        }
        // What remains after the head is the start of the body and perhaps the next request.
        m_in.erase(0, n);
        // Tested before the resize below, so a huge announced length costs no memory.
        if (length > kMaxBody)
        {
            fail(413);
            return;
        }
        auto self = this->shared_from_this();
        // With a length of 10 and 4 bytes at hand, 4 are taken and 6 are read into body[4]. With
        // 25 at hand, 10 are taken and 15 stay for the next request.
        const size_t have = std::min(length, m_in.size());
        m_request.body = m_in.substr(0, have);
        m_in.erase(0, have);
        if (have == length)
        {
            onRequest();
            return;
        }
        m_request.body.resize(length);
        asio::async_read(*m_stream, asio::buffer(&m_request.body[have], length - have),
                         [self](const asio::error_code& ec, size_t)
                         {
                             if (!ec)
                                 self->onRequest();
                         });
    }

    void onRequest()
    {
        // The handler runs right here on a pool thread, so a slow one occupies that thread until
        // it returns.
        SimWebReply r = m_server.serve(m_device, m_request);
        if (r.action == SimWebReply::Action::Hold)
        {
            hold();
            return;
        }
        if (r.action == SimWebReply::Action::Drop)
        {
            shutdown();
            return;
        }
        const bool keepAlive = KeepAlive(m_request);
        // Shared, because the text has to live until the delayed and asynchronous write is done.
        auto text = std::make_shared<std::string>(Render(r, keepAlive));
        const bool cut = r.cutHalf;
        const bool lying = r.claimedLength >= 0;
        // With 100 bytes of head and a body of 10, 105 of 110 bytes go out. Content-Length was
        // written before the cut, so the client sees that the body is short.
        if (cut)
            text->resize(text->size() - r.body.size() / 2);
        auto self = this->shared_from_this();
        auto send = [self, text, cut, lying, keepAlive]
        {
            asio::async_write(*self->m_stream, asio::buffer(*text),
                              [self, text, cut, lying, keepAlive](const asio::error_code& ec, size_t)
                              {
                                  // Tested first: a reply with a claimed length leaves the
                                  // connection open even if it was cut or the client asked for a
                                  // close.
                                  if (!ec && lying)
                                  {
                                      self->hold();
                                      return;
                                  }
                                  if (ec || cut || !keepAlive)
                                  {
                                      self->shutdown();
                                      return;
                                  }
                                  self->readHead();
                              });
        };
        if (r.delayMs > 0)
        {
            // The timer waits without blocking a pool thread, and its callback keeps the
            // connection and the text alive through send.
            m_timer.expires_after(std::chrono::milliseconds(r.delayMs));
            m_timer.async_wait(
                [send](const asio::error_code& ec)
                {
                    if (!ec)
                        send();
                });
        }
        else
        {
            send();
        }
    }

    // A request that does not parse: a short reply, then the connection closes.
    void fail(int status)
    {
        auto self = this->shared_from_this();
        SimWebReply r;
        r.status = status;
        auto text = std::make_shared<std::string>(Render(r, false));
        // The result of the write is ignored, since the connection closes either way.
        asio::async_write(*m_stream, asio::buffer(*text),
                          [self, text](const asio::error_code&, size_t) { self->shutdown(); });
    }

    // Keeps the connection open without answering until the peer closes it.
    void hold()
    {
        // The pending read is what keeps this object alive; without it the connection would be
        // destroyed and the socket closed. Received bytes are thrown away.
        auto self = this->shared_from_this();
        auto sink = std::make_shared<std::array<char, 4096>>();
        m_stream->async_read_some(asio::buffer(*sink),
                                  [self, sink](const asio::error_code& ec, size_t)
                                  {
                                      if (!ec)
                                          self->hold();
                                  });
    }

    void shutdown()
    {
        // Errors are ignored because the peer may have gone already. A TLS connection is ended at
        // the TCP level, without a TLS closing message.
        asio::error_code ec;
        lowest().shutdown(tcp::socket::shutdown_both, ec);
        lowest().close(ec);
    }

    tcp::socket& lowest()
    {
        if constexpr (std::is_same_v<Stream, tcp::socket>)
            return *m_stream;
        else
            return m_stream->next_layer();
    }

    // Has to stay declared before m_timer, whose initialiser uses the stream.
    std::unique_ptr<Stream> m_stream;
    SimWebServer& m_server;
    std::shared_ptr<SimDevice> m_device;
    const bool m_tls;
    asio::steady_timer m_timer;
    std::string m_in;
    SimWebRequest m_request;
};

} // namespace

struct SimWebServer::Listener
{
    // The acceptor is built on the strand, so strand has to stay declared before it.
    explicit Listener(asio::io_context& io) : strand(asio::make_strand(io)), acceptor(strand) {}
    std::shared_ptr<SimDevice> device;
    bool tls = false;
    asio::strand<asio::io_context::executor_type> strand; // the acceptor's operations and its close
    tcp::acceptor acceptor;
};

// Shared by the mount list and the requests being served, so it outlives its removal from the
// list. mutex guards inFlight and closed; id and mount are set before the entry is published and
// only read afterwards.
struct SimWebServer::MountEntry
{
    int id = 0;
    Mount mount;
    std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
    bool closed = false;
};

std::shared_ptr<SimWebServer> SimWebServer::ForFleet(SimFleet& fleet)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // The first request for a fleet creates an empty slot, and a slot whose server has gone is
    // filled again. The lock makes callers that come together share one server.
    std::weak_ptr<SimWebServer>& slot = g_registry[&fleet];
    std::shared_ptr<SimWebServer> server = slot.lock();
    if (!server)
    {
        server.reset(new SimWebServer(fleet));
        slot = server;
    }
    return server;
}

SimWebServer::SimWebServer(SimFleet& fleet)
    : m_fleet(fleet), m_work(asio::make_work_guard(m_io)), m_timer(asio::make_strand(m_io))
{
    // Armed before the pool threads start, so nothing else touches the timer yet. The work guard
    // keeps run() from returning when nothing is pending.
    scheduleReconcile();
    // Gives 2 to 8 threads; hardware_concurrency() may return 0, which becomes 2. With one handler
    // blocked, another thread can still serve.
    const unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { m_io.run(); });
}

SimWebServer::~SimWebServer()
{
    // Makes run() return in the pool threads, which are joined before the members they use go
    // away. The last reference must not be dropped on a pool thread, as it would have to join
    // itself.
    m_io.stop();
    for (auto& t : m_threads)
        t.join();
    m_listeners.clear();
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_registry.find(&m_fleet);
    // A new server for the same fleet may have taken the slot by now; it is not expired, so its
    // entry stays.
    if (it != g_registry.end() && it->second.expired())
        g_registry.erase(it);
}

int SimWebServer::mount(Mount m, std::string& error)
{
    auto entry = std::make_shared<MountEntry>();
    entry->mount = std::move(m);
    {
        std::lock_guard<std::mutex> lock(m_mountMutex);
        entry->id = m_nextId++;
        // Listed before reconcile(), which works out the wanted listeners from this list.
        m_mounts.push_back(entry);
    }
    // One port that cannot be opened fails the mount. unmount() then removes the entry and the
    // listeners that were opened for it alone.
    if (!reconcile(error))
    {
        unmount(entry->id);
        return 0;
    }
    return entry->id;
}

// After this returns the handler is not called again, so its owner may free what it uses. It must
// not be called from that same handler, because it would wait for itself. An unknown id does
// nothing.
void SimWebServer::unmount(int id)
{
    std::shared_ptr<MountEntry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mountMutex);
        auto it = std::find_if(m_mounts.begin(), m_mounts.end(), [id](const auto& e) { return e->id == id; });
        if (it == m_mounts.end())
            return;
        entry = *it;
        m_mounts.erase(it);
    }
    {
        std::unique_lock<std::mutex> lock(entry->mutex);
        // Turns away a request that picked this entry before it left the list but has not been
        // counted yet.
        entry->closed = true;
        entry->idle.wait(lock, [&] { return entry->inFlight == 0; });
    }
    std::string ignored;
    reconcile(ignored);
}

void SimWebServer::refresh()
{
    std::string error;
    // A port that failed is tried again on the next pass, so the message repeats while the cause
    // lasts.
    if (!reconcile(error))
        std::fprintf(stderr, "devsim %s\n", error.c_str());
}

std::vector<std::shared_ptr<SimWebServer::MountEntry>> SimWebServer::mounts()
{
    std::lock_guard<std::mutex> lock(m_mountMutex);
    // Returns a copy of the list, so callers can run the mounts' functions without holding the
    // mutex.
    return m_mounts;
}

bool SimWebServer::reconcile(std::string& error)
{
    const auto all = mounts();
    struct Want
    {
        std::shared_ptr<SimDevice> device;
        int port;
        bool tls;
    };
    std::map<std::string, Want> wanted;
    for (const auto& device : m_fleet.devices())
    {
        const SimDeviceState s = device->snapshot();
        bool plain = false, tls = false;
        for (const auto& e : all)
        {
            // One interested mount is enough to open the port. The functions are tested before the
            // call, since an empty std::function throws.
            plain = plain || (e->mount.plain && e->mount.plain(s));
            tls = tls || (e->mount.tls && e->mount.tlsContext && e->mount.tls(s));
        }
        if (plain)
            wanted[s.ip + ":" + std::to_string(s.webPort) + ":plain"] = Want{device, s.webPort, false};
        if (tls)
            wanted[s.ip + ":" + std::to_string(s.httpsPort) + ":tls"] = Want{device, s.httpsPort, true};
    }

    std::lock_guard<std::mutex> lock(m_listenMutex);
    for (auto it = m_listeners.begin(); it != m_listeners.end();)
    {
        if (wanted.count(it->first))
        {
            ++it;
            continue;
        }
        std::shared_ptr<Listener> l = it->second;
        // The acceptor may be busy on another thread, so it is closed on its own strand. The
        // lambda holds the listener, which has left the map by then.
        asio::post(l->strand,
                   [l]
                   {
                       asio::error_code ignored;
                       l->acceptor.close(ignored);
                   });
        it = m_listeners.erase(it);
    }
    bool ok = true;
    for (const auto& w : wanted)
    {
        if (m_listeners.count(w.first))
            continue;
        auto l = std::make_shared<Listener>(m_io);
        l->device = w.second.device;
        l->tls = w.second.tls;
        // Carries the first error through the steps below, and the remaining steps are then
        // skipped.
        asio::error_code ec;
        const auto address = asio::ip::make_address_v4(w.first.substr(0, w.first.find(':')), ec);
        if (!ec)
            l->acceptor.open(tcp::v4(), ec);
        // Lets the port be bound again while old connections on it are still in TIME_WAIT.
        if (!ec)
            l->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            l->acceptor.bind(tcp::endpoint(address, static_cast<unsigned short>(w.second.port)), ec);
        if (!ec)
            l->acceptor.listen(1024, ec);
        if (ec)
        {
            if (ok)
                error = "cannot listen on " + w.first.substr(0, w.first.rfind(':')) + ": " + ec.message();
            ok = false;
            continue;
        }
        m_listeners[w.first] = l;
        asio::dispatch(l->strand, [this, l] { accept(l); });
    }
    return ok;
}

void SimWebServer::scheduleReconcile()
{
    m_timer.expires_after(std::chrono::milliseconds(kReconcileMs));
    m_timer.async_wait(
        [this](const asio::error_code& ec)
        {
            if (ec)
                return;
            refresh();
            // Armed again after the pass is done, so timer passes do not overlap.
            scheduleReconcile();
        });
}

std::shared_ptr<asio::ssl::context> SimWebServer::tlsContextFor(const std::shared_ptr<SimDevice>& device)
{
    const SimDeviceState s = device->snapshot();
    // The first mount that wants TLS on this device supplies the context; later ones are not
    // asked.
    for (const auto& e : mounts())
        if (e->mount.tls && e->mount.tlsContext && e->mount.tls(s))
            return e->mount.tlsContext(*device);
    return nullptr;
}

void SimWebServer::accept(const std::shared_ptr<Listener>& l)
{
    // The new socket gets its own strand, so its callbacks run one at a time although several
    // threads serve the context.
    l->acceptor.async_accept(asio::make_strand(m_io),
                             [this, l](const asio::error_code& ec, tcp::socket socket)
                             {
                                 // An accept can complete just before the posted close runs; the
                                 // is_open() test ends the loop in that case too.
                                 if (ec == asio::error::operation_aborted || !l->acceptor.is_open())
                                     return;
                                 if (!ec)
                                 {
                                     // The listener stays open during a reboot, so a client can
                                     // connect and is then cut off. Connections that already exist
                                     // are not touched here.
                                     if (l->device->rebooting())
                                     {
                                         asio::error_code ignored;
                                         socket.close(ignored); // offline: refuse whatever comes in
                                     }
                                     else if (l->tls && l->device->op("tls.plain_too") == "1")
                                     {
                                         // Switched on with the state key "op.tls.plain_too" set
                                         // to the string "1".
                                         acceptEither(l->device, std::move(socket));
                                     }
                                     else if (l->tls)
                                     {
                                         startTls(l->device, std::move(socket));
                                     }
                                     else
                                     {
                                         std::make_shared<Connection<tcp::socket>>(
                                             std::make_unique<tcp::socket>(std::move(socket)), *this,
                                             l->device, false)
                                             ->run();
                                     }
                                 }
                                 // Reached after a failed accept as well, so one bad connection
                                 // does not end the listener.
                                 accept(l);
                             });
}

void SimWebServer::startTls(const std::shared_ptr<SimDevice>& device, tcp::socket socket)
{
    // Without a context the function returns, and the socket closes as its parameter is destroyed.
    if (auto ctx = tlsContextFor(device))
    {
        auto stream = std::make_unique<TlsStream>(std::move(socket), *ctx);
        std::make_shared<Connection<TlsStream>>(std::move(stream), *this, device, true)->run();
    }
}

// A port that speaks TLS to a TLS hello and plain HTTP to anything else: it lets a test see
// whether a client that refused the certificate falls back to plain HTTP on the same port.
void SimWebServer::acceptEither(const std::shared_ptr<SimDevice>& device, tcp::socket socket)
{
    // Shared, so that the wait callback keeps the socket alive until it is moved into a
    // connection.
    auto s = std::make_shared<tcp::socket>(std::move(socket));
    s->async_wait(tcp::socket::wait_read,
                  [this, device, s](const asio::error_code& ec)
                  {
                      if (ec)
                          return;
                      unsigned char first = 0;
                      asio::error_code peekError;
                      // Peeking leaves the byte in the socket, so the TLS handshake or the HTTP
                      // reader still sees the stream from its start. The wait above keeps this
                      // call from blocking.
                      const size_t n =
                          s->receive(asio::buffer(&first, 1), tcp::socket::message_peek, peekError);
                      if (peekError || n == 0)
                          return;
                      if (first == 0x16)
                          startTls(device, std::move(*s));
                      else
                          std::make_shared<Connection<tcp::socket>>(
                              std::make_unique<tcp::socket>(std::move(*s)), *this, device, false)
                              ->run();
                  });
}

SimWebReply SimWebServer::serve(const std::shared_ptr<SimDevice>& device, const SimWebRequest& request)
{
    std::shared_ptr<MountEntry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mountMutex);
        // The longest matching prefix wins: with "/" and "/onvif/" mounted, "/onvif/x" goes to the
        // second. Of equal prefixes the one mounted first stays.
        for (const auto& e : m_mounts)
            if (request.path.compare(0, e->mount.prefix.size(), e->mount.prefix) == 0 &&
                (!entry || e->mount.prefix.size() > entry->mount.prefix.size()))
                entry = e;
    }
    if (!entry)
        return Plain(404, "not found");
    const SimDeviceState s = device->snapshot();
    const Mount& m = entry->mount;
    // The port may be open for another mount, or the setting may have changed since the last pass,
    // so the chosen mount is asked again with the current state.
    if (!(request.https ? m.tls && m.tls(s) : m.plain && m.plain(s)))
        return Plain(404, "not found");
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        // Test and count share one lock: unmount() either sees this request and waits for it, or
        // the request sees closed.
        if (entry->closed)
            return Plain(404, "not found");
        ++entry->inFlight;
    }
    // No lock is held, so one handler can run on several threads at once and has to guard its own
    // data.
    SimWebReply r = m.handler(device, request);
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        // The last request out wakes an unmount() that is waiting for this entry.
        if (--entry->inFlight == 0)
            entry->idle.notify_all();
    }
    return r;
}
