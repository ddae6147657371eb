/*
 * Builds a check box table for a given page, edition and column layout, drives it with synthetic
 * mouse, wheel and leave events, and compares what the header, the model and the device records
 * then hold. Build() joins the pieces: devices go into the model, the model's sort proxy goes into
 * the view, and the tests click at points computed from the shown layout. It has to run first in a
 * test, because the view and model are null and the row list is stale until then. Check states are
 * mostly compared as numbers, following Qt::CheckState: 0 unchecked, 1 partly checked, 2 checked.
 */
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxHeaderView.h"
#include "devicetable/CheckBoxTableDelegate.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "tests/devicetable/TestDevices.h"
#include "tests/devicetable/TestTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <memory>

// The view, its header and delegate, driven by mouse events on an offscreen window.
class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls init() and cleanup() around each test function, and around each data row of a
    // test that has several, so no row sees the devices or the view of the one before.
    void init();
    void cleanup();

    // QtTest runs a slot ending in _data first, to fill the table for the slot of the same name,
    // which then runs once per table row.
    void headerBoxChecksVisibleRows_data();
    void headerBoxChecksVisibleRows();
    void headerBoxFollowsScrolling();
    void headerBoxFollowsMovedSection();
    void pressBesideBoxSorts();
    void noBoxesWithoutCheckColumn();
    void rowBoxClicks();
    void httpsBoxes_data();
    void httpsBoxes();
    void hoverFollowsSortedRows();
    void editionLook();
    void sameNameRefusalReportedAfterTheCheck();

private:
    // A column of -1 means that the table has no such column. The edition goes into the
    // application-wide settings object, not into the view.
    void Build(int pageMode, int edition, int checkColumn, int httpsColumn, int rows);
    QPoint HeaderBoxCentre(int section) const;
    QPoint RowBoxCentre(int viewRow, int column) const;
    void ClickHeader(const QPoint& pos);

    std::unique_ptr<TestTexts> m_texts;
    // Declared before m_view so that it is destroyed after it: the model behind the view works on
    // pointers to these devices.
    std::unique_ptr<TestDevices> m_devices;
    std::unique_ptr<CheckBoxTableView> m_view;
    // Not deleted by this class; cleanup() nulls it as soon as the view is gone.
    CheckBoxTableModel* m_model = nullptr;
    // Devices in the order they were added, whatever the view's sorting or filter. The pointers
    // belong to m_devices and dangle from the next init() until Build() fills the list again.
    QList<DeviceInfo*> m_rows;
};

void TestTableView::initTestCase()
{
    m_texts = std::make_unique<TestTexts>();
    // QSignalSpy stores signal arguments by their meta type, so the type must be registered before
    // a spy watches a signal that carries a check state.
    qRegisterMetaType<Qt::CheckState>();
}

void TestTableView::init()
{
    // Assigning here destroys the previous test's devices. That is why cleanup() has to drop the
    // view first.
    m_devices = std::make_unique<TestDevices>();
}

void TestTableView::cleanup()
{
    m_view.reset();
    m_model = nullptr;
}

