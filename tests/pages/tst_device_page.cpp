#include "app/MessageSink.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/PageMode.h"
#include "pages/DevicePage.h"
#include "tests/devicetable/TestDevices.h"
#include "tests/devicetable/TestTexts.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace
{

// A page with one import table, as the import and export page has; the calls of the main
// window are not under test here.
class ImportTablePage : public DevicePage
{
public:
    ImportTablePage()
    {
        view = new CheckBoxTableView(this);
        model = new CheckBoxTableModel(view, PAGE_IMPORT_EXPORT, 0);
        view->SetCheckModel(model->GetSortProxy(), 0);
        ShowRefusalsOf(view);
    }
    void SetToolBar(ToolBarFrame*) override {}
    void ReloadDevices() override {}
    void SetFilterColumn(int) override {}
    void SetFilterText(const QString&) override {}

    CheckBoxTableView* view = nullptr;
    CheckBoxTableModel* model = nullptr;
};

} // namespace

// What every page gets from its base: refusals of its tables shown outside the model.
class TestDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedCheckShownAfterTheCheckReturned();
    void refusalOfAClosedPageIsDropped();

private:
    std::unique_ptr<TestTexts> m_texts;
};

void TestDevicePage::initTestCase()
{
    m_texts = std::make_unique<TestTexts>();
    LKAppSetting::Instance()->m_nCompany = 16; // the edition with the same-name import rule
}

void TestDevicePage::refusedCheckShownAfterTheCheckReturned()
{
    MessageSink sink;
    TestDevices devices;
    ImportTablePage page;
    page.model->SetDeviceList({devices.Add("10.0.0.1", "Lobby"), devices.Add("10.0.0.2", "Gate")});
    TableViewSortProxy* proxy = page.model->GetSortProxy();
    page.model->SetCheckState(proxy->index(0, 0), Qt::Checked);
    page.model->SetCheckState(proxy->index(1, 0), Qt::Checked);
    QCOMPARE(sink.Count(), 0); // nothing modal inside the model's call
    QCOMPARE(page.model->GetCheckState(proxy->index(1, 0)), 0);
    QTRY_COMPARE(sink.Count(), 1);
    QCOMPARE(sink.Last().textId, 125);
    QCOMPARE(sink.Last().titleId, 6);
    QCOMPARE(sink.Last().text, TestTexts::Text(125));
}

void TestDevicePage::refusalOfAClosedPageIsDropped()
{
    MessageSink sink;
    TestDevices devices;
    auto page = std::make_unique<ImportTablePage>();
    page->model->SetDeviceList({devices.Add("10.0.0.1", "Lobby"), devices.Add("10.0.0.2", "Gate")});
    TableViewSortProxy* proxy = page->model->GetSortProxy();
    page->model->SetCheckState(proxy->index(0, 0), Qt::Checked);
    page->model->SetCheckState(proxy->index(1, 0), Qt::Checked);
    page.reset(); // closed before the refusal was delivered
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(sink.Count(), 0);
}

QTEST_MAIN(TestDevicePage)
#include "tst_device_page.moc"
