/*
 * Runs the HTTP side as a mount on the fleet's shared web server. start makes the certificates,
 * publishes the CA, creates the API and then mounts callbacks that point into both; stop unmounts
 * before it frees them. The CA text also sits in a process-wide string under its own mutex, so
 * HttpSideCaPem needs no HttpSide object and still returns the text after stop.
 */
#include "HttpSide.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimHttpApi.h"
#include "SimTls.h"
#include "SimWebServer.h"

namespace
{

std::mutex g_caMutex;
std::string g_caPem;

class HttpSide : public ProtocolSide
{
public:
    ~HttpSide() override { stop(); }
    const char* name() const override { return "http"; }

    bool start(SimFleet& fleet, std::string& error) override
    {
        // A second start first drops the earlier mount and its objects.
        stop();
        m_tls = std::make_unique<SimTls>();
        if (!m_tls->ready())
        {
            error = "http: cannot make the test CA";
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(g_caMutex);
            g_caPem = m_tls->caPem();
        }
        if (const char* path = std::getenv("DEVSIM_CA_FILE"); path && *path)
        {
            std::ofstream out(path, std::ios::trunc);
            out << m_tls->caPem();
            if (!out)
            {
                error = std::string("http: cannot write ") + path;
                return false;
            }
        }
        m_api = std::make_unique<SimHttpApi>(fleet);
        m_web = SimWebServer::ForFleet(fleet);
        SimWebServer::Mount m;
        m.prefix = "/API/";
        m.plain = [](const SimDeviceState& s) { return s.http; };
        m.tls = [](const SimDeviceState& s) { return s.https; };
        // The callbacks hold plain pointers, so m_tls and m_api must live as long as the mount
        // does.
        SimTls* tls = m_tls.get();
        m.tlsContext = [tls](const SimDevice& d)
        { return tls->contextFor(d.ip(), d.op("tls.untrusted") == "1"); };
        SimHttpApi* api = m_api.get();
        m.handler = [api](const std::shared_ptr<SimDevice>& d, const SimWebRequest& r)
        { return api->handle(d, r); };
        m_mount = m_web->mount(std::move(m), error);
        // 0 stands for "no mount", here and in m_mount.
        if (!m_mount)
        {
            error = "http: " + error;
            stop();
            return false;
        }
        return true;
    }

    void stop() override
    {
        // Unmounting comes first because the callbacks use m_api and m_tls. With nothing mounted
        // this only clears the members, so a failed start and the destructor can call it too.
        if (m_web && m_mount)
            m_web->unmount(m_mount);
        m_mount = 0;
        m_web.reset();
        m_api.reset();
        m_tls.reset();
    }

private:
    std::unique_ptr<SimTls> m_tls;
    std::unique_ptr<SimHttpApi> m_api;
    std::shared_ptr<SimWebServer> m_web;
    int m_mount = 0;
};

} // namespace

std::unique_ptr<ProtocolSide> MakeHttpSide()
{
    return std::make_unique<HttpSide>();
}

std::string HttpSideCaPem()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_caPem;
}
