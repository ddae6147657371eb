#include "Upgrade.h"

#include <sys/stat.h>

#include <vector>

#include "Crypto.h"
#include "Session.h"
#include "Tlv.h"

namespace zovad
{

Upgrade::Upgrade(std::shared_ptr<Library> lib, std::shared_ptr<Session> session, DevLibUpgradeCallback cb,
                 void* user, int32_t type)
    : m_lib(std::move(lib)), m_session(std::move(session)), m_cb(cb), m_user(user), m_type(type)
{
}

// The worker holds a shared_ptr to this object, so the last reference may be dropped on the worker
// itself. Joining there would deadlock, and destroying a joinable std::thread ends the process,
// hence the detach.
Upgrade::~Upgrade()
{
    if (m_thread.joinable())
        m_thread.detach();
    if (m_file)
        std::fclose(m_file);
}

// Needs an object owned by a shared_ptr. Errors found here are only stored, and the worker reports
// them through the callback. The path must contain a slash with a name after it.
void Upgrade::start(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    m_name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    if (m_name.empty())
        m_openError = DEVLIB_UPGRADE_NO_FILE_NAME;
    else if (!(m_file = std::fopen(path.c_str(), "rb")))
        m_openError = DEVLIB_UPGRADE_CANNOT_OPEN;
    if (m_name.size() > 255)
        m_name.resize(255);
    auto self = shared_from_this();
    m_thread = std::thread([self] { self->run(); });
}

void Upgrade::stop()
{
    m_cancel = true;
    m_gate->close();
    if (m_thread.joinable())
    {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void Upgrade::post(int code, intptr_t data)
{
    // Copied into locals so that a queued callback does not depend on this object still existing.
    auto cb = m_cb;
    void* user = m_user;
    m_lib->dispatcher().post(m_gate, [cb, code, data, user] { cb(code, data, user); });
}

void Upgrade::run()
{
    if (m_openError)
    {
        post(m_openError, 0);
        return;
    }
    if (!m_session || !m_session->isOpen())
    {
        post(DEVLIB_UPGRADE_FAILED, 0);
        return;
    }
    struct stat st
    {
    };
    if (fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    {
        post(DEVLIB_UPGRADE_CANNOT_OPEN, 0);
        return;
    }
    const uint64_t total = uint64_t(st.st_size);
    uint32_t status = 0;
    std::vector<uint8_t> reply;
    TlvWriter begin;
    begin.u64(tSize, total).str(tName, m_name).u32(tUpgradeType, uint32_t(m_type));
    if (!m_session->request(kUpgradeBegin, begin.take(), status, reply, kRequestTimeoutMs, &m_cancel))
    {
        post(DEVLIB_UPGRADE_FAILED, 0);
        return;
    }
    if (status != 0)
    {
        post(status == DEVLIB_UPGRADE_DEVICE_BUSY ? DEVLIB_UPGRADE_DEVICE_BUSY : DEVLIB_UPGRADE_REFUSED, 0);
        return;
    }
    devlib::Sha256Stream hash;
    std::vector<uint8_t> chunk(kChunk);
    uint64_t sent = 0;
    int lastPercent = -1;
    post(DEVLIB_UPGRADE_PROGRESS, 0);
    lastPercent = 0;
    while (sent < total)
    {
        if (m_cancel)
            return;
        size_t n = std::fread(chunk.data(), 1, chunk.size(), m_file);
        if (n == 0)
        {
            post(DEVLIB_UPGRADE_FAILED, 0); // the file shrank while we read it
            return;
        }
        hash.update(chunk.data(), n);
        TlvWriter w;
        w.u64(tOffset, sent).bytes(tBlock, chunk.data(), n);
        if (!m_session->request(kUpgradeChunk, w.take(), status, reply, kRequestTimeoutMs, &m_cancel) ||
            status != 0)
        {
            if (!m_cancel)
                post(status == DEVLIB_UPGRADE_REFUSED ? DEVLIB_UPGRADE_REFUSED : DEVLIB_UPGRADE_FAILED, 0);
            return;
        }
        sent += n;
        int percent = int(sent * 100 / total);
        if (percent != lastPercent && percent < 100)
        {
            lastPercent = percent;
            post(DEVLIB_UPGRADE_PROGRESS, percent);
        }
    }
    std::array<uint8_t, 32> digest{};
    if (!hash.finish(digest))
    {
        post(DEVLIB_UPGRADE_FAILED, 0);
        return;
    }
    TlvWriter end;
    end.bytes(tSha256, digest.data(), digest.size());
    // Writing the image to flash takes the device a while.
    if (!m_session->request(kUpgradeEnd, end.take(), status, reply, kUpgradeEndTimeoutMs, &m_cancel))
    {
        if (!m_cancel)
            post(DEVLIB_UPGRADE_FAILED, 0);
        return;
    }
    post(DEVLIB_UPGRADE_PROGRESS, 100);
    post(status == 0 ? DEVLIB_UPGRADE_OK : DEVLIB_UPGRADE_REFUSED, 0);
}

} // namespace zovad
