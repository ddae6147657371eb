// devsim: many simulated cameras and recorders on 127.x.y.z addresses.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <json/writer.h>

#include "ControlServer.h"
#include "SideRegistry.h"
#include "SimFleet.h"

namespace
{

void Usage()
{
    std::cout << "usage: devsim [--count N] [--base-ip 127.0.1.1] [--fleet FILE] [--password P]\n"
                 "              [--not-activated-every N] [--zovad-port P] [--control PORT|-1]\n"
                 "              [--state-file FILE] [--no-zovad] [--no-onvif] [--no-multidev]\n"
                 "              [--no-http]\n"
                 "Sides compiled in: "
              << AvailableSides() << "\n";
}

// The whole text must be one decimal number within lo..hi. A trailing character fails on *end, an
// empty string on text[0], and a number too large for long is clamped by strtol and then fails the
// range. "5000" passes for 0..5000, while "5001" and "50x" do not. out is written on success only.
bool ParseInt(const char* text, int lo, int hi, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

// Readers of path see either the old or the new state, since the text goes to a temporary file
// beside it and rename() then swaps it in.
void WriteState(const SimFleet& fleet, const std::string& path)
{
    std::string tmp = path + ".tmp";
    {
        // The inner scope closes and flushes the stream before the rename below.
        std::ofstream out(tmp, std::ios::trunc);
        Json::StreamWriterBuilder b;
        out << Json::writeString(b, fleet.toJson()) << "\n";
    }
    std::rename(tmp.c_str(), path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    SimFleetOptions options;
    SideSelection sides;
    int controlPort = 0;
    std::string stateFile;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        // Consumes the following argument by advancing i. At the end of the list it yields null,
        // so an option lacking its value falls through to the bad-argument branch, as does a
        // number ParseInt refuses.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        int n = 0;
        if (a == "--help" || a == "-h")
        {
            Usage();
            return 0;
        }
        else if (a == "--count" && (v = next()) && ParseInt(v, 0, 5000, n))
        {
            options.count = n;
        }
        else if (a == "--base-ip" && (v = next()))
        {
            options.baseIp = v;
        }
        else if (a == "--fleet" && (v = next()))
        {
            options.fleetFile = v;
        }
        else if (a == "--password" && (v = next()))
        {
            options.password = v;
        }
        else if (a == "--not-activated-every" && (v = next()) && ParseInt(v, 0, 5000, n))
        {
            options.notActivatedEvery = n;
        }
        else if (a == "--zovad-port" && (v = next()) && ParseInt(v, 1, 65535, n))
        {
            options.zovadPort = uint16_t(n);
        }
        else if (a == "--control" && (v = next()) && ParseInt(v, -1, 65535, n))
        {
            controlPort = n;
        }
        else if (a == "--state-file" && (v = next()))
        {
            stateFile = v;
        }
        else if (a == "--no-zovad")
        {
            sides.zovad = false;
        }
        else if (a == "--no-onvif")
        {
            sides.onvif = false;
        }
        else if (a == "--no-multidev")
        {
            sides.multidev = false;
        }
        else if (a == "--no-http")
        {
            sides.http = false;
        }
        else
        {
            std::cerr << "devsim: bad argument " << a << "\n";
            Usage();
            return 2;
        }
    }
    // Without a fleet file a count of 0 becomes 10, even when --count 0 was given.
    if (options.count == 0 && options.fleetFile.empty())
        options.count = 10;

    // Signals are taken synchronously below, so block them before any thread starts.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writing to a connection the peer has closed then returns an error instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);

    SimFleet fleet;
    std::string error;
    if (!fleet.load(options, error))
    {
        std::cerr << "devsim: " << error << "\n";
        return 1;
    }
    auto running = MakeSides(sides);
    for (auto& side : running)
    {
        if (!side->start(fleet, error))
        {
            std::cerr << "devsim: " << side->name() << ": " << error << "\n";
            // Every side is stopped, including those whose start() was never reached, so stop()
            // has to work on a side that is not running.
            for (auto& s : running)
                s->stop();
            return 1;
        }
    }
    ControlServer control(fleet);
    // --control -1 skips the control server. The ready line prints the port the server reports,
    // not the option, whose default is 0.
    if (controlPort >= 0 && !control.start(uint16_t(controlPort), error))
    {
        std::cerr << "devsim: " << error << "\n";
        return 1;
    }
    std::cout << "devsim ready: " << fleet.size() << " devices";
    if (fleet.size())
        std::cout << " from " << fleet.devices().front()->ip();
    // The sides running, not those compiled in: a --no-<side> must show here.
    std::cout << ", sides:";
    for (const auto& side : running)
        std::cout << " " << side->name();
    if (controlPort >= 0)
        std::cout << ", control 127.0.0.1:" << control.port();
    // endl flushes, so a script reading the output through a pipe sees the ready line at once.
    std::cout << std::endl;

    for (;;)
    {
        int sig = 0;
        // The three signals are blocked, so they stay pending until taken here, and the code below
        // runs as ordinary code without signal handler limits. SIGUSR1 writes the state and waits
        // again; SIGINT and SIGTERM leave the loop.
        sigwait(&set, &sig);
        if (sig == SIGUSR1)
        {
            if (!stateFile.empty())
                WriteState(fleet, stateFile);
            continue;
        }
        break;
    }
    control.stop();
    for (auto& side : running)
        side->stop();
    // Written after every stop() has returned, so the file holds the state the run ended with.
    if (!stateFile.empty())
        WriteState(fleet, stateFile);
    return 0;
}
