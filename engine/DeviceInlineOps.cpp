// The operations that run on the GUI thread right after the login: factory identity, PTZ
// default, NTP switch, the ONVIF network set and query and the version query.
#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceStatus.h"
#include "engine/Ipv4.h"

#include "VODuzavo.h"
#include "ZOVad.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int kTypeIdentity = 700;
constexpr int kTypeKeyId = 582;
constexpr int kTypeNtp = 524;
constexpr int kNtpBufferSize = 292;
constexpr int kNtpSwitchOffset = 56;
constexpr int kTypeVersion = 502;
constexpr int kTypeOnvifNet = 511;
constexpr int kPtzDefaultCommand = 100;

int SetParamEx(int handle, int type, void* buffer, int size)
{
    SetParamExRequest request{};
    request.tag = 216;
    request.type = type;
    request.buffer = buffer;
    request.size = size;
    request.one = 1;
    return ZOVadSetParamEx(handle, &request);
}

// A query buffer is zero-filled and begins with its own size.
template <typename Record> Record SizedRecord()
{
    Record record;
    std::memset(&record, 0, sizeof(record));
    record.size = static_cast<int32_t>(sizeof(record));
    return record;
}

SdkQueryRequest QueryRequest(int type, void* buffer, int size)
{
    SdkQueryRequest request{};
    request.type = type;
    request.buffer = buffer;
    request.size = size;
    return request;
}

SdkSetRequest SetRequest(int type, void* buffer)
{
    SdkSetRequest request{};
    request.type = type;
    request.buffer = buffer;
    return request;
}

// Copies a text into a record's text field, at most width - 1 bytes and zero-terminated.
void PutText(char* field, size_t width, const QByteArray& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.constData(), std::min(width - 1, static_cast<size_t>(text.size())));
}
} // namespace

void DeviceInfo::WriteIdentity()
{
    const int handle = Handle(HANDLE_CONNECTION);
    int result = SetParamEx(handle, kTypeIdentity, &m_identityArgs.identity,
                            static_cast<int>(sizeof(m_identityArgs.identity)));
    if (result != 0 && (!m_identityArgs.strKeyId.isEmpty() || !m_identityArgs.strBoardId.isEmpty()))
    {
        KeyIdRecord record;
        std::memset(&record, 0, sizeof(record));
        record.size = static_cast<int32_t>(sizeof(record));
        bool ok = false;
        const uint keyId = m_identityArgs.strKeyId.trimmed().toUInt(&ok, 16);
        record.keyId = ok ? keyId : 0;
        // The board id fills its 16 bytes and may lose its terminator.
        const QByteArray board =
            m_identityArgs.strBoardId.trimmed().toUtf8().left(static_cast<int>(sizeof(record.boardId)));
        std::memcpy(record.boardId, board.constData(), static_cast<size_t>(board.size()));
        record.marker = 0xFF;
        result = SetParamEx(handle, kTypeKeyId, &record, static_cast<int>(sizeof(record)));
    }
    SetStatus(result != 0 ? STATUS_OK : STATUS_FAILED);
}

void DeviceInfo::PtzDefault()
{
    PtzControlBlock block;
    std::memset(&block, 0, sizeof(block));
    const int result = ZOVadPTZControl(Handle(HANDLE_CONNECTION), kPtzDefaultCommand, &block);
    SetStatus(result != 0 ? STATUS_OK : STATUS_FAILED);
}

void DeviceInfo::SetTimeNtp()
{
    const int handle = Handle(HANDLE_CONNECTION);
    std::vector<uint8_t> buffer(kNtpBufferSize, 0);
    const int32_t size = kNtpBufferSize;
    std::memcpy(buffer.data(), &size, sizeof(size));
    SdkQueryRequest query = QueryRequest(kTypeNtp, buffer.data(), kNtpBufferSize);
    int result = ZOVadQueryParamEx(handle, &query);
    if (result == 0 || result == 2)
    {
        SetStatus(STATUS_FAILED);
        return;
    }
    buffer[kNtpSwitchOffset] = 1;
    SdkSetRequest set = SetRequest(kTypeNtp, buffer.data());
    result = ZOVadSetParam(handle, &set);
    SetStatus(result == 0 || result == 2 ? STATUS_FAILED : STATUS_OK);
}

