/*
 * Keeps one device's side of the private protocol: its login and network-change keys, and its
 * parameter records. The records live as hex in the device's op map under "param.<type>"; query()
 * reads them and falls back to defaults, set() checks and writes them, and exportParams() and
 * importParams() move the same entries as text. Some records also change the device state itself,
 * such as its name or password. The key cache is guarded by m_mutex, which users of keys() reach
 * through keyMutex().
 */
#include "ZovadDevice.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BoundedText.h"
#include "Channel.h"
#include "DevLibRecords.h"
#include "Messages.h"

namespace devsim
{

namespace
{

// An unset, non-numeric or out-of-range value gives 10000: "abc" parses as 0 and fails the lower
// bound, "2000000" fails the upper one, "500" is taken.
uint32_t LoginIterations()
{
    const char* env = std::getenv("DEVSIM_ZOVAD_ITER");
    const long v = env ? std::strtol(env, nullptr, 10) : 0;
    return v >= 1 && v <= 1000000 ? uint32_t(v) : 10000;
}

} // namespace

// Key pair and salt are drawn once and then stay. The public key sent in a key reply must still
// match the private key when the network change arrives, and passwordKey() caches a result that
// depends on the salt.
ZovadDevice::ZovadDevice(std::shared_ptr<SimDevice> device) : m_device(std::move(device))
{
    m_keys.iterations = LoginIterations();
    devlib::X25519Generate(m_keys.pair);
    devlib::RandomBytes(m_keys.salt.data(), m_keys.salt.size());
}

// A positive count in the device state wins over the one fixed at construction. It is read on each
// call, so a change counts from the next login on.
uint32_t ZovadDevice::iterations() const
{
    const int own = m_device->snapshot().loginIterations;
    return own > 0 ? uint32_t(own) : m_keys.iterations;
}

// Derives again when the password or the count differs from those of the cached key; an empty
// password is never served from the cache. Do not call it with keyMutex() held: it locks the same
// non-recursive mutex.
std::array<uint8_t, 32> ZovadDevice::passwordKey()
{
    std::string password = m_device->snapshot().password;
    const uint32_t count = iterations();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_keys.keyFor != password || m_keys.keyIterations != count || password.empty())
    {
        m_keys.keyIterations = count;
        // A key that cannot be derived stays zero and no proof matches it.
        m_keys.passwordKey.fill(0);
        // keyFor is set only on success. After a failure it is empty, so the next call with a real
        // password tries again instead of returning the zero key as cached.
        if (zovad::PasswordKey(password, m_keys.salt.data(), m_keys.salt.size(), count, m_keys.passwordKey))
            m_keys.keyFor = password;
        else
            m_keys.keyFor.clear();
    }
    return m_keys.passwordKey;
}

std::vector<uint8_t> ZovadDevice::infoBlock() const
{
    SimDeviceState s = m_device->snapshot();
    ZOVadDevInfoBlock b;
    // The struct goes out as raw bytes, so fields not set below, and any padding, must be zero.
    std::memset(&b, 0, sizeof b);
    b.size = int32_t(sizeof b);
    b.deviceClass = uint8_t(s.deviceClass & 0x0F);
    devlib::CopyBounded(b.model, sizeof b.model, s.model);
    devlib::CopyBounded(b.softwareVersion, sizeof b.softwareVersion, s.softwareVersion);
    b.channelNum = s.channels;
    b.userFlags = 0x08; // long user-record form
    auto op = [&](const char* k)
    {
        auto it = s.ops.find(k);
        return it == s.ops.end() ? std::string() : it->second;
    };
    b.resetKind = op("info.reset_kind").empty() ? '2' : op("info.reset_kind")[0];
    if (!op("info.feature_flags").empty())
        b.featureFlags = uint32_t(std::stoul(op("info.feature_flags")));
    // Word 1, bit 8 of 32-bit words: 32 + 8 = 40. The capability is on by default, since a missing
    // op reads as an empty string; only "0" turns it off.
    if (op("info.capability40") != "0")
        b.capabilities[1] |= 1u << 8; // capability 40
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&b);
    return std::vector<uint8_t>(p, p + sizeof b);
}

// Gives an empty vector both for a missing entry and for text that is not hex. Callers tell a
// usable record by its size, so either case leads them to the defaults.
std::vector<uint8_t> ZovadDevice::stored(const std::string& key) const
{
    devlib::Bytes out;
    std::string hex = m_device->op(key);
    if (hex.empty() || !devlib::FromHex(hex, out))
        out.clear();
    return out;
}

void ZovadDevice::store(const std::string& key, const std::vector<uint8_t>& bytes)
{
    m_device->setOp(key, devlib::ToHex(bytes.data(), bytes.size()));
}

