// C entry points of libZOVad.so. Every entry point checks its arguments and handle and
// fails with its failure value instead of crashing; callbacks run on the library's
// callback thread, never under a library lock.
#include "ZOVad.h"

#include <cstring>
#include <memory>
#include <vector>

#include "BoundedText.h"
#include "Crypto.h"
#include "EntryGuard.h"
#include "Frame.h"
#include "Library.h"
#include "Messages.h"
#include "Search.h"
#include "Session.h"
#include "SetNet.h"
#include "Tlv.h"
#include "Upgrade.h"

using namespace zovad;

namespace
{

// Turns a handle into a session that can take requests. No library, a zero handle, an unknown
// handle and a session that is not open all come back as null, so callers test one pointer. The
// state is read once here; a session may still close before its request goes out, and then the
// request itself has to fail.
std::shared_ptr<Session> OpenSession(const std::shared_ptr<Library>& lib, int handle)
{
    if (!lib || handle == 0)
        return nullptr;
    auto s = lib->find<Session>(handle);
    return s && s->isOpen() ? s : nullptr;
}

// A null pointer becomes an empty string, which the start calls below count as a missing field.
std::string Text(const char* p, size_t maxLen)
{
    return p ? devlib::ReadField(p, maxLen) : std::string();
}

// Sends one request and reduces its outcome to a bool: the exchange must succeed and the returned
// status must be 0. The reply is handed over even on failure, so callers look at the result before
// they parse it.
bool SimpleRequest(const std::shared_ptr<Session>& s, uint16_t type, std::vector<uint8_t> payload,
                   std::vector<uint8_t>* reply = nullptr)
{
    uint32_t status = 0;
    std::vector<uint8_t> r;
    bool ok = s->request(type, std::move(payload), status, r) && status == 0;
    if (reply)
        *reply = std::move(r);
    return ok;
}

// Sends a parameter that consists of one block. Three sizes have to agree: the one the caller
// passes, the one written in the first four bytes of the block, and the one in the shape table. A
// shape whose single size is 0 has no block form and is refused.
int SetBlock(int handle, int32_t type, const void* buffer, int32_t size)
{
    const ParamShape* shape = FindParam(type);
    auto s = OpenSession(Library::current(), handle);
    if (!s || !shape || shape->single == 0 || !buffer || size != shape->single)
        return 0;
    // Copied out with memcpy because the caller's buffer need not be aligned for an int32_t.
    int32_t declared;
    std::memcpy(&declared, buffer, 4);
    if (declared != shape->single)
        return 0;
    TlvWriter w;
    w.u32(tParamType, uint32_t(type)).bytes(tBlock, buffer, size_t(size));
    return SimpleRequest(s, kSet, w.take()) ? 1 : 0;
}

} // namespace

