#include "HttpSide.h"

#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "SimFleet.h"
#include "SimHttpServer.h"
#include "SimTls.h"

namespace {

std::mutex g_caMutex;
std::string g_caPem;

class HttpSide : public ProtocolSide {
public:
    ~HttpSide() override { stop(); }
    const char* name() const override { return "http"; }

    bool start(SimFleet& fleet, std::string& error) override
    {
        stop();
        m_tls = std::make_unique<SimTls>();
        if (!m_tls->ready()) {
            error = "http: cannot make the test CA";
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(g_caMutex);
            g_caPem = m_tls->caPem();
        }
        if (const char* path = std::getenv("DEVSIM_CA_FILE"); path && *path) {
            std::ofstream out(path, std::ios::trunc);
            out << m_tls->caPem();
            if (!out) {
                error = std::string("http: cannot write ") + path;
                return false;
            }
        }
        m_io = std::make_unique<asio::io_context>();
        m_server = std::make_unique<SimHttpServer>(*m_io, fleet, *m_tls);
        if (!m_server->start(error))
            return false;
        const unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { m_io->run(); });
        return true;
    }

    void stop() override
    {
        if (!m_io)
            return;
        asio::post(*m_io, [this] { m_server->close(); });
        m_io->stop();
        for (auto& t : m_threads)
            t.join();
        m_threads.clear();
        m_server.reset();
        m_io.reset();
        m_tls.reset();
    }

private:
    std::unique_ptr<SimTls> m_tls;
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<SimHttpServer> m_server;
    std::vector<std::thread> m_threads;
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
