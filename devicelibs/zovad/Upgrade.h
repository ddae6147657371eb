// Firmware upgrade over a logged-in session: the file is streamed in chunks of 60000 bytes with a
// running SHA-256 (never read whole), progress (394) and one result through the callback.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "CallbackGate.h"
#include "DevLibRecords.h"
#include "Library.h"

namespace zovad
{

class Session;

class Upgrade : public Work, public std::enable_shared_from_this<Upgrade>
{
public:
    static constexpr size_t kChunk = 60000; // one TLV element

    Upgrade(std::shared_ptr<Library> lib, std::shared_ptr<Session> session, DevLibUpgradeCallback cb,
            void* user, int32_t type);
    ~Upgrade() override;
    // Opens the file before the start call returns; failures are reported by the thread.
    void start(const std::string& path);
    void stop() override;

private:
    void run();
    void post(int code, intptr_t data);

    std::shared_ptr<Library> m_lib;
    std::shared_ptr<Session> m_session;
    DevLibUpgradeCallback m_cb;
    void* m_user;
    int32_t m_type;
    std::string m_name;
    FILE* m_file = nullptr;
    int m_openError = 0;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    std::shared_ptr<devlib::CallbackGate> m_gate = std::make_shared<devlib::CallbackGate>();
};

} // namespace zovad