// The entry points' work; each runs under the guard of its C entry point below.
namespace entry
{

int Init(void)
{
    return Library::init() ? 1 : 0;
}

int SetEncription(int enable)
{
    // Sessions always run encrypted: user records and first passwords travel inside them.
    return enable ? 1 : 0;
}

void Release(void)
{
    Library::release();
}

int SearchDev(const SearchDevParam* param)
{
    auto lib = Library::current();
    if (!lib || !param || !param->callback)
        return 0;
    int handle = Library::nextHandle();
    if (!handle)
        return 0;
    auto search = std::make_shared<Search>(lib, handle, param->callback, param->user, param->kind);
    return lib->start(handle, search, [&] { search->startLan(); }) ? 1 : 0;
}

int SearchDevPoint2Point(const SearchDevP2PParam* param)
{
    auto lib = Library::current();
    if (!lib || !param || !param->callback)
        return 0;
    // A range that cannot be searched is refused before anything starts: a refused start
    // never calls back, so a caller may free its user pointer on 0.
    uint8_t a[4], b[4];
    if (!ParseIpv4(param->startIp, sizeof param->startIp, a) ||
        !ParseIpv4(param->stopIp, sizeof param->stopIp, b))
        return 0;
    uint32_t first = (uint32_t(a[0]) << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
    uint32_t last = (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    if (first > last || first == 0)
        return 0;
    if (last - first >= Search::kMaxRange)
        last = first + Search::kMaxRange - 1;
    int handle = Library::nextHandle();
    if (!handle)
        return 0;
    auto search = std::make_shared<Search>(lib, handle, param->callback, param->user, param->mode);
    return lib->start(handle, search, [&] { search->startRange(first, last); }) ? 1 : 0;
}

int ConnectionStartEx(const ConnectParam* param)
{
    auto lib = Library::current();
    if (!lib || !param || !param->statusCallback)
        return 0;
    Session::Params p;
    p.ip = Text(param->ip, 15);
    p.port = uint16_t(param->port);
    p.user = Text(param->userName, 255);
    p.password = Text(param->password, 255);
    p.loginMode = param->loginMode;
    p.userPtr = param->user;
    p.status = param->statusCallback;
    p.alarm = param->alarmCallback;
    int handle = Library::nextHandle();
    if (!handle)
        return 0;
    bool missing =
        p.ip.empty() || p.user.empty() || p.password.empty() || param->port <= 0 || param->port > 65535;
    if (missing)
        p.ip = "0.0.0.0."; // refused at start: reported as 103 through the callback
    auto session = std::make_shared<Session>(lib, handle, std::move(p));
    if (!lib->start(handle, session, [&] { session->start(); }))
        return 0;
    Trace("session %#x started", unsigned(handle));
    return handle;
}

int ConnectionStop(int* handle)
{
    auto lib = Library::current();
    if (!lib || !handle || *handle == 0)
        return 0;
    auto session = lib->takeIf<Session>(*handle); // another kind of handle stays untouched
    if (!session)
        return 0;
    session->stop();
    Trace("session %#x stopped", unsigned(*handle));
    return 1;
}

int GetDevInfo(int handle, void* buffer, int size)
{
    auto s = OpenSession(Library::current(), handle);
    if (!s || !buffer || size < int(sizeof(ZOVadDevInfoBlock)))
        return 0;
    return s->devInfo(static_cast<uint8_t*>(buffer), size_t(size)) ? 1 : 0;
}

int QueryParam(int handle, const SdkListQueryRequest* req)
{
    if (!req)
        return 0;
    const ParamShape* shape = FindParam(req->type);
    auto s = OpenSession(Library::current(), handle);
    if (!s || !shape || shape->item == 0 || req->itemSize != shape->item || !req->itemCallback)
        return 0;
    if (shape->header && (req->headerSize != shape->header || !req->headerCallback))
        return 0;
    TlvWriter w;
    w.u32(tParamType, uint32_t(req->type));
    if (req->channelMask)
        w.bytes(tChannelMask, req->channelMask, sizeof(ChannelMask));
    std::vector<uint8_t> reply;
    if (!SimpleRequest(s, kQuery, w.take(), &reply))
        return 0;
    TlvReader r;
    if (!r.parse(reply))
        return 0;
    auto items = r.all(tItem);
    const uint8_t* header = nullptr;
    size_t headerLen = 0;
    bool haveHeader = r.bytes(tHeader, header, headerLen);
    if (items.size() > size_t(kMaxItems) ||
        (shape->header && (!haveHeader || headerLen != size_t(shape->header))))
        return 0;
    for (const auto& it : items)
        if (it.second != size_t(shape->item))
            return 0;
    // Checked whole before any collector runs; each gets its own copy.
    if (shape->header)
    {
        std::vector<uint8_t> copy(header, header + headerLen);
        req->headerCallback(copy.data(), req->user);
    }
    for (const auto& it : items)
    {
        std::vector<uint8_t> copy(it.first, it.first + it.second);
        req->itemCallback(copy.data(), req->user);
    }
    return 1;
}

int QueryParamEx(int handle, SdkQueryRequest* req)
{
    if (!req)
        return 0;
    const ParamShape* shape = FindParam(req->type);
    auto s = OpenSession(Library::current(), handle);
    if (!s || !shape || shape->single == 0 || !req->buffer || req->size != shape->single)
        return 0;
    TlvWriter w;
    w.u32(tParamType, uint32_t(req->type));
    std::vector<uint8_t> reply;
    if (!SimpleRequest(s, kQuery, w.take(), &reply))
        return 0;
    TlvReader r;
    const uint8_t* block = nullptr;
    size_t len = 0;
    if (!r.parse(reply) || !r.bytes(tBlock, block, len) || len != size_t(shape->single))
        return 0;
    std::memcpy(req->buffer, block, len);
    int32_t size = shape->single;
    std::memcpy(req->buffer, &size, 4);
    if (req->type == DEVLIB_PARAM_VERSION)
    {
        auto* v = static_cast<VersionRecord*>(req->buffer);
        v->softwareVersion[sizeof v->softwareVersion - 1] = 0;
    }
    return 1;
}

int SetParam(int handle, const SdkSetRequest* req)
{
    if (!req)
        return 0;
    const ParamShape* shape = FindParam(req->type);
    if (!shape)
        return 0;
    if (shape->single)
        return req->buffer ? SetBlock(handle, req->type, req->buffer, shape->single) : 0;
    auto s = OpenSession(Library::current(), handle);
    if (!s || !req->items || req->count < 1 || req->count > kMaxItems)
        return 0;
    TlvWriter w;
    w.u32(tParamType, uint32_t(req->type));
    const uint8_t* items = static_cast<const uint8_t*>(req->items);
    for (int i = 0; i < req->count; ++i)
        w.bytes(tItem, items + size_t(i) * size_t(shape->item), size_t(shape->item));
    std::vector<uint8_t> payload = w.take();
    int ok = SimpleRequest(s, kSet, std::move(payload)) ? 1 : 0;
    return ok;
}

int SetParamEx(int handle, const SetParamExRequest* req)
{
    if (!req)
        return 0;
    return SetBlock(handle, req->type, req->buffer, req->size);
}

int PTZControl(int handle, int command, void* buffer)
{
    auto s = OpenSession(Library::current(), handle);
    if (!s || !buffer)
        return 0;
    TlvWriter w;
    w.u32(tCommand, uint32_t(command)).bytes(tBlock, buffer, sizeof(PtzControlBlock));
    return SimpleRequest(s, kPtz, w.take()) ? 1 : 0;
}

int RemoteTest(int handle, const RemoteTestParam* param)
{
    auto lib = Library::current();
    auto s = OpenSession(lib, handle);
    if (!s || !param)
        return 0;
    TlvWriter w;
    w.u32(tCommand, uint32_t(param->command));
    int ok = SimpleRequest(s, kRemoteTest, w.take()) ? 1 : 0;
    if (param->callback)
    {
        auto cb = param->callback;
        void* user = param->user;
        int command = param->command;
        lib->dispatcher().post(nullptr, [cb, handle, command, ok, user] { cb(handle, command, ok, user); });
    }
    return ok;
}

int SetNewDevInfoEx(const NewDevInfoRecord* record)
{
    auto lib = Library::current();
    if (!lib || !record)
        return 0;
    return ChangeNetwork(*lib, *record);
}

int StartRemoteUpgrade(int handle, const RemoteUpgradeParam* param)
{
    auto lib = Library::current();
    if (!lib || !param || !param->callback)
        return 0;
    auto session = lib->find<Session>(handle);
    int up = Library::nextHandle();
    if (!up)
        return 0;
    auto upgrade = std::make_shared<Upgrade>(lib, session, param->callback, param->user, param->type);
    const std::string path =
        param->path ? std::string(param->path, strnlen(param->path, 4096)) : std::string();
    return lib->start(up, upgrade, [&] { upgrade->start(path); }) ? up : 0;
}

int StopRemoteUpgrade(int* handle)
{
    auto lib = Library::current();
    if (!lib || !handle || *handle == 0)
        return 0;
    auto upgrade = lib->takeIf<Upgrade>(*handle);
    if (!upgrade)
        return 0;
    upgrade->stop();
    return 1;
}

int ExportBackupNew(int handle, const ExportBackupParam* param)
{
    auto s = OpenSession(Library::current(), handle);
    if (!s || !param || !param->callback)
        return 0;
    std::vector<uint8_t> reply;
    if (!SimpleRequest(s, kExport, {}, &reply))
        return 0;
    TlvReader r;
    std::string name;
    if (!r.parse(reply))
        return 0;
    std::vector<uint8_t> data;
    for (const auto& part : r.all(tBlock))
    {
        if (data.size() + part.second > DEVLIB_PARAM_DATA_MAX)
            return 0;
        data.insert(data.end(), part.first, part.first + part.second);
    }
    r.str(tName, name, 31);
    const size_t len = data.size();
    std::vector<uint8_t> block(sizeof(ExportBackupBlockHeader) + len);
    auto* header = reinterpret_cast<ExportBackupBlockHeader*>(block.data());
    header->size = int32_t(block.size());
    header->length = int32_t(len);
    devlib::CopyBounded(header->name, sizeof header->name, name);
    if (len)
        std::memcpy(block.data() + sizeof(ExportBackupBlockHeader), data.data(), len);
    // Delivered before the call returns: the caller closes the session right after.
    param->callback(block.data(), int32_t(len), param->user);
    return 1;
}

int RemoteParamImportNew(int handle, const ParamImportBlock* block)
{
    auto s = OpenSession(Library::current(), handle);
    if (!s || !block || block->length < 0 || block->length > DEVLIB_PARAM_DATA_MAX)
        return 0;
    TlvWriter w;
    w.str(tName, devlib::ReadField(block->name, sizeof block->name - 1));
    // The data may exceed one TLV element: split into elements of at most 60000 bytes.
    for (int32_t off = 0; off < block->length; off += 60000)
        w.bytes(tBlock, block->data + off, size_t(std::min<int32_t>(60000, block->length - off)));
    return SimpleRequest(s, kImport, w.take()) ? 1 : 0;
}

int StartSavePasword(const SavePasswordParam* param)
{
    auto lib = Library::current();
    if (!lib || !param || !param->callback)
        return 0;
    Session::Params p;
    p.mode = Session::Mode::SavePassword;
    p.ip = Text(param->ip, 15);
    p.port = uint16_t(param->port);
    p.status = param->callback;
    p.userPtr = param->user;
    if (param->record && param->recordSize >= int32_t(sizeof(SavePasswordRecord)))
        p.password = devlib::ReadField(param->record->password, sizeof param->record->password - 1);
    bool missing = p.ip.empty() || p.password.empty() || param->port == 0 || param->port > 65535;
    if (missing)
    {
        devlib::SecureWipe(p.password);
        p.ip = "0.0.0.0."; // reported as 103 through the callback
    }
    int handle = Library::nextHandle();
    if (!handle)
        return 0;
    auto session = std::make_shared<Session>(lib, handle, std::move(p));
    return lib->start(handle, session, [&] { session->start(); }) ? handle : 0;
}
} // namespace entry

extern "C"
{

    int ZOVadInit(void)
    {
        return devlib::GuardEntry(0, [&] { return entry::Init(); });
    }

    int ZOVadSetEncription(int enable)
    {
        return devlib::GuardEntry(0, [&] { return entry::SetEncription(enable); });
    }

    void ZOVadRelease(void)
    {
        devlib::GuardEntry([&] { entry::Release(); });
    }

    int ZOVadSearchDev(const SearchDevParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::SearchDev(param); });
    }