// Builds the items a device reports before anything was stored: one user, or one item per channel,
// with the channel count held to 1..16 (0 gives 1, 20 gives 16). Other types give an empty list.
std::vector<std::vector<uint8_t>> ZovadDevice::defaultItems(int32_t type) const
{
    SimDeviceState s = m_device->snapshot();
    std::vector<std::vector<uint8_t>> items;
    int channels = s.channels < 1 ? 1 : (s.channels > 16 ? 16 : s.channels);
    if (type == DEVLIB_PARAM_USERS)
    {
        UserRecord u;
        std::memset(&u, 0, sizeof u);
        devlib::CopyBounded(u.userName, sizeof u.userName, "ADMIN");
        devlib::CopyBounded(u.longUserName, sizeof u.longUserName, s.user);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&u);
        items.emplace_back(p, p + sizeof u);
    }
    else if (type == DEVLIB_PARAM_MAIN_STREAM || type == DEVLIB_PARAM_SUB_STREAM)
    {
        for (int c = 0; c < channels; ++c)
        {
            StreamParamItem it;
            std::memset(&it, 0, sizeof it);
            it.size = int32_t(sizeof it);
            it.channel = c;
            it.bitrateIndex = type == DEVLIB_PARAM_MAIN_STREAM ? 17 : 12;
            it.frameRate = 25;
            uint8_t* raw = reinterpret_cast<uint8_t*>(&it);
            const uint16_t res[][2] = {{1920, 1080}, {1280, 720}, {704, 576}, {640, 360}};
            for (int i = 0; i < 4; ++i)
            {
                std::memcpy(raw + DEVLIB_STREAM_RES_WIDTH_OFFSET(i), &res[i][0], 2);
                std::memcpy(raw + DEVLIB_STREAM_RES_HEIGHT_OFFSET(i), &res[i][1], 2);
            }
            // The main stream points at entry 0 of the table above, 1920x1080, and the sub stream
            // at entry 2, 704x576.
            it.resolutionIndex = type == DEVLIB_PARAM_MAIN_STREAM ? 0 : 2;
            items.emplace_back(raw, raw + sizeof it);
        }
    }
    else if (type == DEVLIB_PARAM_OSD)
    {
        for (int c = 0; c < channels; ++c)
        {
            OsdParamItem it;
            std::memset(&it, 0, sizeof it);
            it.size = int32_t(sizeof it);
            it.channel = c;
            it.nameX = 10;
            it.nameY = 500;
            it.dateX = 10;
            it.dateY = 20;
            devlib::CopyBounded(it.channelName, sizeof it.channelName, "CH" + std::to_string(c + 1));
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&it);
            items.emplace_back(p, p + sizeof it);
        }
    }
    return items;
}

// Fails only for a type without a known shape. Depending on the shape it fills either block, or
// items and perhaps header; the outputs that do not apply are left untouched, so callers pass
// empty vectors.
bool ZovadDevice::query(int32_t type, std::vector<uint8_t>& header, std::vector<std::vector<uint8_t>>& items,
                        std::vector<uint8_t>& block)
{
    const zovad::ParamShape* shape = zovad::FindParam(type);
    if (!shape)
        return false;
    const std::string key = "param." + std::to_string(type);
    if (shape->single)
    {
        block = stored(key);
        // Absent, broken or wrongly sized data is replaced by a zeroed block, which also makes the
        // record casts below fit. The live version and clock are filled in only on this path; a
        // stored block of the right size is returned instead.
        if (block.size() != size_t(shape->single))
        {
            block.assign(size_t(shape->single), 0);
            if (type == DEVLIB_PARAM_VERSION)
            {
                auto* v = reinterpret_cast<VersionRecord*>(block.data());
                devlib::CopyBounded(v->softwareVersion, sizeof v->softwareVersion,
                                    m_device->snapshot().softwareVersion);
            }
            else if (type == DEVLIB_PARAM_DATETIME)
            {
                auto* d = reinterpret_cast<DateTimeRecord*>(block.data());
                std::time_t now = std::time(nullptr) + m_device->snapshot().faults.clockSkewS;
                std::tm tm{};
                gmtime_r(&now, &tm);
                // The year is counted from 2000: for 2025 tm_year is 125, and 125 + 1900 - 2000 =
                // 25.
                d->year = uint16_t(tm.tm_year + 1900 - 2000);
                d->month = uint8_t(tm.tm_mon + 1);
                d->day = uint8_t(tm.tm_mday);
                d->hour = uint8_t(tm.tm_hour);
                d->minute = uint8_t(tm.tm_min);
                d->second = uint8_t(tm.tm_sec);
            }
        }
        // The size field is rewritten even in a stored block, so a client that set a wrong one
        // reads back the right one.
        int32_t size = shape->single;
        std::memcpy(block.data(), &size, 4);
        return true;
    }
    std::vector<uint8_t> all = stored(key);
    items.clear();
    // Items are stored back to back without a count, so the length must be a whole multiple of the
    // item size: 3 items of 100 bytes are 300, while 250 bytes would yield the defaults.
    if (!all.empty() && all.size() % size_t(shape->item) == 0)
    {
        for (size_t off = 0; off < all.size(); off += size_t(shape->item))
            items.emplace_back(all.begin() + long(off), all.begin() + long(off + size_t(shape->item)));
    }
    else
    {
        items = defaultItems(type);
    }
    if (shape->header)
    {
        // The header carries its own size, then the item count, then zeros.
        header.assign(size_t(shape->header), 0);
        int32_t size = shape->header, count = int32_t(items.size());
        std::memcpy(header.data(), &size, 4);
        std::memcpy(header.data() + 4, &count, 4);
    }
    return true;
}

