// The HTTP side's test CA, made at start, and one certificate per device address with the
// address as IP SAN, signed by it (or by a CA nobody trusts, for untrusted devices).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <asio/ssl.hpp>

class SimTls
{
public:
    SimTls();
    ~SimTls();
    bool ready() const { return m_ready; }
    std::string caPem() const { return m_caPem; }
    // The server context for ip; null on failure. Contexts are cached.
    std::shared_ptr<asio::ssl::context> contextFor(const std::string& ip, bool untrusted);

private:
    struct Ca;
    std::unique_ptr<Ca> m_trusted;
    std::unique_ptr<Ca> m_rogue;
    bool m_ready = false;
    std::string m_caPem;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<asio::ssl::context>> m_contexts;
};
