#include "app/HoverButton.h"
#include "app/HoverDialog.h"
#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "tests/devicetable/TestTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Tab = ToolBarFrame::Tab;
// addColumn and QFETCH handle column types through Qt's meta type system, so the vector types used
// as columns are declared here, at file scope.
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QVector<ToolBarFrame::Tab>)

class TestToolBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void editionRow_data();
    void editionRow();
    void tabWidths_data();
    void tabWidths();
    void captions_data();
    void captions();
    void editionStyles_data();
    void editionStyles();
    void tabSignals_data();
    void tabSignals();
    void filterLists_data();
    void filterLists();
    void filterColumn_data();
    void filterColumn();
    void protocolCombo_data();
    void protocolCombo();
    void protocolComboWidth_data();
    void protocolComboWidth();
    void onvifViewLeavesSearchOnly();
    void retranslateKeepsIndices();
    void enabledState_data();
    void enabledState();
    void autoRefresh();

    void hoverShowsOnlyWhenCheckedAndEnabled();
    void hoverLeaveWithoutChoiceRestoresTab();
    void hoverLeaveIntoPopupKeepsItOpen();
    void hoverChoiceKeepsHoverTab();
    void otherTabResetsHoverMenu();
    void hoverFirstEntry();

private:
    std::unique_ptr<ToolBarFrame> Make(int edition, int langPosition = 0);
    // Edition 33's bar (the one with the hover tab), shown on the offscreen screen.
    std::unique_ptr<ToolBarFrame> ShownHoverBar();
    // Returns the tabs that are not hidden, in the order the layout holds them, which need not be
    // the order of the enum.
    static QVector<Tab> VisibleRowInLayoutOrder(ToolBarFrame* bar);
    static QStringList Texts(const QVector<int>& ids);
    static QStringList ComboTexts(QComboBox* combo);
    static QLabel* LabelWithText(QWidget* parent, const QString& text);

    // Lives as long as the test object. A test that reloads it with another set has to load "T"
    // again, because the other tests compare against the default texts.
    std::unique_ptr<TestTexts> m_texts;
};

void TestToolBar::initTestCase()
{
    m_texts = std::make_unique<TestTexts>();
}

// Qt Test calls this before each test and each data row. Auto refresh belongs to the shared
// settings, so a row that fails while it is running would otherwise pass that state on to the next
// one.
void TestToolBar::init()
{
    LKAppSetting::Instance()->StopAutoRefresh();
}

// Sets the edition and language position first because the constructor already depends on them, as
// protocolComboWidth shows for the language. Both values stay in the shared settings after the bar
// is gone, so a test should get its bar from here and not count on what an earlier test left
// behind. The caller owns the bar.
std::unique_ptr<ToolBarFrame> TestToolBar::Make(int edition, int langPosition)
{
    LKAppSetting::Instance()->m_nCompany = edition;
    LKAppSetting::Instance()->m_nCurLang = langPosition;
    return std::make_unique<ToolBarFrame>();
}

std::unique_ptr<ToolBarFrame> TestToolBar::ShownHoverBar()
{
    auto bar = Make(33);
    bar->show();
    // QVERIFY cannot be used here, since on failure it returns without a value. The helper only
    // warns and still hands out the bar, which is why the callers check isVisible() themselves.
    if (!QTest::qWaitForWindowExposed(bar.get()))
        qWarning("tool bar not exposed");
    return bar;
}

// Asks isHidden() and not isVisible(): the bar is often not shown in these tests, and then
// isVisible() would be false for every tab. Spacers and nested layouts have no widget and are
// skipped, and widgets that are not tabs, such as the combos, match no TabButton and drop out.
QVector<Tab> TestToolBar::VisibleRowInLayoutOrder(ToolBarFrame* bar)
{
    QVector<Tab> row;
    QLayout* layout = bar->layout();
    for (int i = 0; i < layout->count(); ++i)
    {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget || widget->isHidden())
            continue;
        // The layout only knows widgets, so the tab is found by comparing pointers with each
        // TabButton.
        for (int tab = 0; tab < ToolBarFrame::TabCount; ++tab)
            if (bar->TabButton(Tab(tab)) == widget)
                row.append(Tab(tab));
    }
    return row;
}

// Turns text ids into the strings of the default set, keeping the order, so that the result can be
// compared directly with ComboTexts.
QStringList TestToolBar::Texts(const QVector<int>& ids)
{
    QStringList texts;
    for (int id : ids)
        texts << TestTexts::Text(id);
    return texts;
}

