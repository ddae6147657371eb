#include "pages/search/SearchJsonRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{

// Copies UTF-8 text into a fixed field, cut to width - 1 bytes on a character boundary.
void CopyText(const QJsonObject& object, const char* key, char* field, size_t width)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return;
    const QByteArray utf8 = value.toString().toUtf8();
    size_t length = qMin(size_t(utf8.size()), width - 1);
    // Never leave half a character at the cut.
    if (length < size_t(utf8.size()))
    {
        while (length > 0 && (static_cast<unsigned char>(utf8[int(length)]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, utf8.constData(), length);
    field[length] = '\0';
}

bool ReadInt(const QJsonObject& object, const char* key, qint64& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return false;
    out = qint64(d);
    return true;
}

void CopyInt(const QJsonObject& object, const char* key, int32_t& field)
{
    qint64 v = 0;
    if (ReadInt(object, key, v))
        field = int32_t(v);
}

int NetModeOf(const QString& text)
{
    if (text == QLatin1String("static"))
        return 2;
    if (text == QLatin1String("dhcp"))
        return 0;
    if (text == QLatin1String("pppoe"))
        return 1;
    if (text == QLatin1String("3g"))
        return 3;
    if (text == QLatin1String("wifi"))
        return 4;
    return 5;
}

// One "%d" conversion: optional white space, sign, digits. False when nothing was read or
// the number does not fit an int.
bool ScanInt(const char*& p, int& out)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q)))
        return false;
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*q)))
    {
        value = value * 10 + (*q++ - '0');
        if (value > 2147483648LL)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    out = int(value);
    p = q;
    return true;
}

// "%d-%d-%d": the date is taken only when all three numbers are read.
void ReadDate(const QJsonObject& object, SearchDevRsp* record)
{
    const QJsonValue value = object.value(QLatin1String("dev data"));
    if (!value.isString())
        return;
    const QByteArray text = value.toString().toUtf8();
    const char* p = text.constData();
    int year = 0, month = 0, day = 0;
    if (!ScanInt(p, year) || *p++ != '-' || !ScanInt(p, month) || *p++ != '-' || !ScanInt(p, day))
        return;
    record->prodYear = uint16_t(year);
    record->prodMonth = uint8_t(month);
    record->prodDay = uint8_t(day);
}

} // namespace

bool SearchJsonRecord::Fill(const char* text, SearchDevRsp* record)
{
    std::memset(record, 0, sizeof(*record));
    if (!text)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject o = document.object();

    CopyText(o, "wired ip", record->ip, sizeof(record->ip));
    CopyText(o, "wired mask", record->netmask, sizeof(record->netmask));
    CopyText(o, "wired gateway", record->gateway, sizeof(record->gateway));
    CopyText(o, "wired dns1", record->dns1, sizeof(record->dns1));
    CopyText(o, "wired dns2", record->dns2, sizeof(record->dns2));
    CopyInt(o, "media port", record->mediaPort);
    CopyInt(o, "web port", record->webPort);
    const QJsonValue dhcp = o.value(QLatin1String("dhcp"));
    if (dhcp.isString())
        record->netMode = NetModeOf(dhcp.toString());
    CopyText(o, "dev type", record->devType, sizeof(record->devType));
    CopyText(o, "software", record->softwareVersion, sizeof(record->softwareVersion));
    CopyText(o, "dev name", record->devName, sizeof(record->devName));
    CopyText(o, "mac", record->mac, sizeof(record->mac));
    CopyInt(o, "channel num", record->channelNum);
    CopyText(o, "p2pid", record->p2pId, sizeof(record->p2pId));
    CopyText(o, "manufacture", record->manufacturer, sizeof(record->manufacturer));
    qint64 rtsp = 0;
    if (ReadInt(o, "rtsp port", rtsp))
        record->rtspPort = uint16_t(rtsp);
    ReadDate(o, record);
    // Only an explicit true means the device already has its password.
    record->firstLogin = o.value(QLatin1String("activated")) == QJsonValue(true) ? 0 : 1;
    CopyInt(o, "sys channel num", record->sysChannelNum);
    CopyText(o, "dev id", record->devId, sizeof(record->devId));
    CopyText(o, "dev enc", record->devKey, sizeof(record->devKey));
    CopyText(o, "ipv6", record->ipv6, sizeof(record->ipv6));
    CopyInt(o, "analog num", record->analogNum);
    return true;
}
