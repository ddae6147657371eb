#include "core/LKAppSetting.h"
#include "engine/CopyToCharBuffer.h"
#include "engine/DeviceInfo.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace
{
void SetProtocol(int protocol)
{
    LKAppSetting::Instance()->m_nCurProtocol.store(protocol);
}

void SetEdition(int edition)
{
    LKAppSetting::Instance()->m_nCompany = edition;
}

// strncpy fills the rest of the field with zeros, so a short text is terminated even over old
// marker bytes. A text as long as the field gets no terminator.
void Fill(char* field, size_t width, const char* text)
{
    std::strncpy(field, text, width);
}
} // namespace

class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newObject();
    void privateRecordTakesItsOwnBytes();
    void webRecordFromShortSource();
    void webRecordFromFullSource();
    void onvifRecordIsCleared();
    void copyToCharBuffer_data();
    void copyToCharBuffer();
    void unterminatedFieldStaysInside();
    void statusSlots_data();
    void statusSlots();
    void operationArgsOnPrivatePath_data();
    void operationArgsOnPrivatePath();
    void channelNum_data();
    void channelNum();
    void devDateText_data();
    void devDateText();
    void modifyNetArgsKeepRecordValues();
};

void TestDeviceInfo::initTestCase()
{
    LKAppSetting::Instance(); // created on the test's main thread, as the program does
}

// Qt Test calls this before each test function and again before each data row, so a protocol or
// edition set by one does not reach the next.
void TestDeviceInfo::init()
{
    SetProtocol(PROTOCOL_PRIVATE_SDK);
    SetEdition(0);
}

void TestDeviceInfo::newObject()
{
    DeviceInfo device;
    QCOMPARE(device.GetStatusText(0), QString());
    QCOMPARE(device.Progress(), -1);
    QCOMPARE(device.Operation(), int(OP_NONE));
    QCOMPARE(device.m_loginArgs.strUser, LKAppSetting::Instance()->m_strDefaultUser);
    QCOMPARE(device.m_loginArgs.strPassword, LKAppSetting::Instance()->m_strDefaultPwd);
    for (int slot = 0; slot < STATUS_SLOT_COUNT; ++slot)
        QCOMPARE(device.Status(slot), -1);

    // Before any task entry ran the status goes to slot 0 only.
    device.SetStatus(4);
    QCOMPARE(device.Status(0), 4);
    for (int slot = 1; slot < STATUS_SLOT_COUNT; ++slot)
        QCOMPARE(device.Status(slot), -1);
}