QStringList TestToolBar::ComboTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Searches all descendants and returns the first label with exactly this text, or null if there is
// none. Callers verify the pointer before they use it.
QLabel* TestToolBar::LabelWithText(QWidget* parent, const QString& text)
{
    for (QLabel* label : parent->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

void TestToolBar::editionRow_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QVector<Tab>>("row");
    // Short names keep each row below on one line, so that orders can be compared by eye.
    const Tab S = ToolBarFrame::TabSearch, U = ToolBarFrame::TabUpgrade, C = ToolBarFrame::TabConfig,
              DI = ToolBarFrame::TabDeviceInfo, IE = ToolBarFrame::TabImportExport,
              PW = ToolBarFrame::TabChangePassword, XL = ToolBarFrame::TabExportExcel,
              EX = ToolBarFrame::TabExtranet, ST = ToolBarFrame::TabStream, OSD = ToolBarFrame::TabOSD,
              FR = ToolBarFrame::TabRecovery, IN = ToolBarFrame::TabInitial, RB = ToolBarFrame::TabReboot,
              CD = ToolBarFrame::TabChangeDevice, AU = ToolBarFrame::TabAutoUpgrade,
              HV = ToolBarFrame::TabHover;
    // Shared by editions 0 and 58, which must stay identical.
    const QVector<Tab> row0 = {S, U, C, ST, OSD, FR, IN, XL, IE, PW, RB};
    QTest::newRow("0") << 0 << row0;
    QTest::newRow("58") << 58 << row0;
    // Editions 4, 6, 46 and 57 show the same ten tabs, each in its own order, so the rows have to
    // be compared as sequences and not as sets.
    QTest::newRow("4") << 4 << QVector<Tab>{S, U, C, IE, ST, OSD, FR, IN, RB, PW};
    QTest::newRow("16") << 16 << QVector<Tab>{S, U, C, IE};
    QTest::newRow("6") << 6 << QVector<Tab>{S, U, C, ST, OSD, FR, IN, IE, PW, RB};
    QTest::newRow("57") << 57 << QVector<Tab>{S, U, C, ST, OSD, FR, IN, IE, RB, PW};
    QTest::newRow("36") << 36 << QVector<Tab>{S, U, C, DI};
    QTest::newRow("22") << 22 << QVector<Tab>{S, U, C, DI, ST};
    QTest::newRow("23") << 23 << QVector<Tab>{S, U, C, ST, OSD, FR, XL, IE, PW, IN, RB, EX};
    // The one row without the upgrade and config tabs; the auto upgrade and hover tabs stand in
    // their places.
    QTest::newRow("33 hover") << 33 << QVector<Tab>{S, AU, HV, FR, IN, IE, PW};
    QTest::newRow("37") << 37 << QVector<Tab>{S, U, C, XL};
    QTest::newRow("38") << 38 << QVector<Tab>{S, U, C, XL, ST, OSD, IN, FR, IE, RB, PW};
    QTest::newRow("39") << 39 << QVector<Tab>{S, U, C, ST, OSD, FR, IE, PW, RB};
    QTest::newRow("40") << 40 << QVector<Tab>{S, U, C, FR, CD};
    QTest::newRow("42") << 42 << QVector<Tab>{S, U, C, EX};
    QTest::newRow("44") << 44 << QVector<Tab>{S, U, C, PW, XL, IE, OSD, ST, IN, RB, EX};
    QTest::newRow("45") << 45 << QVector<Tab>{S, U, C, ST, OSD, FR, IE, PW};
    QTest::newRow("46") << 46 << QVector<Tab>{S, U, C, IN, ST, OSD, FR, IE, PW, RB};
    QTest::newRow("47") << 47 << QVector<Tab>{S, U, C, ST, OSD, FR, IE, PW, RB};
    QTest::newRow("1 default") << 1 << QVector<Tab>{S, U, C};
    // An edition number above the known ones gets the same three tabs as edition 1.
    QTest::newRow("59 above known") << 59 << QVector<Tab>{S, U, C};
}

void TestToolBar::editionRow()
{
    QFETCH(int, edition);
    QFETCH(QVector<Tab>, row);
    auto bar = Make(edition);
    QCOMPARE(VisibleRowInLayoutOrder(bar.get()), row);
    // The developer tab is in none of the rows and must be hidden in each edition tested.
    QVERIFY(bar->TabButton(ToolBarFrame::TabDeveloper)->isHidden());
    QVERIFY(bar->TabButton(ToolBarFrame::TabSearch)->isChecked());
    // Runs over hidden tabs as well, so TabButton has to return a button for every value below
    // TabCount, whatever the edition shows. Equal minimum and maximum heights fix the tab at 38
    // pixels.
    for (int tab = 0; tab < ToolBarFrame::TabCount; ++tab)
    {
        QAbstractButton* button = bar->TabButton(Tab(tab));
        QCOMPARE(button->objectName(), QStringLiteral("PageTabButton"));
        QVERIFY(button->isCheckable());
        QCOMPARE(button->minimumHeight(), 38);
        QCOMPARE(button->maximumHeight(), 38);
    }
}

// The change password tab has columns of its own because its range can differ from that of the
// search tab: in edition 0 it is 101 to 130 against 85 to 110. Where minimum and maximum are
// equal, as with 120 in edition 1, the width is fixed.
void TestToolBar::tabWidths_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("passwordMin");
    QTest::addColumn<int>("passwordMax");
    QTest::newRow("0") << 0 << 85 << 110 << 101 << 130;
    QTest::newRow("53") << 53 << 85 << 110 << 101 << 130;
    QTest::newRow("29") << 29 << 85 << 140 << 101 << 150;
    QTest::newRow("23") << 23 << 101 << 130 << 101 << 130;
    QTest::newRow("46") << 46 << 85 << 110 << 85 << 110;
    QTest::newRow("57") << 57 << 117 << 150 << 117 << 150;
    QTest::newRow("45") << 45 << 108 << 160 << 108 << 160;
    QTest::newRow("1 fixed") << 1 << 120 << 120 << 120 << 120;
    QTest::newRow("40 fixed") << 40 << 120 << 120 << 120 << 120;
}

