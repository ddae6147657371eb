/*
 * Serves the devices' JSON interface over its own Asio listeners. reconcile() compares the ports
 * the devices want with the open listeners, and a timer repeats that while the server runs. Each
 * listener accepts in a loop and hands every usable socket to a Connection, which reads a request,
 * has serve() answer it, writes the reply and starts over. Pending callbacks keep their Connection
 * alive through a shared pointer, so it disappears once no operation is left. Connections refer
 * back to the server, which must outlive them.
 */
#include "SimHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <asio/ssl.hpp>
#include <json/reader.h>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimHttpDevice.h"
#include "SimTls.h"

namespace {

using asio::ip::tcp;

// A request head that does not end within this size gets 400.
constexpr size_t kMaxHeader = 16 * 1024;
// Checked against the announced length before the body buffer is allocated.
constexpr size_t kMaxBody = 64 * 1024 * 1024;
constexpr int kReconcileMs = 300;

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    default: return "Error";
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
    // A carriage return is trimmed only at the end. Text of blanks alone has no first character
    // and returns empty.
    const size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Takes the head up to and including its blank line. False means the request cannot be answered
// other than with 400; req may then be partly filled.
bool ParseHead(const std::string& head, HttpRequest& req, size_t& contentLength)
{
    size_t pos = head.find("\r\n");
    const std::string line = head.substr(0, pos);
    const size_t sp1 = line.find(' ');
    // In "POST /API/x HTTP/1.1", sp1 is 4 and sp2 is 11, so the path is the 6 characters from 5.
    // If sp1 is npos, sp1 + 1 wraps to 0 and the test below still catches it. A query string stays
    // part of the path.
    const size_t sp2 = line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.compare(sp2 + 1, 5, "HTTP/") != 0)
        return false;
    req.method = line.substr(0, sp1);
    req.path = line.substr(sp1 + 1, sp2 - sp1 - 1);
    contentLength = 0;
    // pos stands on the line break before the next header, so each line starts at pos + 2. The
    // final blank line has no colon and is skipped.
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const size_t next = head.find("\r\n", pos + 2);
        const std::string h = head.substr(pos + 2, (next == std::string::npos ? head.size() : next) - pos - 2);
        // Must advance before the continue below, or a line without a colon would loop forever.
        pos = next;
        const size_t colon = h.find(':');
        if (colon == std::string::npos)
            continue;
        // Names are stored in lower case for later lookups; a repeated header keeps its last
        // value.
        req.headers[Lower(Trim(h.substr(0, colon)))] = Trim(h.substr(colon + 1));
    }
    auto it = req.headers.find("content-length");
    if (it != req.headers.end()) {
        // Digits only, so "-1" and "+5" fail, and at most 12 of them, so stoull() cannot overflow.
        if (it->second.empty() || it->second.size() > 12
            || it->second.find_first_not_of("0123456789") != std::string::npos)
            return false;
        contentLength = std::stoull(it->second);
    }
    // Bodies are read by Content-Length alone. A chunked body would be taken for the next request,
    // so it is refused.
    return req.headers.find("transfer-encoding") == req.headers.end();
}

std::string Render(const HttpResponse& r, bool keepAlive)
{
    // The length is that of the full body, even if the caller cuts the text afterwards.
    // extraHeaders must end in a line break, as the blank line follows directly.
    return "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status)
           + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(r.body.size())
           + "\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n" + r.extraHeaders + "\r\n" + r.body;
}

// One connection, plain or TLS: requests one after the other, with the device's faults.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
    // m_timer takes its executor from m_stream, which must therefore be declared before it. Timer
    // and socket callbacks then share the strand given to the socket in accept().
    Connection(std::unique_ptr<Stream> stream, SimHttpServer& server, std::shared_ptr<SimHttpDevice> http, bool tls)
        : m_stream(std::move(stream)), m_server(server), m_http(std::move(http)), m_tls(tls),
          m_timer(m_stream->get_executor())
    {
    }

    // Needs an owning shared pointer, so it cannot be called from the constructor. After a failed
    // handshake nothing holds the connection and it closes.
    void run()
    {
        if constexpr (std::is_same_v<Stream, asio::ssl::stream<tcp::socket>>) {
            auto self = this->shared_from_this();
            m_stream->async_handshake(asio::ssl::stream_base::server, [self](const asio::error_code& ec) {
                if (!ec)
                    self->readHead();
            });
        } else {
            firstBytes();
        }
    }

