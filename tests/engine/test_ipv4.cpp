#include "engine/Ipv4.h"

#include <QtTest>

#include <cstring>

class TestIpv4 : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formatFitsOrRefuses_data();
    void formatFitsOrRefuses();
    void masks_data();
    void masks();
    void stepping_data();
    void stepping();
};

void TestIpv4::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("address");

    // The first part becomes the highest byte: 192, 168, 1, 10 are C0, A8, 01, 0A.
    QTest::newRow("plain") << QByteArray("192.168.1.10") << true << quint32(0xC0A8010A);
    QTest::newRow("zeros") << QByteArray("0.0.0.0") << true << quint32(0);
    QTest::newRow("all ones") << QByteArray("255.255.255.255") << true << quint32(0xFFFFFFFF);
    // A zero may stand alone, as in the row of zeros, but may not lead other digits.
    QTest::newRow("leading zero") << QByteArray("192.168.01.10") << false << quint32(0);
    QTest::newRow("three parts") << QByteArray("192.168.1") << false << quint32(0);
    QTest::newRow("part above 255") << QByteArray("192.168.1.256") << false << quint32(0);
    QTest::newRow("five parts") << QByteArray("192.168.1.10.5") << false << quint32(0);
    QTest::newRow("empty part") << QByteArray("1..2.3") << false << quint32(0);
    QTest::newRow("empty") << QByteArray("") << false << quint32(0);
    QTest::newRow("trailing dot") << QByteArray("1.2.3.4.") << false << quint32(0);
    QTest::newRow("space") << QByteArray("1.2.3.4 ") << false << quint32(0);
    QTest::newRow("sign") << QByteArray("+1.2.3.4") << false << quint32(0);
    QTest::newRow("four digits") << QByteArray("1.2.3.0004") << false << quint32(0);
    QTest::newRow("hex") << QByteArray("0x1.2.3.4") << false << quint32(0);
}

// The three entry points share one rule; each must agree on every case.
void TestIpv4::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(quint32, address);

    uint8_t out[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    QCOMPARE(ParseIPv4(text.constData(), out), valid ? 1 : 0);
    if (valid)
    {
        // Bytes are stored in text order. Each is widened before shifting, because 192 shifted by
        // 24 bits does not fit a signed 32-bit int.
        QCOMPARE(quint32(out[0]) << 24 | quint32(out[1]) << 16 | quint32(out[2]) << 8 | out[3], address);
    }
    else
    {
        const uint8_t untouched[4] = {0xAA, 0xBB, 0xCC, 0xDD};
        QVERIFY(std::memcmp(out, untouched, 4) == 0);
    }

    quint32 fromString = 7;
    // Both overloads write to the same variable, so the value compared at the end is the one left
    // after the second call.
    QCOMPARE(ParseIPv4(QString::fromLatin1(text), fromString), valid);
    QCOMPARE(ParseIPv4(text.constData(), text.size(), fromString), valid);
    if (valid)
        QCOMPARE(fromString, address);
}

void TestIpv4::formatFitsOrRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected"); // null: refused

    // The longest address has 15 characters and needs a 16th byte for the terminator, so size 15
    // is refused.
    QTest::newRow("fits") << QByteArray("\xff\xff\xff\xff", 4) << 16 << QByteArray("255.255.255.255");
    QTest::newRow("one short") << QByteArray("\xff\xff\xff\xff", 4) << 15 << QByteArray();
    // The explicit length keeps the zero bytes, which would otherwise end the array early. The
    // text has 8 characters, so 9 bytes fit and 8 do not.
    QTest::newRow("short text") << QByteArray("\x0a\x00\x00\x01", 4) << 9 << QByteArray("10.0.0.1");
    QTest::newRow("exact miss") << QByteArray("\x0a\x00\x00\x01", 4) << 8 << QByteArray();
}

void TestIpv4::formatFitsOrRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);

    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    const char* result =
        FormatIpv4(reinterpret_cast<const uint8_t*>(bytes.constData()), buffer, size_t(size));
    // A default-constructed QByteArray is null, which is different from merely empty, and marks
    // the refused rows.
    if (expected.isNull())
    {
        QVERIFY(result == nullptr);
        QCOMPARE(buffer[0], 'x');
    }
    else
    {
        // On success the caller's own buffer is returned, so the call can be used directly as a
        // string.
        QVERIFY(result == buffer);
        QCOMPARE(QByteArray(buffer), expected);
    }
}

namespace
{
quint32 Ip(const char* text)
{
    quint32 address = 0;
    if (!ParseIPv4(QString::fromLatin1(text), address))
        qFatal("bad test address %s", text);
    return address;
}
} // namespace

void TestIpv4::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("contiguous");
    QTest::newRow("/24") << "255.255.255.0" << true;
    QTest::newRow("/1") << "128.0.0.0" << true;
    QTest::newRow("/30") << "255.255.255.252" << true;
    QTest::newRow("/31") << "255.255.255.254" << true;
    QTest::newRow("hole") << "255.0.255.0" << false;
    QTest::newRow("inverted") << "0.0.0.255" << false;
    QTest::newRow("none") << "0.0.0.0" << false;
    QTest::newRow("all") << "255.255.255.255" << false;
}

void TestIpv4::masks()
{
    QFETCH(QString, mask);
    QFETCH(bool, contiguous);
    quint32 value = 0;
    QVERIFY(ParseIPv4(mask, value));
    QCOMPARE(IsContiguousNetMask(value), contiguous);
}

// The one stepping rule of every page that hands out consecutive addresses: carried into the
// upper parts, never .0 or .255, never outside the subnet of the address and mask.
void TestIpv4::stepping_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("next"); // empty: none left

    QTest::newRow("plain") << "192.168.1.10"
                           << "255.255.255.0"
                           << "192.168.1.11";
    QTest::newRow("/24 ends at .254") << "192.168.1.254"
                                      << "255.255.255.0"
                                      << "";
    QTest::newRow("/16 carries over .255 and .0") << "10.0.1.254"
                                                  << "255.255.0.0"
                                                  << "10.0.2.1";
    QTest::newRow("/16 ends before broadcast") << "10.0.255.254"
                                               << "255.255.0.0"
                                               << "";
    QTest::newRow("/8 carries twice") << "10.0.255.254"
                                      << "255.0.0.0"
                                      << "10.1.0.1";
    QTest::newRow("/30 has two hosts") << "192.168.1.1"
                                       << "255.255.255.252"
                                       << "192.168.1.2";
    QTest::newRow("/30 after its last host") << "192.168.1.2"
                                             << "255.255.255.252"
                                             << "";
    QTest::newRow("bad mask") << "192.168.1.10"
                              << "255.0.255.0"
                              << "";
    QTest::newRow("top of the space") << "255.255.255.254"
                                      << "128.0.0.0"
                                      << "";
}

void TestIpv4::stepping()
{
    QFETCH(QString, from);
    QFETCH(QString, mask);
    QFETCH(QString, next);
    quint32 address = 0;
    const bool stepped = NextIPv4(Ip(from.toLatin1().constData()), Ip(mask.toLatin1().constData()), address);
    QCOMPARE(stepped, !next.isEmpty());
    if (stepped)
    {
        QCOMPARE(FormatIpv4(address), next);
        QVERIFY(IsHostAddress(address, Ip(mask.toLatin1().constData())));
    }
}

QTEST_APPLESS_MAIN(TestIpv4)
#include "test_ipv4.moc"
