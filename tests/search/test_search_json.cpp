#include "pages/search/SearchJsonRecord.h"

#include <QtTest>

#include <cstring>

namespace
{

SearchDevRsp Filled(const QByteArray& json, bool* ok = nullptr)
{
    SearchDevRsp r;
    std::memset(&r, 0xAB, sizeof(r)); // Fill must zero what it does not set
    const bool result = SearchJsonRecord::Fill(json.constData(), &r);
    if (ok)
        *ok = result;
    return r;
}

bool AllZero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

} // namespace

class TestSearchJson : public QObject
{
    Q_OBJECT

private slots:
    void fullReply();
    void netMode_data();
    void netMode();
    void productionDate_data();
    void productionDate();
    void activated_data();
    void activated();
    void textsCutToField();
    void wrongKindsLeaveZero();
    void unreadableTexts_data();
    void unreadableTexts();
};

// Some keys do not resemble their fields: "dhcp" sets netMode, "dev data" the production date and
// "dev enc" devKey.
void TestSearchJson::fullReply()
{
    bool ok = false;
    const SearchDevRsp r = Filled(R"({"wired ip":"127.0.1.5","wired mask":"255.0.0.0",
        "wired gateway":"127.0.0.1","wired dns1":"8.8.8.8","wired dns2":"1.1.1.1",
        "media port":9000,"web port":80,"dhcp":"static","dev type":"IPC","software":"V1.2.3",
        "dev name":"Cam 5","mac":"00:11:22:33:44:05","channel num":1,"p2pid":"P2P5",
        "manufacture":"LK","rtsp port":554,"dev data":"2021-3-9","activated":true,
        "sys channel num":4,"dev id":"ID5","dev enc":"KEY5","ipv6":"fe80::1","analog num":2})",
                                  &ok);
    QVERIFY(ok);
    QCOMPARE(r.ip, "127.0.1.5");
    QCOMPARE(r.netmask, "255.0.0.0");
    QCOMPARE(r.gateway, "127.0.0.1");
    QCOMPARE(r.dns1, "8.8.8.8");
    QCOMPARE(r.dns2, "1.1.1.1");
    QCOMPARE(r.mediaPort, 9000);
    QCOMPARE(r.webPort, 80);
    QCOMPARE(r.netMode, 2);
    QCOMPARE(r.devType, "IPC");
    QCOMPARE(r.softwareVersion, "V1.2.3");
    QCOMPARE(r.devName, "Cam 5");
    QCOMPARE(r.mac, "00:11:22:33:44:05");
    QCOMPARE(r.channelNum, 1);
    QCOMPARE(r.p2pId, "P2P5");
    QCOMPARE(r.manufacturer, "LK");
    // QCOMPARE wants the same type on both sides, so the narrow fields are widened to int.
    QCOMPARE(int(r.rtspPort), 554);
    QCOMPARE(int(r.prodYear), 2021);
    QCOMPARE(int(r.prodMonth), 3);
    QCOMPARE(int(r.prodDay), 9);
    // The meaning is reversed: activated true gives firstLogin 0.
    QCOMPARE(int(r.firstLogin), 0);
    QCOMPARE(r.sysChannelNum, 4);
    QCOMPARE(r.devId, "ID5");
    QCOMPARE(r.devKey, "KEY5");
    QCOMPARE(r.ipv6, "fe80::1");
    QCOMPARE(r.analogNum, 2);
    // Fields no key fills stay zero.
    QVERIFY(AllZero(r.hostName, sizeof(r.hostName)));
    const int64_t typeCode = r.devTypeCode; // packed field: compared by value
    QCOMPARE(typeCode, int64_t(0));
    QVERIFY(AllZero(r.ipv6Raw, sizeof(r.ipv6Raw)));
}

void TestSearchJson::netMode_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("mode");
    QTest::newRow("static") << QByteArray("\"static\"") << 2;
    QTest::newRow("dhcp") << QByteArray("\"dhcp\"") << 0;
    QTest::newRow("pppoe") << QByteArray("\"pppoe\"") << 1;
    QTest::newRow("3g") << QByteArray("\"3g\"") << 3;
    QTest::newRow("wifi") << QByteArray("\"wifi\"") << 4;
    // Matching is case-sensitive, and a text that is not one of the known ones gives 5.
    QTest::newRow("other text") << QByteArray("\"STATIC\"") << 5;
    // The number 2 is not taken as mode 2. A value that is not a text leaves 0, the same result as
    // "dhcp".
    QTest::newRow("number") << QByteArray("2") << 0;
}

void TestSearchJson::netMode()
{
    QFETCH(QByteArray, value);
    QFETCH(int, mode);
    QCOMPARE(Filled("{\"dhcp\":" + value + "}").netMode, mode);
}