void TestTableView::Build(int pageMode, int edition, int checkColumn, int httpsColumn, int rows)
{
    // Set before the view and model exist, so that anything read during their construction already
    // sees this edition. It is not put back afterwards; the next Build() overwrites it.
    LKAppSetting::Instance()->m_nCompany = edition;
    m_view = std::make_unique<CheckBoxTableView>();
    m_model = new CheckBoxTableModel(m_view.get(), pageMode, checkColumn);
    if (httpsColumn >= 0)
        m_view->SetCheckModelWithHttps(m_model->GetSortProxy(), checkColumn, httpsColumn);
    else
        m_view->SetCheckModel(m_model->GetSortProxy(), checkColumn);
    m_rows = m_devices->AddMany(rows);
    m_model->SetDeviceList(m_rows);
    m_view->resize(900, 400);
    m_view->show();
    // Waits until the window is shown, since the tests click at positions taken from its layout. A
    // failing QVERIFY returns only from Build(), so the calling test still runs on.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

QPoint TestTableView::HeaderBoxCentre(int section) const
{
    // The header works the rectangle out itself, in viewport coordinates, so the point stays right
    // after scrolling or moving sections.
    return m_view->Header()->GetCheckBoxRect(section).center();
}

QPoint TestTableView::RowBoxCentre(int viewRow, int column) const
{
    // Asks the style where it would put a centred check indicator in this cell, instead of
    // assuming a pixel position. The answer does not depend on a box being drawn, so tests can
    // also click where a box would be and expect nothing to happen.
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    option.rect = m_view->visualRect(m_view->model()->index(viewRow, column));
    // Without this feature flag the style reserves no room for an indicator and the rectangle
    // would be of no use.
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.widget = m_view.get();
    option.displayAlignment = Qt::AlignCenter;
    return m_view->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_view.get())
        .center();
}

void TestTableView::ClickHeader(const QPoint& pos)
{
    // A header view is a scroll area and takes its mouse events through the viewport, so pos is
    // counted from the visible left edge.
    QTest::mouseClick(m_view->Header()->viewport(), Qt::LeftButton, {}, pos);
}

void TestTableView::headerBoxChecksVisibleRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("preChecked"); // view rows checked before the press
    QTest::addColumn<int>("visible");
    QTest::newRow("none checked") << "" << 0 << 6;
    QTest::newRow("partly checked") << "" << 2 << 6;
    // The pattern matches texts ending in dev0, dev2 or dev4, which leaves 3 of the 6 rows for the
    // header box to act on.
    QTest::newRow("filter active") << "dev[024]$" << 1 << 3;
}

void TestTableView::headerBoxChecksVisibleRows()
{
    QFETCH(QString, filter);
    QFETCH(int, preChecked);
    QFETCH(int, visible);
    Build(PAGE_REBOOT, 0, 0, -1, 6);
    m_model->GetSortProxy()->SetFilterKeyColumn(4);
    m_model->GetSortProxy()->SetFilterText(filter);
    for (int row = 0; row < preChecked; ++row)
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(row, 0));
    // Partly checked is judged on the rows in view: 2 of 6 and, with the filter, 1 of 3 both give
    // 1.
    QCOMPARE(m_view->GetHeadCheckState(), preChecked == 0 ? 0 : 1);

    // Created after the single row clicks, so that it counts only what the header presses cause.
    QSignalSpy changed(m_view.get(), &CheckBoxTableView::headCheckChanged);
    ClickHeader(HeaderBoxCentre(0));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(m_view->GetHeadCheckState(), 2);
    QList<DeviceInfo*> out;
    m_model->GetCheckedDevices(out);
    QCOMPARE(out.size(), visible);
    QCOMPARE(m_model->GetSortProxy()->sortColumn(), -1); // the press did not sort

    ClickHeader(HeaderBoxCentre(0));
    QCOMPARE(changed.at(1).at(0).value<Qt::CheckState>(), Qt::Unchecked);
    // The list still holds the devices from the first press, so this also needs
    // GetCheckedDevices() to replace the contents and not append to them.
    m_model->GetCheckedDevices(out);
    QVERIFY(out.isEmpty());
    // Goes through all the devices, including those the filter hides, which must not have been
    // checked on the way.
    for (DeviceInfo* device : qAsConst(m_rows))
        QCOMPARE(device->RowState(PAGE_REBOOT).checkState, 0);
}

