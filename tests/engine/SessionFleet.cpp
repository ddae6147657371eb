#include "SessionFleet.h"
#include "FreePort.h"

#include "engine/DeviceInfo.h"
#include "engine/HttpClient.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <QCoreApplication>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Copies at most width - 1 bytes into the zeroed field, so the text always ends in a null; a
// 16-byte field keeps 15 characters and drops the rest. width must be at least 1, because width -
// 1 is unsigned and would wrap.
void PutText(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width - 1, text.size()));
}
} // namespace

bool SessionFleet::start(const std::string& baseIp, int count, std::string& error, int notActivatedEvery)
{
    const std::string multidevPort = std::to_string(FreeUdpPort());
    setenv("MULTIDEV_PORT", multidevPort.c_str(), 1);
    setenv("MULTIDEV_SEARCH_IFACES", "none", 1);
    setenv("MULTIDEV_SEARCH_TARGETS", "127.255.255.255", 1);
    // The libraries refuse a key-derivation count below their floor of 10,000: the cheapest
    // count a device may announce.
    setenv("DEVSIM_LOGIN_ITER", "10000", 1);
    setenv("DEVSIM_ZOVAD_ITER", "10000", 1);
    setenv("ZOVAD_INTERFACES", "lo", 1);
    SimFleetOptions options;
    options.count = count;
    options.baseIp = baseIp;
    options.notActivatedEvery = notActivatedEvery;
    options.zovadPort = FreeUdpPort();
    // The simulator and the library must agree on the discovery port, so one number goes into the
    // options and, as text, into the environment. setenv() copies the text, so the local string
    // may go away.
    const std::string zovadPort = std::to_string(options.zovadPort);
    setenv("ZOVAD_DISCOVERY_PORT", zovadPort.c_str(), 1);
    SideSelection sides;
    // On failure m_libraries stays false, so a later stop() does not release libraries that were
    // never started.
    if (!m_harness.start(options, sides, error))
        return false;
    // Sessions only: the devices stay out of other tests' WS-Discovery searches on the shared
    // multicast group.
    for (const auto& device : m_harness.fleet().devices())
        device->setOp("onvif.probe", "none");
    HttpClient::GlobalInit();
    ZOVadInit();
    ZOVadSetEncription(1);
    LKOnvifInit();
    VODuzavOetSearchTimeout(2, 2, 2);
    m_libraries = true;
    return true;
}

// Can be called again: the flag lets the libraries be released once per start. They go first,
// while the devices they may hold sessions with still exist.
void SessionFleet::stop()
{
    if (m_libraries)
    {
        ZOVadRelease();
        LKOnvifRelease();
        HttpClient::GlobalCleanup();
        m_libraries = false;
    }
    m_harness.stop();
}

// The caller owns the returned object. It is filled from a snapshot, so later changes in the
// simulator do not reach it, and it carries the device's own user and password for login.
DeviceInfo* SessionFleet::makeDevice(size_t i, bool onvif) const
{
    const SimDeviceState state = sim(i)->snapshot();
    auto* device = new DeviceInfo;
    PutText(device->m_searchRsp.ip, sizeof(device->m_searchRsp.ip), state.ip);
    PutText(device->m_searchRsp.mac, sizeof(device->m_searchRsp.mac), state.mac);
    PutText(device->m_searchRsp.devId, sizeof(device->m_searchRsp.devId), state.devId);
    device->m_searchRsp.mediaPort = state.mediaPort;
    device->m_searchRsp.webPort = state.webPort;
    device->m_searchRsp.netMode = state.netMode;
    device->m_searchRsp.firstLogin = state.activated ? 0 : 1;
    device->m_bOnvifDevice = onvif;
    device->m_loginArgs.strUser = QString::fromStdString(state.user);
    device->m_loginArgs.strPassword = QString::fromStdString(state.password);
    return device;
}

void SessionFleet::postEvent(size_t i, const std::string& event)
{
    m_harness.fleet().postEvent(sim(i), event);
}

std::vector<std::string> SessionFleet::sideLog(size_t i, const std::string& side) const
{
    std::vector<std::string> out;
    for (const std::string& line : sim(i)->requestLog())
    {
        // The space belongs to the prefix, so a longer side name that begins alike does not match.
        // For side "onvif" the first 6 characters are compared and then cut off.
        if (line.compare(0, side.size() + 1, side + " ") == 0)
            out.push_back(line.substr(side.size() + 1));
    }
    return out;
}

void HandBackLog::add(DeviceInfo* device, int page, bool done, bool wholeRow)
{
    // Judged on the calling thread, so the record tells whether the hand-back came on the GUI
    // thread.
    const bool gui = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back({device, page, done, wholeRow, gui, m_sequence++});
}

// Page -1 sets a mark apart from a hand-back: both counts skip it, while of() returns it in
// sequence.
void HandBackLog::mark(DeviceInfo* device)
{
    add(device, -1, false, false);
}

std::vector<HandBackRecord> HandBackLog::of(DeviceInfo* device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HandBackRecord> out;
    for (const HandBackRecord& r : m_records)
    {
        if (r.device == device)
            out.push_back(r);
    }
    return out;
}

int HandBackLog::doneCount(DeviceInfo* device) const
{
    int n = 0;
    // of() takes the lock and returns a copy. Locking here as well would deadlock, since
    // std::mutex is not recursive.
    for (const HandBackRecord& r : of(device))
        n += r.page >= 0 && r.done ? 1 : 0;
    return n;
}

int HandBackLog::count(DeviceInfo* device) const
{
    int n = 0;
    for (const HandBackRecord& r : of(device))
        n += r.page >= 0 ? 1 : 0;
    return n;
}

void HandBackLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_sequence is not reset, so numbers keep rising across a clear.
    m_records.clear();
}

void RecordingPage::RemoveWorkDevice(DeviceInfo* device, bool done)
{
    m_log->add(device, m_mode, done, false);
}

void RecordingPage::RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done)
{
    // This overload takes wholeRow before done, while add() takes done first.
    m_log->add(device, m_mode, done, wholeRow);
}

RecordingPages::RecordingPages(HandBackLog* log)
{
    // Pages are added in mode order, so a mode is also its index in m_pages, which attach() relies
    // on.
    for (int mode = 0; mode < PAGE_MODE_COUNT; ++mode)
        m_pages.push_back(std::make_unique<RecordingPage>(mode, log));
}

// The device gets a plain pointer, so this object must outlive the device's use of its pages.
void RecordingPages::attach(DeviceInfo* device) const
{
    for (int mode = 0; mode < PAGE_MODE_COUNT; ++mode)
        device->RowState(mode).page = m_pages[mode].get();
}

// Modes not listed keep the page they had. The values are used as indexes unchecked and must lie
// from 0 to PAGE_MODE_COUNT - 1.
void RecordingPages::attach(DeviceInfo* device, const std::vector<int>& modes) const
{
    for (int mode : modes)
        device->RowState(mode).page = m_pages[mode].get();
}
