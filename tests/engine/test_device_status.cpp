/*
 * Checks how status numbers become texts, how result codes and result texts are mapped, and what
 * the event classes return for their code, value and extra. initTestCase writes a language file,
 * loads it into the global language table and so fixes the texts that statusText expects;
 * cleanupTestCase releases that table at the end. Each slot ending in _data fills rows, and QtTest
 * then calls the slot of the same name once per row. The other slots construct events on the stack
 * and read them directly, so nothing is posted and no event loop has to run.
 */
#include "core/LanguageTable.h"
#include "engine/DeviceStatus.h"
#include "engine/EngineEvents.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

class TestDeviceStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusText_data();
    void statusText();
    void multiResultStatus_data();
    void multiResultStatus();
    void resultText_data();
    void resultText();
    void forwardedConnectCodes();
    void upgradeEventValues();
    void codeReadsAlikeInEveryEventClass();

private:
    QTemporaryDir m_dir;
};

void TestDeviceStatus::initTestCase()
{
    // Text n of this language file reads "T<n>", so a status shows which id it picked.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>\n";
    // An id is the position of the string in the file, counted from 0, so these 320 entries serve
    // ids 0 to 319.
    for (int i = 0; i < 320; ++i)
        xml += "<string>T" + QByteArray::number(i) + "</string>\n";
    xml += "</language>\n";
    QFile file(m_dir.filePath("TEST.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
    // Closing flushes the buffered text to disk before CreateLanguageTable opens the file by its
    // name.
    file.close();
    CreateLanguageTable(file.fileName());
    // Proves that ids are not shifted by one. A failure in initTestCase keeps QtTest from running
    // the test slots, which would otherwise all report wrong texts.
    QCOMPARE(GetLangText(27), QString("T27"));
}

void TestDeviceStatus::cleanupTestCase()
{
    ReleaseLanguageTable();
}

void TestDeviceStatus::statusText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("text");

    // Every row of the table, from a file written apart from the code, so a wrong id for any
    // one status fails here.
    QFile table(QStringLiteral(TELVO_STATUS_TEXTS_FILE));
    QVERIFY2(table.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(table.fileName()));
    // The first data line must be for status -1, and each further line must be one higher, so a
    // gap, a repeat or a swapped pair stops at the check below.
    int expectedStatus = -1;
    while (!table.atEnd())
    {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 2);
        bool ok = false;
        const int status = cells[0].toInt(&ok);
        QVERIFY2(ok && status == expectedStatus, qPrintable(line)); // no status left out
        ++expectedStatus;
        QString text;
        if (cells[1] == QLatin1String("27+progress"))
        {
            // The progress is appended to text 27 with nothing between them: 37 gives "T2737", and
            // -1 is appended just the same and gives "T27-1".
            QTest::addRow("%d with progress 37", status) << status << 37 << "T2737";
            QTest::addRow("%d before any progress", status) << status << -1 << "T27-1";
            continue;
        }
        // For "none" the text stays empty, and statusText then also expects a negative text id.
        if (cells[1] != QLatin1String("none"))
        {
            const int id = cells[1].toInt(&ok);
            QVERIFY2(ok, qPrintable(line));
            text = QStringLiteral("T%1").arg(id);
        }
        // A progress value must not show beside any other status.
        QTest::addRow("%d", status) << status << 50 << text;
    }
    // The counter ends one past the last status, so 81 means the file ran from -1 to 80. A file
    // cut short would otherwise just produce fewer rows and pass.
    QCOMPARE(expectedStatus, 81);
    QTest::newRow("below none") << -2 << 0 << "";
    QTest::newRow("far above the table") << 1000 << 0 << "";
}

void TestDeviceStatus::statusText()
{
    QFETCH(int, status);
    QFETCH(int, progress);
    QFETCH(QString, text);
    QCOMPARE(StatusText(status, progress), text);
    // Ties the two functions together: the id is negative exactly when the text is empty, also for
    // numbers outside the table such as -2 and 1000.
    QCOMPARE(StatusTextId(status) < 0, text.isEmpty());
}

void TestDeviceStatus::multiResultStatus_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    for (int code = 11000; code <= 11008; ++code)
    {
        // Codes 11000 to 11008 map in step to statuses 57 to 65, for example 11005 to 57 + 5 = 62,
        // whichever of the two event types carries them.
        QTest::addRow("activate %d", code) << int(EVENT_ACTIVATE_RESULT) << code << 57 + code - 11000;
        QTest::addRow("update %d", code) << int(EVENT_UPDATE_RESULT) << code << 57 + code - 11000;
    }
    QTest::newRow("need auth") << int(EVENT_AUTO_ACTIVATE_RESULT) << 11009 << 66;
    QTest::newRow("update failed") << int(EVENT_UPDATE_RESULT) << 11010 << 67;
    QTest::newRow("other") << int(EVENT_ACTIVATE_RESULT) << 11011 << 68;
    // From here the event type matters: 11012 gives 65 for an activation but 69 for an update,
    // while 11013 gives 70 for an activation and 65 for an update.
    QTest::newRow("need auth again, activate") << int(EVENT_ACTIVATE_RESULT) << 11012 << 65;
    QTest::newRow("need auth again, update") << int(EVENT_UPDATE_RESULT) << 11012 << 69;
    QTest::newRow("ipc rule, activate") << int(EVENT_ACTIVATE_RESULT) << 11013 << 70;
    QTest::newRow("ipc rule, auto activate") << int(EVENT_AUTO_ACTIVATE_RESULT) << 11013 << 70;
    QTest::newRow("ipc rule, update") << int(EVENT_UPDATE_RESULT) << 11013 << 65;
    // Codes on either side of the known range, 12000 and 10999, fall back to 65, the status that
    // 11008 has too.
    QTest::newRow("unknown") << int(EVENT_UPDATE_RESULT) << 12000 << 65;
    QTest::newRow("below range") << int(EVENT_ACTIVATE_RESULT) << 10999 << 65;
}