void TestDeviceInfo::privateRecordTakesItsOwnBytes()
{
    // Exactly 452 bytes on the heap, so reading past them fails under ASan.
    auto record = std::make_unique<SdkSearchRecord>();
    std::memset(record.get(), 0, sizeof(SdkSearchRecord));
    Fill(record->ip, sizeof(record->ip), "192.168.1.20");
    // A negative count must keep its sign when it is widened to int; taken as an unsigned byte, -2
    // would turn into 254.
    record->analogNum8 = -2;
    const uint8_t ipv6[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    std::memcpy(record->ipv6Raw, ipv6, sizeof(ipv6));

    DeviceInfo device;
    // Fills the id to its full width. The private record carries no id, so SetSearchInfo has to
    // clear this one or the x's would show below.
    std::memset(device.m_searchRsp.devId, 'x', sizeof(device.m_searchRsp.devId)); // stale id
    device.SetSearchInfo(record.get(), false);
    QCOMPARE(device.GetIp(), QString("192.168.1.20"));
    QCOMPARE(device.GetDevId(), QString());
    QCOMPARE(device.GetActivationKey(), QString());
    QCOMPARE(device.m_searchRsp.analogNum, -2);
    // The 16 raw bytes become eight groups of four hex digits, with no zeros shortened: fe 80
    // gives "fe80" and the last two bytes give "0001".
    QCOMPARE(device.m_strIpv6, QString("fe80:0000:0000:0000:0000:0000:0000:0001"));
    QVERIFY(!device.m_bOnvifDevice);

    // A record without IPv6 leaves the text empty.
    std::memset(record->ipv6Raw, 0, sizeof(record->ipv6Raw));
    DeviceInfo plain;
    plain.SetSearchInfo(record.get(), false);
    QCOMPARE(plain.m_strIpv6, QString());
}

void TestDeviceInfo::webRecordFromShortSource()
{
    SetProtocol(PROTOCOL_WEB_API);
    auto record = std::make_unique<SdkSearchRecord>();
    // Every byte of the short source is non-zero, so the empty id and the zero count below can
    // come only from clearing, not from the source.
    std::memset(record.get(), 0xAB, sizeof(SdkSearchRecord));
    Fill(record->ip, sizeof(record->ip), "10.0.0.9");

    DeviceInfo device;
    device.SetSearchInfo(record.get(), false);
    QCOMPARE(device.GetIp(), QString("10.0.0.9"));
    // Bytes beyond the 452 of the source are zero, not read from past its end.
    QCOMPARE(device.GetDevId(), QString());
    QCOMPARE(device.m_strIpv6, QString());
    QCOMPARE(device.m_searchRsp.analogNum, 0);
}

void TestDeviceInfo::webRecordFromFullSource()
{
    SetProtocol(PROTOCOL_WEB_API);
    SearchDevRsp record;
    std::memset(&record, 0, sizeof(record));
    Fill(record.ip, sizeof(record.ip), "10.0.0.10");
    Fill(record.devId, sizeof(record.devId), "ID-1");
    Fill(record.devKey, sizeof(record.devKey), "KEY");
    // The 48 characters leave no room for a terminator, so the text must be bounded by the field's
    // width.
    std::memset(record.ipv6, 'a', sizeof(record.ipv6)); // full width, no terminator
    record.analogNum = 4;

    DeviceInfo device;
    device.SetSearchInfo(&record, false);
    QCOMPARE(device.GetDevId(), QString("ID-1"));
    QCOMPARE(device.GetActivationKey(), QString("KEY"));
    QCOMPARE(device.m_strIpv6, QString(48, QLatin1Char('a')));
    QCOMPARE(device.m_searchRsp.analogNum, 4);

    // An unknown protocol copies nothing.
    SetProtocol(7);
    DeviceInfo untouched;
    untouched.SetSearchInfo(&record, false);
    QCOMPARE(untouched.GetIp(), QString());
}

void TestDeviceInfo::onvifRecordIsCleared()
{
    SetProtocol(PROTOCOL_WEB_API);
    SearchDevRsp record;
    // Non-zero filler makes it visible which bytes the ONVIF path clears and which it keeps.
    std::memset(&record, 0x11, sizeof(record));
    Fill(record.ip, sizeof(record.ip), "10.1.1.1");
    record.webPort = 8080;
    record.mediaPort = 9000;
    record.netMode = 0;

    DeviceInfo device;
    device.SetSearchInfo(&record, true);
    QVERIFY(device.m_bOnvifDevice);
    // The ONVIF path overrides two of the values given: net mode 0 becomes 2 and media port 9000
    // becomes 0. The web port is kept.
    QCOMPARE(device.m_searchRsp.netMode, 2);
    QCOMPARE(device.m_searchRsp.mediaPort, 0);
    QCOMPARE(device.m_searchRsp.webPort, 8080);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&device.m_searchRsp);
    // Everything from p2pId to the end must be zero, while the byte just before it still holds the
    // filler. Together the two checks fix exactly where clearing starts, so moving a field across
    // p2pId changes the result.
    for (size_t i = offsetof(SearchDevRsp, p2pId); i < sizeof(SearchDevRsp); ++i)
        QCOMPARE(int(bytes[i]), 0);
    QCOMPARE(int(bytes[offsetof(SearchDevRsp, p2pId) - 1]), 0x11);
}

// The size counts the terminator, so 4 bytes hold three characters and 36 hold 35. The text is
// stored as Latin-1: an accented e is the single byte e9, and the euro sign, which Latin-1 lacks,
// becomes a question mark.
void TestDeviceInfo::copyToCharBuffer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("fits") << "abc" << 4 << QByteArray("abc");
    QTest::newRow("one too long") << "abcd" << 4 << QByteArray("abc");
    QTest::newRow("empty") << "" << 1 << QByteArray("");
    QTest::newRow("size one") << "abc" << 1 << QByteArray("");
    QTest::newRow("40-char name in 36") << QString(40, QLatin1Char('n')) << 36 << QByteArray(35, 'n');
    QTest::newRow("latin-1 byte") << QString::fromUtf8("caf\xc3\xa9") << 16 << QByteArray("caf\xe9");
    QTest::newRow("outside latin-1") << QString::fromUtf8("\xe2\x82\xac") << 16 << QByteArray("?");
}

void TestDeviceInfo::copyToCharBuffer()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    // The buffer sits inside guard bytes that must stay untouched.
    QByteArray storage(size + 8, '\x5a');
    // Four guard bytes lie on each side: with size 4 the storage has 12 bytes and the buffer
    // covers bytes 4 to 7.
    char* buffer = storage.data() + 4;
    QCOMPARE(CopyToCharBuffer(text, buffer, size_t(size)), buffer);
    // Reads up to the terminator; if none were written, guard bytes would be part of the text and
    // the comparison would fail.
    QCOMPARE(QByteArray(buffer), expected);
    QCOMPARE(storage.left(4), QByteArray(4, '\x5a'));
    QCOMPARE(storage.mid(4 + size), QByteArray(4, '\x5a'));

    char untouched = 'u';
    // With size 0 there is no room even for a terminator, so nothing may be written.
    CopyToCharBuffer(text, &untouched, 0);
    QCOMPARE(untouched, 'u');
}

