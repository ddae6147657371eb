#pragma once

#include <QString>
#include <QVariant>

// Sort order of device-table cells. The texts come from the network, so the order must stay a
// strict weak ordering for any input: dotted IPv4 addresses sort numerically and before every
// other text, other texts in locale order, integers numerically; booleans are left unordered.
class CellOrder
{
public:
    // The dotted-quad rules of ParseIPv4: four decimal parts 0-255 without leading zeros,
    // single dots, nothing else. On success the address is the first part in the top byte.
    static bool ParseAddress(const QString &text, quint32 &address);
    static bool ParseAddress(const char *text, int length, quint32 &address);

    // The sort key of a text cell: the address as qulonglong when it is one, else the text.
    static QVariant TextKey(const QString &text);

    // left < right for two cell values (display values or TextKey values).
    static bool LessThan(const QVariant &left, const QVariant &right);
};