private:
    // A TLS hello on the plain port is answered at once, as web servers do, so that a client
    // trying TLS first learns quickly that this port speaks plain HTTP.
    void firstBytes()
    {
        auto self = this->shared_from_this();
        // The callback holds the buffer too, since the read finishes after this function has
        // returned.
        auto chunk = std::make_shared<std::array<char, 4096>>();
        m_stream->async_read_some(asio::buffer(*chunk), [self, chunk](const asio::error_code& ec, size_t n) {
            if (ec || n == 0)
                return;
            if ((*chunk)[0] == 0x16) {
                self->reply(HttpResponse{400, "{}", std::string()}, false);
                return;
            }
            // These bytes belong to the request head; async_read_until searches m_in before it
            // reads more.
            self->m_in.assign(chunk->data(), n);
            self->readHead();
        });
    }

    void readHead()
    {
        auto self = this->shared_from_this();
        asio::async_read_until(*m_stream, asio::dynamic_buffer(m_in, kMaxHeader), "\r\n\r\n",
                               [self](const asio::error_code& ec, size_t n) {
                                   if (ec) {
                                       // not_found means the buffer is full without a blank line.
                                       // On other errors, such as a closed peer, there is nobody
                                       // to answer and the connection just ends.
                                       if (ec == asio::error::not_found)
                                           self->reply(HttpResponse{400, "{}", std::string()}, false);
                                       return;
                                   }
                                   // n ends just behind the blank line, while m_in may already
                                   // hold part of the body.
                                   self->onHead(n);
                               });
    }

    void onHead(size_t n)
    {
        // A fresh request, or headers of the previous one on this connection would remain.
        m_request = HttpRequest();
        m_request.https = m_tls;
        size_t length = 0;
        if (!ParseHead(m_in.substr(0, n), m_request, length)) {
            reply(HttpResponse{400, "{}", std::string()}, false);
            return;
        }
        m_in.erase(0, n);
        if (length > kMaxBody) {
            reply(HttpResponse{413, "{}", std::string()}, false);
            return;
        }
        auto self = this->shared_from_this();
        // With length 10 and 4 bytes buffered, have is 4 and the other 6 are read behind them.
        // With 15 buffered, 10 are taken and 5 stay in m_in as the start of the next request.
        const size_t have = std::min(length, m_in.size());
        m_request.body = m_in.substr(0, have);
        m_in.erase(0, have);
        // Also the way for a request without a body, where both are 0.
        if (have == length) {
            onRequest();
            return;
        }
        m_request.body.resize(length);
        asio::async_read(*m_stream, asio::buffer(&m_request.body[have], length - have),
                         [self](const asio::error_code& ec, size_t) {
                             if (!ec)
                                 self->onRequest();
                         });
    }

    void onRequest()
    {
        // One snapshot decides silence, damage and delay for this reply, even if the faults are
        // changed while it is served.
        const SimDeviceState s = m_http->device()->snapshot();
        if (s.faults.silence) {
            hold(); // never answers; the client gives up
            return;
        }
        HttpResponse r = m_server.serve(*m_http, m_request);
        // Replaced before Render(), so Content-Length fits the false body.
        if (s.faults.malformedReply)
            r.body = "<html>this is not json";
        // Without the header the connection stays open, the default of HTTP/1.1.
        const bool keepAlive = Lower(m_request.headers["connection"]) != "close";
        auto text = std::make_shared<std::string>(Render(r, keepAlive));
        const bool drop = s.faults.dropMidReply;
        // Half the body is cut while Content-Length keeps the full size: of the 22 characters of
        // the malformed body, 11 are sent. The connection then closes, so the client sees a reply
        // that ends early.
        if (drop)
            text->resize(text->size() - r.body.size() / 2);
        auto self = this->shared_from_this();
        // Captures shared pointers by value, so text and connection survive until the write is
        // done, also when the timer starts it later.
        auto send = [self, text, drop, keepAlive] {
            asio::async_write(*self->m_stream, asio::buffer(*text), [self, text, drop, keepAlive](const asio::error_code& ec, size_t) {
                if (ec || drop || !keepAlive) {
                    self->shutdown();
                    return;
                }
                // The next request is read only after this reply is written, which keeps replies
                // in request order.
                self->readHead();
            });
        };
        if (s.faults.delayMs > 0) {
            m_timer.expires_after(std::chrono::milliseconds(s.faults.delayMs));
            m_timer.async_wait([send](const asio::error_code& ec) {
                if (!ec)
                    send();
            });
        } else {
            send();
        }
    }

    // For requests refused before serve(). It closes after the write whatever keepAlive says; the
    // flag only sets the Connection header.
    void reply(const HttpResponse& r, bool keepAlive)
    {
        auto self = this->shared_from_this();
        auto text = std::make_shared<std::string>(Render(r, keepAlive));
        asio::async_write(*m_stream, asio::buffer(*text), [self, text](const asio::error_code&, size_t) {
            self->shutdown();
        });
    }

    // Keeps the connection open without answering until the peer closes it.
    void hold()
    {
        // Reading and discarding is how the peer's close is noticed: it arrives as an error, and
        // the last reference goes.
        auto self = this->shared_from_this();
        auto sink = std::make_shared<std::array<char, 4096>>();
        m_stream->async_read_some(asio::buffer(*sink), [self, sink](const asio::error_code& ec, size_t) {
            if (!ec)
                self->hold();
        });
    }

    void shutdown()
    {
        // The error code overloads do not throw, so a socket the peer has already closed is no
        // problem.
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

    std::unique_ptr<Stream> m_stream;
    SimHttpServer& m_server;
    std::shared_ptr<SimHttpDevice> m_http;
    const bool m_tls;
    asio::steady_timer m_timer;
    std::string m_in;
    HttpRequest m_request;
};

} // namespace

