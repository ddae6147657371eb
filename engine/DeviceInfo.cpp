#include "engine/DeviceInfo.h"

#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/CopyToCharBuffer.h"
#include "engine/DeviceEvent.h"
#include "engine/DeviceOwner.h"
#include "engine/DeviceStatus.h"
#include "engine/EngineEvents.h"
#include "engine/WorkThreadPool.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QTimer>

#include <cstring>

namespace
{
// Private-protocol resolution table; a text listed twice keeps its first index.
const char* const kResolutions[] = {
    "176*144",   "352*288",   "352*576",   "704*288",   "704*576",   "236*144",   "464*288",   "464*576",
    "928*288",   "928*576",   "320*240",   "640*480",   "1024*768",  "1400*1050", "1600*1200", "2048*1536",
    "854*480",   "1680*1050", "1920*1200", "2560*1600", "1280*720",  "1920*1080", "1920*1080", "720*576",
    "1280*960",  "2048*1536", "2592*1944", "2048*1520", "2304*1296", "3840*2160", "2048*1536", "240*240",
    "256*256",   "480*480",   "512*512",   "720*720",   "1024*1024", "1080*1080", "1280*1280", "1520*1520",
    "1536*1536", "1920*1920", "1944*1944", "1960*1960", "1984*1984", "2016*2016", "2048*2048", "2064*2064",
    "2080*2080", "2096*2096", "2128*2128", "2144*2144", "2160*2160", "2560*2560", "2832*2832", "2848*2848",
    "2864*2864", "2880*2880", "2896*2896", "2912*2912", "2928*2928", "2944*2944", "2960*2960", "2976*2976",
    "3000*3000", "3000*3000", "3072*1728", "2880*2160", "2560*1440", "2944*1656", "2880*1620", "4096*3072",
};
// The position in the table is the value that gets stored, so removing a duplicate would shift all
// later entries. The check catches a changed count but not a changed order.
static_assert(sizeof(kResolutions) / sizeof(kResolutions[0]) == 72, "72 resolutions");

// The position is stored as m_nEncodeIndex: "MJPEG" gives 2.
const char* const kEncodeTypes[] = {"H264", "H265", "MJPEG", "H264+", "H265+"};

// Indexed by the record's netMode; the value 2 set for ONVIF devices selects TextId(58).
constexpr int kNetModeTextIds[] = {TextId(56), TextId(57), TextId(58), TextId(188), TextId(187)};

constexpr size_t kPrivateRecordSize = sizeof(SdkSearchRecord);
// CopySearchRecord clears the record from this field to its end for ONVIF devices, so moving
// fields across p2pId changes what they keep.
constexpr size_t kOnvifClearOffset = offsetof(SearchDevRsp, p2pId);

// The setting is atomic and can change between two calls, so code that branches on it more than
// once should keep the value in a local.
int Protocol()
{
    return LKAppSetting::Instance()->m_nCurProtocol.load();
}

// The device's HTTP JSON interface serves it under the current protocol.
bool HttpPath()
{
    return EditionTraits::Current().UsesHttpPath(Protocol());
}

std::atomic<DeviceInfo::StatusHook> g_statusHook{nullptr};

// Adapts ReleaseUse to the plain function pointer that QueueTask hands to the pool.
void ReleaseTaskUse(void* device)
{
    static_cast<DeviceInfo*>(device)->ReleaseUse();
}
} // namespace

DeviceInfo::DeviceInfo(QObject* parent) : QObject(parent)
{
    std::memset(&m_searchRsp, 0, sizeof(m_searchRsp));
    for (std::atomic<int>& status : m_nStatus)
        status.store(STATUS_NONE);
    for (std::atomic<int>& handle : m_handles)
        handle.store(0);
    for (std::atomic<int>& counter : m_counters)
        counter.store(0);
    const LKAppSetting* setting = LKAppSetting::Instance();
    m_loginArgs.strUser = setting->m_strDefaultUser;
    m_loginArgs.strPassword = setting->m_strDefaultPwd;
}