// The widths are set on hidden tabs too. Edition 1 shows only search, upgrade and config, yet its
// password tab must still report 120.
void TestToolBar::tabWidths()
{
    QFETCH(int, edition);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, passwordMin);
    QFETCH(int, passwordMax);
    auto bar = Make(edition);
    QAbstractButton* search = bar->TabButton(ToolBarFrame::TabSearch);
    QAbstractButton* password = bar->TabButton(ToolBarFrame::TabChangePassword);
    QCOMPARE(search->minimumWidth(), min);
    QCOMPARE(search->maximumWidth(), max);
    QCOMPARE(password->minimumWidth(), passwordMin);
    QCOMPARE(password->maximumWidth(), passwordMax);
    // Edition 0 does not show the hover tab, but the tab still gets the general minimum of 85.
    if (edition == 0)
        QCOMPARE(bar->TabButton(ToolBarFrame::TabHover)->minimumWidth(), 85);
}

// The caption and toolTip columns hold text ids, not strings. They are separate because edition 33
// pairs a different caption with the tool tip on two tabs: 13 with 169 for the password and 63
// with 289 for the reset.
void TestToolBar::captions_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("caption");
    QTest::addColumn<int>("toolTip");
    QTest::newRow("search") << 0 << int(ToolBarFrame::TabSearch) << 10 << 10;
    QTest::newRow("config") << 0 << int(ToolBarFrame::TabConfig) << 83 << 83;
    QTest::newRow("password") << 0 << int(ToolBarFrame::TabChangePassword) << 169 << 169;
    QTest::newRow("password 33") << 33 << int(ToolBarFrame::TabChangePassword) << 13 << 169;
    QTest::newRow("reset") << 0 << int(ToolBarFrame::TabRecovery) << 196 << 196;
    QTest::newRow("reset 33") << 33 << int(ToolBarFrame::TabRecovery) << 63 << 289;
    QTest::newRow("initial") << 0 << int(ToolBarFrame::TabInitial) << 199 << 199;
    QTest::newRow("initial 33") << 33 << int(ToolBarFrame::TabInitial) << 288 << 288;
    QTest::newRow("auto upgrade") << 33 << int(ToolBarFrame::TabAutoUpgrade) << 11 << 11;
    QTest::newRow("hover") << 33 << int(ToolBarFrame::TabHover) << 83 << 83;
    QTest::newRow("remote") << 23 << int(ToolBarFrame::TabExtranet) << 159 << 159;
    QTest::newRow("excel") << 0 << int(ToolBarFrame::TabExportExcel) << 168 << 168;
    QTest::newRow("device change") << 40 << int(ToolBarFrame::TabChangeDevice) << 229 << 229;
}

void TestToolBar::captions()
{
    QFETCH(int, edition);
    QFETCH(int, tab);
    QFETCH(int, caption);
    QFETCH(int, toolTip);
    auto bar = Make(edition);
    QAbstractButton* button = bar->TabButton(Tab(tab));
    QCOMPARE(button->text(), TestTexts::Text(caption));
    QCOMPARE(button->toolTip(), TestTexts::Text(toolTip));
}

// An empty QString in a row means that the style or object name must not be set at all. The
// strings are compared exactly, so even a changed space in the product code makes a row fail.
void TestToolBar::editionStyles_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("labelStyle");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("comboName");
    QTest::addColumn<bool>("boldTabs");
    QTest::newRow("0") << 0 << QString() << QString() << QString() << QString() << false;
    QTest::newRow("10") << 10 << QString() << QString() << "ToolBarEdit"
                        << "ToolBarCombox" << false;
    QTest::newRow("40") << 40 << QString() << QString() << QString() << QString() << true;
    QTest::newRow("54") << 54 << QString() << "FilterLable"
                        << "FilterEdit"
                        << "FilterCombo" << false;
    QTest::newRow("57") << 57 << "color:grey;" << QString() << QString() << QString() << false;
    QTest::newRow("58") << 58 << "color:rgb(222,31,38);" << QString() << QString() << QString() << false;
}

