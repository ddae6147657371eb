/*
 * Sets up simulated devices on loopback and gathers what the library calls back with.
 * MultidevFleet::start puts its settings into the environment and then starts the harness.
 * Collector::Callback passes each text to onCall and then to record, which wakes waitFor; counters
 * and texts share one mutex, as callbacks may come from other threads.
 */
#include "MultidevFixture.h"
#include "FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <json/reader.h>
#include <json/writer.h>

namespace
{

} // namespace

// Returns false alike for a failed socket, a malformed address and a refused connection; a
// successful one is closed at once.
bool Listens(const std::string& ip, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(port));
    const bool ok = inet_pton(AF_INET, ip.c_str(), &a.sin_addr) == 1 &&
                    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool MultidevFleet::start(const std::string& baseIp, int count, std::string& error, int notActivatedEvery)
{
    m_port = FreeUdpPort();
    const std::string port = std::to_string(m_port);
    // Set before the harness starts, so that the devices see the values; the last argument
    // replaces a value already in the environment.
    setenv("MULTIDEV_PORT", port.c_str(), 1);
    setenv("MULTIDEV_SEARCH_IFACES", "none", 1); // never the machine's real networks
    setenv("MULTIDEV_SEARCH_TARGETS", "127.255.255.255", 1);
    setenv("DEVSIM_LOGIN_ITER", "10000", 1); // the libraries' floor
    SimFleetOptions options;
    options.count = count;
    options.baseIp = baseIp;
    options.notActivatedEvery = notActivatedEvery;
    SideSelection sides;
    sides.zovad = false;
    sides.onvif = false;
    return m_harness.start(options, sides, error);
}

void Collector::Callback(const char* json, void* user)
{
    auto* self = static_cast<Collector*>(user);
    // Runs before the text is recorded, so once waitFor has seen the text, whatever onCall stored
    // is there to read.
    if (self->onCall)
        self->onCall(json);
    self->record(json);
}

const char* Collector::LoginCallback(const char* json, void* user)
{
    Callback(json, user);
    return json;
}

void Collector::record(const char* json)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The text is copied, so the library's buffer need not outlive the callback.
    if (json)
        m_texts.emplace_back(json);
    else
        ++m_ends;
    m_changed.notify_all();
}

bool Collector::waitFor(const std::function<bool()>& pred, int ms)
{
    // pred takes the lock itself (through texts() and ends()), so it runs outside it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A record between pred and this wait would go unnoticed, so the wait is cut into slices
        // of at most 20 ms: with ms = 50, about 20, 20 and 10.
        if (m_changed.wait_until(
                lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= until)
        {
            // pred locks the same non-recursive mutex and would deadlock here without the unlock.
            // This last check catches a text that came just at the end.
            lock.unlock();
            return pred();
        }
    }
    return true;
}

size_t Collector::texts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.size();
}

int Collector::ends() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ends;
}

std::vector<Json::Value> Collector::parsed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Json::Value> out;
    for (const auto& t : m_texts)
        out.push_back(ParseText(t));
    return out;
}

// The parse status is not returned, so callers check the fields they expect; a missing one reads
// as null.
Json::Value ParseText(const std::string& text)
{
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string err;
    r->parse(text.data(), text.data() + text.size(), &v, &err);
    return v;
}

std::string WriteText(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    return Json::writeString(b, v);
}

std::string TaskFrame(const Json::Value& devices, int timeoutMs, int delayMs)
{
    Json::Value data(Json::objectValue);
    data["device"] = devices;
    Json::Value frame(Json::objectValue);
    frame["delay"] = delayMs;
    frame["timeout"] = timeoutMs;
    // The inner object is first turned into text and stored as a string, so a receiver has to
    // parse twice: the frame, then its "data".
    frame["data"] = WriteText(data);
    return WriteText(frame);
}
