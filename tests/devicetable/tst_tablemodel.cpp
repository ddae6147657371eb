/*
 * Drives CheckBoxTableModel and its sort proxy through QtTest, mostly with data tables whose rows
 * name a page mode, an edition and the result expected. A test adds devices to a fixture made new
 * by init, builds a model through MakeModel, hands it the list and then compares cells, row order,
 * check states or recorded signals. Check states live in the devices, one RowState per page, so
 * tests both read them there and write them there. The edition is a global setting and the
 * language table is shared by the whole run, so a test that changes the table has to put it back.
 */
#include "core/LKAppSetting.h"
#include "devicetable/core/CellOrder.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/ColumnSets.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "tests/devicetable/TestDevices.h"
#include "tests/devicetable/TestTexts.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QList<DeviceInfo*>)

// The device-table model and its proxy without any widget.
class TestTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void columnSets_data();
    void columnSets();
    void statusSlots_data();
    void statusSlots();
    void cellValues_data();
    void cellValues();
    void cellRoles_data();
    void cellRoles();
    void flagsAndHeader();

    void modelTester();
    void pageListsKeepOnlyTheirDevices_data();
    void pageListsKeepOnlyTheirDevices();

    void sortOrder_data();
    void sortOrder();
    void orderIsStrictWeakForJunk();
    void sortFollowsChangedCell();
    void filterRows_data();
    void filterRows();

    void triState_data();
    void triState();
    void selectAllActsOnVisibleRowsOnly();
    void reloadKeepsFilterForChecks();
    void filterHidesCheckedRow();
    void clearEmptiesEverything();
    void httpsFlags();

    void refreshRowTouchesOneRow();
    void refreshRowAfterRowsChanged();
    void languageChangeKeepsRowsAndChecks();

    void sameNameImportRule_data();
    void sameNameImportRule();

private:
    std::unique_ptr<CheckBoxTableModel> MakeModel(int pageMode, int edition, int checkColumn = 0);
    static QList<DeviceInfo*> ProxyOrder(CheckBoxTableModel* model);

    // Made once for the whole run, because the model reads its header and cell texts from the
    // table loaded here. The devices below are replaced before every test function and every data
    // row.
    std::unique_ptr<TestTexts> m_texts;
    std::unique_ptr<TestDevices> m_devices;
};

