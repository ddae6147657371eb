/*
 * Serves HTTP over one listening socket per simulated device and turns each request into a call to
 * SimOnvifService::handle(). listen() binds a device's address and port, and accept() re-arms
 * itself and gives every new socket its own Connection. A Connection loops through head, body,
 * reply and back to the head, so requests are answered strictly in order. It lives only through
 * the shared_ptr held by its pending handler: a step that returns without starting another
 * operation ends the connection. The acceptor table is guarded by a mutex.
 */
#include "SimOnvifHttp.h"

#include <algorithm>
#include <cctype>

#include "SimDevice.h"
#include "SimOnvifService.h"

namespace {

const size_t kMaxHeader = 16 * 1024;
const size_t kMaxBody = 256 * 1024;

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// One client connection: requests in order, keep-alive unless the client closes.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::ip::tcp::socket socket, std::shared_ptr<SimDevice> device, SimOnvifService& service)
        : m_socket(std::move(socket)), m_device(std::move(device)), m_service(service), m_timer(m_socket.get_executor())
    {
    }

    void start() { readHead(); }

private:
    void readHead()
    {
        auto self = shared_from_this();
        // The read may take in more than the head. The surplus stays in m_data as the start of the
        // body or of the next request, and a head already buffered completes without touching the
        // socket.
        asio::async_read_until(m_socket, asio::dynamic_buffer(m_data, kMaxHeader + kMaxBody), "\r\n\r\n",
                               [self](const asio::error_code& e, size_t n) { self->onHead(e, n); });
    }

    void onHead(const asio::error_code& e, size_t headLen)
    {
        if (e || headLen > kMaxHeader)
            return;
        m_request = SimHttpRequest();
        std::string head = m_data.substr(0, headLen);
        size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        // The target lies between the first and the last space: in "POST /onvif/device_service
        // HTTP/1.1" they are at 4 and 26, which gives 21 characters from position 5. A line with
        // fewer than two spaces drops the connection.
        size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
        if (sp1 == std::string::npos || sp2 == sp1)
            return;
        m_request.method = line.substr(0, sp1);
        m_request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        // HTTP/1.0 closes by default; a Connection header, if present, replaces this choice
        // further down.
        m_close = line.substr(sp2 + 1) == "HTTP/1.0";
        size_t pos = lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == std::string::npos || end == pos)
                break;
            std::string h = head.substr(pos, end - pos);
            size_t colon = h.find(':');
            if (colon != std::string::npos) {
                std::string name = h.substr(0, colon);
                // Names are stored in lower case, so every lookup must use lower case too. A
                // repeated header keeps its last value.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                size_t v = h.find_first_not_of(" \t", colon + 1);
                m_request.headers[name] = v == std::string::npos ? std::string() : h.substr(v);
            }
            pos = end + 2;
        }
        auto conn = m_request.headers.find("connection");
        if (conn != m_request.headers.end())
            m_close = conn->second == "close" || conn->second == "Close";
        size_t length = 0;
        auto cl = m_request.headers.find("content-length");
        // Without this header the body counts as empty. Text that is not a number gives 0, and a
        // number too large for strtoul saturates and fails the size check below.
        if (cl != m_request.headers.end())
            length = size_t(std::strtoul(cl->second.c_str(), nullptr, 10));
        if (length > kMaxBody)
            return;
        m_data.erase(0, headLen);
        m_bodyLen = length;
        readBody();
    }

    void readBody()
    {
        // Part or all of the body may have arrived with the head. With a length of 1000 and 300
        // bytes buffered, the read below asks for the other 700 and then comes back here.
        if (m_data.size() >= m_bodyLen) {
            m_request.body = m_data.substr(0, m_bodyLen);
            m_data.erase(0, m_bodyLen);
            respond();
            return;
        }
        auto self = shared_from_this();
        asio::async_read(m_socket, asio::dynamic_buffer(m_data, kMaxHeader + kMaxBody),
                         asio::transfer_exactly(m_bodyLen - m_data.size()),
                         [self](const asio::error_code& e, size_t) {
                             if (!e)
                                 self->readBody();
                         });
    }

    void respond()
    {
        // Tested before handle(), so the request that starts a reboot still gets its reply.
        if (m_device->rebooting())
            return; // the connection drops
        SimHttpResponse r = m_service.handle(m_device, m_request);
        if (r.silent) {
            // Keep the connection open and say nothing; the client's time-out ends it.
            auto self = shared_from_this();
            // The captured self is what keeps the socket open; without a pending handler the
            // connection would be destroyed on return.
            m_socket.async_wait(asio::socket_base::wait_error, [self](const asio::error_code&) {});
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
        for (const auto& h : r.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        if (m_close)
            out += "Connection: close\r\n";
        out += "\r\n" + r.body;
        // The write is asynchronous, so its buffer must outlive this call; a member kept alive
        // through self does.
        m_out = std::move(out);
        const int delay = m_device->snapshot().faults.delayMs;
        auto self = shared_from_this();
        m_timer.expires_after(std::chrono::milliseconds(delay));
        m_timer.async_wait([self](const asio::error_code&) {
            asio::async_write(self->m_socket, asio::buffer(self->m_out), [self](const asio::error_code& e, size_t) {
                if (e)
                    return;
                if (self->m_close) {
                    asio::error_code ignored;
                    self->m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                    return;
                }
                // The next head is read only after the whole reply is written, so m_out and
                // m_request are never reused too early.
                self->readHead();
            });
        });
    }

    asio::ip::tcp::socket m_socket;
    std::shared_ptr<SimDevice> m_device;
    SimOnvifService& m_service;
    asio::steady_timer m_timer;
    std::string m_data;
    std::string m_out;
    SimHttpRequest m_request;
    size_t m_bodyLen = 0;
    bool m_close = false;
};

} // namespace