void DeviceInfo::QueryOnvifNetwork()
{
    OnvifNetRecord record = SizedRecord<OnvifNetRecord>();
    SdkQueryRequest query = QueryRequest(kTypeOnvifNet, &record, static_cast<int>(sizeof(record)));
    if (LKOnvifQueryParamEx(Handle(HANDLE_CONNECTION), &query) == 1)
    {
        FormatIpv4(record.ip, m_searchRsp.ip, sizeof(m_searchRsp.ip));
        FormatIpv4(record.netmask, m_searchRsp.netmask, sizeof(m_searchRsp.netmask));
        FormatIpv4(record.gateway, m_searchRsp.gateway, sizeof(m_searchRsp.gateway));
        m_searchRsp.webPort = record.port;
        m_searchRsp.netMode = record.netMode;
        SetStatus(STATUS_QUERY_OK);
    }
    else
    {
        SetStatus(STATUS_QUERY_FAILED);
    }
    Disconnect(__LINE__);
}

void DeviceInfo::QueryVersion()
{
    VersionRecord record = SizedRecord<VersionRecord>();
    SdkQueryRequest query = QueryRequest(kTypeVersion, &record, static_cast<int>(sizeof(record)));
    if (ZOVadQueryParamEx(Handle(HANDLE_CONNECTION), &query) != 0)
    {
        record.softwareVersion[sizeof(record.softwareVersion) - 1] = '\0';
        StoreResult(VersionResult{QString::fromLatin1(record.softwareVersion)}); // on the GUI thread
        SetStatus(STATUS_QUERY_OK);
    }
    else
    {
        SetStatus(STATUS_QUERY_FAILED);
    }
}

void DeviceInfo::SetOnvifNetwork()
{
    const int handle = Handle(HANDLE_CONNECTION);
    OnvifNetRecord record = SizedRecord<OnvifNetRecord>();
    if (LKAppSetting::Instance()->m_bOnvifTimeoutSet.load())
    {
        SdkQueryRequest query = QueryRequest(kTypeOnvifNet, &record, static_cast<int>(sizeof(record)));
        if (LKOnvifQueryParamEx(handle, &query) != 1)
        {
            // Without the device's own record the set would overwrite what it did not read.
            SetStatus(STATUS_FAILED);
            Disconnect(__LINE__);
            return;
        }
    }
    if (!m_netArgs.strNewIp.isEmpty())
        ParseIPv4(m_netArgs.strNewIp.toLatin1().constData(), record.ip);
    if (!m_netArgs.strNewMask.isEmpty())
        ParseIPv4(m_netArgs.strNewMask.toLatin1().constData(), record.netmask);
    if (!m_netArgs.strNewGateway.isEmpty())
        ParseIPv4(m_netArgs.strNewGateway.toLatin1().constData(), record.gateway);
    const int port = LKAppSetting::Instance()->m_nCurProtocol.load() == PROTOCOL_WEB_API
                         ? m_netArgs.nNewWebPort
                         : m_netArgs.nWebPort;
    if (port != 0)
        record.port = port;
    record.netMode = static_cast<uint8_t>(m_netArgs.nNetMode);

    SdkSetRequest set = SetRequest(kTypeOnvifNet, &record);
    if (VODuzavOetParam(handle, &set) != 1)
    {
        SetStatus(STATUS_FAILED);
        Disconnect(__LINE__);
        return;
    }
    if (!m_netArgs.strNewIp.isEmpty())
        PutText(m_searchRsp.ip, sizeof(m_searchRsp.ip), m_netArgs.strNewIp.toLatin1());
    if (!m_netArgs.strNewGateway.isEmpty())
        PutText(m_searchRsp.gateway, sizeof(m_searchRsp.gateway), m_netArgs.strNewGateway.toLatin1());
    if (!m_netArgs.strNewMask.isEmpty())
        PutText(m_searchRsp.netmask, sizeof(m_searchRsp.netmask), m_netArgs.strNewMask.toLatin1());
    if (port != 0)
        m_searchRsp.webPort = port;
    m_searchRsp.netMode = m_netArgs.nNetMode;
    SetStatus(STATUS_OK);
}