void TestDeviceStatus::multiResultStatus()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, status);
    QCOMPARE(MultiResultStatus(static_cast<QEvent::Type>(type), code), status);
}

void TestDeviceStatus::resultText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("success") << "success" << 11000;
    // The match is exact: a capital letter or a trailing blank is enough to turn 11000 into 11011,
    // the code that the empty text gets as well.
    QTest::newRow("capital") << "Success" << 11011;
    QTest::newRow("padded") << "success " << 11011;
    QTest::newRow("weak") << "weak password dictionary" << 11005;
    QTest::newRow("no response") << "no response" << 11008;
    QTest::newRow("need auth") << "need auth" << 11009;
    QTest::newRow("update failed") << "update failed" << 11010;
    QTest::newRow("ipc") << "ipc rule not met" << 11013;
    QTest::newRow("empty") << "" << 11011;
}

void TestDeviceStatus::resultText()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(WrapperResultFromText(text), code);
}

void TestDeviceStatus::forwardedConnectCodes()
{
    QList<int> forwarded;
    // Scanning the whole range, negative codes included, also catches a code that is forwarded but
    // should not be, which testing the listed codes alone would miss.
    for (int code = -5; code < 200; ++code)
    {
        if (IsForwardedConnectCode(code))
            forwarded << code;
    }
    QCOMPARE(forwarded, (QList<int>{2, 3, 4, 101, 103, 104, 105, 106, 107, 108, 109, 112, 125}));
}

void TestDeviceStatus::upgradeEventValues()
{
    QUpgradeEvent plain(EVENT_UPGRADE_STATUS, 391);
    QCOMPARE(plain.Code(), 391);
    QCOMPARE(plain.Value(), 0);
    QCOMPARE(plain.Extra(), -1);

    QUpgradeEvent progress(EVENT_UPGRADE_STATUS, 394, 37);
    QCOMPARE(progress.Code(), 394);
    QCOMPARE(progress.Value(), 37);
    QCOMPARE(progress.Extra(), -1);

    // Code 402 points at the library's progress record: code, value and extra come from it.
    unsigned char record[12] = {};
    const int32_t extra = 123456;
    // The extra value fills bytes 4 to 7 in the machine's own byte order. It is copied with memcpy
    // because a byte array need not be aligned for an int32_t.
    std::memcpy(record + 4, &extra, sizeof(extra));
    record[8] = 0xFF; // -1
    record[9] = 55;
    // For code 402 the third argument is an address passed as an integer, not a value like the 37
    // above.
    QUpgradeEvent fromRecord(EVENT_AUTO_UPGRADE_STATUS, 402, reinterpret_cast<intptr_t>(record));
    QCOMPARE(fromRecord.Code(), -1);
    QCOMPARE(fromRecord.Value(), 55);
    QCOMPARE(fromRecord.Extra(), 123456);
    QCOMPARE(fromRecord.type(), EVENT_AUTO_UPGRADE_STATUS);

    // With a zero address there is no record to read: the code stays 402 and the value is -1,
    // unlike the 0 of an event built without a third argument.
    QUpgradeEvent noRecord(EVENT_UPGRADE_STATUS, 402, 0);
    QCOMPARE(noRecord.Code(), 402);
    QCOMPARE(noRecord.Value(), -1);
}

void TestDeviceStatus::codeReadsAlikeInEveryEventClass()
{
    QConnectEvent connect(EVENT_CONNECT_STATUS, 101);
    QMultiEvent multi(EVENT_UPDATE_RESULT, 11000);
    QUpgradeEvent foreign(EVENT_UPDATE_RESULT, 11008, 0); // the update result naming another device
    const DeviceEvent* events[] = {&connect, &multi, &foreign};
    const int codes[] = {101, 11000, 11008};
    // Code() is called through the common base, so it must give the right number without knowing
    // which class built the event.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(events[i]->Code(), codes[i]);
    // QEvent::User is 1000, the lowest value open to application events. The row names in
    // test_dispatch_rules.cpp quote several of these numbers.
    QCOMPARE(int(EVENT_CONNECT_STATUS), 1000);
    QCOMPARE(int(EVENT_UPGRADE_STATUS), 1001);
    QCOMPARE(int(EVENT_ACTIVATE_RESULT), 1022);
    QCOMPARE(int(EVENT_UPDATE_RESULT), 1023);
    QCOMPARE(int(EVENT_AUTO_UPGRADE_STATUS), 1024);
    QCOMPARE(int(EVENT_REDISCOVERY_STATUS), 1025);
    QCOMPARE(int(EVENT_AUTO_ACTIVATE_RESULT), 1027);
    QVERIFY(!connect.HasWebSession());
}

QTEST_GUILESS_MAIN(TestDeviceStatus)
#include "test_device_status.moc"
