/*
 * Checks the decisions of DispatchRules as plain lookups: an operation, or an event code with its
 * context, goes in, and a row or outcome with the status, the next step and the done flag comes
 * out. The _data slots hold the expected tables, and the slots they are named after compare one
 * row per call. operationRow also records what it has checked in m_testedOperations, which
 * everyTableRowIsCovered reads afterwards, so these two depend on their order. The language table
 * loaded in initTestCase supplies the texts for versionCompareText and stays loaded until
 * cleanupTestCase.
 */
#include "core/LanguageTable.h"
#include "engine/DeviceOperation.h"
#include "engine/DispatchRules.h"
#include "engine/EngineEvents.h"

#include <QTemporaryDir>
#include <QtTest>

#include <set>

// Registers the enum with QVariant, which the test table needs for addColumn and QFETCH. The macro
// has to stand at global scope, ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(TaskEntryKind)
Q_DECLARE_METATYPE(LoginFollowUp)
Q_DECLARE_METATYPE(UpgradeFollowUp)
Q_DECLARE_METATYPE(RediscoveryFollowUp)

class TestDispatchRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void operationRow_data();
    void operationRow();
    // Must stay below operationRow, since QtTest runs slots in the order of their declaration.
    // Started alone from the command line it fails at its first row, because the set is still
    // empty.
    void everyTableRowIsCovered();
    void connectFailure_data();
    void connectFailure();
    void fourDropsOfTheAutomaticUpgrade();
    void upgradeCodes_data();
    void upgradeCodes();
    void rediscoveryCodes_data();
    void rediscoveryCodes();
    void multiResults_data();
    void multiResults();
    void handBackOrder();
    void versionCompareText_data();
    void versionCompareText();

private:
    QTemporaryDir m_dir;
    // Survives from row to row because QtTest uses the same test object for all calls.
    std::set<int> m_testedOperations;
};