void TestTableView::headerBoxFollowsScrolling()
{
    Build(PAGE_SEARCH, 0, 0, -1, 3);
    m_view->resize(300, 300);
    // Makes the scroll bar count pixels. Per item, the value 8 below would mean eight columns.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, 120);
    // Lets pending layout work run, so that the scroll bar has its new range before it is read.
    QCoreApplication::processEvents();
    QScrollBar* bar = m_view->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // With 8 pixels scrolled away, viewport x 12 is x 20 of the section, past the box, while
    // viewport x 1 is x 9, inside it. The box starts 3 pixels into the section, so its left edge
    // is now at -5.
    bar->setValue(8);
    QCOMPARE(m_view->Header()->offset(), 8);
    const QRect box = m_view->Header()->GetCheckBoxRect(0);
    QCOMPARE(box.left(), 3 - 8);
    // Where the box was before the scroll there is none any more...
    ClickHeader(QPoint(12, 12));
    QCOMPARE(m_view->GetHeadCheckState(), 0);
    // ...and the part still shown is the box.
    ClickHeader(QPoint(1, 12));
    QCOMPARE(m_view->GetHeadCheckState(), 2);
}

void TestTableView::headerBoxFollowsMovedSection()
{
    Build(PAGE_REBOOT, 0, 0, -1, 3);
    m_view->Header()->resizeSection(0, 60);
    m_view->Header()->resizeSection(1, 150);
    // moveSection() takes visual positions, whereas the other calls here take logical sections.
    // The order shown becomes 1, 2, 0, and x 9 now falls into logical section 1.
    m_view->Header()->moveSection(0, 2); // logical 0 now shown third
    QCoreApplication::processEvents();
    const int left = m_view->Header()->sectionViewportPosition(0);
    QCOMPARE(m_view->Header()->GetCheckBoxRect(0).left(), left + 3);
    ClickHeader(QPoint(9, 12)); // the old place is now the IP section
    QCOMPARE(m_view->GetHeadCheckState(), 0);
    ClickHeader(HeaderBoxCentre(0));
    QCOMPARE(m_view->GetHeadCheckState(), 2);
}

void TestTableView::pressBesideBoxSorts()
{
    // Twelve rows, so that turning the order round puts a different address on top.
    Build(PAGE_REBOOT, 0, 0, -1, 12);
    CheckBoxHeaderView* header = m_view->Header();
    const QRect ipSection(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());
    ClickHeader(ipSection.center());
    QCOMPARE(m_model->GetSortProxy()->sortColumn(), 1);
    // The direction of the first sort is left open; the second press only has to reverse it.
    const Qt::SortOrder first = header->sortIndicatorOrder();
    const QString firstIp = m_view->model()->index(0, 1).data().toString();
    ClickHeader(ipSection.center());
    QVERIFY(header->sortIndicatorOrder() != first);
    QVERIFY(m_view->model()->index(0, 1).data().toString() != firstIp);
    // Beside the box in the check section: a normal section press.
    ClickHeader(QPoint(header->sectionSize(0) - 4, 20));
    QCOMPARE(m_model->GetSortProxy()->sortColumn(), 0);
    QCOMPARE(m_view->GetHeadCheckState(), 0);
}

void TestTableView::noBoxesWithoutCheckColumn()
{
    Build(PAGE_SEARCH, 0, -1, -1, 3);
    QSignalSpy changed(m_view.get(), &CheckBoxTableView::headCheckChanged);
    // The same point that hits the box in a table whose check column is 0.
    ClickHeader(QPoint(9, 12));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_model->GetSortProxy()->sortColumn(), 0); // acted as a section press
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(0, 0));
    for (DeviceInfo* device : qAsConst(m_rows))
        QCOMPARE(device->RowState(PAGE_SEARCH).checkState, 0);
    auto* delegate = qobject_cast<CheckBoxTableDelegate*>(m_view->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->m_nCheckColumn, -1);
}