DeviceInfo::~DeviceInfo()
{
    // Pairs with the release of the last use, which may have ended on another thread.
    const int uses = m_nUseCount.load(std::memory_order_acquire);
    // One use belongs to the owner until Retire gives it up, and it is left out of the message: a
    // count of 3 on a device not retired reports 2.
    if (uses > 1)
        qWarning("DeviceInfo deleted while %d uses remain", uses - (m_bRetired.load() ? 0 : 1));
}

void DeviceInfo::SetSearchInfo(const SearchDevRsp* record, bool onvif)
{
    CopySearchRecord(record, sizeof(SearchDevRsp), onvif);
}

// The size passed on limits how much the web API branch reads from this record type.
void DeviceInfo::SetSearchInfo(const SdkSearchRecord* record, bool onvif)
{
    CopySearchRecord(record, sizeof(SdkSearchRecord), onvif);
}

void DeviceInfo::CopySearchRecord(const void* record, size_t size, bool onvif)
{
    if (record == nullptr)
        return;
    const int protocol = Protocol();
    if (protocol == PROTOCOL_PRIVATE_SDK)
    {
        std::memcpy(&m_searchRsp, record, kPrivateRecordSize);
        // Cleared after the copy, so GetDevId and GetActivationKey return empty text for records
        // of this protocol.
        std::memset(m_searchRsp.devId, 0, sizeof(m_searchRsp.devId));
        std::memset(m_searchRsp.devKey, 0, sizeof(m_searchRsp.devKey));
        // GetChannelNum looks only at analogNum, so the count from this layout's own field is
        // carried over.
        m_searchRsp.analogNum = m_searchRsp.analogNum8;
        if (m_searchRsp.ipv6Raw[0] != 0)
        {
            QStringList groups;
            // Two bytes make one group, each byte padded to two hex digits: 0x20 and 0x01 give
            // "2001". All eight groups are written out, without "::" shortening.
            for (int i = 0; i < 16; i += 2)
                groups << QStringLiteral("%1%2")
                              .arg(m_searchRsp.ipv6Raw[i], 2, 16, QLatin1Char('0'))
                              .arg(m_searchRsp.ipv6Raw[i + 1], 2, 16, QLatin1Char('0'));
            m_strIpv6 = groups.join(QLatin1Char(':'));
        }
    }
    else if (protocol == PROTOCOL_WEB_API)
    {
        // A 452-byte source fills only its own bytes; the rest of the record stays zero.
        std::memset(&m_searchRsp, 0, sizeof(m_searchRsp));
        std::memcpy(&m_searchRsp, record, std::min(size, sizeof(m_searchRsp)));
        m_strIpv6 = ReadCharField(m_searchRsp.ipv6, sizeof(m_searchRsp.ipv6));
    }
    else
    {
        // Under any other protocol the device stays as it was, including its ONVIF flag.
        return;
    }
    if (onvif)
    {
        std::memset(reinterpret_cast<char*>(&m_searchRsp) + kOnvifClearOffset, 0,
                    sizeof(m_searchRsp) - kOnvifClearOffset);
        // Set after the clear, so the order holds wherever these two fields lie in the record.
        m_searchRsp.netMode = 2;
        m_searchRsp.mediaPort = 0;
    }
    m_bOnvifDevice = onvif;
}

// Must match the slots that ColumnSets::StatusSlot reads for the pages. Operations that share a
// page share a slot, such as export and import in slot 5; 0 means the operation has no slot of its
// own.
int DeviceInfo::StatusSlot(int operation)
{
    switch (operation)
    {
    case OP_CUSTOM_FACTORY:
        return 1;
    case OP_CHANGE_PASSWORD:
        return 2;
    case OP_EXPORT_PARAMS:
    case OP_IMPORT_PARAMS:
        return 5;
    case OP_ACTIVATE:
        return 6;
    case OP_SET_OSD:
    case OP_GET_OSD:
        return 7;
    case OP_REBOOT:
        return 8;
    case OP_FACTORY_RESET:
    case OP_RECOVERY_REBOOT:
        return 9;
    case OP_MODIFY_NETWORK:
    case OP_ONVIF_SET_NETWORK:
    case OP_ONVIF_QUERY_NETWORK:
        return 10;
    case OP_GET_STREAM:
    case OP_SET_STREAM:
    case OP_SYNC_TIME:
        return 11;
    case OP_UPGRADE:
        return 12;
    case OP_AUTO_UPGRADE:
    case OP_REDISCOVERY:
    case OP_RESET_AFTER_UPGRADE:
        return 13;
    default:
        return 0;
    }
}

