/*
 * Runs the ONVIF protocol for a fleet: a discovery responder on its own thread, and a SOAP service
 * that the fleet's web server calls for paths under /onvif/. start() builds the parts, mounts the
 * handler and then starts discovery; stop() takes them down and is also the cleanup of a start
 * that failed halfway. Web requests pass through the mount handler to SimOnvifService and come
 * back through ToReply().
 */
#include "OnvifSide.h"

#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimOnvifDiscovery.h"
#include "SimOnvifService.h"
#include "SimWebServer.h"

namespace
{

// Content-Type has a field of its own in the reply; the other headers are joined into one text,
// each ended by CRLF.
SimWebReply ToReply(const SimHttpResponse& r)
{
    SimWebReply w;
    w.status = r.status;
    w.body = r.body;
    for (const auto& h : r.headers)
    {
        if (h.first == "Content-Type")
            w.contentType = h.second;
        else
            w.extraHeaders += h.first + ": " + h.second + "\r\n";
    }
    return w;
}

class OnvifSide : public ProtocolSide
{
public:
    ~OnvifSide() override { stop(); }
    const char* name() const override { return "onvif"; }

    bool start(SimFleet& fleet, std::string& error) override
    {
        // Lets start() be called again while the side is running.
        stop();
        m_io = std::make_unique<asio::io_context>();
        m_service = std::make_unique<SimOnvifService>(fleet);
        m_discovery = std::make_unique<SimOnvifDiscovery>(*m_io, fleet);
        // Text that is not a number gives 0, which means replies without random delay.
        if (const char* j = std::getenv("DEVSIM_ONVIF_JITTER_MS"))
            m_discovery->setMaxJitterMs(std::atoi(j));
        m_web = SimWebServer::ForFleet(fleet);
        // A call that moved the device is answered from the new address as soon as it returns.
        SimWebServer* web = m_web.get();
        // The callback holds a plain pointer, so it does not keep the web server alive.
        m_service->onEndpointChanged = [web](const std::shared_ptr<SimDevice>&) { web->refresh(); };

        SimWebServer::Mount m;
        m.prefix = "/onvif/";
        m.plain = [](const SimDeviceState& s) { return s.onvif; };
        SimOnvifService* service = m_service.get();
        m.handler = [service](const std::shared_ptr<SimDevice>& device, const SimWebRequest& request)
        {
            SimWebReply reply;
            if (device->rebooting())
            {
                reply.action = SimWebReply::Action::Drop;
                return reply;
            }
            const SimHttpResponse r = service->handle(device, request);
            if (r.silent)
            {
                reply.action = SimWebReply::Action::Hold;
                return reply;
            }
            reply = ToReply(r);
            reply.delayMs = device->snapshot().faults.delayMs;
            return reply;
        };
        m_mount = m_web->mount(std::move(m), error);
        if (!m_mount)
        {
            error = "onvif: " + error;
            stop();
            return false;
        }
        if (!m_discovery->start(error))
        {
            stop();
            return false;
        }
        // Discovery has queued its first wait by now; with no work queued, run() would return at
        // once.
        m_thread = std::thread([this] { m_io->run(); });
        return true;
    }

    void stop() override
    {
        // Unmounting comes first because the handler holds a plain pointer to the service
        // destroyed below.
        if (m_web && m_mount)
            m_web->unmount(m_mount);
        m_mount = 0;
        m_web.reset();
        if (m_io)
        {
            asio::post(*m_io, [this] { m_discovery->close(); });
            m_io->stop();
            // The thread may be inside a discovery handler, so it must end before m_discovery
            // goes.
            if (m_thread.joinable())
                m_thread.join();
        }
        // The discovery socket refers to the io_context, so the context is destroyed last.
        m_discovery.reset();
        m_service.reset();
        m_io.reset();
    }

private:
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<SimOnvifService> m_service;
    std::unique_ptr<SimOnvifDiscovery> m_discovery;
    std::shared_ptr<SimWebServer> m_web;
    int m_mount = 0;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<ProtocolSide> MakeOnvifSide()
{
    return std::make_unique<OnvifSide>();
}
