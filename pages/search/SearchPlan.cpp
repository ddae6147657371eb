#include "pages/search/SearchPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// OEM codes are a build setting: each macro is a comma-separated list.
#ifndef TELVO_OEM_CODES_43_44
#define TELVO_OEM_CODES_43_44 "LK-OEM-A,LK-OEM-B,LK-OEM-C"
#endif
#ifndef TELVO_OEM_CODES_11
#define TELVO_OEM_CODES_11 "LK-OEM-11"
#endif
#ifndef TELVO_OEM_CODES_42
#define TELVO_OEM_CODES_42 "LK-OEM-42"
#endif
#ifndef TELVO_OEM_CODES_53
#define TELVO_OEM_CODES_53 "LK-OEM-53"
#endif
#ifndef TELVO_OEM_CODES_56
#define TELVO_OEM_CODES_56 "LK-OEM-56"
#endif

SearchPlan::Path SearchPlan::ChoosePath(int edition, int protocol, int searchProto, bool onvifView)
{
    if (onvifView)
        return PATH_ONVIF;
    const bool json = edition != 42 ? (edition == 22 || edition == 47 || protocol == 0) : searchProto == 0;
    return json ? PATH_MULTI_JSON : PATH_PRIVATE;
}

uint8_t SearchPlan::SearchKind(int edition)
{
    switch (edition)
    {
    case 1:
        return 3;
    case 8:
        return 2;
    case 9:
    case 21:
        return 4;
    case 11:
        return 6;
    case 20:
    case 42:
        return 7;
    case 24:
        return 1;
    case 28:
        return 8;
    case 43:
    case 44:
        return 11;
    case 53:
        return 15;
    default:
        return 0;
    }
}

QStringList SearchPlan::OemCodes(int edition)
{
    const char* codes = nullptr;
    switch (edition)
    {
    case 43:
    case 44:
        codes = TELVO_OEM_CODES_43_44;
        break;
    case 11:
        codes = TELVO_OEM_CODES_11;
        break;
    case 42:
        codes = TELVO_OEM_CODES_42;
        break;
    case 53:
        codes = TELVO_OEM_CODES_53;
        break;
    case 56:
        codes = TELVO_OEM_CODES_56;
        break;
    default:
        return {};
    }
    return QString::fromLatin1(codes).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QByteArray SearchPlan::MultiSearchRequest(int edition)
{
    QJsonObject request;
    request.insert(QStringLiteral("delay"), 200);
    request.insert(QStringLiteral("timeout"), 3000);
    const QStringList codes = OemCodes(edition);
    if (!codes.isEmpty())
    {
        request.insert(QStringLiteral("must understand"), true);
        request.insert(QStringLiteral("manufactures"), QJsonArray::fromStringList(codes));
    }
    return QJsonDocument(request).toJson(QJsonDocument::Indented);
}