void TestToolBar::editionStyles()
{
    QFETCH(int, edition);
    QFETCH(QString, labelStyle);
    QFETCH(QString, labelName);
    QFETCH(QString, editName);
    QFETCH(QString, comboName);
    QFETCH(bool, boldTabs);
    auto bar = Make(edition);
    // Text 14 is the caption of the filter label, which is looked up by what it shows.
    QLabel* filterLabel = LabelWithText(bar.get(), TestTexts::Text(14));
    QVERIFY(filterLabel);
    QCOMPARE(filterLabel->styleSheet(), labelStyle);
    QCOMPARE(filterLabel->objectName(), labelName);
    QCOMPARE(filterLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(bar->GetFilterEdit()->objectName(), editName);
    QCOMPARE(bar->GetFilterCombo()->objectName(), comboName);
    QCOMPARE(bar->GetFilterEdit()->minimumSize(), QSize(100, 25));
    QCOMPARE(bar->GetFilterEdit()->maximumSize(), QSize(100, 25));
    // Of the rows here only edition 40 expects this rule. It goes to individual tabs: search and
    // change device carry it, while the stream tab stays without a style sheet even there.
    const QString bold = boldTabs ? QStringLiteral("QPushButton{ font: bold;}") : QString();
    QCOMPARE(bar->TabButton(ToolBarFrame::TabSearch)->styleSheet(), bold);
    QCOMPARE(bar->TabButton(ToolBarFrame::TabChangeDevice)->styleSheet(), bold);
    QCOMPARE(bar->TabButton(ToolBarFrame::TabStream)->styleSheet(), QString());
}

// The signal column holds the normalized signature, without spaces or parameter names. Tabs that
// edition 0 does not show use an edition that does, for example 42 for the remote tab and 40 for
// the device change, because the test clicks the button with the mouse.
void TestToolBar::tabSignals_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("search") << 0 << int(ToolBarFrame::TabSearch) << QByteArray("SearchRequest()");
    QTest::newRow("upgrade") << 0 << int(ToolBarFrame::TabUpgrade) << QByteArray("UpgradeRequest()");
    QTest::newRow("config") << 0 << int(ToolBarFrame::TabConfig) << QByteArray("ConfigRequest()");
    QTest::newRow("info") << 13 << int(ToolBarFrame::TabDeviceInfo) << QByteArray("DeviceInfoRequest()");
    QTest::newRow("import") << 0 << int(ToolBarFrame::TabImportExport) << QByteArray("ImportExportRequest()");
    QTest::newRow("password") << 0 << int(ToolBarFrame::TabChangePassword)
                              << QByteArray("ChangePasswordRequest()");
    QTest::newRow("excel") << 0 << int(ToolBarFrame::TabExportExcel) << QByteArray("ExportExcelRequest()");
    QTest::newRow("remote") << 42 << int(ToolBarFrame::TabExtranet) << QByteArray("ExtranetSearchRequest()");
    QTest::newRow("stream") << 0 << int(ToolBarFrame::TabStream) << QByteArray("StreamConfigRequest()");
    QTest::newRow("osd") << 0 << int(ToolBarFrame::TabOSD) << QByteArray("OSDConfigRequest()");
    QTest::newRow("reset") << 0 << int(ToolBarFrame::TabRecovery) << QByteArray("RecoveryDeviceRequest()");
    QTest::newRow("initial") << 0 << int(ToolBarFrame::TabInitial) << QByteArray("InitialDeviceRequest()");
    QTest::newRow("reboot") << 0 << int(ToolBarFrame::TabReboot) << QByteArray("RebootDeviceRequest()");
    QTest::newRow("change") << 40 << int(ToolBarFrame::TabChangeDevice)
                            << QByteArray("ChangeDeviceRequest()");
    QTest::newRow("auto") << 33 << int(ToolBarFrame::TabAutoUpgrade)
                          << QByteArray("AutoUpgradePageRequest()");
}

void TestToolBar::tabSignals()
{
    QFETCH(int, edition);
    QFETCH(int, tab);
    QFETCH(QByteArray, signal);
    auto bar = Make(edition);
    bar->show();
    // The leading "2" is what the SIGNAL() macro puts before a signature. Adding it by hand lets
    // the signal name come from the data row.
    QSignalSpy spy(bar.get(), QByteArray("2" + signal).constData());
    // A misspelt or renamed signal leaves the spy invalid; without this check it would only show
    // up as a count of 0.
    QVERIFY(spy.isValid());
    QAbstractButton* button = bar->TabButton(Tab(tab));
    QTest::mouseClick(button, Qt::LeftButton);
    // One click gives exactly one signal. The search tab is already checked when the bar starts,
    // so its row also shows that clicking the current tab again still sends the request.
    QCOMPARE(spy.count(), 1);
    QVERIFY(button->isChecked());
    // Search is checked at the start, so finding it unchecked now shows that the tabs exclude each
    // other.
    if (tab != ToolBarFrame::TabSearch)
        QVERIFY(!bar->TabButton(ToolBarFrame::TabSearch)->isChecked());
}

// The view column is the index set in the protocol combo, where 1 is the ONVIF view. The ids are
// in combo order. Edition 43 leaves out 33 and edition 40 leaves out 34, while the ONVIF view cuts
// the full list down to 32 alone.
void TestToolBar::filterLists_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<QVector<int>>("ids");
    QTest::newRow("full") << 0 << 0 << false << QVector<int>{32, 33, 34, 260, 259};
    QTest::newRow("full 43") << 43 << 0 << false << QVector<int>{32, 34, 260, 259};
    QTest::newRow("full 40") << 40 << 0 << false << QVector<int>{32, 33, 260, 259};
    QTest::newRow("full onvif") << 20 << 1 << false << QVector<int>{32};
    QTest::newRow("reduced") << 0 << 0 << true << QVector<int>{32, 34, 260};
    QTest::newRow("reduced onvif") << 20 << 1 << true << QVector<int>{32, 260};
}

void TestToolBar::filterLists()
{
    QFETCH(int, edition);
    QFETCH(int, view);
    QFETCH(bool, reduced);
    QFETCH(QVector<int>, ids);
    auto bar = Make(edition);
    bar->GetProtocolCombo()->setCurrentIndex(view);
    // Moves to the last entry first, so that the later check for index 0 proves a reset wherever
    // the list has more than one entry.
    bar->GetFilterCombo()->setCurrentIndex(bar->GetFilterCombo()->count() - 1);
    bar->FillFilterComboForPage(reduced);
    QCOMPARE(ComboTexts(bar->GetFilterCombo()), Texts(ids));
    QCOMPARE(bar->GetFilterCombo()->currentIndex(), 0);
    // A retranslation keeps the list the page asked for.
    QEvent event(EVENT_LANGUAGE_CHANGED);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the result can be checked on the next line.
    QCoreApplication::sendEvent(bar.get(), &event);
    QCOMPARE(ComboTexts(bar->GetFilterCombo()), Texts(ids));
}

