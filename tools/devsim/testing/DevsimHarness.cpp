#include "DevsimHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include <json/reader.h>

DevsimHarness::~DevsimHarness()
{
    stop();
}

bool DevsimHarness::start(const SimFleetOptions& options, const SideSelection& sides, std::string& error)
{
    if (!m_fleet.load(options, error))
        return false;
    m_sides = MakeSides(sides);
    for (auto& side : m_sides)
    {
        if (!side->start(m_fleet, error))
        {
            error = std::string(side->name()) + ": " + error;
            for (auto& s : m_sides)
                s->stop();
            m_sides.clear();
            return false;
        }
    }
    m_control = std::make_unique<ControlServer>(m_fleet);
    m_started = true;
    return true;
}

void DevsimHarness::stop()
{
    if (!m_started)
        return;
    m_started = false;
    for (auto& side : m_sides)
        side->stop();
    m_sides.clear();
    m_control.reset();
}

std::shared_ptr<SimDevice> DevsimHarness::device(size_t index) const
{
    return index < m_fleet.devices().size() ? m_fleet.devices()[index] : nullptr;
}

std::string DevsimHarness::command(const std::string& line)
{
    return m_control ? m_control->handle(line) : std::string("ERR not started");
}

DevsimProcess::~DevsimProcess()
{
    stop();
}

bool DevsimProcess::start(const std::string& binary, const std::vector<std::string>& args, std::string& error,
                          int timeoutMs)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
    {
        error = "pipe failed";
        return false;
    }
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--control");
    all.push_back("0");
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid < 0)
    {
        error = "fork failed";
        return false;
    }
    if (m_pid == 0)
    {
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    m_stdout = out[0];

    // Ready line: "devsim ready: ... control 127.0.0.1:PORT"
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.find('\n') == std::string::npos)
    {
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        pollfd p{m_stdout, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
        {
            error = "devsim did not get ready";
            stop();
            return false;
        }
        char buf[512];
        ssize_t n = ::read(m_stdout, buf, sizeof buf);
        if (n <= 0)
        {
            error = "devsim exited before it was ready";
            stop();
            return false;
        }
        text.append(buf, size_t(n));
    }
    m_ready = text.substr(0, text.find('\n'));
    size_t pos = text.find("control 127.0.0.1:");
    if (pos == std::string::npos)
    {
        error = "no control port in: " + text;
        stop();
        return false;
    }
    m_port = uint16_t(std::stoi(text.substr(pos + 18)));
    m_control = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_control, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        error = "cannot reach the control socket";
        stop();
        return false;
    }
    return true;
}

void DevsimProcess::stop()
{
    if (m_control >= 0)
        ::close(m_control);
    m_control = -1;
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_stdout >= 0)
        ::close(m_stdout);
    m_stdout = -1;
}

std::string DevsimProcess::command(const std::string& line)
{
    if (m_control < 0)
        return {};
    std::string out = line + "\n";
    if (::send(m_control, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
        return {};
    while (m_pending.find('\n') == std::string::npos)
    {
        char buf[65536];
        ssize_t n = ::recv(m_control, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        m_pending.append(buf, size_t(n));
    }
    size_t pos = m_pending.find('\n');
    std::string reply = m_pending.substr(0, pos);
    m_pending.erase(0, pos + 1);
    return reply;
}

Json::Value DevsimProcess::getDevice(const std::string& key)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(command("get " + key));
    // Text that is not JSON, such as the empty reply of a broken connection, gives a null value.
    if (!Json::parseFromStream(b, in, &v, &errs))
        return Json::Value();
    return v;
}