void TestDeviceInfo::unterminatedFieldStaysInside()
{
    // The block has exactly the field's width, so a read past the end leaves the allocation.
    auto field = std::make_unique<char[]>(16);
    std::memset(field.get(), 'z', 16);
    QCOMPARE(ReadCharField(field.get(), 16), QString(16, QLatin1Char('z')));
    // With a zero at index 5 the text ends there, and the z's behind it are ignored.
    field[5] = '\0';
    QCOMPARE(ReadCharField(field.get(), 16), QString(5, QLatin1Char('z')));
}

void TestDeviceInfo::statusSlots_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("slot");
    // Pairs of operation and slot. Slot 0 as the second number means the operation has no slot of
    // its own, as for 12 and for -1.
    const int table[][2] = {{23, 1}, {13, 2},  {5, 5},   {6, 5},   {20, 6}, {17, 7},  {18, 7},  {21, 8},
                            {19, 9}, {22, 9},  {0, 10},  {8, 10},  {9, 10}, {14, 11}, {15, 11}, {16, 11},
                            {1, 12}, {26, 13}, {27, 13}, {29, 13}, {2, 0},  {3, 0},   {4, 0},   {7, 0},
                            {10, 0}, {11, 0},  {24, 0},  {25, 0},  {28, 0}, {30, 0},  {12, 0},  {-1, 0}};
    for (const auto& row : table)
        QTest::addRow("op %d", row[0]) << row[0] << row[1];
}

void TestDeviceInfo::statusSlots()
{
    QFETCH(int, operation);
    QFETCH(int, slot);
    DeviceInfo device;
    device.SetOperation(operation);
    device.SetStatus(12);
    device.SetProgress(40);
    for (int s = 0; s < STATUS_SLOT_COUNT; ++s)
        QCOMPARE(device.Status(s), s == 0 || s == slot ? 12 : -1);
    // Slot 0 and slots outside 1-13 show slot 0's status.
    QCOMPARE(device.GetStatusText(14), device.GetStatusText(0));
    QCOMPARE(device.GetStatusText(-3), device.GetStatusText(0));
    QVERIFY(device.GetStatusText(0).endsWith("40"));
}

// A known text replaces the index and an unknown one leaves it alone. "640x480" has an x where the
// known texts have a star, and "h264" is in lower case, so that row keeps 3 and 2: matching is
// exact, including case.
void TestDeviceInfo::operationArgsOnPrivatePath_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("encode");
    QTest::addColumn<int>("resolutionIndex");
    QTest::addColumn<int>("encodeIndex");
    // The device starts with index 3 / encode 2, so "unchanged" is visible.
    QTest::newRow("1920*1080") << "1920*1080"
                               << "H265" << 21 << 1;
    QTest::newRow("3000*3000") << "3000*3000"
                               << "H265+" << 64 << 4;
    QTest::newRow("2048*1536 first") << "2048*1536"
                                     << "H264" << 15 << 0;
    QTest::newRow("640x480 unchanged") << "640x480"
                                       << "h264" << 3 << 2;
    QTest::newRow("last") << "4096*3072"
                          << "MJPEG" << 71 << 2;
}

void TestDeviceInfo::operationArgsOnPrivatePath()
{
    QFETCH(QString, resolution);
    QFETCH(QString, encode);
    QFETCH(int, resolutionIndex);
    QFETCH(int, encodeIndex);
    DeviceInfo device;
    device.m_streamArgs.nResolutionIndex = 3;
    device.m_streamArgs.nEncodeIndex = 2;
    device.SetOperationArgs("admin", "pw", "new", "new", "25", encode, resolution, 1, 7, 2048, 1);
    QCOMPARE(device.m_streamArgs.nResolutionIndex, resolutionIndex);
    QCOMPARE(device.m_streamArgs.nEncodeIndex, encodeIndex);
    QCOMPARE(device.m_streamArgs.nFrameRateArg, 25);
    QCOMPARE(device.m_streamArgs.nBitrateIndex, 7);
    QCOMPARE(device.m_streamArgs.strResolutionArg, resolution);
    QCOMPARE(device.m_streamArgs.strResolution, QString()); // the HTTP-path members stay untouched
    QCOMPARE(device.ReadBack().stream.strResolution, QString());
    QCOMPARE(device.ReadBack().stream.nBitrate, 2048); // shown as set until a query says otherwise
    QCOMPARE(device.m_passwordArgs.strNewPassword, QString("new"));
}

