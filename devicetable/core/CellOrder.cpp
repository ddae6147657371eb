#include "devicetable/core/CellOrder.h"

namespace {

// Longer texts are never addresses (and are not worth parsing).
constexpr int kMaxAddressText = 255;

template <typename CharAt>
bool ParseDotted(int length, CharAt charAt, quint32 &address)
{
    if (length <= 0 || length > kMaxAddressText)
        return false;
    quint32 result = 0;
    int part = 0;
    int digits = 0;
    int value = 0;
    for (int i = 0; i <= length; ++i) {
        const int c = i < length ? charAt(i) : '.';
        if (c >= '0' && c <= '9') {
            if (digits == 1 && value == 0)
                return false; // leading zero
            value = value * 10 + (c - '0');
            if (value > 255 || ++digits > 3)
                return false;
        } else if (c == '.') {
            if (digits == 0 || part == 4)
                return false;
            result = (result << 8) | quint32(value);
            ++part;
            digits = 0;
            value = 0;
        } else {
            return false;
        }
    }
    if (part != 4)
        return false;
    address = result;
    return true;
}

// Kinds in the order they sort against each other. A column holds one kind only; ranking the
// kinds keeps the order total even when junk mixes them.
enum Rank { RankInteger, RankAddress, RankText, RankUnordered };

Rank RankOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::Short:
        return RankInteger;
    case QMetaType::ULongLong:
        return RankAddress;
    case QMetaType::QString:
        return RankText;
    default:
        return RankUnordered;
    }
}

} // namespace

bool CellOrder::ParseAddress(const QString &text, quint32 &address)
{
    const QChar *data = text.constData();
    return ParseDotted(
        text.size(), [data](int i) { return int(data[i].unicode()); }, address);
}

bool CellOrder::ParseAddress(const char *text, int length, quint32 &address)
{
    return ParseDotted(
        length, [text](int i) { return int(static_cast<unsigned char>(text[i])); }, address);
}

QVariant CellOrder::TextKey(const QString &text)
{
    quint32 address = 0;
    if (ParseAddress(text, address))
        return QVariant(qulonglong(address));
    return text;
}

bool CellOrder::LessThan(const QVariant &left, const QVariant &right)
{
    // Invalid values last, so that the order stays strict weak.
    if (!left.isValid())
        return false;
    if (!right.isValid())
        return true;

    Rank leftRank = RankOf(left);
    Rank rightRank = RankOf(right);
    quint32 leftAddress = 0;
    quint32 rightAddress = 0;
    // Display texts that are addresses count as addresses.
    if (leftRank == RankText && ParseAddress(left.toString(), leftAddress))
        leftRank = RankAddress;
    else if (leftRank == RankAddress)
        leftAddress = quint32(left.toULongLong());
    if (rightRank == RankText && ParseAddress(right.toString(), rightAddress))
        rightRank = RankAddress;
    else if (rightRank == RankAddress)
        rightAddress = quint32(right.toULongLong());

    if (leftRank != rightRank)
        return leftRank < rightRank;
    switch (leftRank) {
    case RankInteger:
        return left.toLongLong() < right.toLongLong();
    case RankAddress:
        return leftAddress < rightAddress;
    case RankText:
        return QString::localeAwareCompare(left.toString(), right.toString()) < 0;
    case RankUnordered:
        break;
    }
    return false;
}