void DeviceInfo::SetStatus(int status)
{
    m_nStatus[0].store(status);
    const int slot = StatusSlot(m_nOperation.load());
    if (slot != 0)
        m_nStatus[slot].store(status);
    if (StatusHook hook = g_statusHook.load())
        hook(this, status);
}

void DeviceInfo::SetStatusHook(StatusHook hook)
{
    g_statusHook.store(hook);
}

void DeviceInfo::SetSlotStatus(int slot, int status)
{
    if (slot >= 0 && slot < STATUS_SLOT_COUNT)
        m_nStatus[slot].store(status);
}

int DeviceInfo::Status(int slot) const
{
    return m_nStatus[slot >= 1 && slot < STATUS_SLOT_COUNT ? slot : 0].load();
}

QString DeviceInfo::GetStatusText(int slot) const
{
    return StatusText(Status(slot), m_nProgress.load());
}

int DeviceInfo::Operation() const
{
    return m_nOperation.load();
}

void DeviceInfo::SetOperation(int operation)
{
    m_nOperation.store(operation);
}

bool DeviceInfo::IsConnected() const
{
    return m_bConnected.load();
}

void DeviceInfo::SetConnected(bool connected)
{
    m_bConnected.store(connected);
}

int DeviceInfo::Progress() const
{
    return m_nProgress.load();
}

void DeviceInfo::SetProgress(int percent)
{
    m_nProgress.store(percent);
}

int DeviceInfo::AutoProgress() const
{
    return m_nAutoProgress.load();
}

void DeviceInfo::SetAutoProgress(int percent)
{
    m_nAutoProgress.store(percent);
}

int DeviceInfo::Handle(DeviceHandle kind) const
{
    return m_handles[kind].load();
}

void DeviceInfo::SetHandle(DeviceHandle kind, int handle)
{
    m_handles[kind].store(handle);
}

int DeviceInfo::TakeHandle(DeviceHandle kind)
{
    return m_handles[kind].exchange(0);
}

int DeviceInfo::Counter(DeviceCounter kind) const
{
    return m_counters[kind].load();
}

void DeviceInfo::SetCounter(DeviceCounter kind, int value)
{
    m_counters[kind].store(value);
}

int DeviceInfo::IncrementCounter(DeviceCounter kind)
{
    return m_counters[kind].fetch_add(1) + 1;
}

bool DeviceInfo::IsRediscovered() const
{
    return m_bRediscovered.load();
}

void DeviceInfo::SetRediscovered(bool found)
{
    m_bRediscovered.store(found);
}

QString DeviceInfo::RecordText(const char* field, size_t width) const
{
    return ReadCharField(field, width);
}

QString DeviceInfo::GetIp() const
{
    return RecordText(m_searchRsp.ip, sizeof(m_searchRsp.ip));
}

QString DeviceInfo::GetNetMask() const
{
    return RecordText(m_searchRsp.netmask, sizeof(m_searchRsp.netmask));
}

QString DeviceInfo::GetGateway() const
{
    return RecordText(m_searchRsp.gateway, sizeof(m_searchRsp.gateway));
}

QString DeviceInfo::GetDevType() const
{
    return RecordText(m_searchRsp.devType, sizeof(m_searchRsp.devType));
}

QString DeviceInfo::GetSoftVersion() const
{
    return RecordText(m_searchRsp.softwareVersion, sizeof(m_searchRsp.softwareVersion));
}

QString DeviceInfo::GetDevName() const
{
    return RecordText(m_searchRsp.devName, sizeof(m_searchRsp.devName));
}

QString DeviceInfo::GetMac() const
{
    return RecordText(m_searchRsp.mac, sizeof(m_searchRsp.mac));
}

QString DeviceInfo::GetManufacture() const
{
    return RecordText(m_searchRsp.manufacturer, sizeof(m_searchRsp.manufacturer));
}