// The system count wins when it is non-zero and smaller: 16 and 8 give 8, while 16 and 0 give 16.
// In edition 43 a non-zero analog count goes before both, so 16, 8 and 4 give 4. Edition 44 with
// analog 0 falls back to the first rule and gives 8, and edition 0 ignores the analog count.
void TestDeviceInfo::channelNum_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sysChannels");
    QTest::addColumn<int>("analog");
    QTest::addColumn<int>("expected");
    QTest::newRow("sys smaller") << 0 << 16 << 8 << 0 << 8;
    QTest::newRow("sys zero") << 0 << 16 << 0 << 0 << 16;
    QTest::newRow("sys equal") << 0 << 16 << 16 << 0 << 16;
    QTest::newRow("analog ignored elsewhere") << 0 << 16 << 0 << 4 << 16;
    QTest::newRow("edition 43 analog") << 43 << 16 << 8 << 4 << 4;
    QTest::newRow("edition 44 no analog") << 44 << 16 << 8 << 0 << 8;
}

void TestDeviceInfo::channelNum()
{
    QFETCH(int, edition);
    QFETCH(int, channels);
    QFETCH(int, sysChannels);
    QFETCH(int, analog);
    QFETCH(int, expected);
    SetEdition(edition);
    DeviceInfo device;
    device.m_searchRsp.channelNum = channels;
    device.m_searchRsp.sysChannelNum = sysChannels;
    device.m_searchRsp.analogNum = analog;
    QCOMPARE(device.GetChannelNum(), expected);
}

// Month and day are written without leading zeros. One part out of range makes the whole text
// empty, not just that part.
void TestDeviceInfo::devDateText_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 2023 << 5 << 7 << "2023-5-7";
    QTest::newRow("year 0") << 0 << 5 << 7 << "";
    QTest::newRow("month 13") << 2023 << 13 << 7 << "";
    QTest::newRow("day 0") << 2023 << 5 << 0 << "";
    QTest::newRow("day 31") << 2020 << 12 << 31 << "2020-12-31";
}

void TestDeviceInfo::devDateText()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    DeviceInfo device;
    // The record's fields are narrower than the int columns, so row values must fit 16 bits for
    // the year and 8 bits for month and day.
    device.m_searchRsp.prodYear = uint16_t(year);
    device.m_searchRsp.prodMonth = uint8_t(month);
    device.m_searchRsp.prodDay = uint8_t(day);
    QCOMPARE(device.GetDevDateText(), text);
}

void TestDeviceInfo::modifyNetArgsKeepRecordValues()
{
    DeviceInfo device;
    Fill(device.m_searchRsp.ip, 16, "192.168.0.5");
    Fill(device.m_searchRsp.netmask, 16, "255.255.255.0");
    Fill(device.m_searchRsp.gateway, 16, "192.168.0.1");
    Fill(device.m_searchRsp.dns1, 16, "8.8.8.8");
    device.m_searchRsp.mediaPort = 9000;
    device.m_searchRsp.webPort = 80;

    device.SetModifyNetArgs("", 0, 0, "", "", 0, "", "1.1.1.1");
    QCOMPARE(device.m_netArgs.strNewIp, QString("192.168.0.5"));
    QCOMPARE(device.m_netArgs.nNewMediaPort, uint16_t(9000));
    QCOMPARE(device.m_netArgs.nWebPort, uint16_t(80));
    QCOMPARE(device.m_netArgs.strNewMask, QString("255.255.255.0"));
    QCOMPARE(device.m_netArgs.strNewGateway, QString("192.168.0.1"));
    QCOMPARE(device.m_netArgs.strNewDns1, QString("8.8.8.8"));
    QCOMPARE(device.m_netArgs.strNewDns2, QString("1.1.1.1"));
    QCOMPARE(device.m_netArgs.nNetMode, 0);

    // On the HTTP path the new web port goes to its own member; the session port stays.
    SetProtocol(PROTOCOL_WEB_API);
    device.m_netArgs.nWebPort = 443;
    WebSession session;
    session.port = 8443;
    device.SetWebSession(session);
    device.SetModifyNetArgs("192.168.0.6", 0, 8080, "", "", 2, "", "");
    QCOMPARE(device.m_netArgs.nNewWebPort, 8080);
    QCOMPARE(device.m_netArgs.nWebPort, uint16_t(443));
    QCOMPARE(device.Web().port, 8443);
    QCOMPARE(device.m_netArgs.strNewIp, QString("192.168.0.6"));

    // The second setter always writes the web port.
    device.SetModifyNetArgsEx("", 0, 0, "", "", 2);
    QCOMPARE(device.m_netArgs.nWebPort, uint16_t(80));
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "test_device_info.moc"
