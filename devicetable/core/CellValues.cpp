#include "devicetable/core/CellValues.h"

#include "core/EditionTraits.h"
#include "core/LanguageTable.h"
#include "devicetable/core/CellOrder.h"
#include "devicetable/core/ColumnSets.h"
#include "engine/DeviceInfo.h"

#include <cstring>

namespace
{

// A text field of the search record, never read past its width.
int FieldLength(const char* field, size_t width)
{
    // The search is bounded by the width, so a field filled to its last byte without a terminator
    // yields the full width.
    const void* zero = std::memchr(field, 0, width);
    return zero ? int(static_cast<const char*>(zero) - field) : int(width);
}

} // namespace

QVariant CellValues::Display(const DeviceInfo& device, int headerId, int sourceRow, int pageMode, int edition)
{
    switch (headerId)
    {
    case 31:
        return sourceRow + 1;
    case 32:
    case 191:
        return device.GetIp();
    case 33:
        return int(device.m_searchRsp.mediaPort);
    case 42:
        return int(device.m_searchRsp.webPort);
    case 34:
        return device.GetChannelNum();
    case 60:
        if (EditionTraits::Of(edition).NamesSingleChannelByMaker() &&
            (pageMode == PAGE_SEARCH || pageMode == PAGE_EXPORT_EXCEL) && device.GetChannelNum() == 1)
            return device.GetManufacture();
        return device.GetDevName();
    case 35:
        return device.GetDevType();
    case 36:
        return device.GetSoftVersion();
    case 37:
        return device.GetNetMask();
    case 38:
        return device.GetGateway();
    case 39:
    case 190:
        return device.GetMac();
    case 43:
        return device.GetNetModeText();
    case 127:
        return device.GetP2pId();
    case 198:
        return device.IsActivated();
    case 192:
        return device.GetDevDateText();
    case 285:
        return device.m_strIpv6;
    case 44:
        return device.GetStatusText(ColumnSets::StatusSlot(pageMode, edition));
    case 158:
        return QString();
    case 142:
        return device.ReadBack().version.strDevVersion;
    case 145:
        return VersionCompareText(device);
    case 175:
        return device.ReadBack().stream.strResolution;
    case 176:
        return device.ReadBack().stream.strFrameRate;
    case 177:
        return device.ReadBack().stream.strEncodeType;
    case 181:
        return device.ReadBack().stream.nBitrate;
    case 182:
        return device.ReadBack().osd.strChannelName;
    case 183:
        return device.ReadBack().osd.strOsdNamePos;
    case 184:
        return device.ReadBack().osd.strOsdDatePos;
    case 243:
        return device.ReadBack().developer.strTelnetSwitch;
    case 242:
        return device.ReadBack().developer.strExportDiskSwitch;
    default:
        return QVariant();
    }
}

QVariant CellValues::SortKey(const DeviceInfo& device, int headerId, int sourceRow, int pageMode, int edition)
{
    // The address columns are parsed straight from the record: sorting 10,000 rows by IP
    // asks for these keys a few hundred thousand times.
    const char* field = nullptr;
    size_t width = 0;
    switch (headerId)
    {
    // These ids must name the same fields as the texts Display returns for them, or a column would
    // sort by something other than what it shows.
    case 32:
    case 191:
        field = device.m_searchRsp.ip;
        width = sizeof device.m_searchRsp.ip;
        break;
    case 37:
        field = device.m_searchRsp.netmask;
        width = sizeof device.m_searchRsp.netmask;
        break;
    case 38:
        field = device.m_searchRsp.gateway;
        width = sizeof device.m_searchRsp.gateway;
        break;
    default:
        break;
    }
    if (field)
    {
        quint32 address = 0;
        // An empty or malformed address is no error: it falls through to Display and sorts as
        // text, after the real addresses.
        if (CellOrder::ParseAddress(field, FieldLength(field, width), address))
            return QVariant(qulonglong(address));
    }
    QVariant value = Display(device, headerId, sourceRow, pageMode, edition);
    if (value.userType() == QMetaType::QString)
        return CellOrder::TextKey(value.toString());
    return value;
}

QString CellValues::VersionCompareText(const DeviceInfo& device)
{
    if (device.m_upgradeArgs.strMatchVersion.isEmpty() || device.ReadBack().version.strDevVersion.isEmpty())
        return QString();
    return GetLangText(device.m_upgradeArgs.strMatchVersion == device.ReadBack().version.strDevVersion ? 146
                                                                                                       : 147);
}