// The position in kinds is the combo index and the value is the column kind expected there. For
// the upgrade tab in edition 44, index 2 gives 4 and index 3 gives 6, while edition 0 gives 3 and
// 4. Two indices may share a kind, as 3 and 4 do for the import tab in edition 43.
void TestToolBar::filterColumn_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QVector<int>>("kinds"); // for combo indices 0..4
    QTest::newRow("search") << 0 << int(ToolBarFrame::TabSearch) << QVector<int>{1, 2, 4, 5, 7};
    QTest::newRow("search 40") << 40 << int(ToolBarFrame::TabSearch) << QVector<int>{1, 2, 4, 6, 7};
    QTest::newRow("search 43") << 43 << int(ToolBarFrame::TabSearch) << QVector<int>{1, 2, 4, 6, 7};
    QTest::newRow("upgrade") << 0 << int(ToolBarFrame::TabUpgrade) << QVector<int>{1, 2, 3, 4, 5};
    QTest::newRow("upgrade 40") << 40 << int(ToolBarFrame::TabUpgrade) << QVector<int>{1, 2, 3, 4, 6};
    QTest::newRow("upgrade 44") << 44 << int(ToolBarFrame::TabUpgrade) << QVector<int>{1, 2, 4, 6, 5};
    QTest::newRow("import 43") << 43 << int(ToolBarFrame::TabImportExport) << QVector<int>{1, 2, 4, 5, 5};
    QTest::newRow("reboot 44") << 44 << int(ToolBarFrame::TabReboot) << QVector<int>{1, 2, 4, 5, 5};
    QTest::newRow("excel 0") << 0 << int(ToolBarFrame::TabExportExcel) << QVector<int>{1, 2, 4, 5, 7};
    QTest::newRow("excel 43") << 43 << int(ToolBarFrame::TabExportExcel) << QVector<int>{1, 3, 4, 6, 5};
    QTest::newRow("excel 37") << 37 << int(ToolBarFrame::TabExportExcel) << QVector<int>{1, 2, 3, 4, 5};
    QTest::newRow("remote 23") << 23 << int(ToolBarFrame::TabExtranet) << QVector<int>{1, 2, 4, 5, 7};
    QTest::newRow("remote 43") << 43 << int(ToolBarFrame::TabExtranet) << QVector<int>{1, 2, 4, 6, 5};
    QTest::newRow("remote 42") << 42 << int(ToolBarFrame::TabExtranet) << QVector<int>{1, 2, 3, 4, 5};
    QTest::newRow("stream 43") << 43 << int(ToolBarFrame::TabStream) << QVector<int>{1, 3, 4, 4, 5};
    QTest::newRow("initial 46") << 46 << int(ToolBarFrame::TabInitial) << QVector<int>{1, 3, 4, 5, 6};
    QTest::newRow("initial 43") << 43 << int(ToolBarFrame::TabInitial) << QVector<int>{1, 2, 4, 5, 5};
    QTest::newRow("change 40") << 40 << int(ToolBarFrame::TabChangeDevice) << QVector<int>{1, 2, 3, 5, 5};
    QTest::newRow("hover 33") << 33 << int(ToolBarFrame::TabHover) << QVector<int>{1, 2, 3, 4, 5};
}

void TestToolBar::filterColumn()
{
    QFETCH(int, edition);
    QFETCH(int, tab);
    QFETCH(QVector<int>, kinds);
    auto bar = Make(edition);
    // Checking the tab directly is enough, because the result depends on which tab is checked and
    // not on a click. The bar can therefore stay unshown.
    bar->TabButton(Tab(tab))->setChecked(true);
    QComboBox* combo = bar->GetFilterCombo();
    // The kinds depend on the index alone; five entries make every index reachable.
    combo->clear();
    combo->addItems({"a", "b", "c", "d", "e"});
    for (int index = 0; index < 5; ++index)
    {
        combo->setCurrentIndex(index);
        QCOMPARE(bar->GetFilterColumn(), kinds.at(index));
    }
}

// The first loop lists editions that show the protocol combo, the second editions that keep it
// hidden. Rows are named after the edition, so no number should appear in both.
void TestToolBar::protocolCombo_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("shown");
    for (int e : {13, 20, 26, 34, 36, 37, 38, 39, 42, 53})
        QTest::newRow(qPrintable(QString::number(e))) << e << true;
    for (int e : {0, 1, 33, 40, 43, 47, 58})
        QTest::newRow(qPrintable(QString::number(e))) << e << false;
}

void TestToolBar::protocolCombo()
{
    QFETCH(int, edition);
    QFETCH(bool, shown);
    auto bar = Make(edition);
    // Negating isHidden() works on a bar that was never shown; isVisible() would report false in
    // every edition.
    QCOMPARE(!bar->GetProtocolCombo()->isHidden(), shown);
    QCOMPARE(!bar->GetProtocolLabel()->isHidden(), shown);
    QCOMPARE(bar->GetProtocolLabel()->text(), TestTexts::Text(136));
    // The combo is filled in editions that hide it as well, so code may read its index, which
    // starts at 0, without asking for the edition first.
    QCOMPARE(ComboTexts(bar->GetProtocolCombo()), Texts({137, 138}));
    QCOMPARE(bar->GetProtocolCombo()->currentIndex(), 0);
    QCOMPARE(bar->GetProtocolCombo()->maximumHeight(), 25);
}