// The pending accept holds a shared pointer to it, so a listener removed from the map lives until
// that callback has run.
struct SimHttpServer::Listener {
    std::shared_ptr<SimHttpDevice> http;
    std::string ip;
    bool tls = false;
    std::unique_ptr<tcp::acceptor> acceptor;
};

// The timer runs on m_strand, so m_strand must be set up first and timer callbacks do not overlap.
SimHttpServer::SimHttpServer(asio::io_context& io, SimFleet& fleet, SimTls& tls)
    : m_io(io), m_fleet(fleet), m_tls(tls), m_strand(asio::make_strand(io)), m_reconcile(m_strand)
{
    AddCoreRoutes(m_routes);
}

SimHttpServer::~SimHttpServer() = default;

bool SimHttpServer::start(std::string& error)
{
    // The devices are taken once; a device added to the fleet later gets no listener here.
    for (const auto& d : m_fleet.devices())
        m_devices[d.get()] = std::make_shared<SimHttpDevice>(d);
    // The first pass reports ports that cannot be bound to the caller. The timer starts only if
    // all of them could be.
    if (!reconcile(error))
        return false;
    scheduleReconcile();
    return true;
}

void SimHttpServer::close()
{
    // Set before the cancel: a timer callback already queued arrives without an error and stops
    // only because of this flag.
    m_closed = true;
    m_reconcile.cancel();
    for (auto& l : m_listeners) {
        asio::error_code ec;
        l.second->acceptor->close(ec);
    }
    m_listeners.clear();
}

// Listeners are keyed by address, port and kind, so any change shows up as one key gone and
// another new. Moving a web port from 80 to 8080 closes "ip:80:plain" and opens "ip:8080:plain",
// while unchanged listeners are not touched. Connections already accepted go on.
bool SimHttpServer::reconcile(std::string& error)
{
    std::map<std::string, std::pair<std::shared_ptr<SimHttpDevice>, std::pair<int, bool>>> wanted;
    for (const auto& entry : m_devices) {
        const SimDeviceState s = entry.second->device()->snapshot();
        if (s.http)
            wanted[s.ip + ":" + std::to_string(s.webPort) + ":plain"] = {entry.second, {s.webPort, false}};
        if (s.https)
            wanted[s.ip + ":" + std::to_string(s.httpsPort) + ":tls"] = {entry.second, {s.httpsPort, true}};
    }
    // Closing comes before opening, so a port given up by one device can be bound for another in
    // the same pass.
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        asio::error_code ec;
        it->second->acceptor->close(ec);
        it = m_listeners.erase(it);
    }
    bool ok = true;
    for (const auto& w : wanted) {
        if (m_listeners.count(w.first))
            continue;
        auto l = std::make_shared<Listener>();
        l->http = w.second.first;
        l->ip = w.second.first->device()->ip();
        l->tls = w.second.second.second;
        // Each step runs only if the ones before succeeded, so ec keeps the first failure for the
        // message.
        asio::error_code ec;
        const auto address = asio::ip::make_address_v4(l->ip, ec);
        l->acceptor = std::make_unique<tcp::acceptor>(m_io);
        if (!ec)
            l->acceptor->open(tcp::v4(), ec);
        if (!ec)
            l->acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            l->acceptor->bind(tcp::endpoint(address, static_cast<unsigned short>(w.second.second.first)), ec);
        if (!ec)
            l->acceptor->listen(1024, ec);
        // The other listeners are still tried, and error names the last one that failed. As this
        // one is not in m_listeners, the next pass tries it again.
        if (ec) {
            error = "http: cannot listen on " + w.first + ": " + ec.message();
            ok = false;
            continue;
        }
        m_listeners[w.first] = l;
        accept(l);
    }
    return ok;
}

