#include "engine/NetworkChange.h"

#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/CopyToCharBuffer.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceOwner.h"
#include "engine/DeviceStatus.h"
#include "engine/DeviceUse.h"
#include "engine/EngineEvents.h"
#include "engine/Ipv4.h"
#include "engine/JsonReply.h"
#include "engine/QMultiEvent.h"
#include "engine/QResultEvent.h"
#include "engine/QUpgradeEvent.h"
#include "engine/SecretWipe.h"

#include "VEDUDIvirudi.h"
#include "ZOVad.h"

#include <json/writer.h>

#include <atomic>
#include <cstring>

namespace
{

std::atomic<NetworkChange::StartUpdate> g_startUpdate{&lk_start_multi_update};

constexpr int kStatusNoDeviceKey = 58;

// The multi-device update of one device: keeps the device alive until its one result has
// been turned into an event (the library reports every device of an update exactly once).
struct UpdateContext
{
    DeviceUse use;
};

void HandBack(DeviceInfo* device, bool wholeRow)
{
    if (DeviceOwner* search = device->RowState(PAGE_SEARCH).page)
        search->RemoveWorkDevice(device, wholeRow, true);
    if (DeviceOwner* info = device->RowState(PAGE_DEVICE_INFO).page)
        info->RemoveWorkDevice(device, true);
}

// Latin-1 bytes, at most width - 1 of them, zero-terminated.
void PutLatin1(char* field, size_t width, const QString& text)
{
    std::memset(field, 0, width);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), qMin(size_t(bytes.size()), width - 1));
}

// A text that is not an address leaves its four bytes 0.
void PutAddress(uint8_t out[4], const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    ParseIPv4(bytes.constData(), out);
}

std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, value);
}

void RunPrivateProtocol(DeviceInfo* device)
{
    const NetworkArgs& args = device->m_netArgs;
    const LoginArgs& login = device->m_loginArgs;
    const SearchDevRsp& found = device->m_searchRsp;
    NewDevInfoRecord record;
    std::memset(&record, 0, sizeof(record));
    std::strcpy(record.tag, "12");
    PutLatin1(record.user, sizeof(record.user), login.strUser);
    PutLatin1(record.password, sizeof(record.password), login.strPassword);
    PutAddress(record.curIp, device->GetIp());
    PutAddress(record.newIp, args.strNewIp);
    PutAddress(record.netmask, args.strNewMask);
    PutAddress(record.gateway, args.strNewGateway);
    PutAddress(record.dns1, args.strNewDns1);
    PutAddress(record.dns2, args.strNewDns2);
    std::memcpy(record.mac, found.mac, sizeof(record.mac));
    record.mac[sizeof(record.mac) - 1] = '\0';
    record.libValue = found.libValue;
    record.devTypeCode = found.devTypeCode;
    record.mediaPort = args.nNewMediaPort;
    record.webPort = args.nWebPort;
    record.netMode = uint8_t(args.nNetMode);
    record.flag225 = 1;

    const int ok = ZOVadSetNewDevInfoEx(&record);
    std::memset(record.password, 0, sizeof(record.password));
    if (ok != 0)
    {
        NetworkResult result;
        result.strIp = args.strNewIp.left(15);
        result.strGateway = args.strNewGateway.left(15);
        result.strMask = args.strNewMask.left(15);
        result.strDns1 = args.strNewDns1.left(15);
        result.strDns2 = args.strNewDns2.left(15);
        result.nMediaPort = args.nNewMediaPort;
        result.nWebPort = args.nWebPort;
        result.nNetMode = args.nNetMode;
        // Stored on the GUI thread before the pages' hand-back reaches it.
        DeviceInfo::PostEvent(device, new QResultEvent(OP_MODIFY_NETWORK, result));
        device->SetStatus(STATUS_OK);
        HandBack(device, true);
    }
    else
    {
        device->SetStatus(STATUS_FAILED);
        HandBack(device, false);
    }
}