void TestDispatchRules::initTestCase()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>\n";
    // Entries 0 to 199 include ids 146 and 147, the two that versionCompareText expects.
    for (int i = 0; i < 200; ++i)
        xml += "<string>T" + QByteArray::number(i) + "</string>\n";
    xml += "</language>\n";
    QFile file(m_dir.filePath("TEST.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    CreateLanguageTable(file.fileName());
}

void TestDispatchRules::cleanupTestCase()
{
    ReleaseLanguageTable();
}

// Covers the operations in the table and also numbers that have no row there. A preStatus of -1
// stands for no status.
void TestDispatchRules::operationRow_data()
{
    using E = TaskEntryKind;
    using F = LoginFollowUp;
    QTest::addColumn<int>("operation");
    QTest::addColumn<TaskEntryKind>("entry");
    QTest::addColumn<LoginFollowUp>("followUp");
    QTest::addColumn<int>("preStatus");
    QTest::addColumn<bool>("done");
    QTest::newRow("0 network change") << 0 << E::NoSession << F::InPlace << -1 << true;
    // The one in-place row that is not done, and the one that keeps its session; the other
    // in-place rows are all done.
    QTest::newRow("1 upgrade keeps the session") << 1 << E::Session << F::InPlaceKeepSession << -1 << false;
    QTest::newRow("2 identity") << 2 << E::Session << F::InPlace << -1 << true;
    // Rows 3 and 6 are done although their body is queued. The other queued rows, high or normal,
    // are not done.
    QTest::newRow("3 default: queued, done at once") << 3 << E::Session << F::QueuedHigh << -1 << true;
    QTest::newRow("4 PTZ") << 4 << E::Session << F::InPlace << -1 << true;
    QTest::newRow("5 export") << 5 << E::Session << F::InPlace << -1 << true;
    QTest::newRow("6 import: queued, done at once") << 6 << E::Session << F::QueuedHigh << -1 << true;
    QTest::newRow("7 NTP") << 7 << E::Session << F::InPlace << -1 << true;
    QTest::newRow("8 ONVIF set") << 8 << E::Session << F::InPlace << -1 << true;
    QTest::newRow("9 ONVIF query") << 9 << E::Session << F::InPlace << -1 << true;
    QTest::newRow("10 version") << 10 << E::Session << F::InPlace << -1 << true;
    // Rows without a body are all done, as there is no body whose result could end the operation
    // later.
    QTest::newRow("11 version match") << 11 << E::Session << F::NoBody << -1 << true;
    // 12 has no row in the table, so Row answers with its fallback: a session, no body, no status,
    // done. The rows for 28, OP_NONE and 31 expect the same four values.
    QTest::newRow("12 unused") << 12 << E::Session << F::NoBody << -1 << true;
    QTest::newRow("13 password") << 13 << E::Session << F::QueuedHigh << -1 << false;
    QTest::newRow("14 stream query") << 14 << E::Session << F::QueuedHigh << -1 << false;
    QTest::newRow("15 stream set") << 15 << E::Session << F::QueuedNormal << -1 << false;
    QTest::newRow("16 clock") << 16 << E::Session << F::QueuedNormal << -1 << false;
    QTest::newRow("17 OSD set") << 17 << E::Session << F::QueuedNormal << -1 << false;
    QTest::newRow("18 OSD query") << 18 << E::Session << F::QueuedNormal << -1 << false;
    QTest::newRow("19 reset") << 19 << E::SessionByResetMode << F::QueuedNormal << -1 << false;
    QTest::newRow("20 activation") << 20 << E::ActivationStart << F::QueuedNormal << -1 << false;
    QTest::newRow("21 reboot") << 21 << E::Session << F::QueuedNormal << 34 << false;
    QTest::newRow("22 reboot after reset") << 22 << E::Session << F::QueuedNormal << 34 << false;
    QTest::newRow("23 name and type") << 23 << E::Session << F::QueuedNormal << 38 << false;
    QTest::newRow("24 developer query") << 24 << E::Session << F::QueuedNormal << 43 << false;
    QTest::newRow("25 developer set") << 25 << E::Session << F::QueuedNormal << 47 << false;
    // The 15 here is also the status ConnectFailed gives when it reconnects operation 26;
    // operation 29 has 38 in both places. Change such a pair together.
    QTest::newRow("26 automatic upgrade")
        << 26 << E::SessionClearingCounters << F::QueuedNormal << 15 << false;
    QTest::newRow("27 re-discovery") << 27 << E::SetByHandler << F::NoBody << -1 << true;
    QTest::newRow("28 unused") << 28 << E::Session << F::NoBody << -1 << true;
    QTest::newRow("29 reset after upgrade") << 29 << E::SetByHandler << F::QueuedNormal << 38 << false;
    QTest::newRow("30 activation before upgrade")
        << 30 << E::ActivationStart << F::QueuedNormal << -1 << false;
    QTest::newRow("none") << int(OP_NONE) << E::Session << F::NoBody << -1 << true;
    QTest::newRow("unknown 31") << 31 << E::Session << F::NoBody << -1 << true;
}

void TestDispatchRules::operationRow()
{
    QFETCH(int, operation);
    QFETCH(TaskEntryKind, entry);
    QFETCH(LoginFollowUp, followUp);
    QFETCH(int, preStatus);
    QFETCH(bool, done);
    const OperationRow& row = DispatchRules::Row(operation);
    QCOMPARE(row.entry, entry);
    QCOMPARE(row.followUp, followUp);
    QCOMPARE(row.preStatus, preStatus);
    QCOMPARE(row.done, done);
    // Stands last because a failed QCOMPARE returns from the slot: an operation with a wrong row
    // is not recorded, and everyTableRowIsCovered fails for it too.
    m_testedOperations.insert(operation);
}

void TestDispatchRules::everyTableRowIsCovered()
{
    int count = 0;
    const OperationRow* rows = DispatchRules::Rows(&count);
    std::set<int> seen;
    for (int i = 0; i < count; ++i)
    {
        // insert reports false in second when the number is already in the set, which exposes a
        // duplicate that a lookup by operation could hide.
        QVERIFY2(seen.insert(rows[i].operation).second, "an operation is listed twice");
        // Catches a row added to the table without a line in operationRow_data, and names it in
        // the failure message.
        QVERIFY2(m_testedOperations.count(rows[i].operation) == 1, rows[i].name);
        // Looks the row up by its own number, so an entry that Row cannot reach, and would answer
        // with the fallback, is found here.
        QCOMPARE(DispatchRules::Row(rows[i].operation).operation, rows[i].operation);
    }
    QCOMPARE(count, 29); // 0-30 without 12 and 28
}

// The reconnects column is the count with the current drop already included. Where no reconnect
// follows, reconnectStatus is -1.
void TestDispatchRules::connectFailure_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("reconnects");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<int>("reconnectStatus");
    // Operation 13 does not reconnect, so the rows with it show the bare mapping from code to
    // status.
    QTest::newRow("3 closed") << 3 << 13 << 0 << 1 << false << -1;
    QTest::newRow("103 data missing") << 103 << 13 << 0 << 2 << false << -1;
    QTest::newRow("104 lost") << 104 << 13 << 0 << 3 << false << -1;
    QTest::newRow("112 closed by device") << 112 << 13 << 0 << 3 << false << -1;
    QTest::newRow("113 alarm") << 113 << 13 << 0 << 24 << false << -1;
    QTest::newRow("125 password saved") << 125 << 13 << 0 << 22 << false << -1;
    QTest::newRow("105 login failed") << 105 << 13 << 0 << 1 << false << -1;
    QTest::newRow("2 first password") << 2 << 13 << 0 << 1 << false << -1;
    QTest::newRow("4 library status") << 4 << 13 << 0 << 1 << false << -1;
    QTest::newRow("107 further error") << 107 << 13 << 0 << 1 << false << -1;
    // With the limit of 3 that connectFailure passes, counts 1 to 3 reconnect and count 4 gives
    // up. The failure status is reported in both cases: 3 for code 104, 1 for code 3.
    QTest::newRow("26 lost, first") << 104 << 26 << 1 << 3 << true << 15;
    QTest::newRow("26 closed, third") << 3 << 26 << 3 << 1 << true << 15;
    QTest::newRow("26 lost, fourth") << 104 << 26 << 4 << 3 << false << -1;
    QTest::newRow("29 lost, first") << 104 << 29 << 1 << 3 << true << 38;
    QTest::newRow("29 closed, fourth") << 3 << 29 << 4 << 1 << false << -1;
    // 112 gives status 3 just like 104 but does not reconnect, so the decision hangs on the code
    // and not on the status. The same goes for 105 compared with 3, which share status 1.
    QTest::newRow("26 closed by device: no reconnect") << 112 << 26 << 1 << 3 << false << -1;
    QTest::newRow("26 login failed: no reconnect") << 105 << 26 << 1 << 1 << false << -1;
    QTest::newRow("27 lost: no reconnect") << 104 << 27 << 1 << 3 << false << -1;
}