void TestToolBar::protocolComboWidth_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("langPosition");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("20 pos 0") << 20 << 0 << 105 << 105;
    QTest::newRow("42 pos 0") << 42 << 0 << 105 << 105;
    QTest::newRow("20 pos 1") << 20 << 1 << 105 << 105;
    QTest::newRow("20 pos 2") << 20 << 2 << 120 << QWIDGETSIZE_MAX;
}

void TestToolBar::protocolComboWidth()
{
    QFETCH(int, edition);
    QFETCH(int, langPosition);
    QFETCH(int, min);
    QFETCH(int, max);
    auto bar = Make(edition, langPosition);
    QComboBox* combo = bar->GetProtocolCombo();
    // At construction and after every retranslation alike.
    for (int round = 0; round < 3; ++round)
    {
        QCOMPARE(combo->minimumWidth(), min);
        QCOMPARE(combo->maximumWidth(), max);
        QEvent event(EVENT_LANGUAGE_CHANGED);
        QCoreApplication::sendEvent(bar.get(), &event);
    }
    // Through another language and back.
    LKAppSetting::Instance()->m_nCurLang = langPosition == 2 ? 0 : 2;
    QEvent away(EVENT_LANGUAGE_CHANGED);
    QCoreApplication::sendEvent(bar.get(), &away);
    LKAppSetting::Instance()->m_nCurLang = langPosition;
    QEvent back(EVENT_LANGUAGE_CHANGED);
    QCoreApplication::sendEvent(bar.get(), &back);
    QCOMPARE(combo->minimumWidth(), min);
    QCOMPARE(combo->maximumWidth(), max);
}

void TestToolBar::onvifViewLeavesSearchOnly()
{
    auto bar = Make(20);
    bar->FillFilterComboForPage(false);
    // Starts away from index 0, so that swapping in the single ONVIF entry really moves the index
    // and the change has to be reported.
    bar->GetFilterCombo()->setCurrentIndex(3);
    // Both spies are created after the setup so that the index change above is not counted.
    QSignalSpy protocol(bar.get(), &ToolBarFrame::ProtocolIndexChangedRequest);
    QSignalSpy filter(bar.get(), &ToolBarFrame::FilterIndexChangedRequest);
    bar->GetProtocolCombo()->setCurrentIndex(1);
    QCOMPARE(protocol.count(), 1);
    // The new filter list is there before the window asks for the kind.
    QCOMPARE(ComboTexts(bar->GetFilterCombo()), Texts({32}));
    // Replacing the list must reach the window as one change, not as one signal for each step of
    // clearing and refilling.
    QCOMPARE(filter.count(), 1);
    bar->ShowProtocolButtons(false);
    QCOMPARE(VisibleRowInLayoutOrder(bar.get()), QVector<Tab>{ToolBarFrame::TabSearch});
    // Showing the buttons again brings back the row of the edition and not every tab, so the
    // remote tab, which edition 20 does not have, stays hidden.
    bar->ShowProtocolButtons(true);
    QCOMPARE(VisibleRowInLayoutOrder(bar.get()),
             (QVector<Tab>{ToolBarFrame::TabSearch, ToolBarFrame::TabUpgrade, ToolBarFrame::TabConfig}));
    QVERIFY(bar->TabButton(ToolBarFrame::TabExtranet)->isHidden());
}

void TestToolBar::retranslateKeepsIndices()
{
    auto bar = Make(20);
    // An index other than 0 is needed here, since refilling a combo would end at 0 by itself and
    // hide a lost selection.
    bar->GetFilterCombo()->setCurrentIndex(2);
    QSignalSpy filter(bar.get(), &ToolBarFrame::FilterIndexChangedRequest);
    QSignalSpy protocol(bar.get(), &ToolBarFrame::ProtocolIndexChangedRequest);
    // The other text set has to be loaded before the event is sent, because the bar fetches its
    // new captions while it handles the event.
    m_texts->Reload(QStringLiteral("L"));
    QEvent event(EVENT_LANGUAGE_CHANGED);
    QCoreApplication::sendEvent(bar.get(), &event);
    // Puts the default set back before the first check. A failing QCOMPARE leaves the function at
    // once, and the tests that follow would then run with the "L" texts. The checks below
    // therefore name "L" explicitly.
    m_texts->Reload(QStringLiteral("T"));
    QCOMPARE(bar->GetFilterCombo()->currentIndex(), 2);
    QCOMPARE(bar->GetFilterCombo()->itemText(2), TestTexts::Text(34, QStringLiteral("L")));
    QCOMPARE(bar->TabButton(ToolBarFrame::TabSearch)->text(), TestTexts::Text(10, QStringLiteral("L")));
    QCOMPARE(bar->GetProtocolCombo()->itemText(1), TestTexts::Text(138, QStringLiteral("L")));
    QCOMPARE(bar->GetProtocolCombo()->currentIndex(), 0);
    // The combos get new texts, but the selection is the same, so the window must not be told of
    // any change.
    QCOMPARE(filter.count(), 0);
    QCOMPARE(protocol.count(), 0);
    // The event above was sent directly to the bar, so this test would not notice a bar missing
    // from the receivers; hence the separate check.
    QVERIFY(LKAppSetting::Instance()->Receivers().contains(bar.get()));
}

