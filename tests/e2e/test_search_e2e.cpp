// The search page with the real device libraries against devsim on loopback: every device's
// address is a search target, so no network set-up is needed.
#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "engine/DeviceInfoMng.h"
#include "pages/search/SearchFrame.h"
#include "tests/e2e/SearchE2e.h"
#include "tests/e2e/SearchPathCases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSet>
#include <QTimer>
#include <QtTest>

namespace
{
constexpr int kDevices = 24;
}

class TestSearchE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void jsonPath();
    void privatePath();
    void privatePathProductCells_data();
    void privatePathProductCells();
    void onvifPathAndBack();
    void newSearchWhileResultsArrive();
    void automaticRefresh();

private:
    SearchE2e m_e2e;
};

void TestSearchE2e::initTestCase()
{
    std::string error;
    QVERIFY2(m_e2e.Start(kDevices, "127.0.41.1", SearchE2e::REACH_UNICAST, error), error.c_str());
}

void TestSearchE2e::cleanup()
{
    DeviceInfoMng::Instance()->SetDevices({});
}

void TestSearchE2e::jsonPath()
{
    const QString problem = SearchPathCases::JsonPath(m_e2e, kDevices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSearchE2e::privatePath()
{
    if (!m_e2e.HasSide("zovad"))
        QSKIP("devsim has no private-protocol side in this build");
    const QString problem = SearchPathCases::PrivatePath(m_e2e, kDevices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSearchE2e::privatePathProductCells_data()
{
    QTest::addColumn<int>("edition");
    QTest::newRow("edition 41") << 41;
    QTest::newRow("edition 51") << 51;
}

void TestSearchE2e::privatePathProductCells()
{
    QFETCH(int, edition);
    const QString problem = SearchPathCases::PrivatePathProductCells(m_e2e, kDevices, edition);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSearchE2e::onvifPathAndBack()
{
    const QString problem = SearchPathCases::OnvifPathAndBack(m_e2e, kDevices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// A second search while the first one's answers still come in: the table ends with every
// device once, and only the devices of the second search.
void TestSearchE2e::newSearchWhileResultsArrive()
{
    const bool zovad = m_e2e.HasSide("zovad");
    m_e2e.Load(0, zovad ? 1 : 0); // the private search cannot be stopped: its answers keep coming
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    page.StartSearch();
    QTest::qWait(400);
    page.StartSearch();
    QVERIFY(SearchE2e::WaitSearchEnd(page, 15000));
    // Whatever of the first search is still under way must change nothing any more.
    QTest::qWait(zovad ? 2000 : 500);
    const QStringList ips = SearchE2e::RowIps(page.NormalModel());
    QCOMPARE(ips.size(), kDevices);
    QCOMPARE(QSet<QString>(ips.begin(), ips.end()).size(), kDevices);
    QCOMPARE(DeviceInfoMng::Instance()->GetDevices(), page.NormalModel()->Devices());
    const QString problem = m_e2e.CompareCells(page.NormalModel(), false);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(toolBar.GetFilterCombo()->isEnabled());
}

// Edition 47 searches again on every tick of the automatic refresh, which keeps running
// while the tool bar is off.
void TestSearchE2e::automaticRefresh()
{
    m_e2e.Load(47, 1);
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    page.StartSearch();
    QVERIFY(SearchE2e::WaitSearchEnd(page, 15000));
    const QList<DeviceInfo*> first = page.NormalModel()->Devices();
    QCOMPARE(first.size(), kDevices);

    LKAppSetting* settings = LKAppSetting::Instance();
    QVERIFY(toolBar.GetAutoRefreshBox());
    toolBar.GetAutoRefreshBox()->setChecked(true);
    QVERIFY(settings->IsAutoRefreshRunning());
    settings->m_pRefreshTimer->setInterval(4500); // a tick after the 3 s search window
    QTRY_VERIFY_WITH_TIMEOUT(page.IsSearching(), 8000);
    QVERIFY(SearchE2e::WaitSearchEnd(page, 15000));
    toolBar.GetAutoRefreshBox()->setChecked(false);
    QVERIFY(!settings->IsAutoRefreshRunning());

    const QList<DeviceInfo*> second = page.NormalModel()->Devices();
    QCOMPARE(second.size(), kDevices);
    QCOMPARE(DeviceInfoMng::Instance()->GetDevices(), second);
    const QString problem = m_e2e.CompareCells(page.NormalModel(), false);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(TestSearchE2e)
#include "test_search_e2e.moc"
