#include "OnvifSide.h"

#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimOnvifDiscovery.h"
#include "SimOnvifHttp.h"
#include "SimOnvifService.h"

namespace {

class OnvifSide : public ProtocolSide {
public:
    ~OnvifSide() override { stop(); }
    const char* name() const override { return "onvif"; }

    bool start(SimFleet& fleet, std::string& error) override
    {
        stop();
        m_io = std::make_unique<asio::io_context>();
        m_service = std::make_unique<SimOnvifService>(fleet);
        m_http = std::make_unique<SimOnvifHttp>(*m_io, *m_service);
        m_discovery = std::make_unique<SimOnvifDiscovery>(*m_io, fleet);
        if (const char* j = std::getenv("DEVSIM_ONVIF_JITTER_MS"))
            m_discovery->setMaxJitterMs(std::atoi(j));
        SimOnvifHttp* http = m_http.get();
        m_service->onEndpointChanged = [http](const std::shared_ptr<SimDevice>& device) {
            std::string e;
            if (!http->listen(device, e))
                std::fprintf(stderr, "devsim %s\n", e.c_str());
        };
        for (const auto& device : fleet.devices()) {
            if (!device->snapshot().onvif)
                continue;
            if (!m_http->listen(device, error))
                return false;
        }
        if (!m_discovery->start(error))
            return false;
        m_thread = std::thread([this] { m_io->run(); });
        return true;
    }

    void stop() override
    {
        if (!m_io)
            return;
        asio::post(*m_io, [this] {
            m_discovery->close();
            m_http->close();
        });
        m_io->stop();
        if (m_thread.joinable())
            m_thread.join();
        m_discovery.reset();
        m_http.reset();
        m_service.reset();
        m_io.reset();
    }

private:
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<SimOnvifService> m_service;
    std::unique_ptr<SimOnvifHttp> m_http;
    std::unique_ptr<SimOnvifDiscovery> m_discovery;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<ProtocolSide> MakeOnvifSide()
{
    return std::make_unique<OnvifSide>();
}
