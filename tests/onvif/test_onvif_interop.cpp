// devsim's ONVIF side against an independent client: onvif-util (Debian onvif-tools) discovers the
// simulated cameras by multicast, reads a network interface and sets the default gateway.
#include <QtTest>

#include "OnvifSide.h"
#include "PrivateNetns.h"
#include "SimDevice.h"
#include "SimFleet.h"

namespace
{
// Both are written by main before any test runs; the reason ends up in the skip message of
// initTestCase.
bool g_netns = false;
std::string g_why;
} // namespace

class TestOnvifInterop : public QObject
{
    Q_OBJECT

    SimFleet m_fleet;
    std::unique_ptr<ProtocolSide> m_side;
    QString m_tool;

    // Writes the whole input and closes stdin, so the tool meets end of file after its last
    // command. Returns stdout followed by stderr. The result is empty if the tool doesn't start
    // within 5 s, and holds what it printed until then if it is killed after 20 s.
    QString run(const QStringList& args, const QByteArray& input)
    {
        QProcess p;
        p.start(m_tool, args);
        if (!p.waitForStarted(5000))
            return QString();
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(20000))
        {
            p.kill();
            // kill only sends the signal; this wait collects the process before QProcess is
            // destroyed and its output read.
            p.waitForFinished();
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    }

private slots:
    void initTestCase()
    {
        m_tool = QStandardPaths::findExecutable("onvif-util");
        if (m_tool.isEmpty())
            QSKIP("onvif-util not installed (Debian package onvif-tools)");
        if (!g_netns)
            QSKIP(("needs a private network namespace: " + g_why).c_str());
        SimFleetOptions o;
        o.count = 3;
        o.baseIp = "127.0.2.1";
        std::string error;
        QVERIFY2(m_fleet.load(o, error), error.c_str());
        // onvif-util sends the same nonce in every request of a session.
        for (const auto& d : m_fleet.devices())
            d->setOp("onvif.allow_nonce_replay", "1");
        m_side = MakeOnvifSide();
        QVERIFY2(m_side->start(m_fleet, error), error.c_str());
    }

    void cleanupTestCase()
    {
        // After a skip in initTestCase no side was made.
        if (m_side)
            m_side->stop();
    }

    void discoversEveryCamera()
    {
        const QString out = run({"-a"}, QByteArray());
        for (const auto& d : m_fleet.devices())
            QVERIFY2(out.contains(QString::fromStdString(d->ip())), qPrintable(out));
        // The address checks alone would still pass if the tool listed something beyond the three
        // devices.
        QVERIFY2(out.contains("Found 3 cameras"), qPrintable(out));
    }

    void readsNetworkInterface()
    {
        auto d = m_fleet.devices().at(1);
        const QString out =
            run({"-u", "admin", "-p", "Admin1234", QString::fromStdString(d->ip())}, "get network\nquit\n");
        QVERIFY2(out.contains("IP Address: " + QString::fromStdString(d->ip())), qPrintable(out));
        QVERIFY2(out.contains("127.0.0.254"), qPrintable(out));
        QVERIFY2(out.contains("DHCP:       NO"), qPrintable(out));
    }

    // Judged by the simulator's own state; the tool's output serves only as the failure message.
    void setsDefaultGateway()
    {
        auto d = m_fleet.devices().at(2);
        const QString out = run({"-u", "admin", "-p", "Admin1234", QString::fromStdString(d->ip())},
                                "set default_gateway 127.0.0.77\nquit\n");
        QVERIFY2(d->snapshot().gateway == "127.0.0.77", qPrintable(out));
    }

    void wrongPasswordRefused()
    {
        auto d = m_fleet.devices().at(0);
        const QString out =
            run({"-u", "admin", "-p", "nope", QString::fromStdString(d->ip())}, "get network\nquit\n");
        QVERIFY2(!out.contains("IP Address:"), qPrintable(out));
        // Needed beside the check above, which an empty output from a tool that never started
        // would pass too.
        QVERIFY2(out.contains("NotAuthorized"), qPrintable(out));
    }
};

int main(int argc, char** argv)
{
    // A failure isn't fatal here, so that the tests can be reported as skipped with the reason.
    g_netns = EnterPrivateNetns(g_why);
    QCoreApplication app(argc, argv);
    TestOnvifInterop t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_interop.moc"
