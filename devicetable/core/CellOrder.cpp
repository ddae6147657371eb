/*
 * Reduces cell values to keys that can be compared cheaply and defines the order between them.
 * KeyOf gives each value a rank by its kind plus a number or a text; LessThan compares ranks first
 * and looks at the contents only when the ranks match. TextKey does the address parsing ahead of
 * time and hands KeyOf the number.
 */
#include "devicetable/core/CellOrder.h"

#include "engine/Ipv4.h"

namespace
{

// The enumerator order is the sort order. RankInvalid is 4, the value a default Key starts with,
// so the two must change together.
enum Rank
{
    RankInteger,
    RankAddress,
    RankText,
    RankUnordered,
    RankInvalid
};

} // namespace

bool CellOrder::ParseAddress(const QString& text, quint32& address)
{
    return ParseIPv4(text, address);
}

bool CellOrder::ParseAddress(const char* text, int length, quint32& address)
{
    return ParseIPv4(text, length, address);
}

QVariant CellOrder::TextKey(const QString& text)
{
    quint32 address = 0;
    if (ParseAddress(text, address))
        return QVariant(qulonglong(address));
    return text;
}

CellOrder::Key CellOrder::KeyOf(const QVariant& value)
{
    Key key;
    switch (value.userType())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::Short:
        // Flipping the top bit turns -1 into 0x7FFFFFFFFFFFFFFF and 0 into 0x8000000000000000, so
        // -1 stays below 0 in an unsigned compare.
        key.rank = RankInteger;
        // Shift the signed range onto the unsigned one, keeping the order.
        key.number = quint64(value.toLongLong()) ^ (quint64(1) << 63);
        break;
    // This type stands for an address made by TextKey. A plain count stored as qulonglong would be
    // ranked among the addresses.
    case QMetaType::ULongLong:
        key.rank = RankAddress;
        key.number = value.toULongLong();
        break;
    case QMetaType::QString:
    {
        // Display texts that are addresses count as addresses.
        key.text = value.toString();
        quint32 address = 0;
        if (ParseAddress(key.text, address))
        {
            key.rank = RankAddress;
            key.number = address;
            key.text.clear();
        }
        else
        {
            key.rank = RankText;
        }
        break;
    }
    default:
        // Booleans land here as unordered: LessThan is false both ways, so they count as equal.
        key.rank = value.isValid() ? RankUnordered : RankInvalid;
        break;
    }
    return key;
}

bool CellOrder::LessThan(const Key& left, const Key& right)
{
    if (left.rank != right.rank)
        return left.rank < right.rank;
    switch (left.rank)
    {
    case RankInteger:
    case RankAddress:
        return left.number < right.number;
    case RankText:
        return QString::localeAwareCompare(left.text, right.text) < 0;
    default:
        return false;
    }
}

bool CellOrder::LessThan(const QVariant& left, const QVariant& right)
{
    return LessThan(KeyOf(left), KeyOf(right));
}