// Returns 1 and stores nothing for an unknown type, the read-only version record, a wrong size or
// an empty item list. All items are checked before store(), so a bad one cannot leave half a list
// behind.
uint32_t ZovadDevice::set(int32_t type, const std::vector<std::vector<uint8_t>>& items,
                          const std::vector<uint8_t>& block)
{
    const zovad::ParamShape* shape = zovad::FindParam(type);
    if (!shape || type == DEVLIB_PARAM_VERSION)
        return 1;
    const std::string key = "param." + std::to_string(type);
    if (shape->single)
    {
        if (block.size() != size_t(shape->single))
            return 1;
        store(key, block);
        if (type == DEVLIB_PARAM_IDENTITY)
        {
            const auto* r = reinterpret_cast<const DeviceIdentityRecord*>(block.data());
            std::string name = devlib::ReadField(r->deviceName, sizeof r->deviceName);
            std::string devType = devlib::ReadField(r->deviceType, sizeof r->deviceType);
            m_device->update(
                [&](SimDeviceState& s)
                {
                    // Only the fields named in the mask reach the device state; the stored block
                    // keeps the record as it was sent.
                    if (r->fieldMask & DEVLIB_IDENTITY_DEVICE_NAME)
                        s.name = name;
                    if (r->fieldMask & DEVLIB_IDENTITY_DEVICE_TYPE)
                        s.devTypeText = devType;
                });
        }
        if (type == DEVLIB_PARAM_RESET_RANGE)
        {
            // Counts the resets in the op map: no entry becomes "1", "3" becomes "4".
            std::string count = m_device->op("resets");
            m_device->setOp("resets", std::to_string(count.empty() ? 1 : std::stoi(count) + 1));
        }
        return 0;
    }
    if (items.empty())
        return 1;
    std::vector<uint8_t> all;
    for (const auto& it : items)
    {
        if (it.size() != size_t(shape->item))
            return 1;
        all.insert(all.end(), it.begin(), it.end());
    }
    if (type == DEVLIB_PARAM_USERS)
    {
        const auto* u = reinterpret_cast<const UserRecord*>(items[0].data());
        // Only the first record can change the password, and only with its save flag set. The new
        // password goes into the device state, where passwordKey() sees the difference and derives
        // a new key at the next login.
        if (u->save)
        {
            std::string pw = devlib::ReadField(u->longPassword, sizeof u->longPassword);
            if (pw.empty())
                return 1;
            m_device->update([&](SimDeviceState& s) { s.password = pw; });
            // The stored record keeps no password.
            UserRecord* stored = reinterpret_cast<UserRecord*>(all.data());
            std::memset(stored->longPassword, 0, sizeof stored->longPassword);
            std::memset(stored->password, 0, sizeof stored->password);
            std::memset(stored->confirm, 0, sizeof stored->confirm);
            stored->save = 0;
        }
    }
    store(key, all);
    return 0;
}

// Writes a header line and one "param.<type>=<hex>" line per stored record; defaults that were
// never stored do not appear. importParams() ignores the same key that is left out here.
std::string ZovadDevice::exportParams()
{
    std::string text = "SIMPARAMS 1\n";
    SimDeviceState s = m_device->snapshot();
    for (const auto& kv : s.ops)
        if (kv.first.compare(0, 6, "param.") == 0 && kv.first != "param.505")
            text += kv.first + "=" + kv.second + "\n";
    return text;
}

// Refuses only text without the header line. Lines with another key, no '=' or bad hex are skipped
// one by one, and the rest still takes effect.
bool ZovadDevice::importParams(const std::vector<uint8_t>& data)
{
    std::string text(data.begin(), data.end());
    if (text.compare(0, 12, "SIMPARAMS 1\n") != 0)
        return false;
    size_t pos = 12;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        // The last line may lack its newline: then the rest of the text is the line and pos moves
        // to the end, which stops the loop.
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, 6, "param.") != 0 || line.substr(0, eq) == "param.505")
            continue;
        devlib::Bytes check;
        // Only the hex is checked, not the record size; query() falls back to defaults when the
        // size does not fit.
        if (devlib::FromHex(line.substr(eq + 1), check))
            m_device->setOp(line.substr(0, eq), line.substr(eq + 1));
    }
    std::string count = m_device->op("imports");
    m_device->setOp("imports", std::to_string(count.empty() ? 1 : std::stoi(count) + 1));
    return true;
}

} // namespace devsim
