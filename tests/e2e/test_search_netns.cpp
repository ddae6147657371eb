// The three searches inside a private network namespace, with no search target but the
// multicast groups and the broadcast address: the paths real installations use.
#include "engine/DeviceInfoMng.h"
#include "tests/e2e/SearchE2e.h"
#include "tests/e2e/SearchPathCases.h"

#include <QtTest>

namespace
{
constexpr int kDevices = 16;
bool g_inNamespace = false;
QString g_why;
} // namespace

class TestSearchNetns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void jsonPathByBroadcast();
    void privatePathByMulticastAndBroadcast();
    void onvifPathByMulticast();

private:
    SearchE2e m_e2e;
};

void TestSearchNetns::initTestCase()
{
    if (!g_inNamespace)
        QSKIP(qPrintable(QStringLiteral("no private network namespace: ") + g_why));
    std::string error;
    QVERIFY2(m_e2e.Start(kDevices, "127.0.42.1", SearchE2e::REACH_BROADCAST, error), error.c_str());
}

void TestSearchNetns::cleanup()
{
    DeviceInfoMng::Instance()->SetDevices({});
}

void TestSearchNetns::jsonPathByBroadcast()
{
    const QString problem = SearchPathCases::JsonPath(m_e2e, kDevices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSearchNetns::privatePathByMulticastAndBroadcast()
{
    if (!m_e2e.HasSide("zovad"))
        QSKIP("devsim has no private-protocol side in this build");
    const QString problem = SearchPathCases::PrivatePath(m_e2e, kDevices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSearchNetns::onvifPathByMulticast()
{
    const QString problem = SearchPathCases::OnvifPathAndBack(m_e2e, kDevices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

int main(int argc, char* argv[])
{
    // Before any thread exists: the namespace is per thread until then.
    g_inNamespace = SearchE2e::EnterNamespace(g_why);
    QApplication app(argc, argv);
    TestSearchNetns test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_search_netns.moc"