    int ZOVadSearchDevPoint2Point(const SearchDevP2PParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::SearchDevPoint2Point(param); });
    }

    int ZOVadConnectionStartEx(const ConnectParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::ConnectionStartEx(param); });
    }

    int ZOVadConnectionStop(int* handle)
    {
        return devlib::GuardEntry(0, [&] { return entry::ConnectionStop(handle); });
    }

    int ZOVadGetDevInfo(int handle, void* buffer, int size)
    {
        return devlib::GuardEntry(0, [&] { return entry::GetDevInfo(handle, buffer, size); });
    }

    int ZOVadQueryParam(int handle, const SdkListQueryRequest* req)
    {
        return devlib::GuardEntry(0, [&] { return entry::QueryParam(handle, req); });
    }

    int ZOVadQueryParamEx(int handle, SdkQueryRequest* req)
    {
        return devlib::GuardEntry(0, [&] { return entry::QueryParamEx(handle, req); });
    }

    int ZOVadSetParam(int handle, const SdkSetRequest* req)
    {
        return devlib::GuardEntry(0, [&] { return entry::SetParam(handle, req); });
    }

    int ZOVadSetParamEx(int handle, const SetParamExRequest* req)
    {
        return devlib::GuardEntry(0, [&] { return entry::SetParamEx(handle, req); });
    }

    int ZOVadPTZControl(int handle, int command, void* buffer)
    {
        return devlib::GuardEntry(0, [&] { return entry::PTZControl(handle, command, buffer); });
    }

    int ZOVadRemoteTest(int handle, const RemoteTestParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::RemoteTest(handle, param); });
    }

    int ZOVadSetNewDevInfoEx(const NewDevInfoRecord* record)
    {
        return devlib::GuardEntry(0, [&] { return entry::SetNewDevInfoEx(record); });
    }

    int ZOVadStartRemoteUpgrade(int handle, const RemoteUpgradeParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::StartRemoteUpgrade(handle, param); });
    }

    int ZOVadStopRemoteUpgrade(int* handle)
    {
        return devlib::GuardEntry(0, [&] { return entry::StopRemoteUpgrade(handle); });
    }

    int ZOVadExportBackupNew(int handle, const ExportBackupParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::ExportBackupNew(handle, param); });
    }

    int ZOVadRemoteParamImportNew(int handle, const ParamImportBlock* block)
    {
        return devlib::GuardEntry(0, [&] { return entry::RemoteParamImportNew(handle, block); });
    }

    int ZOVadStartSavePasword(const SavePasswordParam* param)
    {
        return devlib::GuardEntry(0, [&] { return entry::StartSavePasword(param); });
    }

} // extern "C"
