// One TCP session with a device: HELLO (key exchange), LOGIN (password proof) or the first
// password save, then encrypted requests, heartbeats and the device's pushes.
#pragma once

#include <asio.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CallbackGate.h"
#include "Channel.h"
#include "DevLibRecords.h"
#include "Library.h"
#include "Timings.h"

namespace zovad
{

class Session : public Work, public std::enable_shared_from_this<Session>
{
public:
    enum class Mode
    {
        Login,
        SavePassword
    };
    struct Params
    {
        std::string ip;
        uint16_t port = 0;
        std::string user;
        std::string password; // login password, or the new password to save
        uint8_t loginMode = 0;
        void* userPtr = nullptr;
        DevLibStatusCallback status = nullptr;
        DevLibAlarmCallback alarm = nullptr;
        Mode mode = Mode::Login;
    };

    Session(std::shared_ptr<Library> lib, int handle, Params params);
    ~Session() override;

    void start();
    // No callback of this session runs once this returns (unless called from one).
    void stop() override;

    bool isOpen() const { return m_open; }
    bool devInfo(uint8_t* out, size_t size) const;
    int handle() const { return m_handle; }

    // Sends one request and waits for its reply. False on timeout, a closed session or a
    // cancel; status is the reply's status word.
    bool request(uint16_t type, std::vector<uint8_t> payload, uint32_t& status, std::vector<uint8_t>& reply,
                 int timeoutMs = kRequestTimeoutMs, const std::atomic<bool>* cancel = nullptr);

private:
    struct Pending
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
        uint32_t status = 0;
        std::vector<uint8_t> payload;
    };
    enum class State
    {
        Connecting,
        Hello,
        LoggingIn,
        Saving,
        Open,
        Closed
    };

    void onConnected(const asio::error_code& ec);
    void readHeader();
    void onFrame();
    void handlePlain(const FrameHeader& h, const std::vector<uint8_t>& payload);
    void handleSecure(const FrameHeader& h, const std::vector<uint8_t>& payload);
    void send(std::vector<uint8_t> frame);
    void writeNext();
    void armHeartbeat();
    // Ends the session from the library side and reports code (0 reports nothing).
    void finish(int code);
    void report(int code);
    void completeAll();

    std::shared_ptr<Library> m_lib;
    const int m_handle;
    Params m_params;
    asio::strand<asio::io_context::executor_type> m_strand;
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    std::shared_ptr<devlib::CallbackGate> m_gate = std::make_shared<devlib::CallbackGate>();
    PostGate m_posts;

    // strand-only
    State m_state = State::Connecting;
    Channel m_channel;
    devlib::X25519KeyPair m_keys;
    std::array<uint8_t, 16> m_nonce{};
    std::vector<uint8_t> m_helloPayload;
    uint8_t m_rawHeader[kHeaderSize]{};
    FrameHeader m_header;
    std::vector<uint8_t> m_body;
    std::deque<std::vector<uint8_t>> m_writes;
    bool m_writing = false;
    std::map<uint32_t, std::shared_ptr<Pending>> m_pending;
    uint32_t m_nextReqId = 0;
    std::chrono::steady_clock::time_point m_lastRx;

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_infoMutex;
    std::array<uint8_t, sizeof(ZOVadDevInfoBlock)> m_devInfo{};
    bool m_haveInfo = false;
};

} // namespace zovad
