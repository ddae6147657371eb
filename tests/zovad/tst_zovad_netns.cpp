// The real LAN search paths (interface broadcast and the multicast group) in a private
// network namespace, with the default discovery port and no extra targets.
#include <QtTest>

#include <sched.h>

#include <cstdlib>

#include "ZOVad.h"
#include "ZovadTestUtil.h"

namespace
{
bool g_inNamespace = false;
std::string g_why;
} // namespace

class TestZovadNetns : public QObject
{
    Q_OBJECT
private slots:
    void searchByBroadcastAndMulticast()
    {
        if (!g_inNamespace)
            QSKIP(qPrintable(QString::fromStdString("no private network namespace: " + g_why)));
        DevsimHarness sim;
        SimFleetOptions o;
        o.count = 30;
        o.baseIp = "127.0.3.1";
        SideSelection sides;
        sides.onvif = sides.multidev = sides.http = false;
        std::string error;
        QVERIFY2(sim.start(o, sides, error), error.c_str());
        unsetenv("ZOVAD_SEARCH_TARGETS");
        unsetenv("ZOVAD_DISCOVERY_PORT");
        setenv("ZOVAD_INTERFACES", "lo", 1);
        setenv("ZOVAD_SEARCH_WINDOW_MS", "1500", 1);
        ZOVadInit();
        SearchRecorder rec;
        SearchDevParam p{&SearchRecorder::Callback, &rec, 0, {}};
        QCOMPARE(ZOVadSearchDev(&p), 1);
        QVERIFY(rec.waitEnd(5000));
        ZOVadRelease();
        {
            std::lock_guard<std::mutex> lock(rec.mutex);
            QCOMPARE(int(rec.records.size()), 30); // once each, though every path answered
        }
        bool broadcast = false, multicast = false;
        for (const auto& line : sim.device(7)->requestLog())
        {
            broadcast |= line == "zovad probe broadcast";
            multicast |= line == "zovad probe multicast";
        }
        QVERIFY(broadcast);
        QVERIFY(multicast);
        sim.stop();
    }
};

int main(int argc, char** argv)
{
    // Before any thread exists: a namespace of our own with lo up and a multicast route.
    if (unshare(CLONE_NEWNET) == 0)
    {
        g_inNamespace = std::system("ip link set lo up && ip link set lo multicast on && "
                                    "ip route add 224.0.0.0/4 dev lo") == 0;
        if (!g_inNamespace)
            g_why = "could not set up lo";
    }
    else
    {
        g_why = std::strerror(errno);
    }
    QCoreApplication app(argc, argv);
    TestZovadNetns t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_zovad_netns.moc"