// QSignalSpy keeps signal arguments as QVariants, which works only for types known to the meta
// type system. The enum and list types that the watched signals carry are therefore registered
// before the first spy is made.
void TestTableModel::initTestCase()
{
    m_texts = std::make_unique<TestTexts>();
    qRegisterMetaType<Qt::CheckState>();
    qRegisterMetaType<Qt::Orientation>();
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

// QtTest runs this before every data row too. Replacing the fixture destroys the devices of the
// row before; the models are locals of the test functions, so none of them is left pointing at
// those devices. The edition goes back to 0 because MakeModel leaves its value in the global
// settings.
void TestTableModel::init()
{
    m_devices = std::make_unique<TestDevices>();
    LKAppSetting::Instance()->m_nCompany = 0;
}

std::unique_ptr<CheckBoxTableModel> TestTableModel::MakeModel(int pageMode, int edition, int checkColumn)
{
    // The constructor receives no edition, so the setting has to be in place before the model is
    // built. It stays in force after the call, also for cells read later.
    LKAppSetting::Instance()->m_nCompany = edition;
    return std::make_unique<CheckBoxTableModel>(nullptr, pageMode, checkColumn);
}

// Walks the proxy from top to bottom and turns each row back into its device, so the result shows
// sorting and filtering together: filtered rows are absent and the rest stand in display order.
// DeviceAt is given a proxy index here, not a model index.
QList<DeviceInfo*> TestTableModel::ProxyOrder(CheckBoxTableModel* model)
{
    QList<DeviceInfo*> order;
    QSortFilterProxyModel* proxy = model->GetSortProxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        order.append(model->DeviceAt(proxy->index(row, 0)));
    return order;
}

// --- column sets and cells ---

void TestTableModel::columnSets_data()
{
    // The expected ids are language text ids in column order. Since text n reads "T<n>", comparing
    // header texts is the same as comparing ids.
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QVector<int>>("ids");
    const QVector<int> search = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 198, 44};
    // As long as the search set, but 158 is put in at column 2 and 198 is gone. Ids 33 to 127
    // therefore move one column to the right, while 44 stays at column 14. Tests that address
    // cells by number depend on such shifts.
    const QVector<int> https = {31, 32, 158, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
    QTest::newRow("search 5") << 0 << 5 << search;
    QTest::newRow("search 59") << 0 << 59 << search;
    QTest::newRow("search 20") << 0 << 20 << https;
    QTest::newRow("search 42") << 0 << 42 << https;
    QTest::newRow("search 31") << 0 << 31 << QVector<int>{31, 32, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
    // Editions 34 and 53 bring 44 forward to column 2, so the status is not always the last
    // column. They also put 198 before 127.
    QTest::newRow("search 34") << 0 << 34
                               << QVector<int>{31, 32, 44, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 198, 127};
    QTest::newRow("search 53") << 0 << 53
                               << QVector<int>{31, 32, 44, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 198, 127};
    // Here 191 and 190 stand where other sets have 32 and 39. Only the heading differs: cellValues
    // expects the IP address under 191 and the MAC address under 190.
    QTest::newRow("search 40") << 0 << 40 << QVector<int>{31, 191, 33, 42, 60, 190, 36, 44};
    QTest::newRow("search 41") << 0 << 41
                               << QVector<int>{31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 192, 44};
    QTest::newRow("search 43") << 0 << 43
                               << QVector<int>{31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 198, 44};
    QTest::newRow("search 44") << 0 << 44
                               << QVector<int>{31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 198, 44};
    // The additional id 285 takes column 11 and pushes 43 and what follows one to the right. The
    // IPv6 row of cellValues reads that column.
    QTest::newRow("search 51") << 0 << 51 << QVector<int>{31, 32, 33, 42,  34, 60,  35,  36,
                                                          37, 38, 39, 285, 43, 127, 198, 44};
    QTest::newRow("search 56") << 0 << 56
                               << QVector<int>{31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 198, 44};
    QTest::newRow("upgrade") << 1 << 0 << QVector<int>{31, 32, 33, 34, 60, 36, 44, 142, 145};
    QTest::newRow("upgrade 20") << 1 << 20 << QVector<int>{31, 32, 33, 34, 60, 36, 39, 44, 142, 145};
    QTest::newRow("upgrade 31") << 1 << 31 << QVector<int>{31, 32, 34, 60, 36, 44, 142, 145};
    QTest::newRow("upgrade 34") << 1 << 34 << QVector<int>{31, 32, 44, 33, 34, 60, 36, 39, 142};
    QTest::newRow("upgrade 40") << 1 << 40 << QVector<int>{31, 191, 33, 60, 190, 36, 44};
    QTest::newRow("upgrade 43") << 1 << 43 << QVector<int>{31, 191, 42, 34, 60, 190, 36, 44};
    QTest::newRow("device info") << 2 << 0 << QVector<int>{31, 32, 33, 34, 39, 44};
    QTest::newRow("device info 44") << 2 << 44 << QVector<int>{31, 32, 42, 34, 39, 44};
    const QVector<int> plain = {31, 32, 33, 34, 60, 36, 44};
    const QVector<int> plain34 = {31, 32, 44, 33, 34, 60, 36};
    const QVector<int> plain43 = {31, 32, 42, 34, 60, 36, 44};
    // These three modes share their sets, so the loop yields nine rows. newRow copies the tag,
    // which is why the temporary string behind qPrintable may end with the statement.
    for (int mode : {3, 4, 11})
    {
        QTest::newRow(qPrintable(QStringLiteral("mode %1").arg(mode))) << mode << 0 << plain;
        QTest::newRow(qPrintable(QStringLiteral("mode %1 ed 53").arg(mode))) << mode << 53 << plain34;
        QTest::newRow(qPrintable(QStringLiteral("mode %1 ed 43").arg(mode))) << mode << 43 << plain43;
    }
    QTest::newRow("excel") << 5 << 0 << QVector<int>{31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
    QTest::newRow("excel 43") << 5 << 43 << QVector<int>{31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
    QTest::newRow("remote") << 6 << 0 << https;
    QTest::newRow("remote 23") << 6 << 23
                               << QVector<int>{31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
    QTest::newRow("remote 44") << 6 << 44
                               << QVector<int>{31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
    QTest::newRow("stream") << 7 << 0 << QVector<int>{31, 32, 34, 60, 35, 175, 176, 177, 181, 44};
    QTest::newRow("stream 34") << 7 << 34 << QVector<int>{31, 32, 44, 34, 60, 35, 175, 176, 177, 181};
    QTest::newRow("stream 43") << 7 << 43 << QVector<int>{31, 32, 42, 34, 60, 35, 175, 176, 177, 181, 44};
    QTest::newRow("osd") << 8 << 0 << QVector<int>{31, 32, 33, 34, 60, 36, 182, 183, 184, 44};
    QTest::newRow("osd 53") << 8 << 53 << QVector<int>{31, 32, 44, 33, 34, 60, 36, 182, 183, 184};
    QTest::newRow("osd 44") << 8 << 44 << QVector<int>{31, 32, 42, 34, 60, 36, 182, 183, 184, 44};
    QTest::newRow("reset") << 9 << 0 << plain;
    QTest::newRow("reset 34") << 9 << 34 << plain34;
    QTest::newRow("reset 40") << 9 << 40 << QVector<int>{31, 32, 33, 60, 36, 44};
    // Mode 9 has no set of its own for edition 43: it expects 33 at column 2, where modes 3, 4 and
    // 11 switch to 42 for the same edition.
    QTest::newRow("reset 43 default") << 9 << 43 << plain;
    QTest::newRow("initial") << 10 << 0 << QVector<int>{31, 32, 33, 34, 60, 36, 198, 44};
    QTest::newRow("initial 34") << 10 << 34 << QVector<int>{31, 32, 44, 33, 34, 60, 36, 198};
    QTest::newRow("initial 43") << 10 << 43 << QVector<int>{31, 32, 42, 34, 60, 36, 198, 44};
    QTest::newRow("initial 46") << 10 << 46 << QVector<int>{31, 32, 42, 33, 34, 60, 36, 198, 44};
    QTest::newRow("change") << 12 << 0 << QVector<int>{31, 32, 33, 34, 60, 35, 36, 44};
    QTest::newRow("change 40") << 12 << 40 << QVector<int>{31, 32, 33, 60, 35, 36, 44};
    QTest::newRow("developer") << 13 << 0 << QVector<int>{31, 32, 33, 60, 35, 36, 243, 242, 44};
    // In mode 14 the edition decides whether the two version columns appear. Edition 1 gives the
    // same nine columns as the plain upgrade set, ending in 142 and 145; editions 0 and 33 stop at
    // 44.
    QTest::newRow("auto 1") << 14 << 1 << QVector<int>{31, 32, 33, 34, 60, 36, 44, 142, 145};
    QTest::newRow("auto 0") << 14 << 0 << plain;
    QTest::newRow("auto 33") << 14 << 33 << plain;
}

void TestTableModel::columnSets()
{
    QFETCH(int, pageMode);
    QFETCH(int, edition);
    QFETCH(QVector<int>, ids);
    auto model = MakeModel(pageMode, edition);
    // The count is compared first, so a surplus column fails here and the loop below need not look
    // past the expected ids. For the row "upgrade" the count is 9 and column 8 must read "T145".
    QCOMPARE(model->columnCount(), ids.size());
    for (int column = 0; column < ids.size(); ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), TestTexts::Text(ids.at(column)));
}

void TestTableModel::statusSlots_data()
{
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("slot");
    // Indexed by page mode, one entry for each of the modes 0 to 14: mode 0 shows slot 10, mode 1
    // slot 12, mode 14 slot 13. A new mode needs both a new entry here and a higher loop limit.
    const int kSlots[] = {10, 12, 0, 5, 2, 3, 4, 11, 7, 9, 6, 8, 1, 0, 13};
    for (int mode = 0; mode < 15; ++mode)
        QTest::newRow(qPrintable(QStringLiteral("mode %1").arg(mode))) << mode << 1 << kSlots[mode];
    // With editions 0 and 33, mode 14 falls back to slot 0 instead of slot 13. These are the same
    // editions for which columnSets expects mode 14 to have no version columns.
    QTest::newRow("auto 0") << 14 << 0 << 0;
    QTest::newRow("auto 33") << 14 << 33 << 0;
}

// Finds out which status slot a page displays. A slot cannot be read off the model directly, so
// each one is given a different status and the text in the cell gives the slot away. For mode 0
// with edition 1 the cell must equal the text of slot 10.
void TestTableModel::statusSlots()
{
    QFETCH(int, pageMode);
    QFETCH(int, edition);
    QFETCH(int, slot);
    TestDevices::Spec spec;
    spec.activated = false; // the initialisation page lists only these
    DeviceInfo* device = m_devices->Add(spec);
    // Slot k holds status k, whose texts all differ.
    for (int k = 0; k < STATUS_SLOT_COUNT; ++k)
        device->SetSlotStatus(k, k);
    device->SetProgress(40);
    auto model = MakeModel(pageMode, edition);
    model->SetDeviceList({device});
    // The column is looked up by its id because its number depends on page and edition. A set
    // without 44 would give -1, which the next check stops before it reaches index().
    const int statusColumn = ColumnSets::HeaderIds(pageMode, edition).indexOf(44);
    QVERIFY(statusColumn >= 0);
    const QString shown = model->index(0, statusColumn).data().toString();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, device->GetStatusText(slot));
    // Guards the method of the test itself: if two slots shared a text, a model reading the wrong
    // slot could still pass the comparison above.
    for (int other = 0; other < STATUS_SLOT_COUNT; ++other)
        if (other != slot)
            QVERIFY(device->GetStatusText(other) != shown);
}

void TestTableModel::cellValues_data()
{
    // The setup word tells cellValues how to prepare the device; an empty one leaves the basic
    // record as it is. Column numbers count within the set of that page and edition, so the name
    // is column 5 on the search page but column 4 on the upgrade page.
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("row number") << 0 << 0 << "" << 0 << QVariant(1);
    QTest::newRow("ip") << 0 << 0 << "" << 1 << QVariant("10.1.2.3");
    // The expected type matters as much as the number. Ports and channel counts stay integers, so
    // that the proxy can sort them by value rather than as text.
    QTest::newRow("media port is an integer") << 0 << 0 << "" << 2 << QVariant(554);
    QTest::newRow("web port") << 0 << 0 << "" << 3 << QVariant(8080);
    QTest::newRow("channels") << 0 << 0 << "channels4" << 4 << QVariant(4);
    // The record holds 16 channels and 8 system channels, and the cell shows the lower figure, 8.
    QTest::newRow("sys channels below count") << 0 << 0 << "sys8of16" << 4 << QVariant(8);
    QTest::newRow("name") << 0 << 0 << "" << 5 << QVariant("Front");
    // Edition 7 shows the manufacturer in the name column for a one-channel device, on the search
    // page and the Excel page. With four channels, or on the upgrade page, the device name stays.
    QTest::newRow("ed 7 one channel: maker") << 0 << 7 << "" << 5 << QVariant("Maker");
    QTest::newRow("ed 7 four channels: name") << 0 << 7 << "channels4" << 5 << QVariant("Front");
    QTest::newRow("ed 7 excel: maker") << 5 << 7 << "" << 5 << QVariant("Maker");
    QTest::newRow("ed 7 upgrade: name") << 1 << 7 << "" << 4 << QVariant("Front");
    QTest::newRow("mask") << 0 << 0 << "" << 8 << QVariant("255.255.255.0");
    QTest::newRow("mac") << 0 << 0 << "" << 10 << QVariant("00:11:22:33:44:55");
    // Mode 0 gives text 56 and mode 4 text 187. Values without a text of their own, tried here
    // with 5 and -7, share text 55, so an odd number from a device still yields a readable cell.
    QTest::newRow("net mode static") << 0 << 0 << "" << 11 << QVariant("T58");
    QTest::newRow("net mode dhcp") << 0 << 0 << "netmode0" << 11 << QVariant("T56");
    QTest::newRow("net mode wifi") << 0 << 0 << "netmode4" << 11 << QVariant("T187");
    QTest::newRow("net mode 5") << 0 << 0 << "netmode5" << 11 << QVariant("T55");
    QTest::newRow("net mode junk") << 0 << 0 << "netmode-7" << 11 << QVariant("T55");
    // Ids starting with a hyphen or a space are shown as an empty string, not as an invalid value;
    // the type check in cellValues tells the two apart.
    QTest::newRow("p2p") << 0 << 0 << "p2pA1" << 12 << QVariant("A1");
    QTest::newRow("p2p hyphen") << 0 << 0 << "p2p-x" << 12 << QVariant("");
    QTest::newRow("p2p space") << 0 << 0 << "p2p x" << 12 << QVariant("");
    QTest::newRow("activated") << 0 << 0 << "" << 13 << QVariant(true);
    QTest::newRow("not activated") << 0 << 0 << "fresh" << 13 << QVariant(false);
    // The parts are joined without leading zeros, giving "2023-7-4". A month of 13 blanks the
    // whole cell instead of showing part of a date.
    QTest::newRow("date") << 0 << 41 << "date2023-7-4" << 13 << QVariant("2023-7-4");
    QTest::newRow("date month 13") << 0 << 41 << "date2023-13-4" << 13 << QVariant("");
    QTest::newRow("https column is empty") << 0 << 20 << "" << 2 << QVariant("");
    QTest::newRow("ipv6 ed 51") << 0 << 51 << "ipv6" << 11 << QVariant("fe80::1");
    QTest::newRow("ed 34 status col 2") << 0 << 34 << "status" << 2 << QVariant("T20");
    QTest::newRow("ed 40 ip under 191") << 0 << 40 << "" << 1 << QVariant("10.1.2.3");
    QTest::newRow("ed 40 mac under 190") << 0 << 40 << "" << 5 << QVariant("00:11:22:33:44:55");
    QTest::newRow("upgrade 34 mac") << 1 << 34 << "" << 7 << QVariant("00:11:22:33:44:55");
    QTest::newRow("upgrade 34 version") << 1 << 34 << "version" << 8 << QVariant("V2");
    // The version read from the device is compared with the one to match, and case counts: "V2"
    // against "V2" gives text 146, "V2" against "v2" gives 147. Until a version has been stored
    // the cell is empty, so "not read" and "differs" stay distinct.
    QTest::newRow("versions equal") << 1 << 0 << "match" << 8 << QVariant("T146");
    QTest::newRow("versions differ") << 1 << 0 << "mismatch" << 8 << QVariant("T147");
    QTest::newRow("no version read") << 1 << 0 << "" << 8 << QVariant("");
    QTest::newRow("stream resolution") << 7 << 0 << "stream" << 5 << QVariant("1920*1080");
    QTest::newRow("stream bitrate") << 7 << 0 << "stream" << 8 << QVariant(2048);
    QTest::newRow("osd name pos") << 8 << 0 << "osd" << 7 << QVariant("10,20");
    QTest::newRow("developer telnet") << 13 << 0 << "dev" << 6 << QVariant("on");
    QTest::newRow("developer disk") << 13 << 0 << "dev" << 7 << QVariant("off");
    // The search set has 15 columns, 0 to 14, so index(0, 15) is invalid and data() has to answer
    // with an invalid QVariant.
    QTest::newRow("beyond the set") << 0 << 0 << "" << 15 << QVariant();
}

void TestTableModel::cellValues()
{
    QFETCH(int, pageMode);
    QFETCH(int, edition);
    QFETCH(QString, setup);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    TestDevices::Spec spec;
    spec.ip = QStringLiteral("10.1.2.3");
    spec.name = QStringLiteral("Front");
    spec.mediaPort = 554;
    spec.webPort = 8080;
    spec.channels = setup == "channels4" ? 4 : 1;
    spec.activated = setup != "fresh";
    DeviceInfo* device = m_devices->Add(spec);
    SearchDevRsp& record = device->m_searchRsp;
    // Filled in for every row, not just those of edition 7, so a model that showed the
    // manufacturer where the name belongs would be caught.
    TestDevices::SetText(record.manufacturer, sizeof record.manufacturer, QStringLiteral("Maker"));
    if (setup == "sys8of16")
    {
        record.channelNum = 16;
        record.sysChannelNum = 8;
    }
    else if (setup.startsWith("netmode"))
    {
        // The number follows the seven letters of "netmode", so "netmode-7" stores -7 and
        // "netmode4" stores 4.
        record.netMode = setup.mid(7).toInt();
    }
    else if (setup.startsWith("p2p"))
    {
        TestDevices::SetText(record.p2pId, sizeof record.p2pId, setup.mid(3));
    }
    else if (setup.startsWith("date"))
    {
        // Needs exactly the form year-month-day after the four letters of "date": the three parts
        // are read by position without a check on how many there are.
        const QStringList parts = setup.mid(4).split('-');
        record.prodYear = parts.at(0).toInt();
        record.prodMonth = parts.at(1).toInt();
        record.prodDay = parts.at(2).toInt();
    }
    else if (setup == "ipv6")
    {
        device->m_strIpv6 = QStringLiteral("fe80::1");
    }
    else if (setup == "status")
    {
        device->SetSlotStatus(10, 5);
    }
    else if (setup == "version")
    {
        device->StoreResult(VersionResult{QStringLiteral("V2")});
    }
    else if (setup == "match" || setup == "mismatch")
    {
        device->StoreResult(VersionResult{QStringLiteral("V2")});
        device->m_upgradeArgs.strMatchVersion =
            setup == "match" ? QStringLiteral("V2") : QStringLiteral("v2");
    }
    else if (setup == "stream")
    {
        StreamResult stream;
        stream.strResolution = QStringLiteral("1920*1080");
        stream.nBitrate = 2048;
        device->StoreResult(stream);
    }
    else if (setup == "osd")
    {
        OsdResult osd;
        osd.strOsdNamePos = QStringLiteral("10,20");
        device->StoreResult(osd);
    }
    else if (setup == "dev")
    {
        device->StoreResult(DeveloperResult{QStringLiteral("on"), QStringLiteral("off")});
    }
    auto model = MakeModel(pageMode, edition);
    model->SetDeviceList({device});
    const QVariant shown = model->data(model->index(0, column));
    QCOMPARE(shown, value);
    // Comparing two QVariants can convert one to the type of the other, so the number 4 and the
    // text "4" may count as equal. The types are compared separately to rule that out. An invalid
    // expected value has no type to compare.
    if (value.isValid())
        QCOMPARE(shown.userType(), value.userType());
}

void TestTableModel::cellRoles_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("foreground");
    QTest::addColumn<QVariant>("hoverBackground");
    QTest::addColumn<bool>("bold");
    // An invalid QVariant means the model sets no colour and leaves the choice to the view. Most
    // editions colour only the IP column, number 1; 54, 57 and 58 also expect a colour in the
    // other column tested.
    const QVariant none;
    const QVariant white = QColor(255, 255, 255);
    QTest::newRow("0 ip") << 0 << 1 << QVariant(QColor(0, 82, 198)) << white << false;
    QTest::newRow("0 other") << 0 << 3 << none << white << false;
    QTest::newRow("34 ip") << 34 << 1 << QVariant(QColor(0, 82, 198)) << QVariant(QColor(205, 205, 205))
                           << false;
    QTest::newRow("45 ip") << 45 << 1 << QVariant(QColor(242, 110, 44)) << white << false;
    QTest::newRow("45 other") << 45 << 4 << none << white << false;
    QTest::newRow("46 ip") << 46 << 1 << QVariant(QColor(147, 41, 0)) << white << false;
    QTest::newRow("54 ip") << 54 << 1 << QVariant(QColor(240, 240, 240)) << QVariant(QColor(109, 110, 113))
                           << false;
    QTest::newRow("54 other") << 54 << 5 << QVariant(QColor(240, 240, 240)) << QVariant(QColor(109, 110, 113))
                              << false;
    // The only row that expects a font: edition 57 makes the IP column bold, while its other
    // columns get a colour and no font.
    QTest::newRow("57 ip") << 57 << 1 << QVariant(QColor(12, 160, 199)) << white << true;
    QTest::newRow("57 other") << 57 << 2 << QVariant(QColor(89, 89, 89)) << white << false;
    QTest::newRow("58 ip") << 58 << 1 << QVariant(QColor(222, 31, 38)) << white << false;
    QTest::newRow("58 other") << 58 << 0 << QVariant(QColor(0, 0, 0)) << white << false;
}

// Uses two devices so that the hover background can be seen on row 1 and shown to be missing on
// row 0. The same cell is read before and after SetHoverRow, because without a hover row there
// must be no background at all.
void TestTableModel::cellRoles()
{
    QFETCH(int, edition);
    QFETCH(int, column);
    QFETCH(QVariant, foreground);
    QFETCH(QVariant, hoverBackground);
    QFETCH(bool, bold);
    auto model = MakeModel(PAGE_SEARCH, edition);
    model->SetDeviceList(m_devices->AddMany(2));
    const QModelIndex cell = model->index(1, column);
    QCOMPARE(cell.data(Qt::ForegroundRole), foreground);
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), 0x84);
    QCOMPARE(cell.data(Qt::BackgroundRole), QVariant()); // no hover row yet
    model->SetHoverRow(1);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), hoverBackground.value<QColor>());
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().style(), Qt::SolidPattern);
    QCOMPARE(model->index(0, column).data(Qt::BackgroundRole), QVariant());
    // The model returns a font only where it wants bold. Elsewhere the value is invalid and the
    // font of the view applies.
    const QVariant font = cell.data(Qt::FontRole);
    QCOMPARE(font.isValid(), bold);
    if (bold)
        QCOMPARE(font.value<QFont>().weight(), 75);
    // Check states are not offered through the usual Qt role: they are read with GetCheckState. A
    // view relying on CheckStateRole would therefore find nothing, and the same goes for tool
    // tips, editing and icons.
    for (int role :
         {int(Qt::CheckStateRole), int(Qt::ToolTipRole), int(Qt::EditRole), int(Qt::DecorationRole)})
        QCOMPARE(cell.data(role), QVariant());
}