void TestDispatchRules::connectFailure()
{
    QFETCH(int, code);
    QFETCH(int, operation);
    QFETCH(int, reconnects);
    QFETCH(int, status);
    QFETCH(bool, reconnect);
    QFETCH(int, reconnectStatus);
    const ConnectFailure failure = DispatchRules::ConnectFailed(code, operation, reconnects, 3);
    QCOMPARE(failure.status, status);
    QCOMPARE(failure.reconnect, reconnect);
    QCOMPARE(failure.reconnectStatus, reconnectStatus);
}

void TestDispatchRules::fourDropsOfTheAutomaticUpgrade()
{
    // The device count goes up once per counted event, as the dispatch does it.
    QList<int> statuses;
    int count = 0;
    bool ended = false;
    // The bound ends the loop even if the rules never give up; the check of ended then fails
    // instead of the test hanging.
    for (int drop = 0; drop < 4 && !ended; ++drop)
    {
        // Counting has to come before ConnectFailed. Counted afterwards, the fourth drop would
        // still be seen as 3, within the limit, and would reconnect once more.
        if (DispatchRules::CountsReconnect(CONNECT_LOST, OP_AUTO_UPGRADE))
            ++count;
        const ConnectFailure failure = DispatchRules::ConnectFailed(CONNECT_LOST, OP_AUTO_UPGRADE, count, 3);
        statuses << failure.status;
        if (failure.reconnect)
            statuses << failure.reconnectStatus;
        else
            ended = true;
    }
    // Each of the first three drops adds the failure status 3 and the reconnect status 15; the
    // fourth, with a count of 4, adds a last 3 and ends the run.
    QCOMPARE(statuses, (QList<int>{3, 15, 3, 15, 3, 15, 3}));
    QVERIFY(ended);
}