void TestTableView::rowBoxClicks()
{
    Build(PAGE_REBOOT, 0, 0, -1, 3);
    // Descending order makes view rows and device order run against each other: view row 0 is
    // m_rows[2] and view row 2 is m_rows[0]. A click that skipped the mapping through the proxy
    // would check the wrong device.
    m_view->sortByColumn(1, Qt::DescendingOrder);
    QSignalSpy header(m_model, &CheckBoxTableModel::dataChangeToheader);
    // A press beside the box in the same cell checks nothing.
    const QRect cell = m_view->visualRect(m_view->model()->index(0, 0));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QCOMPARE(header.count(), 0);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(0, 0));
    // View row 0 is the highest address when sorted descending.
    QCOMPARE(m_rows.at(2)->RowState(PAGE_REBOOT).checkState, 2);
    QCOMPARE(m_view->GetHeadCheckState(), 1);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(1, 0));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(2, 0));
    QCOMPARE(m_view->GetHeadCheckState(), 2);
    QCOMPARE(header.last().at(0).value<Qt::CheckState>(), Qt::Checked);
    // Unchecking one of three checked rows takes the header from 2 back to 1.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(2, 0));
    QCOMPARE(m_rows.at(0)->RowState(PAGE_REBOOT).checkState, 0);
    QCOMPARE(m_view->GetHeadCheckState(), 1);
    // The right button never toggles.
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, RowBoxCentre(2, 0));
    QCOMPARE(m_rows.at(0)->RowState(PAGE_REBOOT).checkState, 0);
}

void TestTableView::httpsBoxes_data()
{
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("boxes");
    // Page and edition decide together: 20 gives boxes on the remote search page but not on the
    // password page, and 22 gives none on remote search. The int casts keep each cell's type equal
    // to the declared column type, which QtTest insists on.
    QTest::newRow("remote 20") << int(PAGE_REMOTE_SEARCH) << 20 << true;
    QTest::newRow("search 42") << int(PAGE_SEARCH) << 42 << true;
    QTest::newRow("remote 22") << int(PAGE_REMOTE_SEARCH) << 22 << false;
    QTest::newRow("password 20") << int(PAGE_CHANGE_PASSWORD) << 20 << false;
}

void TestTableView::httpsBoxes()
{
    QFETCH(int, pageMode);
    QFETCH(int, edition);
    QFETCH(bool, boxes);
    Build(pageMode, edition, 0, 2, 3);
    QCOMPARE(m_view->Header()->DrawsHttpsBox(), boxes);
    QSignalSpy https(m_view.get(), &CheckBoxTableView::headHttpsCheckChanged);
    ClickHeader(HeaderBoxCentre(2));
    QCOMPARE(https.count(), boxes ? 1 : 0);
    // Where no box is drawn the press counts as an ordinary section press and sorts by column 2;
    // where one is drawn it must leave the table unsorted.
    QCOMPARE(m_model->GetSortProxy()->sortColumn(), boxes ? -1 : 2);
    for (DeviceInfo* device : qAsConst(m_rows))
        QCOMPARE(device->m_nHttpsState, boxes ? 2 : 0);
    if (!boxes)
    {
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(0, 2));
        for (DeviceInfo* device : qAsConst(m_rows))
            QCOMPARE(device->m_nHttpsState, 0);
        return;
    }
    // The header press set all three devices to 2, so this click clears one of them and the header
    // box becomes partly checked.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(0, 2));
    QCOMPARE(m_view->Header()->m_nHttpsState, 1);
    QCOMPARE(m_view->GetHeadCheckState(), 0); // the row checks are untouched
}