void TestTableModel::flagsAndHeader()
{
    auto model = MakeModel(PAGE_UPGRADE, 0);
    model->SetDeviceList(m_devices->AddMany(3));
    // The two values differ only in bit 0x10, Qt::ItemIsUserCheckable: 0x3D has it and 0x2D does
    // not. Columns 0 and 2 are thus checkable and column 1 is not, and an invalid index has no
    // flags.
    QCOMPARE(int(model->flags(model->index(0, 0))), 0x3D);
    QCOMPARE(int(model->flags(model->index(1, 2))), 0x3D);
    QCOMPARE(int(model->flags(model->index(2, 1))), 0x2D);
    QCOMPARE(int(model->flags(QModelIndex())), 0);
    // setData accepts a valid index and returns true, yet the check state stays 0. Code that wants
    // to check a row has to call SetCheckState, since the return value here does not signal a
    // change.
    QVERIFY(model->setData(model->index(0, 0), 2, Qt::CheckStateRole));
    QCOMPARE(model->GetCheckState(model->index(0, 0)), 0); // stores nothing
    QVERIFY(!model->setData(QModelIndex(), 2));
    QCOMPARE(model->headerData(model->columnCount(), Qt::Horizontal), QVariant());
    QCOMPARE(model->headerData(-1, Qt::Horizontal), QVariant());
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    // Indexes past the last row or column are invalid, and so is a child of a cell: the model is
    // flat, as views of a table expect.
    QCOMPARE(model->index(3, 0), QModelIndex());
    QCOMPARE(model->index(0, model->columnCount()), QModelIndex());
    QCOMPARE(model->index(0, 0, model->index(0, 0)), QModelIndex());
}