void TestDispatchRules::upgradeCodes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("progressOnly");
    QTest::addColumn<UpgradeFollowUp>("followUp");
    QTest::addColumn<bool>("done");
    const int up = EVENT_UPGRADE_STATUS;
    const int au = EVENT_AUTO_UPGRADE_STATUS;
    using U = UpgradeFollowUp;
    // Both event types share one status per code, except 394, which gives 12 here and 78 for the
    // automatic upgrade. An outcome is done exactly when it is neither progress nor followed by
    // another step.
    QTest::newRow("1001 390") << up << 390 << 7 << false << U::None << true;
    QTest::newRow("1001 391") << up << 391 << 8 << false << U::None << true;
    QTest::newRow("1001 392") << up << 392 << 10 << false << U::None << true;
    QTest::newRow("1001 393") << up << 393 << 11 << false << U::None << true;
    QTest::newRow("1001 394 progress") << up << 394 << 12 << true << U::None << false;
    QTest::newRow("1001 395") << up << 395 << 13 << false << U::None << true;
    QTest::newRow("1001 396") << up << 396 << 14 << false << U::None << true;
    QTest::newRow("1001 764 handed over") << up << 764 << 15 << true << U::None << false;
    // 400 here and 1 in the last row are codes without an entry of their own; both end with status
    // 9.
    QTest::newRow("1001 other") << up << 400 << 9 << false << U::None << true;
    QTest::newRow("1024 390 reset") << au << 390 << 7 << false << U::ResetAfter << false;
    // Of the four automatic codes that lead to a further step, 391 goes to re-discovery while 390,
    // 392 and 393 go straight to the reset.
    QTest::newRow("1024 391 re-discovery") << au << 391 << 8 << false << U::Rediscovery << false;
    QTest::newRow("1024 392 reset") << au << 392 << 10 << false << U::ResetAfter << false;
    QTest::newRow("1024 393 reset") << au << 393 << 11 << false << U::ResetAfter << false;
    QTest::newRow("1024 394 progress") << au << 394 << 78 << true << U::None << false;
    QTest::newRow("1024 395 ends") << au << 395 << 13 << false << U::None << true;
    QTest::newRow("1024 396 ends") << au << 396 << 14 << false << U::None << true;
    QTest::newRow("1024 764") << au << 764 << 15 << true << U::None << false;
    QTest::newRow("1024 other ends") << au << 1 << 9 << false << U::None << true;
}

void TestDispatchRules::upgradeCodes()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(bool, progressOnly);
    QFETCH(UpgradeFollowUp, followUp);
    QFETCH(bool, done);
    const UpgradeOutcome outcome = DispatchRules::Upgrade(static_cast<QEvent::Type>(type), code);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.progressOnly, progressOnly);
    // Has no column because it depends on the code alone. 764 shows that it differs from
    // progressOnly: that code counts as progress but stores no number.
    QCOMPARE(outcome.storesProgress, code == 394);
    QCOMPARE(outcome.followUp, followUp);
    QCOMPARE(outcome.done, done);
}

void TestDispatchRules::rediscoveryCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<RediscoveryFollowUp>("followUp");
    QTest::addColumn<bool>("done");
    using R = RediscoveryFollowUp;
    // Rows with a follow-up are not done, since the next step carries the operation on. 11016 and
    // 11019 have none: they end it, both with status 73.
    QTest::newRow("11014 timer") << 11014 << 72 << R::RestartRediscovery << false;
    QTest::newRow("11018 found") << 11018 << 71 << R::ResetAfter << false;
    QTest::newRow("11020 not in this round") << 11020 << 74 << R::NextRound << false;
    QTest::newRow("11016 unreadable") << 11016 << 73 << R::None << true;
    QTest::newRow("11019 rounds used") << 11019 << 73 << R::None << true;
}

void TestDispatchRules::rediscoveryCodes()
{
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(RediscoveryFollowUp, followUp);
    QFETCH(bool, done);
    const RediscoveryOutcome outcome = DispatchRules::Rediscovery(code);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.followUp, followUp);
    QCOMPARE(outcome.done, done);
}