SimOnvifHttp::SimOnvifHttp(asio::io_context& io, SimOnvifService& service) : m_io(io), m_service(service) {}

bool SimOnvifHttp::listen(const std::shared_ptr<SimDevice>& device, std::string& error)
{
    const SimDeviceState s = device->snapshot();
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(s.ip, ec);
    if (ec) {
        error = "bad address " + s.ip;
        return false;
    }
    auto acceptor = std::make_shared<asio::ip::tcp::acceptor>(m_io);
    asio::ip::tcp::endpoint ep(address, uint16_t(s.webPort));
    acceptor->open(ep.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec still holds the first failure when it
    // is reported.
    if (!ec)
        acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor->bind(ep, ec);
    if (!ec)
        acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "onvif: cannot listen on " + s.ip + ":" + std::to_string(s.webPort) + ": " + ec.message();
        return false;
    }
    // Swapped only after the new socket listens: a failed listen() leaves the earlier listener in
    // place.
    std::shared_ptr<asio::ip::tcp::acceptor> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_acceptors[device.get()];
        m_acceptors[device.get()] = acceptor;
    }
    // Closed on the io_context, where its accept handler also runs, and not on the calling thread.
    if (old)
        asio::post(m_io, [old] {
            asio::error_code ignored;
            old->close(ignored);
        });
    accept(device, acceptor);
    return true;
}

void SimOnvifHttp::accept(const std::shared_ptr<SimDevice>& device,
                          const std::shared_ptr<asio::ip::tcp::acceptor>& acceptor)
{
    acceptor->async_accept([this, device, acceptor](const asio::error_code& e, asio::ip::tcp::socket socket) {
        // A close can come after a connection was accepted but before this handler runs; then
        // there is no error, and is_open() is what ends the loop. Other errors skip one connection
        // and keep accepting.
        if (e == asio::error::operation_aborted || !acceptor->is_open())
            return;
        if (!e)
            std::make_shared<Connection>(std::move(socket), device, m_service)->start();
        accept(device, acceptor);
    });
}

void SimOnvifHttp::close()
{
    std::map<const SimDevice*, std::shared_ptr<asio::ip::tcp::acceptor>> all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the table out under the lock lets the sockets be closed without holding it.
        // Connections already accepted hold their own references and are not ended here.
        all.swap(m_acceptors);
    }
    for (auto& a : all) {
        asio::error_code ignored;
        a.second->close(ignored);
    }
}