// --- structure ---

void TestTableModel::modelTester()
{
    // Both testers are attached while the model is still empty, so they follow every later signal
    // and check that rows, indexes and announcements agree. The steps below matter for the changes
    // they cause and their order: filling, sorting, filtering, checking, refreshing, a language
    // change, a shorter list, clearing and refilling.
    auto model = MakeModel(PAGE_SEARCH, 0);
    QAbstractItemModelTester modelTest(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSortFilterProxyModel* proxy = model->GetSortProxy();
    QAbstractItemModelTester proxyTest(proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<DeviceInfo*> devices = m_devices->AddMany(40);
    model->SetDeviceList(devices);
    proxy->sort(1, Qt::DescendingOrder);
    model->GetSortProxy()->SetFilterKeyColumn(5);
    // Of dev0 to dev39 this keeps eleven, dev1 and dev10 to dev19. The select-all and the refresh
    // after it thus run while model rows and proxy rows differ.
    model->GetSortProxy()->SetFilterText(QStringLiteral("dev1"));
    model->SetAllCheckState(Qt::Checked);
    model->RefreshRow(devices.at(3)->RowState(PAGE_SEARCH).lastIndex, true);
    model->GetSortProxy()->SetFilterText(QString());
    QEvent language(EVENT_LANGUAGE_CHANGED);
    QCoreApplication::sendEvent(model.get(), &language);
    model->SetDeviceList(devices.mid(10, 5));
    model->Clear();
    model->SetDeviceList(devices);
    // All 40 rows count again because the filter text was emptied earlier; with it still set, the
    // refilled model would show fewer.
    QCOMPARE(proxy->rowCount(), 40);
}

void TestTableModel::pageListsKeepOnlyTheirDevices_data()
{
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<QVector<int>>("kept"); // indices of the devices below
    // Devices: 1 channel, 4 channels, 0 channels, 1 channel not activated, 1 channel again.
    QTest::newRow("search keeps all") << 0 << QVector<int>{0, 1, 2, 3, 4};
    // The stream and OSD pages take only devices with exactly one channel, so those with 4 and
    // with 0 channels drop out. Activation plays no part: device 3 is not activated and stays. The
    // initialisation page goes by activation instead and keeps device 3 alone.
    QTest::newRow("stream") << 7 << QVector<int>{0, 3, 4};
    QTest::newRow("osd") << 8 << QVector<int>{0, 3, 4};
    QTest::newRow("initialisation") << 10 << QVector<int>{3};
}

void TestTableModel::pageListsKeepOnlyTheirDevices()
{
    QFETCH(int, pageMode);
    QFETCH(QVector<int>, kept);
    QList<DeviceInfo*> devices;
    int n = 0;
    for (int channels : {1, 4, 0, 1, 1})
    {
        TestDevices::Spec spec;
        spec.ip = QStringLiteral("10.0.0.%1").arg(++n);
        spec.channels = channels;
        // n has already been raised for this device, so n == 4 is the fourth one, index 3 in the
        // kept lists.
        spec.activated = n != 4;
        devices.append(m_devices->Add(spec));
    }
    devices.insert(2, nullptr); // a hole in the list is no row
    auto model = MakeModel(pageMode, 0);
    model->SetDeviceList(devices);
    // The null entry was needed only for the SetDeviceList call. It is taken out again because the
    // kept indices count the five real devices.
    devices.removeAll(nullptr);
    QList<DeviceInfo*> expected;
    for (int i : kept)
        expected.append(devices.at(i));
    QCOMPARE(model->Devices(), expected);
    QCOMPARE(model->rowCount(), expected.size());
    // RowOf has to be the inverse of Devices(): the rows left after the page's selection are
    // numbered from 0 without gaps, whatever place a device had in the list passed in.
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(model->RowOf(expected.at(row)), row);
}

// --- sorting and filtering ---

void TestTableModel::sortOrder_data()
{
    // Values go into the record field behind the column, and the expected list is what the cells
    // show after an ascending sort.
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("values");   // IP texts, names, or media ports
    QTest::addColumn<QStringList>("expected"); // ascending
    // As text the order would be .10, .100, .2; compared by number it is .2, .10, .100.
    QTest::newRow("ip numeric") << 1 << QStringList{"192.168.1.100", "192.168.1.2", "192.168.1.10"}
                                << QStringList{"192.168.1.2", "192.168.1.10", "192.168.1.100"};
    QTest::newRow("ip byte order") << 1 << QStringList{"10.0.0.10", "9.255.255.255", "10.0.0.9", "255.0.0.0"}
                                   << QStringList{"9.255.255.255", "10.0.0.9", "10.0.0.10", "255.0.0.0"};
    QTest::newRow("ip junk after addresses")
        << 1 << QStringList{"zz", "192.168.01.2", "10.0.0.1", "192.168.1.256", "", "1.2.3.4"}
        << QStringList{"1.2.3.4", "10.0.0.1", "", "192.168.01.2", "192.168.1.256", "zz"};
    QTest::newRow("gateway column numeric")
        << 9 << QStringList{"10.0.0.10", "10.0.0.9"} << QStringList{"10.0.0.9", "10.0.0.10"};
    // Locale order of the test's locale (C: by code point, so keep one case).
    QTest::newRow("names") << 5 << QStringList{"gate-2", "lobby", "gate-10", "attic"}
                           << QStringList{"attic", "gate-10", "gate-2", "lobby"};
    // As text the order would be 554, 80, 8000.
    QTest::newRow("media port integers")
        << 2 << QStringList{"8000", "80", "554"} << QStringList{"80", "554", "8000"};
}

void TestTableModel::sortOrder()
{
    QFETCH(int, column);
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);
    QList<DeviceInfo*> devices;
    for (const QString& value : values)
    {
        // The devices start with the same address, name and port, so only the field set below can
        // decide the order.
        DeviceInfo* device = m_devices->Add(QStringLiteral("10.9.9.9"));
        SearchDevRsp& record = device->m_searchRsp;
        if (column == 1)
            TestDevices::SetText(record.ip, sizeof record.ip, value);
        else if (column == 9)
            TestDevices::SetText(record.gateway, sizeof record.gateway, value);
        else if (column == 5)
            TestDevices::SetText(record.devName, sizeof record.devName, value);
        else
            record.mediaPort = value.toInt();
        devices.append(device);
    }
    auto model = MakeModel(PAGE_SEARCH, 0);
    model->SetDeviceList(devices);
    QSortFilterProxyModel* proxy = model->GetSortProxy();
    proxy->sort(column, Qt::AscendingOrder);
    QStringList shown;
    for (int row = 0; row < proxy->rowCount(); ++row)
        shown << proxy->index(row, column).data().toString();
    QCOMPARE(shown, expected);
    proxy->sort(column, Qt::DescendingOrder);
    // One row is enough for the other direction: the largest value has to be on top.
    QCOMPARE(proxy->index(0, column).data().toString(), expected.last());
}

// A sort algorithm may rely on its comparison being a strict weak order and can misbehave if it is
// not. Address, text, number, boolean and invalid values are compared here in all combinations, 25
// values and so 15625 triples, since a break may show up only when kinds are mixed.
void TestTableModel::orderIsStrictWeakForJunk()
{
    // What a search reply can put into a text cell, and the other kinds a column may hold.
    const QList<QVariant> values = {"10.0.0.1",
                                    "10.0.0.10",
                                    "9.0.0.1",
                                    "0.0.0.0",
                                    "255.255.255.255",
                                    "192.168.01.2",
                                    "192.168.1.256",
                                    "1.2.3",
                                    "1.2.3.4.5",
                                    "1..2.3",
                                    " 1.2.3.4",
                                    "1.2.3.4 ",
                                    "",
                                    "abc",
                                    "ABC",
                                    QString(300, '1'),
                                    QString::fromUtf8("\xc3\xa9t\xc3\xa9"),
                                    "1.2.3.-4",
                                    "01.2.3.4",
                                    QVariant(qulonglong(5)),
                                    QVariant(7),
                                    QVariant(-3),
                                    QVariant(true),
                                    QVariant(false),
                                    QVariant()};
    const int n = values.size();
    auto less = [&](int a, int b) { return CellOrder::LessThan(values.at(a), values.at(b)); };
    // Two values count as equivalent when neither is less than the other. They need not be
    // identical, but the relation has to carry over, which the last check in the loop tests.
    auto same = [&](int a, int b) { return !less(a, b) && !less(b, a); };
    for (int a = 0; a < n; ++a)
    {
        QVERIFY2(!less(a, a), qPrintable(values.at(a).toString()));
        for (int b = 0; b < n; ++b)
        {
            if (less(a, b))
                QVERIFY(!less(b, a));
            for (int c = 0; c < n; ++c)
            {
                if (less(a, b) && less(b, c))
                    QVERIFY2(less(a, c), qPrintable(QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(c)));
                if (same(a, b) && same(b, c))
                    QVERIFY2(same(a, c), qPrintable(QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(c)));
            }
        }
    }
    quint32 address = 0;
    QVERIFY(CellOrder::ParseAddress(QStringLiteral("192.168.1.10"), address));
    // The first part lands in the highest byte: 192, 168, 1, 10 are C0, A8, 01, 0A. Comparing the
    // unsigned numbers therefore compares addresses part by part. A leading zero and a fifth part
    // are both rejected.
    QCOMPARE(address, 0xC0A8010Au);
    QVERIFY(!CellOrder::ParseAddress(QStringLiteral("192.168.01.10"), address));
    QVERIFY(!CellOrder::ParseAddress(QStringLiteral("192.168.1.10.5"), address));
}

void TestTableModel::sortFollowsChangedCell()
{
    // A network change gives a device a new address; the refreshed row moves to its place.
    QList<DeviceInfo*> devices = m_devices->AddMany(5); // 10.0.0.1 .. 10.0.0.5
    auto model = MakeModel(PAGE_SEARCH, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    model->SetDeviceList(devices);
    proxy->sort(1, Qt::AscendingOrder);
    QCOMPARE(ProxyOrder(model.get()).first(), devices[0]);
    // Writing to the record sends no signal, so the proxy keeps its old order until RefreshRow
    // announces the change. With true the announcement spans the row from column 0 and so includes
    // the sort column; with false it names only the last cell, and the order stays.
    SearchDevRsp& record = devices[0]->m_searchRsp;
    TestDevices::SetText(record.ip, sizeof record.ip, QStringLiteral("10.0.0.200"));
    model->RefreshRow(devices[0]->RowState(PAGE_SEARCH).lastIndex, true);
    QCOMPARE(ProxyOrder(model.get()),
             (QList<DeviceInfo*>{devices[1], devices[2], devices[3], devices[4], devices[0]}));
    // A status-cell refresh leaves the order alone.
    TestDevices::SetText(record.ip, sizeof record.ip, QStringLiteral("10.0.0.0"));
    model->RefreshRow(devices[0]->RowState(PAGE_SEARCH).lastIndex, false);
    QCOMPARE(ProxyOrder(model.get()).last(), devices[0]);
    model->SetDeviceList(devices);
    QCOMPARE(ProxyOrder(model.get()).first(), devices[0]);
}

void TestTableModel::filterRows_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // The filter text is a regular expression that ignores case, so "cam" finds both "Cam-1" and
    // "FrontCAM".
    QTest::newRow("name cam") << 5 << "cam" << QStringList{"Cam-1", "FrontCAM"};
    QTest::newRow("name regex") << 5 << "^door$" << QStringList{"Door"};
    QTest::newRow("ip prefix") << 1 << "^10\\.0\\.0\\.1$" << QStringList{"Cam-1"};
    // The port cell holds an integer, yet the pattern is matched against its text form.
    QTest::newRow("port integer text") << 2 << "554" << QStringList{"FrontCAM"};
    QTest::newRow("empty text") << 5 << "" << QStringList{"Cam-1", "FrontCAM", "Door"};
    // A pattern that is not yet valid, as while someone is typing, matches no row, unlike an empty
    // text, which matches all of them.
    QTest::newRow("unfinished pattern") << 5 << "(" << QStringList{};
    // Column -1 searches the whole row; this follows the convention of QSortFilterProxyModel.
    QTest::newRow("any column") << -1 << "10.0.0.3" << QStringList{"Door"};
}

void TestTableModel::filterRows()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    auto model = MakeModel(PAGE_SEARCH, 0);
    model->SetDeviceList({m_devices->Add("10.0.0.1", "Cam-1", 80),
                          m_devices->Add("10.0.0.2", "FrontCAM", 554),
                          m_devices->Add("10.0.0.3", "Door", 8000)});
    TableViewSortProxy* proxy = model->GetSortProxy();
    proxy->SetFilterKeyColumn(column);
    proxy->SetFilterText(text);
    QStringList shown;
    for (DeviceInfo* device : ProxyOrder(model.get()))
        shown << device->GetDevName();
    QCOMPARE(shown, names);
    // VisibleDevices has to follow the same filter as the proxy, because select-all and the
    // checked list go by visible rows.
    QCOMPARE(model->VisibleDevices().size(), names.size());
}

