/*
 * Serves a text command protocol on a loopback TCP socket and turns its lines into calls on the
 * fleet. start() binds the socket and launches the accept thread, which gives a new client its own
 * thread running serve(). That thread cuts the byte stream into lines, passes them to handle() and
 * sends the replies back. m_running is the shared stop flag: stop() clears it, then joins the
 * accept thread before it touches the clients. handle() uses no socket, so it works without
 * start().
 */
#include "ControlServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

#include "SimFleet.h"

namespace
{

std::string Compact(const Json::Value& v)
{
    // An empty indentation makes the writer leave out line breaks, which keeps a reply on one
    // line.
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

} // namespace

ControlServer::ControlServer(SimFleet& fleet) : m_fleet(fleet) {}

ControlServer::~ControlServer()
{
    stop();
}

bool ControlServer::start(uint16_t port, std::string& error)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listenFd, 16) != 0)
    {
        error = std::string("control socket: ") + std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    // With port 0 the kernel picks the number in bind(), so it is read back from the socket.
    socklen_t len = sizeof a;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Set before the thread starts, because acceptLoop() ends as soon as it sees false.
    m_running = true;
    m_acceptThread = std::thread(&ControlServer::acceptLoop, this);
    return true;
}

void ControlServer::stop()
{
    // The exchange lets one call do the work, so the destructor can follow an explicit stop().
    if (!m_running.exchange(false))
        return;
    // Joined first, so that no client is added after the list is taken below.
    m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    std::list<std::pair<int, std::thread>> clients;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clients.swap(m_clients);
    }
    // The shutdown wakes a recv() blocked in serve(). The close waits for the join, so that the
    // descriptor number is not reused while the thread still holds it.
    for (auto& c : clients)
    {
        ::shutdown(c.first, SHUT_RDWR);
        c.second.join();
        ::close(c.first);
    }
}

void ControlServer::acceptLoop()
{
    while (m_running)
    {
        // The 100 ms time-out lets the loop look at m_running again when nobody connects.
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.emplace_back(fd, std::thread(&ControlServer::serve, this, fd));
    }
}

void ControlServer::serve(int fd)
{
    std::string buffer;
    char chunk[4096];
    while (m_running)
    {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return;
        buffer.append(chunk, size_t(n));
        if (buffer.size() > 65536)
            return; // no command is that long
        size_t pos;
        // One recv() may bring several commands or part of one; an unfinished line stays in the
        // buffer.
        while ((pos = buffer.find('\n')) != std::string::npos)
        {
            std::string line = buffer.substr(0, pos);
            buffer.erase(0, pos + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::string reply = handle(line) + "\n";
            size_t off = 0;
            while (off < reply.size())
            {
                // send() may take part of the reply. MSG_NOSIGNAL turns a vanished client into an
                // error return instead of a SIGPIPE.
                ssize_t w = ::send(fd, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
                if (w <= 0)
                    return;
                off += size_t(w);
            }
        }
    }
}

std::string ControlServer::handle(const std::string& line)
{
    std::istringstream in(line);
    std::string cmd, key;
    in >> cmd;
    if (cmd == "ping")
        return "OK";
    if (cmd == "count")
        return std::to_string(m_fleet.size());
    if (cmd == "dump")
        return Compact(m_fleet.toJson());
    if (cmd == "list")
    {
        Json::Value v(Json::arrayValue);
        for (const auto& d : m_fleet.devices())
        {
            SimDeviceState s = d->snapshot();
            Json::Value e(Json::arrayValue);
            e.append(s.ip);
            e.append(s.mac);
            e.append(s.devId);
            v.append(e);
        }
        return Compact(v);
    }
    // Tested before the device lookup, so that a mistyped command is not reported as a missing
    // device.
    if (cmd != "get" && cmd != "log" && cmd != "set" && cmd != "event")
        return "ERR unknown command";
    in >> key;
    auto device = m_fleet.find(key);
    if (!device)
        return "ERR no such device";
    if (cmd == "get")
        return Compact(device->toJson());
    if (cmd == "log")
    {
        Json::Value v(Json::arrayValue);
        for (const auto& e : device->requestLog())
            v.append(e);
        return Compact(v);
    }
    if (cmd == "event")
    {
        std::string event;
        // Reads to the end of the line, so "alarm 113" arrives as one event with its space.
        std::getline(in >> std::ws, event);
        if (event.empty())
            return "ERR no event";
        m_fleet.postEvent(device, event);
        return "OK";
    }
    std::string field, rest;
    in >> field;
    // The rest of the line is the value, so a JSON string may contain spaces.
    std::getline(in, rest);
    Json::Value value;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream vin(rest);
    if (field.empty() || !Json::parseFromStream(b, vin, &value, &errs))
        return "ERR value must be JSON";
    std::string error;
    if (!device->applyJson(field, value, error))
        return "ERR " + error;
    return "OK";
}