void TestTableView::hoverFollowsSortedRows()
{
    Build(PAGE_REBOOT, 0, 0, -1, 20);
    m_view->sortByColumn(1, Qt::DescendingOrder);
    const QRect row3 = m_view->visualRect(m_view->model()->index(3, 1));
    QTest::mouseMove(m_view->viewport(), row3.center());
    // HoverRow() is a row of the source model, not of the view. With 20 rows in descending order,
    // view row v shows m_rows[19 - v], so row 3 is 16 and row 5, used below, is 14.
    const int source = m_model->RowOf(m_rows.at(16)); // fourth from the top, descending
    QCOMPARE(m_model->HoverRow(), source);
    QVERIFY(m_view->model()->index(3, 2).data(Qt::BackgroundRole).isValid());
    QVERIFY(!m_view->model()->index(4, 2).data(Qt::BackgroundRole).isValid());
    QCOMPARE(m_view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    const QRect otherColumn = m_view->visualRect(m_view->model()->index(3, 3));
    QTest::mouseMove(m_view->viewport(), otherColumn.center());
    QCOMPARE(m_view->viewport()->cursor().shape(), Qt::ArrowCursor);

    const QPoint at = m_view->visualRect(m_view->model()->index(5, 2)).center();
    // One wheel notch down over view row 5, with no mouse move before it: the wheel event alone
    // has to update the hover row.
    QWheelEvent wheel(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view->viewport(), &wheel);
    QCOMPARE(m_model->HoverRow(), m_model->RowOf(m_rows.at(14)));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_view.get(), &leave);
    QCOMPARE(m_model->HoverRow(), -1);

    // New rows forget the hover row; the next move over the same place finds it again.
    QTest::mouseMove(m_view->viewport(), row3.center());
    QVERIFY(m_model->HoverRow() >= 0);
    m_model->SetDeviceList(m_rows.mid(0, 10));
    QCOMPARE(m_model->HoverRow(), -1);
    // One pixel aside makes this a real change of position, still within the row. Ten rows remain
    // and the descending order is kept, so view row 3 is now m_rows[9 - 3].
    QTest::mouseMove(m_view->viewport(), row3.center() + QPoint(1, 0));
    QCOMPARE(m_model->HoverRow(), m_model->RowOf(m_rows.at(6)));
}

void TestTableView::editionLook()
{
    Build(PAGE_SEARCH, 40, 0, -1, 2);
    QVERIFY(!m_view->Header()->stretchLastSection());
    QCOMPARE(m_view->Header()->height(), 30);
    QVERIFY(m_view->verticalHeader()->isHidden());
    QVERIFY(m_view->hasMouseTracking());
    QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(m_view->Header()->m_pStyleBox->objectName().isEmpty());
    // A second Build() in the same test replaces the first view and model; the devices of the
    // first call stay alive in m_devices.
    Build(PAGE_SEARCH, 58, 0, -1, 2);
    QVERIFY(m_view->Header()->stretchLastSection());
    QCOMPARE(m_view->Header()->m_pStyleBox->objectName(), QStringLiteral("HeadercheckBox"));
}

void TestTableView::sameNameRefusalReportedAfterTheCheck()
{
    // Starts without rows, because the two devices need chosen names and addresses.
    Build(PAGE_IMPORT_EXPORT, 16, 0, -1, 0);
    DeviceInfo* a = m_devices->Add("10.0.0.1", "Lobby");
    DeviceInfo* c = m_devices->Add("10.0.0.2", "Gate");
    m_model->SetDeviceList({a, c});
    QSignalSpy refused(m_view.get(), &CheckBoxTableView::CheckRefused);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(0, 0));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, RowBoxCentre(1, 0));
    // The refused row stays unchecked while the first one stays checked, which leaves the header
    // at 1.
    QCOMPARE(c->RowState(PAGE_IMPORT_EXPORT).checkState, 0);
    QCOMPARE(m_view->GetHeadCheckState(), 1);
    // The signal comes through the event loop, so the check has to keep processing events until it
    // arrives.
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toInt(), 125);

    // Not from inside the check: the page's handler may run a dialog or empty the table.
    connect(m_view.get(), &CheckBoxTableView::CheckRefused, m_model, [this] { m_model->SetDeviceList({}); });
    // Calls the model directly, so that the next two lines run before any event is processed. Had
    // the signal been sent from within the call, the count would be 2 and the handler would
    // already have emptied the table.
    m_model->SetCheckState(m_model->GetSortProxy()->index(1, 0), Qt::Checked);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(m_model->rowCount(), 2);
    QTRY_COMPARE(refused.count(), 2);
    QCOMPARE(m_model->rowCount(), 0);
}

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