// --- checks, visibility and the header states ---

void TestTableModel::triState_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QVector<int>>("checked"); // device indices, of 4
    // The states are the numbers of Qt::CheckState: 0 unchecked, 1 partial, 2 checked. State and
    // count look only at rows that pass the filter.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << "" << QVector<int>{} << 0 << 0;
    QTest::newRow("some") << "" << QVector<int>{1} << 1 << 1;
    QTest::newRow("all") << "" << QVector<int>{0, 1, 2, 3} << 2 << 4;
    // The filter keeps devices 0 and 2 ("even").
    QTest::newRow("filtered all visible") << "even" << QVector<int>{0, 2} << 2 << 2;
    // Three devices are checked, but of the visible 0 and 2 only 0 is. That gives a partial state
    // and a count of 1.
    QTest::newRow("filtered some") << "even" << QVector<int>{0, 1, 3} << 1 << 1;
    QTest::newRow("filtered none visible") << "even" << QVector<int>{1, 3} << 0 << 0;
    // With no visible row the state is 0. Saying that all of zero rows are checked would tick the
    // header of an empty table.
    QTest::newRow("filter hides all") << "nothing" << QVector<int>{0, 1} << 0 << 0;
}

void TestTableModel::triState()
{
    QFETCH(QString, filter);
    QFETCH(QVector<int>, checked);
    QFETCH(int, state);
    QFETCH(int, count);
    QList<DeviceInfo*> devices = {m_devices->Add("10.0.0.1", "even0"), m_devices->Add("10.0.0.2", "odd1"),
                                  m_devices->Add("10.0.0.3", "even2"), m_devices->Add("10.0.0.4", "odd3")};
    auto model = MakeModel(PAGE_REBOOT, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    model->SetDeviceList(devices);
    // On this page the name is column 4, not column 5 as on the search page.
    proxy->SetFilterKeyColumn(4);
    proxy->SetFilterText(filter);
    // The states are set in the devices behind the model's back, so nothing is reported until
    // UpdateCheckedList recounts. The spy is made after the filter was set, so that only the
    // signal of that one call is counted.
    for (int i : checked)
        devices.at(i)->RowState(PAGE_REBOOT).checkState = Qt::Checked;
    QSignalSpy header(model.get(), &CheckBoxTableModel::dataChangeToheader);
    model->UpdateCheckedList();
    QCOMPARE(header.count(), 1);
    QCOMPARE(header.at(0).at(0).value<Qt::CheckState>(), Qt::CheckState(state));
    QList<DeviceInfo*> out;
    model->GetCheckedDevices(out);
    QCOMPARE(out.size(), count);
}

void TestTableModel::selectAllActsOnVisibleRowsOnly()
{
    QList<DeviceInfo*> devices = m_devices->AddMany(10);
    auto model = MakeModel(PAGE_REBOOT, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    model->SetDeviceList(devices);
    proxy->sort(1, Qt::DescendingOrder);
    proxy->SetFilterKeyColumn(4);
    proxy->SetFilterText(QStringLiteral("[02468]$")); // even-numbered names
    model->SetAllCheckState(Qt::Checked);
    QList<DeviceInfo*> out;
    model->GetCheckedDevices(out);
    // Filtered: the proxy's (sorted) order.
    QCOMPARE(out, (QList<DeviceInfo*>{devices[8], devices[6], devices[4], devices[2], devices[0]}));
    // Select-all must not touch hidden rows, not even in the state kept by the device itself.
    for (int i = 1; i < 10; i += 2)
        QCOMPARE(devices[i]->RowState(PAGE_REBOOT).checkState, 0);

    // No filter: model order, even while sorted; the hidden rows kept their state.
    QSignalSpy header(model.get(), &CheckBoxTableModel::dataChangeToheader);
    // Changing the filter alone makes the model recount and report: five of the ten visible rows
    // are checked, hence the partial state. The spy was created just before to catch this.
    proxy->SetFilterText(QString());
    QVERIFY(header.count() >= 1);
    QCOMPARE(header.last().at(0).value<Qt::CheckState>(), Qt::PartiallyChecked);
    model->SetAllCheckState(Qt::Checked);
    model->GetCheckedDevices(out);
    QCOMPARE(out, devices);
}

void TestTableModel::reloadKeepsFilterForChecks()
{
    // After a new search the page reloads with the filter still typed in: select-all must not
    // reach the devices the filter hides.
    QList<DeviceInfo*> devices = m_devices->AddMany(6);
    auto model = MakeModel(PAGE_UPGRADE, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    // The filter is in place before the list arrives. "dev[12]$" passes dev1 and dev2 out of dev0
    // to dev5, and both have to be visible at once after loading, without the filter being set
    // again.
    proxy->SetFilterKeyColumn(4);
    proxy->SetFilterText(QStringLiteral("dev[12]$"));
    model->Clear();
    model->SetDeviceList(devices);
    QCOMPARE(model->VisibleDevices(), (QList<DeviceInfo*>{devices[1], devices[2]}));
    model->SetAllCheckState(Qt::Checked);
    QList<DeviceInfo*> out;
    model->GetCheckedDevices(out);
    QCOMPARE(out, (QList<DeviceInfo*>{devices[1], devices[2]}));
    QCOMPARE(devices[0]->RowState(PAGE_UPGRADE).checkState, 0);
}

void TestTableModel::filterHidesCheckedRow()
{
    QList<DeviceInfo*> devices = m_devices->AddMany(3);
    auto model = MakeModel(PAGE_REBOOT, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    model->SetDeviceList(devices);
    model->SetAllCheckState(Qt::Checked);
    QSignalSpy header(model.get(), &CheckBoxTableModel::dataChangeToheader);
    // Filtering comes after checking. The two rows that vanish leave the checked list without
    // being unchecked by hand, and the header changes to fully checked, since the one row left is
    // checked.
    proxy->SetFilterKeyColumn(4);
    proxy->SetFilterText(QStringLiteral("dev0"));
    QList<DeviceInfo*> out;
    model->GetCheckedDevices(out);
    QCOMPARE(out, QList<DeviceInfo*>{devices[0]});
    QCOMPARE(header.last().at(0).value<Qt::CheckState>(), Qt::Checked);
}

void TestTableModel::clearEmptiesEverything()
{
    // Edition 20 gives the search page its HTTPS column, so both headers have a state that Clear
    // must take back.
    auto model = MakeModel(PAGE_SEARCH, 20);
    model->GetSortProxy();
    model->SetDeviceList(m_devices->AddMany(4));
    model->SetAllCheckState(Qt::Checked);
    model->SetAllHttpsState(Qt::Checked);
    // Both spies are made after the checks are set, so the last signal they hold can only come
    // from Clear.
    QSignalSpy header(model.get(), &CheckBoxTableModel::dataChangeToheader);
    QSignalSpy https(model.get(), &CheckBoxTableModel::dataChangeToHttpsHeader);
    model->Clear();
    QList<DeviceInfo*> out;
    model->GetCheckedDevices(out);
    QVERIFY(out.isEmpty());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(model->VisibleDevices().isEmpty());
    QCOMPARE(header.last().at(0).value<Qt::CheckState>(), Qt::Unchecked);
    QCOMPARE(https.last().at(0).value<Qt::CheckState>(), Qt::Unchecked);
    // Empties the spy so that last() below reads the signal of UpdateCheckedList, which has to
    // report an empty table as unchecked.
    header.clear();
    model->UpdateCheckedList();
    QCOMPARE(header.last().at(0).value<Qt::CheckState>(), Qt::Unchecked);
}

void TestTableModel::httpsFlags()
{
    QList<DeviceInfo*> devices = m_devices->AddMany(3);
    auto remote = MakeModel(PAGE_REMOTE_SEARCH, 20);
    remote->GetSortProxy();
    remote->SetDeviceList(devices);
    // The HTTPS flag is stored in the device itself, not in the per-page RowState. That makes it
    // visible to a second model holding the same devices, as the upgrade page below shows.
    remote->SetAllHttpsState(Qt::Checked);
    for (DeviceInfo* device : devices)
        QCOMPARE(device->m_nHttpsState, 2);
    QSignalSpy https(remote.get(), &CheckBoxTableModel::dataChangeToHttpsHeader);
    // Column 2 is the HTTPS column of this set. One of three flags is cleared, so the header turns
    // partial once UpdateHttpsList has recounted.
    remote->SetHttpsState(remote->GetSortProxy()->index(1, 2), Qt::Unchecked);
    remote->UpdateHttpsList();
    QCOMPARE(https.last().at(0).value<Qt::CheckState>(), Qt::PartiallyChecked);
    QCOMPARE(remote->GetHttpsState(remote->GetSortProxy()->index(0, 2)), 2);

    // Another page keeps no HTTPS flag: nothing is written or reported.
    auto upgrade = MakeModel(PAGE_UPGRADE, 20);
    upgrade->GetSortProxy();
    upgrade->SetDeviceList(devices);
    upgrade->SetHttpsState(upgrade->GetSortProxy()->index(0, 2), Qt::Unchecked);
    upgrade->SetAllHttpsState(Qt::Unchecked);
    // The flag set on the remote page survives both calls. Asked for it, the upgrade page still
    // answers 0, so the answer there says nothing about the device.
    QCOMPARE(devices[0]->m_nHttpsState, 2);
    QCOMPARE(upgrade->GetHttpsState(upgrade->GetSortProxy()->index(0, 2)), 0);
}

// --- refreshes ---

void TestTableModel::refreshRowTouchesOneRow()
{
    QList<DeviceInfo*> devices = m_devices->AddMany(50);
    auto model = MakeModel(PAGE_REBOOT, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    model->SetDeviceList(devices);
    proxy->sort(1, Qt::DescendingOrder);
    // The spies start after loading and sorting, so they count only what the refreshes cause.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy layout(proxy, &QAbstractItemModel::layoutChanged);
    // The kept index is there before any view asked for it.
    const QModelIndex kept = devices[7]->RowState(PAGE_REBOOT).lastIndex;
    QVERIFY(kept.isValid());
    // The kept index points at the last column, which holds the status on this page. It belongs to
    // the model, not to the proxy: device 7 is at model row 7 although the view is sorted the
    // other way round.
    QCOMPARE(kept.column(), model->columnCount() - 1);
    // With false the signal covers a single cell, with true the row from column 0. Neither may
    // reset the model or make the proxy rearrange its rows, which would be costly when progress is
    // reported often for many devices.
    model->RefreshRow(kept, false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(7, model->columnCount() - 1));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model->index(7, model->columnCount() - 1));
    model->RefreshRow(kept, true);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model->index(7, 0));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(layout.count(), 0);
    // An invalid index, as for a device without a row, is ignored without a signal.
    model->RefreshRow(QModelIndex(), true);
    QCOMPARE(changed.count(), 2);
}

void TestTableModel::refreshRowAfterRowsChanged()
{
    QList<DeviceInfo*> devices = m_devices->AddMany(5);
    auto model = MakeModel(PAGE_REBOOT, 0);
    model->SetDeviceList(devices);
    // Taken as a copy, so the reloads below cannot update it. It still says row 1 after the device
    // has moved to row 2.
    const QModelIndex stale = devices[1]->RowState(PAGE_REBOOT).lastIndex;
    // A reload that moves the device to another row, then one without it.
    model->SetDeviceList({devices[3], devices[4], devices[1]});
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->RefreshRow(stale, false);
    QCOMPARE(changed.count(), 1);
    // The refresh has to look up where the device is now. Trusting the old row 1 would have
    // repainted devices[4].
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
    model->SetDeviceList({devices[3]});
    // The device no longer has a row, so the same index leads to no signal and the count stays at
    // 1.
    model->RefreshRow(stale, true);
    QCOMPARE(changed.count(), 1);
}

void TestTableModel::languageChangeKeepsRowsAndChecks()
{
    QList<DeviceInfo*> devices = m_devices->AddMany(3);
    auto model = MakeModel(PAGE_SEARCH, 0);
    model->GetSortProxy();
    model->SetDeviceList(devices);
    model->SetAllCheckState(Qt::Checked);
    const int columns = model->columnCount();
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy header(model.get(), &QAbstractItemModel::headerDataChanged);
    // The new texts have to be loaded before the event is sent, because the model reads the table
    // when it handles the event.
    m_texts->Reload(QStringLiteral("L"));
    QEvent event(EVENT_LANGUAGE_CHANGED);
    QCoreApplication::sendEvent(model.get(), &event);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("L32"));
    QCOMPARE(model->index(0, 11).data().toString(), QStringLiteral("L58")); // net mode text
    // The table is shared with the tests that follow, which expect the "T" texts. The model is not
    // told, as the checks left do not look at texts.
    m_texts->Reload(QStringLiteral("T"));
    QCOMPARE(model->columnCount(), columns);
    QCOMPARE(model->rowCount(), 3);
    // A reset would make views lose their selection and scroll position, so a language change may
    // only announce new headings, and only once.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(header.count(), 1);
    QList<DeviceInfo*> out;
    model->GetCheckedDevices(out);
    QCOMPARE(out, devices);
    // The model enters itself among the settings' receivers and has to leave when it is destroyed,
    // or a later notice would go to a dead object. The raw pointer is only compared after the
    // deletion and never followed.
    QVERIFY(LKAppSetting::Instance()->Receivers().contains(model.get()));
    QObject* raw = model.get();
    model.reset();
    QVERIFY(!LKAppSetting::Instance()->Receivers().contains(raw));
}

// --- the same-name import rule of edition 16 ---

void TestTableModel::sameNameImportRule_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<QString>("steps");   // device letter and +/-: "A+ B+ B- C+"
    QTest::addColumn<QString>("checked"); // letters checked at the end
    QTest::addColumn<int>("refusals");
    // A and B are both "Lobby", C is "Gate". Unchecking B leaves A checked, so the name "Lobby"
    // still rules and C is refused.
    QTest::newRow("A still counted") << 16 << 3 << "A+ B+ B- C+"
                                     << "A" << 1;
    QTest::newRow("A released") << 16 << 3 << "A+ A- C+"
                                << "C" << 0;
    // Once A is unchecked nothing is checked and the next device sets the name. C does so, and A
    // is then the one refused.
    QTest::newRow("new reference") << 16 << 3 << "A+ A- C+ A+"
                                   << "C" << 1;
    QTest::newRow("same names") << 16 << 3 << "A+ B+"
                                << "AB" << 0;
    QTest::newRow("first check any name") << 16 << 3 << "C+ A+"
                                          << "C" << 1;
    // A is still checked when the reload drops it from the list. A device without a row must not
    // hold on to the name, so C is accepted.
    QTest::newRow("reference reloaded away") << 16 << 3 << "A+ reload C+"
                                             << "C" << 0;
    // The rule needs both edition 16 and page mode 3. With either changed, different names may be
    // checked together.
    QTest::newRow("other edition") << 0 << 3 << "A+ C+"
                                   << "AC" << 0;
    QTest::newRow("other page") << 16 << 11 << "A+ C+"
                                << "AC" << 0;
}

void TestTableModel::sameNameImportRule()
{
    QFETCH(int, edition);
    QFETCH(int, pageMode);
    QFETCH(QString, steps);
    QFETCH(QString, checked);
    QFETCH(int, refusals);
    QHash<QChar, DeviceInfo*> byLetter;
    byLetter['A'] = m_devices->Add("10.0.0.1", "Lobby");
    byLetter['B'] = m_devices->Add("10.0.0.2", "Lobby");
    byLetter['C'] = m_devices->Add("10.0.0.3", "Gate");
    auto model = MakeModel(pageMode, edition);
    TableViewSortProxy* proxy = model->GetSortProxy();
    model->SetDeviceList({byLetter['A'], byLetter['B'], byLetter['C']});
    QSignalSpy refused(model.get(), &CheckBoxTableModel::CheckRefused);
    // Steps are separated by single spaces; apart from "reload", each is a device letter followed
    // by its sign.
    for (const QString& step : steps.split(' '))
    {
        if (step == "reload")
        {
            model->SetDeviceList({byLetter['B'], byLetter['C']});
            continue;
        }
        DeviceInfo* device = byLetter.value(step.at(0));
        // SetCheckState takes a proxy index, so the device's model row is mapped first. RowOf is
        // asked at every step because a reload shifts the rows.
        const QModelIndex index = proxy->mapFromSource(model->index(model->RowOf(device), 0));
        model->SetCheckState(index, step.at(1) == '+' ? Qt::Checked : Qt::Unchecked);
    }
    QCOMPARE(refused.count(), refusals);
    if (refusals)
        QCOMPARE(refused.at(0).at(0).toInt(), 125);
    QString actual;
    // A dropped device keeps the check state stored in it, so RowOf decides first whether it still
    // counts. Without that test "A+ reload C+" would read "AC" instead of "C".
    for (QChar letter : {QChar('A'), QChar('B'), QChar('C')})
        if (model->RowOf(byLetter[letter]) >= 0 &&
            byLetter[letter]->RowState(pageMode).checkState == Qt::Checked)
            actual += letter;
    QCOMPARE(actual, checked);
}

// The test class uses Q_OBJECT inside a source file, so the generated meta code has to be included
// after it, at the end.
QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