// Edition 33 brings in the hover tab and edition 47 the auto refresh box.
void TestToolBar::enabledState_data()
{
    QTest::addColumn<int>("edition");
    QTest::newRow("0") << 0;
    QTest::newRow("33") << 33;
    QTest::newRow("47") << 47;
}

void TestToolBar::enabledState()
{
    QFETCH(int, edition);
    auto bar = Make(edition);
    bar->SetToolBarEnabled(false);
    for (int tab = 0; tab < ToolBarFrame::TabCount; ++tab)
        QVERIFY(!bar->TabButton(Tab(tab))->isEnabled());
    QVERIFY(!bar->GetFilterEdit()->isEnabled());
    QVERIFY(!bar->GetFilterCombo()->isEnabled());
    QVERIFY(!bar->GetProtocolCombo()->isEnabled());
    // The box exists in only one of these three editions and the getter returns null in the
    // others, so it needs a check before each use.
    QCOMPARE(bar->GetAutoRefreshBox() != nullptr, edition == 47);
    // Disabling the bar leaves the auto refresh box usable, unlike the tabs and the filter and
    // protocol controls.
    if (bar->GetAutoRefreshBox())
        QVERIFY(bar->GetAutoRefreshBox()->isEnabled());
    bar->SetToolBarEnabled(true);
    // Enabling covers all tabs, hidden ones included, to mirror the loop above.
    for (int tab = 0; tab < ToolBarFrame::TabCount; ++tab)
        QVERIFY(bar->TabButton(Tab(tab))->isEnabled());
    QVERIFY(bar->GetFilterEdit()->isEnabled());
    QVERIFY(bar->GetProtocolCombo()->isEnabled());
}

void TestToolBar::autoRefresh()
{
    auto bar = Make(47);
    QCheckBox* box = bar->GetAutoRefreshBox();
    QVERIFY(box);
    QVERIFY(LabelWithText(bar.get(), TestTexts::Text(262)));
    box->setChecked(true);
    QVERIFY(LKAppSetting::Instance()->IsAutoRefreshRunning());
    box->setChecked(false);
    QVERIFY(!LKAppSetting::Instance()->IsAutoRefreshRunning());

    // Edition 0 has no box to tick, so the slot is called directly. It must ignore the request
    // there and leave the shared refresh stopped.
    auto other = Make(0);
    other->OnAutoRefresh(true);
    QVERIFY(!LKAppSetting::Instance()->IsAutoRefreshRunning());
}

// --- hover menu (edition 33) ---

void TestToolBar::hoverShowsOnlyWhenCheckedAndEnabled()
{
    auto bar = ShownHoverBar();
    QVERIFY(bar->isVisible());
    HoverButton* hover = bar->GetHoverButton();
    // The event is built by hand so that the test does not depend on the real mouse. The same
    // object is sent three times, with only the state of the tab and the bar changing in between.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(hover->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(hover, &enter);
    QVERIFY(!hover->GetDialog()->isVisible()); // another tab is checked

    // From here the tab is checked, so the disabled bar is the only thing left that can hold the
    // menu back.
    hover->setChecked(true);
    bar->SetToolBarEnabled(false);
    QCoreApplication::sendEvent(hover, &enter);
    QVERIFY(!hover->GetDialog()->isVisible()); // batch running

    bar->SetToolBarEnabled(true);
    QCoreApplication::sendEvent(hover, &enter);
    HoverDialog* menu = hover->GetDialog();
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->size(), QSize(360, 50));
    // The menu is centred under the button. Half of its width of 360 is 180, so under a button 100
    // wide it starts at 50 - 180 = -130, that is 130 pixels to the left of the button, with its
    // top at the button's lower edge.
    QCOMPARE(menu->pos(), hover->mapToGlobal(QPoint(hover->width() / 2 - 180, hover->height())));
    const QList<QPushButton*> entries = menu->findChildren<QPushButton*>();
    QCOMPARE(entries.size(), 3);
    QStringList captions;
    for (QPushButton* entry : entries)
    {
        QCOMPARE(entry->objectName(), QStringLiteral("PageHoverTabButton"));
        captions << entry->text();
    }
    // findChildren returns the entries in the order they became children, so this comparison also
    // fixes their order. The tests below pick entries by that index.
    QCOMPARE(captions, Texts({83, 171, 180}));
    menu->hide();
}

void TestToolBar::hoverLeaveWithoutChoiceRestoresTab()
{
    auto bar = ShownHoverBar();
    QVERIFY(bar->isVisible());
    HoverButton* hover = bar->GetHoverButton();
    QAbstractButton* reset = bar->TabButton(ToolBarFrame::TabRecovery);
    // Selects the reset tab first, so that coming back to it cannot be confused with a fallback to
    // the search tab, which is checked at the start.
    QTest::mouseClick(reset, Qt::LeftButton);
    QTest::mouseClick(hover, Qt::LeftButton); // checks it and shows the menu
    QVERIFY(hover->isChecked());
    QVERIFY(hover->GetDialog()->isVisible());

    QSignalSpy chosen(hover, &HoverButton::HoverHasClickedBtn);
    // A Leave event carries no position, so the cursor has to be moved before it is sent. The next
    // test sends the same event with the cursor over the menu, and there the menu stays open.
    QCursor::setPos(bar->mapToGlobal(QPoint(1, 1))); // away from the popup
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(hover, &leave);
    QVERIFY(!hover->GetDialog()->isVisible());
    QCOMPARE(chosen.count(), 1);
    // The argument tells whether an entry was chosen. False makes the bar check the earlier tab
    // again.
    QCOMPARE(chosen.at(0).at(0).toBool(), false);
    QVERIFY(reset->isChecked());
    QVERIFY(!hover->isChecked());
}

