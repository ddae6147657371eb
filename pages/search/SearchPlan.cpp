#include "pages/search/SearchPlan.h"

#include "core/EditionTraits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

SearchPlan::Path SearchPlan::ChoosePath(int edition, int protocol, int searchProto, bool onvifView)
{
    if (onvifView)
        return PATH_ONVIF;
    return EditionTraits::Of(edition).SearchUsesJson(protocol, searchProto) ? PATH_MULTI_JSON : PATH_PRIVATE;
}

uint8_t SearchPlan::SearchKind(int edition)
{
    return EditionTraits::Of(edition).SearchKind();
}

QByteArray SearchPlan::MultiSearchRequest(int edition)
{
    QJsonObject request;
    request.insert(QStringLiteral("delay"), 200);
    request.insert(QStringLiteral("timeout"), 3000);
    const QStringList codes = EditionTraits::Of(edition).SearchOemCodes();
    if (!codes.isEmpty())
    {
        request.insert(QStringLiteral("must understand"), true);
        request.insert(QStringLiteral("manufactures"), QJsonArray::fromStringList(codes));
    }
    return QJsonDocument(request).toJson(QJsonDocument::Indented);
}