void TestDispatchRules::multiResults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stopsTask");
    QTest::addColumn<bool>("secondPassword");
    QTest::addColumn<bool>("autoUpgrade");
    QTest::addColumn<bool>("handsBack");
    QTest::addColumn<bool>("done");
    const int act = EVENT_ACTIVATE_RESULT;
    const int upd = EVENT_UPDATE_RESULT;
    const int aut = EVENT_AUTO_ACTIVATE_RESULT;
    // In these rows done is true exactly when the task is stopped and the page is handed back, and
    // the page is handed back exactly when no automatic upgrade starts.
    QTest::newRow("1022 success") << act << 11000 << 57 << true << false << false << true << true;
    // Code 11009 leaves the task running for 1022 and 1027, so the operation is not done. For 1023
    // the same code and status 66 stop the task and end it.
    QTest::newRow("1022 need auth waits") << act << 11009 << 66 << false << false << false << true << false;
    QTest::newRow("1022 need auth again") << act << 11012 << 65 << true << false << false << true << true;
    QTest::newRow("1022 ipc rule") << act << 11013 << 70 << true << false << false << true << true;
    QTest::newRow("1022 unknown") << act << 1 << 65 << true << false << false << true << true;
    QTest::newRow("1023 success") << upd << 11000 << 57 << true << false << false << true << true;
    QTest::newRow("1023 need auth") << upd << 11009 << 66 << true << false << false << true << true;
    QTest::newRow("1023 need auth again") << upd << 11012 << 69 << true << false << false << true << true;
    QTest::newRow("1023 no response") << upd << 11008 << 65 << true << false << false << true << true;
    // A fresh activation takes the second password before the upgrade starts. With 11006, in the
    // next row, the upgrade starts as well but the password is not taken over.
    QTest::newRow("1027 success upgrades") << aut << 11000 << 57 << true << true << true << false << false;
    QTest::newRow("1027 already activated upgrades")
        << aut << 11006 << 63 << true << false << true << false << false;
    QTest::newRow("1027 need auth waits") << aut << 11009 << 66 << false << false << false << true << false;
    QTest::newRow("1027 weak password ends") << aut << 11005 << 62 << true << false << false << true << true;
    QTest::newRow("1027 no response ends") << aut << 11008 << 65 << true << false << false << true << true;
}

void TestDispatchRules::multiResults()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(bool, stopsTask);
    QFETCH(bool, secondPassword);
    QFETCH(bool, autoUpgrade);
    QFETCH(bool, handsBack);
    QFETCH(bool, done);
    const MultiOutcome outcome = DispatchRules::Multi(static_cast<QEvent::Type>(type), code);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.stopsTask, stopsTask);
    QCOMPARE(outcome.takesSecondPassword, secondPassword);
    QCOMPARE(outcome.startsAutoUpgrade, autoUpgrade);
    QCOMPARE(outcome.handsBack, handsBack);
    QCOMPARE(outcome.done, done);
}

void TestDispatchRules::handBackOrder()
{
    int count = 0;
    // The function returns a bare array, so the count it writes is the one guide to its length.
    const PageMode* order = DispatchRules::HandBackOrder(&count);
    const QList<int> expected = {PAGE_SEARCH,          PAGE_UPGRADE,      PAGE_IMPORT_EXPORT,
                                 PAGE_CHANGE_PASSWORD, PAGE_EXPORT_EXCEL, PAGE_DEVICE_INFO,
                                 PAGE_REMOTE_SEARCH,   PAGE_STREAM,       PAGE_OSD,
                                 PAGE_FACTORY_RESET,   PAGE_INITIALISE,   PAGE_REBOOT,
                                 PAGE_DEVICE_CHANGE,   PAGE_DEVELOPER,    PAGE_AUTO_UPGRADE};
    QList<int> actual;
    for (int i = 0; i < count; ++i)
        actual << order[i];
    // Comparing whole lists checks order and length at once: a page that is dropped, repeated or
    // moved fails here.
    QCOMPARE(actual, expected);
}

void TestDispatchRules::versionCompareText_data()
{
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("text");
    QTest::newRow("equal") << "V1.2"
                           << "V1.2"
                           << "T146";
    QTest::newRow("different") << "V1.2"
                               << "V1.3"
                               << "T147";
    // The comparison is case-sensitive, so "v1.2" and "V1.2" count as different versions and give
    // text 147, not 146.
    QTest::newRow("case counts") << "v1.2"
                                 << "V1.2"
                                 << "T147";
    // An empty version on either side gives no text at all. Compared as a plain string it would
    // differ from "V1.2" and wrongly show text 147.
    QTest::newRow("no match version") << ""
                                      << "V1.2"
                                      << "";
    QTest::newRow("no device version") << "V1.2"
                                       << ""
                                       << "";
}

void TestDispatchRules::versionCompareText()
{
    QFETCH(QString, match);
    QFETCH(QString, device);
    QFETCH(QString, text);
    QCOMPARE(DispatchRules::VersionCompareText(match, device), text);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestDispatchRules)
#include "test_dispatch_rules.moc"