void RunMultiDevice(DeviceInfo* device)
{
    const NetworkArgs& args = device->m_netArgs;
    const LoginArgs& login = device->m_loginArgs;
    const QString id = device->GetDevId();
    const QString key = device->GetActivationKey();
    const bool refusedProtocol = EditionTraits::Current().UsesHttpAlways() &&
                                 LKAppSetting::Instance()->m_nCurProtocol.load() == PROTOCOL_PRIVATE_SDK;
    if (id.isEmpty() || key.isEmpty() || refusedProtocol)
    {
        device->SetStatus(kStatusNoDeviceKey);
        HandBack(device, false);
        return;
    }

    Json::Value info(Json::objectValue);
    info["wired ip"] = args.strNewIp.toLatin1().toStdString();
    info["media port"] = int(args.nNewMediaPort);
    info["web port"] = args.nNewWebPort;
    info["wired gateway"] = args.strNewGateway.toLatin1().toStdString();
    info["wired mask"] = args.strNewMask.toLatin1().toStdString();
    info["dhcp"] = args.nNetMode != 0 ? "static" : "dhcp";

    Json::Value entry(Json::objectValue);
    entry["id"] = id.toLatin1().toStdString();
    entry["key"] = key.toLatin1().toStdString();
    entry["username"] = login.strUser.toLatin1().toStdString();
    entry["password"] = login.strPassword.toLatin1().toStdString();
    entry["info"] = WriteJson(info);
    Json::Value data(Json::objectValue);
    data["device"] = Json::Value(Json::arrayValue);
    data["device"].append(entry);

    Json::Value request(Json::objectValue);
    request["delay"] = 200;
    request["timeout"] = 8000;
    request["data"] = WriteJson(data);
    std::string text = WriteJson(request);
    entry = Json::Value();
    data = Json::Value();

    auto* context = new UpdateContext{DeviceUse(device)};
    const int task = g_startUpdate.load()(text.c_str(), &NetworkChange::MultiUpdateCallback, context);
    WipeSecret(text);
    if (task == 0)
    {
        // Nothing was started: no result will come.
        delete context;
        device->SetStatus(STATUS_FAILED);
        HandBack(device, false);
        return;
    }
    // The device stays busy until its result event.
    device->SetHandle(HANDLE_UPDATE_TASK, task);
}

} // namespace

void NetworkChange::SetStartUpdate(StartUpdate start)
{
    g_startUpdate.store(start ? start : &lk_start_multi_update);
}

void NetworkChange::Run(DeviceInfo* device)
{
    if (device == nullptr)
        return;
    const int protocol = LKAppSetting::Instance()->m_nCurProtocol.load();
    if (EditionTraits::Current().UsesHttpPath(protocol))
        RunMultiDevice(device);
    else
        RunPrivateProtocol(device);
}

void NetworkChange::MultiUpdateCallback(const char* json, void* user)
{
    if (json == nullptr || user == nullptr)
        return;
    auto* context = static_cast<UpdateContext*>(user);
    OnMultiUpdateResult(context->use.Get(), json);
    delete context;
}

void NetworkChange::OnMultiUpdateResult(DeviceInfo* device, const char* json)
{
    if (device == nullptr || json == nullptr)
        return;
    JsonReply reply;
    if (!reply.Parse(json))
        return;
    const std::string devId = reply["dev id"].Text();
    const std::string result = reply["result"].Text();
    if (!reply.Readable())
        return;
    if (QString::fromLatin1(devId.c_str()) != device->GetDevId())
    {
        DeviceInfo::PostEvent(device, new QUpgradeEvent(EVENT_UPDATE_RESULT, WRAPPER_NO_RESPONSE));
        return;
    }
    int code = WrapperResultFromText(QString::fromStdString(result));
    if (code == WRAPPER_NEED_AUTH && device->Status(0) == 66)
        code = WRAPPER_NEED_AUTH_AGAIN;
    if (code == WRAPPER_SUCCESS)
    {
        // The device moved: the table shows where it is now.
        const NetworkArgs& args = device->m_netArgs;
        NetworkResult moved;
        moved.strIp = args.strNewIp.left(15);
        moved.strGateway = args.strNewGateway.left(15);
        moved.strMask = args.strNewMask.left(15);
        moved.strDns1 =
            QString::fromLatin1(device->m_searchRsp.dns1,
                                int(qstrnlen(device->m_searchRsp.dns1, sizeof(device->m_searchRsp.dns1))));
        moved.strDns2 =
            QString::fromLatin1(device->m_searchRsp.dns2,
                                int(qstrnlen(device->m_searchRsp.dns2, sizeof(device->m_searchRsp.dns2))));
        moved.nMediaPort = args.nNewMediaPort;
        moved.nWebPort = uint16_t(args.nNewWebPort);
        moved.nNetMode = args.nNetMode != 0 ? 2 : 0;
        DeviceInfo::PostEvent(device, new QResultEvent(OP_MODIFY_NETWORK, moved));
    }
    DeviceInfo::PostEvent(device, new QMultiEvent(EVENT_UPDATE_RESULT, code));
}