QString DeviceInfo::GetDevId() const
{
    return RecordText(m_searchRsp.devId, sizeof(m_searchRsp.devId));
}

QString DeviceInfo::GetActivationKey() const
{
    return RecordText(m_searchRsp.devKey, sizeof(m_searchRsp.devKey));
}

QString DeviceInfo::GetP2pId() const
{
    // An id counts as present only if it starts with an ASCII letter or digit; a field starting
    // with zero or a stray byte gives empty text.
    const unsigned char first = static_cast<unsigned char>(m_searchRsp.p2pId[0]);
    const bool alnum =
        (first >= '0' && first <= '9') || (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return alnum ? RecordText(m_searchRsp.p2pId, sizeof(m_searchRsp.p2pId)) : QString();
}

bool DeviceInfo::IsActivated() const
{
    // A record that is still all zero also counts as activated.
    return m_searchRsp.firstLogin == 0;
}

QString DeviceInfo::GetNetModeText() const
{
    const int mode = m_searchRsp.netMode;
    const int count = static_cast<int>(sizeof(kNetModeTextIds) / sizeof(kNetModeTextIds[0]));
    return GetLangText(mode >= 0 && mode < count ? kNetModeTextIds[mode] : TextId(55));
}

QString DeviceInfo::GetDevDateText() const
{
    const int year = m_searchRsp.prodYear;
    const int month = m_searchRsp.prodMonth;
    const int day = m_searchRsp.prodDay;
    // An unset or impossible date gives empty text. Parts are not padded: 2023, 4 and 5 give
    // "2023-4-5".
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return QString();
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

int DeviceInfo::GetChannelNum() const
{
    const int channels = m_searchRsp.channelNum;
    const int sysChannels = m_searchRsp.sysChannelNum;
    if (EditionTraits::Current().UsesHttpAlways() && m_searchRsp.analogNum != 0)
        return m_searchRsp.analogNum;
    return sysChannels > 0 && sysChannels < channels ? sysChannels : channels;
}

void DeviceInfo::SetModifyNetArgs(const QString& ip, uint16_t mediaPort, uint16_t webPort,
                                  const QString& gateway, const QString& mask, int netMode,
                                  const QString& dns1, const QString& dns2)
{
    SetCommonNetArgs(ip, mediaPort, gateway, mask, netMode);
    m_netArgs.strNewDns1 = dns1.isEmpty() ? RecordText(m_searchRsp.dns1, sizeof(m_searchRsp.dns1)) : dns1;
    m_netArgs.strNewDns2 = dns2.isEmpty() ? RecordText(m_searchRsp.dns2, sizeof(m_searchRsp.dns2)) : dns2;
    const uint16_t port = webPort != 0 ? webPort : static_cast<uint16_t>(m_searchRsp.webPort);
    if (HttpPath())
        m_netArgs.nNewWebPort = port;
    else
        m_netArgs.nWebPort = port;
}

void DeviceInfo::SetModifyNetArgsEx(const QString& ip, uint16_t mediaPort, uint16_t webPort,
                                    const QString& gateway, const QString& mask, int netMode)
{
    SetCommonNetArgs(ip, mediaPort, gateway, mask, netMode);
    m_netArgs.nWebPort = webPort != 0 ? webPort : static_cast<uint16_t>(m_searchRsp.webPort);
}

void DeviceInfo::SetCommonNetArgs(const QString& ip, uint16_t mediaPort, const QString& gateway,
                                  const QString& mask, int netMode)
{
    m_netArgs.strNewIp = ip.isEmpty() ? GetIp() : ip;
    m_netArgs.nNewMediaPort = mediaPort != 0 ? mediaPort : static_cast<uint16_t>(m_searchRsp.mediaPort);
    m_netArgs.strNewGateway = gateway.isEmpty() ? GetGateway() : gateway;
    m_netArgs.strNewMask = mask.isEmpty() ? GetNetMask() : mask;
    m_netArgs.nNetMode = netMode;
}

// Exact text match. "1920*1080" is listed at 21 and 22 and returns 21; an unlisted text returns
// -1.
int DeviceInfo::ResolutionIndex(const QString& resolution)
{
    int index = 0;
    for (const char* text : kResolutions)
    {
        if (resolution == QLatin1String(text))
            return index;
        ++index;
    }
    return -1;
}

void DeviceInfo::SetOperationArgs(const QString& user, const QString& password, const QString& newPassword,
                                  const QString& confirmPassword, const QString& frameRate,
                                  const QString& encodeType, const QString& resolution, int streamType,
                                  int bitrateIndex, int bitrate, int customBitrate)
{
    m_loginArgs.strUser = user;
    m_loginArgs.strPassword = password;
    m_passwordArgs.strNewPassword = newPassword;
    m_passwordArgs.strConfirmPassword = confirmPassword;
    StreamArgs& stream = m_streamArgs;
    // The stream columns show the values to set as soon as a page sets them (the query
    // overwrites them later); this runs on the GUI thread, so the read-back is written here.
    StreamValues& shown = m_readBack.stream;
    if (HttpPath())
    {
        stream.strResolution = resolution;
        stream.strFrameRate = frameRate;
        stream.strEncodeType = encodeType;
        stream.nBitrate = bitrate;
        stream.nStreamType = streamType;
        stream.bCustomBitrate = customBitrate;
        shown.strResolution = resolution;
        shown.strFrameRate = frameRate;
        shown.strEncodeType = encodeType;
        shown.nBitrate = bitrate;
        shown.bCustomBitrate = customBitrate;
        return;
    }
    const int resolutionIndex = ResolutionIndex(resolution);
    if (resolutionIndex >= 0)
        stream.nResolutionIndex = resolutionIndex;
    for (int i = 0; i < static_cast<int>(sizeof(kEncodeTypes) / sizeof(kEncodeTypes[0])); ++i)
    {
        if (encodeType == QLatin1String(kEncodeTypes[i]))
        {
            stream.nEncodeIndex = i;
            break;
        }
    }
    stream.nFrameRateArg = frameRate.toInt(); // 0 when not a number
    stream.nStreamType = streamType;
    stream.nBitrateIndex = bitrateIndex;
    stream.nBitrate = bitrate;
    stream.bCustomBitrate = customBitrate;
    stream.strResolutionArg = resolution;
    shown.nBitrateIndex = bitrateIndex;
    shown.nBitrate = bitrate;
    shown.bCustomBitrate = customBitrate;
}

void DeviceInfo::SetAccountArgs(const QString& user, const QString& password, const QString& deviceName,
                                const QString& deviceType)
{
    m_loginArgs.strUser = user;
    m_loginArgs.strPassword = password;
    const bool latin1 = EditionTraits::Current().EncodesNamesLatin1();
    m_deviceChangeArgs.strNewDeviceName =
        (latin1 ? deviceName.toLatin1() : deviceName.toLocal8Bit()).toStdString();
    m_deviceChangeArgs.strNewDeviceType =
        (latin1 ? deviceType.toLatin1() : deviceType.toLocal8Bit()).toStdString();
}

void DeviceInfo::SetNetParamBlock(const DeviceIdentityRecord* block)
{
    if (block != nullptr)
        std::memcpy(&m_identityArgs.identity, block, sizeof(m_identityArgs.identity));
}

void DeviceInfo::SetNetParamStrings(const QString& keyId, const QString& boardId)
{
    m_identityArgs.strKeyId = keyId;
    m_identityArgs.strBoardId = boardId;
}

void DeviceInfo::SetOsdArgs(int nameX, int nameY, int dateX, int dateY, const QString& channelName)
{
    m_osdArgs.nOsdNameX = nameX;
    m_osdArgs.nOsdNameY = nameY;
    m_osdArgs.nOsdDateX = dateX;
    m_osdArgs.nOsdDateY = dateY;
    m_osdArgs.strChannelName = channelName;
    m_readBack.osd.strChannelName = channelName; // shown until the device says otherwise
}

void DeviceInfo::SetDateTimeArg(const QDateTime& dateTime)
{
    m_clockArgs.dateTimeArg = dateTime;
}

void DeviceInfo::SetActivateExtras(const QString& ipcPassword, bool syncPassword)
{
    m_passwordArgs.strIpcPassword = ipcPassword.toLatin1().toStdString();
    m_passwordArgs.bSyncPassword = syncPassword;
}

void DeviceInfo::SetResetRange(const ResetGroups& groups)
{
    m_resetArgs.resetGroups = groups;
    m_resetArgs.nResetMode = RESET_MODE_SDK_GROUPS;
}

void DeviceInfo::SetResetRangeHttp(const ResetValues& values)
{
    m_resetArgs.resetValues = values;
    m_resetArgs.nResetMode = RESET_MODE_HTTP_GROUPS;
}

void DeviceInfo::SetCustomFactoryValue(int index)
{
    m_resetArgs.nFactoryTypeIndex = index;
    m_resetArgs.nResetMode = RESET_MODE_FACTORY_TYPE;
}

// A mode out of range shares the search page's state instead of failing. The reference points into
// this device, so it must not outlive it.
PageRowState& DeviceInfo::RowState(int mode)
{
    return m_rowStates[mode >= 0 && mode < PAGE_MODE_COUNT ? mode : PAGE_SEARCH];
}

const PageRowState& DeviceInfo::RowState(int mode) const
{
    return m_rowStates[mode >= 0 && mode < PAGE_MODE_COUNT ? mode : PAGE_SEARCH];
}

void DeviceInfo::StoreResult(const OperationResult& result)
{
    if (const auto* version = std::get_if<VersionResult>(&result))
    {
        m_readBack.version = *version;
    }
    else if (const auto* stream = std::get_if<StreamResult>(&result))
    {
        StreamValues& shown = m_readBack.stream;
        if (stream->strEncodeType)
            shown.strEncodeType = *stream->strEncodeType;
        shown.strResolution = stream->strResolution;
        shown.strFrameRate = stream->strFrameRate;
        if (stream->strBitrateMode)
            shown.strBitrateMode = *stream->strBitrateMode;
        shown.bCustomBitrate = stream->bCustomBitrate;
        shown.nBitrate = stream->nBitrate;
        if (stream->nBitrateIndex)
            shown.nBitrateIndex = *stream->nBitrateIndex;
    }
    else if (const auto* osd = std::get_if<OsdResult>(&result))
    {
        if (osd->strChannelName)
            m_readBack.osd.strChannelName = *osd->strChannelName;
        m_readBack.osd.strOsdNamePos = osd->strOsdNamePos;
        m_readBack.osd.strOsdDatePos = osd->strOsdDatePos;
    }
    else if (const auto* developer = std::get_if<DeveloperResult>(&result))
    {
        m_readBack.developer = *developer;
    }
    else if (const auto* network = std::get_if<NetworkResult>(&result))
    {
        StoreNetwork(*network);
    }
}

void DeviceInfo::StoreNetwork(const NetworkResult& network)
{
    CopyToCharBuffer(network.strIp, m_searchRsp.ip, sizeof(m_searchRsp.ip));
    CopyToCharBuffer(network.strMask, m_searchRsp.netmask, sizeof(m_searchRsp.netmask));
    CopyToCharBuffer(network.strGateway, m_searchRsp.gateway, sizeof(m_searchRsp.gateway));
    CopyToCharBuffer(network.strDns1, m_searchRsp.dns1, sizeof(m_searchRsp.dns1));
    CopyToCharBuffer(network.strDns2, m_searchRsp.dns2, sizeof(m_searchRsp.dns2));
    m_searchRsp.mediaPort = network.nMediaPort;
    m_searchRsp.webPort = network.nWebPort;
    m_searchRsp.netMode = network.nNetMode;
}

void DeviceInfo::SetWebSession(const WebSession& session)
{
    m_web = session;
}

// ---- posted events (GUI thread)

void DeviceInfo::customEvent(QEvent* event)
{
    DeviceEvent::AcquirePosted(); // the event was built on the poster's thread
    // Only the engine's own event classes carry a code; anything else with a clashing number
    // is left to QObject.
    const auto* deviceEvent = dynamic_cast<const DeviceEvent*>(event);
    if (deviceEvent == nullptr)
    {
        QObject::customEvent(event);
        return;
    }
    const QEvent::Type type = event->type();
    switch (static_cast<int>(type)) // the engine's types lie outside QEvent's enumerators
    {
    case EVENT_CONNECT_STATUS:
        if (const auto* connect = dynamic_cast<const QConnectEvent*>(deviceEvent))
            OnConnectEvent(connect);
        break;
    case EVENT_UPGRADE_STATUS:
    case EVENT_AUTO_UPGRADE_STATUS:
    case EVENT_REDISCOVERY_STATUS:
    {
        const auto* upgrade = dynamic_cast<const QUpgradeEvent*>(deviceEvent);
        const int value = upgrade != nullptr ? upgrade->Value() : 0;
        if (type == EVENT_REDISCOVERY_STATUS)
            OnRediscoveryEvent(deviceEvent->Code());
        else
            OnUpgradeEvent(type, deviceEvent->Code(), value);
        break;
    }
    case EVENT_ACTIVATE_RESULT:
    case EVENT_UPDATE_RESULT: // a QMultiEvent, or the QUpgradeEvent 11008 for another device
    case EVENT_AUTO_ACTIVATE_RESULT:
        OnMultiEvent(type, deviceEvent->Code());
        break;
    case EVENT_OPERATION_RESULT:
        if (const auto* result = dynamic_cast<const QResultEvent*>(deviceEvent))
            StoreResult(result->Result());
        break;
    default:
        QObject::customEvent(event);
        break;
    }
}

void DeviceInfo::checkUpgradeResult(bool ok)
{
    PostEvent(this, new QUpgradeEvent(EVENT_UPGRADE_STATUS, ok ? UPGRADE_SUCCEEDED : UPGRADE_FAILED));
}

void DeviceInfo::checkAutoUpgradeResult(bool ok)
{
    PostEvent(this, new QUpgradeEvent(EVENT_AUTO_UPGRADE_STATUS, ok ? UPGRADE_SUCCEEDED : UPGRADE_FAILED));
}

void DeviceInfo::checkAutoUpgradeSearchTimeout()
{
    if (m_pRediscoveryTimer != nullptr)
        m_pRediscoveryTimer->stop();
    PostEvent(this, new QUpgradeEvent(EVENT_REDISCOVERY_STATUS, REDISCOVERY_TIMEOUT));
}

void DeviceInfo::AddUse()
{
    // Relaxed order is enough because the caller must already be entitled to the device. A use
    // added after the count has reached zero would not stop the pending deletion.
    m_nUseCount.fetch_add(1, std::memory_order_relaxed);
}

void DeviceInfo::ReleaseUse()
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last use. The acquire and
    // release order makes the writes of all earlier holders visible before deletion.
    if (m_nUseCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        deleteLater(); // on the object's own (GUI) thread, never under a caller's feet
}

void DeviceInfo::Retire()
{
    // The exchange lets only the first call drop the owner's use, so repeated calls do no harm.
    if (!m_bRetired.exchange(true))
        ReleaseUse();
}

bool DeviceInfo::IsRetired() const
{
    return m_bRetired.load();
}

int DeviceInfo::UseCount() const
{
    // Counts tasks, events and other holders without the owner's use. The two loads are separate,
    // so the result is a snapshot while other threads are working.
    return m_nUseCount.load() - (m_bRetired.load() ? 0 : 1);
}

void DeviceInfo::PostEvent(DeviceInfo* device, DeviceEvent* event)
{
    if (event == nullptr)
        return;
    if (device == nullptr)
    {
        // The function takes ownership of the event, so without a receiver it is freed here.
        delete event;
        return;
    }
    // The use is taken before posting: once queued, the event may be delivered and deleted on the
    // receiving thread, so it must not be touched afterwards.
    event->m_use = DeviceUse(device);
    event->PostTo(device);
}

bool DeviceInfo::QueueTask(TaskFunc func, DeviceInfo* device, bool highPriority, WorkThreadPool* pool)
{
    if (pool == nullptr)
        pool = WorkThreadPool::Instance();
    // Without a device there is no use to hold, so no release function is passed.
    if (device == nullptr)
        return pool->AddTask(func, nullptr, highPriority);
    // Taken before queueing, since a worker may finish the task before AddTask returns.
    device->AddUse();
    return pool->AddTask(func, device, highPriority, &ReleaseTaskUse);
}