// The date is kept whole or not at all: "2021-3" has a valid year and month, yet all three fields
// stay zero. Text after the third number does no harm.
void TestSearchJson::productionDate_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("2021-3-9") << QByteArray("\"2021-3-9\"") << 2021 << 3 << 9;
    QTest::newRow("trailing text") << QByteArray("\"2020-12-31 extra\"") << 2020 << 12 << 31;
    QTest::newRow("two numbers") << QByteArray("\"2021-3\"") << 0 << 0 << 0;
    QTest::newRow("slashes") << QByteArray("\"2021/3/9\"") << 0 << 0 << 0;
    QTest::newRow("not a text") << QByteArray("20210309") << 0 << 0 << 0;
    // The year does not fit into 32 bits, and the valid month and day are dropped with it.
    QTest::newRow("overflow") << QByteArray("\"99999999999-1-1\"") << 0 << 0 << 0;
}

void TestSearchJson::productionDate()
{
    QFETCH(QByteArray, value);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    const SearchDevRsp r = Filled("{\"dev data\":" + value + "}");
    QCOMPARE(int(r.prodYear), year);
    QCOMPARE(int(r.prodMonth), month);
    QCOMPARE(int(r.prodDay), day);
}

// Only the JSON value true gives 0. The text "true" and a missing key count as not activated and
// give 1.
void TestSearchJson::activated_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("firstLogin");
    QTest::newRow("true") << QByteArray(R"({"activated":true})") << 0;
    QTest::newRow("false") << QByteArray(R"({"activated":false})") << 1;
    QTest::newRow("text true") << QByteArray(R"({"activated":"true"})") << 1;
    QTest::newRow("missing") << QByteArray("{}") << 1;
}

void TestSearchJson::activated()
{
    QFETCH(QByteArray, json);
    QFETCH(int, firstLogin);
    QCOMPARE(int(Filled(json).firstLogin), firstLogin);
}

void TestSearchJson::textsCutToField()
{
    const QByteArray name40(40, 'n');
    const QByteArray ip20 = "123.123.123.123.123";
    const QByteArray ipv6Long(60, 'f');
    // 17 two-byte characters: a cut at 31 bytes would split the 16th character.
    const QString umlauts(17, QChar(0x00FC));
    const SearchDevRsp r =
        Filled("{\"dev name\":\"" + name40 + "\",\"wired ip\":\"" + ip20 + "\",\"ipv6\":\"" + ipv6Long +
               "\",\"manufacture\":\"" + umlauts.toUtf8() + "\"}");
    QCOMPARE(QByteArray(r.devName), name40.left(35));
    QCOMPARE(QByteArray(r.ip), ip20.left(15));
    QCOMPARE(QByteArray(r.ipv6), ipv6Long.left(47));
    QCOMPARE(QString::fromUtf8(r.manufacturer), umlauts.left(15));
    QCOMPARE(int(r.rtspPort), 0);
    QCOMPARE(Filled(R"({"rtsp port":70000})").rtspPort, uint16_t(70000 & 0xFFFF));
}

// Nothing is converted between kinds: the text "80" is not parsed, 80.5 is not rounded to 80 and
// true does not become 1. Here 1e12 is too large for the field and gives 0, where the RTSP port
// above wraps.
void TestSearchJson::wrongKindsLeaveZero()
{
    bool ok = false;
    const SearchDevRsp r = Filled(R"({"wired ip":5,"media port":"80","web port":80.5,
        "channel num":true,"mac":null,"dev name":["x"],"analog num":1e12})",
                                  &ok);
    QVERIFY(ok);
    QVERIFY(AllZero(r.ip, sizeof(r.ip)));
    QCOMPARE(r.mediaPort, 0);
    QCOMPARE(r.webPort, 0);
    QCOMPARE(r.channelNum, 0);
    QVERIFY(AllZero(r.mac, sizeof(r.mac)));
    QVERIFY(AllZero(r.devName, sizeof(r.devName)));
    QCOMPARE(r.analogNum, 0);
}

// The array and the text with trailing characters both contain a readable device, but a reply must
// be exactly one object, so nothing is taken from them.
void TestSearchJson::unreadableTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("cut off") << QByteArray(R"({"wired ip":"127.0.0.)");
    QTest::newRow("array") << QByteArray(R"([{"wired ip":"127.0.0.2"}])");
    QTest::newRow("number") << QByteArray("42");
    QTest::newRow("garbage after") << QByteArray(R"({"wired ip":"127.0.0.2"} x)");
}

void TestSearchJson::unreadableTexts()
{
    QFETCH(QByteArray, text);
    bool ok = true;
    const SearchDevRsp r = Filled(text, &ok);
    QVERIFY(!ok);
    // firstLogin is zero here as well, which in a readable reply means activated, so callers must
    // look at the return value before the fields.
    QVERIFY(AllZero(&r, sizeof(r)));
    // Left uninitialised, so only the return value may be checked.
    SearchDevRsp n;
    QVERIFY(!SearchJsonRecord::Fill(nullptr, &n));
}

QTEST_GUILESS_MAIN(TestSearchJson)
#include "test_search_json.moc"