void SimHttpServer::scheduleReconcile()
{
    // Armed again only after a pass has finished, so passes never pile up. A bind failure is
    // printed and does not stop the timer.
    m_reconcile.expires_after(std::chrono::milliseconds(kReconcileMs));
    m_reconcile.async_wait([this](const asio::error_code& ec) {
        if (ec || m_closed)
            return;
        std::string error;
        if (!reconcile(error))
            std::fprintf(stderr, "devsim %s\n", error.c_str());
        scheduleReconcile();
    });
}

void SimHttpServer::accept(const std::shared_ptr<Listener>& l)
{
    // Each socket gets a strand of its own: callbacks of one connection run one at a time, those
    // of different connections in parallel.
    l->acceptor->async_accept(asio::make_strand(m_io), [this, l](const asio::error_code& ec, tcp::socket socket) {
        // A closed acceptor ends the loop here. After other errors the loop goes on, so one failed
        // connection does not stop the listener.
        if (ec == asio::error::operation_aborted || !l->acceptor->is_open())
            return;
        if (!ec) {
            if (l->http->device()->rebooting()) {
                asio::error_code ignored;
                socket.close(ignored); // offline: refuse whatever comes in
            } else if (l->tls) {
                // Chosen per connection, so switching tls.untrusted takes effect without reopening
                // the port. With a null context the socket closes as it leaves scope.
                auto ctx = m_tls.contextFor(l->ip, l->http->device()->op("tls.untrusted") == "1");
                if (ctx) {
                    auto stream = std::make_unique<asio::ssl::stream<tcp::socket>>(std::move(socket), *ctx);
                    std::make_shared<Connection<asio::ssl::stream<tcp::socket>>>(std::move(stream), *this, l->http,
                                                                                 true)
                        ->run();
                }
            } else {
                std::make_shared<Connection<tcp::socket>>(std::make_unique<tcp::socket>(std::move(socket)), *this,
                                                         l->http, false)
                    ->run();
            }
        }
        accept(l);
    });
}

// Checks method, path and session in that order, then runs the handler. Connections on several
// threads may be in here at once, each with its own RouteContext.
HttpResponse SimHttpServer::serve(SimHttpDevice& http, const HttpRequest& request)
{
    SimDevice& device = *http.device();
    RouteContext c{device, http, request, Json::Value(), false, device.snapshot().faults.wrongKinds};
    HttpResponse r;
    const RouteTable::Route* route = nullptr;
    if (request.method != "POST") {
        r = c.fail("fail", 405);
    } else if (!(route = m_routes.find(request.path))) {
        r = c.fail("fail", 404);
    } else {
        if (!request.body.empty()) {
            Json::CharReaderBuilder b;
            b["failIfExtra"] = true;
            std::unique_ptr<Json::CharReader> reader(b.newCharReader());
            std::string err;
            // JsonCpp throws on input nested too deeply; that counts as unparsed.
            try {
                c.bodyParsed = reader->parse(request.body.data(), request.body.data() + request.body.size(), &c.body,
                                             &err);
            } catch (const std::exception&) {
                c.bodyParsed = false;
            }
            // The handler still runs and sees null, so it decides itself whether a body is
            // required.
            if (!c.bodyParsed)
                c.body = Json::Value();
        }
        auto header = [&](const char* name) {
            auto it = request.headers.find(name);
            return it == request.headers.end() ? std::string() : it->second;
        };
        if (route->access == RouteAccess::Session && !http.sessionValid(header("cookie"), header("x-csrftoken")))
            r = c.fail("fail", 401);
        else
            r = route->handler(c);
    }
    // Refused requests are logged as well. The path is cut to 80 characters, and neither headers
    // nor body are written.
    device.logRequest("http", request.method + " " + request.path.substr(0, 80) + " -> " + std::to_string(r.status));
    return r;
}
