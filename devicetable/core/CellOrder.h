#pragma once

#include <QString>
#include <QVariant>

// Sort order of device-table cells. The texts come from the network, so the order must stay a
// strict weak ordering for any input: integers numerically, then dotted IPv4 addresses
// numerically (an address sorts before every other text), other texts in locale order,
// booleans unordered among themselves, invalid values last. A column holds one kind only;
// ranking the kinds keeps the order total even when junk mixes them.
class CellOrder
{
public:
    // A cell value reduced to what the order compares; cheap to compare many times.
    struct Key
    {
        int rank = 4;
        quint64 number = 0;
        QString text;
    };

    // The dotted-quad rules of ParseIPv4: four decimal parts 0-255 without leading zeros,
    // single dots, nothing else. On success the address is the first part in the top byte.
    static bool ParseAddress(const QString& text, quint32& address);
    static bool ParseAddress(const char* text, int length, quint32& address);

    // The sort value of a text cell: the address as qulonglong when it is one, else the text.
    static QVariant TextKey(const QString& text);

    static Key KeyOf(const QVariant& value);
    static bool LessThan(const Key& left, const Key& right);
    // left < right for two cell values (display values or TextKey values).
    static bool LessThan(const QVariant& left, const QVariant& right);
};
