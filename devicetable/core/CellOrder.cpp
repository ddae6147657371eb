#include "devicetable/core/CellOrder.h"

namespace
{

// Longer texts are never addresses (and are not worth parsing).
constexpr int kMaxAddressText = 255;

template <typename CharAt> bool ParseDotted(int length, CharAt charAt, quint32& address)
{
    if (length <= 0 || length > kMaxAddressText)
        return false;
    quint32 result = 0;
    int part = 0;
    int digits = 0;
    int value = 0;
    for (int i = 0; i <= length; ++i)
    {
        const int c = i < length ? charAt(i) : '.';
        if (c >= '0' && c <= '9')
        {
            if (digits == 1 && value == 0)
                return false; // leading zero
            value = value * 10 + (c - '0');
            if (value > 255 || ++digits > 3)
                return false;
        }
        else if (c == '.')
        {
            if (digits == 0 || part == 4)
                return false;
            result = (result << 8) | quint32(value);
            ++part;
            digits = 0;
            value = 0;
        }
        else
        {
            return false;
        }
    }
    if (part != 4)
        return false;
    address = result;
    return true;
}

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
    const QChar* data = text.constData();
    return ParseDotted(
        text.size(), [data](int i) { return int(data[i].unicode()); }, address);
}

bool CellOrder::ParseAddress(const char* text, int length, quint32& address)
{
    return ParseDotted(
        length, [text](int i) { return int(static_cast<unsigned char>(text[i])); }, address);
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
        key.rank = RankInteger;
        // Shift the signed range onto the unsigned one, keeping the order.
        key.number = quint64(value.toLongLong()) ^ (quint64(1) << 63);
        break;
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