void TestToolBar::hoverLeaveIntoPopupKeepsItOpen()
{
    auto bar = ShownHoverBar();
    QVERIFY(bar->isVisible());
    HoverButton* hover = bar->GetHoverButton();
    QTest::mouseClick(hover, Qt::LeftButton);
    HoverDialog* menu = hover->GetDialog();
    QVERIFY(menu->isVisible());
    // The centre of the menu stands for a user moving from the button down into the popup, which
    // must not close on the way.
    QCursor::setPos(menu->frameGeometry().center());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(hover, &leave);
    QVERIFY(menu->isVisible());

    // Leaving the popup without a choice closes it and gives the search tab back.
    QSignalSpy any(menu, &HoverDialog::ClickedAnyBtn);
    // This time the event goes to the menu itself. The cursor still lies over its centre, so
    // leaving the menu closes it without regard to the cursor position.
    QCoreApplication::sendEvent(menu, &leave);
    QVERIFY(!menu->isVisible());
    QCOMPARE(any.count(), 1);
    QCOMPARE(any.at(0).at(0).toBool(), false);
    // No other tab was clicked before the hover tab, so the one to return to is the search tab
    // from the start.
    QVERIFY(bar->TabButton(ToolBarFrame::TabSearch)->isChecked());
    QVERIFY(!hover->isChecked());
}

void TestToolBar::hoverChoiceKeepsHoverTab()
{
    auto bar = ShownHoverBar();
    QVERIFY(bar->isVisible());
    HoverButton* hover = bar->GetHoverButton();
    QTest::mouseClick(hover, Qt::LeftButton);
    HoverDialog* menu = hover->GetDialog();
    // The menu is a window of its own and gets a mouse click next, so the test waits until it is
    // really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QSignalSpy second(bar.get(), &ToolBarFrame::OnClickHoverSecondRequest);
    QSignalSpy first(bar.get(), &ToolBarFrame::OnClickHoverFirstRequest);
    QList<QPushButton*> entries = menu->findChildren<QPushButton*>();
    // Entry 1 is the second one, so only the second request may be sent and the checked index
    // becomes 1.
    QTest::mouseClick(entries.at(1), Qt::LeftButton);
    QCOMPARE(second.count(), 1);
    QCOMPARE(first.count(), 0);
    QCOMPARE(hover->GetCheckedIndex(), 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(menu, &leave);
    QVERIFY(!menu->isVisible());
    // The same Leave event as in the test before, but an entry was chosen, so the hover tab stays
    // checked.
    QVERIFY(hover->isChecked());
    // The hover tab is now the one to come back to.
    QTest::mouseClick(hover, Qt::LeftButton);
    // Opens and leaves the menu again without a new choice. The tab restored is the hover tab
    // itself, because the earlier choice made it the current one.
    QCoreApplication::sendEvent(menu, &leave);
    QVERIFY(hover->isChecked());
}

void TestToolBar::otherTabResetsHoverMenu()
{
    auto bar = ShownHoverBar();
    QVERIFY(bar->isVisible());
    HoverButton* hover = bar->GetHoverButton();
    QTest::mouseClick(hover, Qt::LeftButton);
    HoverDialog* menu = hover->GetDialog();
    // Takes the last entry, since index 2 cannot be mistaken for the 0 that the button returns
    // when its tab is not checked.
    QTest::mouseClick(menu->findChildren<QPushButton*>().at(2), Qt::LeftButton);
    QCOMPARE(hover->GetCheckedIndex(), 2);
    menu->hide();
    QTest::mouseClick(bar->TabButton(ToolBarFrame::TabInitial), Qt::LeftButton);
    // The two getters differ once another tab is active: the menu reports -1 for no entry, while
    // the button reports 0. A 0 from the button therefore means the first entry only as long as
    // its tab is checked.
    QCOMPARE(menu->GetCheckedIndex(), -1);
    QCOMPARE(hover->GetCheckedIndex(), 0); // not the checked tab
    // The index alone does not show that the entries were really unchecked, so each button is
    // looked at as well.
    for (QPushButton* entry : menu->findChildren<QPushButton*>())
        QVERIFY(!entry->isChecked());
}

void TestToolBar::hoverFirstEntry()
{
    // Works without a visible bar, as no mouse or popup is involved.
    auto bar = Make(33);
    HoverButton* hover = bar->GetHoverButton();
    hover->CheckFirstEntry();
    // Asks the menu and not the button, because the button would give 0 here whether or not the
    // first entry had been checked.
    QCOMPARE(hover->GetDialog()->GetCheckedIndex(), -1); // not the checked tab
    hover->setChecked(true);
    // The same call takes effect now that the hover tab is checked, and both getters agree on 0.
    hover->CheckFirstEntry();
    QCOMPARE(hover->GetCheckedIndex(), 0);
    QCOMPARE(hover->GetDialog()->GetCheckedIndex(), 0);
}

// The bar is made of widgets, which need a QApplication; this macro creates one before the tests
// run.
QTEST_MAIN(TestToolBar)
#include "tst_toolbar.moc"
