// devsim: fleet files, the control socket's line protocol and the child-process helper.
#include <QtTest>

#include <fstream>

#include "DevsimHarness.h"
#include "HttpProbe.h"

namespace
{

// A well-formed SOAP request, so a 404 comes from the path not being served and not from the body.
// Only the HTTP status is compared.
const char* kOnvifCall =
    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
    "<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
const char* kApiCall = R"({"data":{"username":"admin"}})";

} // namespace

class TestDevsim : public QObject
{
    Q_OBJECT
private slots:
    void fleetFileAndGeneratedDevices()
    {
        QTemporaryDir dir;
        // The directory and the file in it vanish when dir goes out of scope, so each test writes
        // its own fleet file.
        std::string path = (dir.path() + "/fleet.json").toStdString();
        std::ofstream(path) << R"({"count": 3, "base_ip": "127.40.0.254",
            "defaults": {"model": "SIM-NVR", "channels": 8},
            "devices": [{"ip": "127.40.9.1", "mac": "02:5A:00:00:09:01", "activated": false,
                         "faults": {"silence": true}}]})";
        SimFleet fleet;
        SimFleetOptions o;
        o.fleetFile = path;
        std::string error;
        QVERIFY2(fleet.load(o, error), error.c_str());
        // Three generated devices plus the one listed: count does not include the entries under
        // devices.
        QCOMPARE(int(fleet.size()), 4);
        auto listed = fleet.findByIp("127.40.9.1");
        QVERIFY(listed);
        QVERIFY(!listed->snapshot().activated);
        QVERIFY(listed->snapshot().faults.silence);
        // The listed entry gives no channel count, so the 8 comes from defaults, which therefore
        // apply to listed devices as well as generated ones.
        QCOMPARE(listed->snapshot().channels, 8);
        // Generated addresses skip .255 and .0.
        QVERIFY(fleet.findByIp("127.40.0.254"));
        QVERIFY(fleet.findByIp("127.40.1.1"));
        QVERIFY(fleet.findByMac("02:5a:00:00:09:01")); // case-insensitive
        QVERIFY(fleet.findByDevId(listed->snapshot().devId));
    }

    void badFleetFiles_data()
    {
        // Each row breaks one rule of the fleet file, and load must refuse the whole file instead
        // of skipping the bad entry.
        QTest::addColumn<QString>("json");
        QTest::newRow("not json") << "{";
        QTest::newRow("outside loopback") << R"({"devices": [{"ip": "10.0.0.1"}]})";
        QTest::newRow("wrong kind") << R"({"defaults": {"channels": "eight"}})";
        QTest::newRow("unknown key") << R"({"defaults": {"colour": 1}})";
        QTest::newRow("duplicate address") << R"({"devices": [{"ip": "127.41.0.1"}, {"ip": "127.41.0.1"}]})";
    }
    void badFleetFiles()
    {
        QFETCH(QString, json);
        QTemporaryDir dir;
        std::string path = (dir.path() + "/fleet.json").toStdString();
        std::ofstream(path) << json.toStdString();
        SimFleet fleet;
        SimFleetOptions o;
        o.fleetFile = path;
        std::string error;
        QVERIFY(!fleet.load(o, error));
        // A refusal without a message would leave the user of a fleet file with nothing to go on.
        QVERIFY(!error.empty());
    }

    void controlProtocol()
    {
        SimFleet fleet;
        SimFleetOptions o;
        o.count = 2;
        o.baseIp = "127.42.0.1";
        std::string error;
        QVERIFY(fleet.load(o, error));
        ControlServer control(fleet);
        // Calls handle directly with one line of the protocol, so the replies are checked without
        // opening the control socket.
        QCOMPARE(QString::fromStdString(control.handle("ping")), QString("OK"));
        QCOMPARE(QString::fromStdString(control.handle("count")), QString("2"));
        QCOMPARE(QString::fromStdString(control.handle("set 127.42.0.2 delay_ms 250")), QString("OK"));
        // Three kinds of refusal follow: a value of the wrong type, an address outside the
        // two-device fleet, and an unknown command. Each answers with a line starting with ERR.
        QVERIFY(QString::fromStdString(control.handle("set 127.42.0.2 delay_ms \"x\"")).startsWith("ERR"));
        QVERIFY(QString::fromStdString(control.handle("set 127.42.0.9 delay_ms 1")).startsWith("ERR"));
        QVERIFY(QString::fromStdString(control.handle("frobnicate")).startsWith("ERR"));
        // Still 250: the refused value "x" did not overwrite the one set before it.
        QCOMPARE(fleet.findByIp("127.42.0.2")->snapshot().faults.delayMs, 250);
        std::string seen;
        fleet.addEventListener([&](const std::shared_ptr<SimDevice>&, const std::string& e) { seen = e; });
        QCOMPARE(QString::fromStdString(control.handle("event 127.42.0.1 alarm 113")), QString("OK"));
        QCOMPARE(QString::fromStdString(seen), QString("alarm 113"));
        QVERIFY(QString::fromStdString(control.handle("get 127.42.0.2")).contains("\"delay_ms\":250"));
    }

    void childProcessAndLockout()
    {
        DevsimProcess proc;
        std::string error;
        // The devsim program is looked for in the directory of the test program, so both have to
        // be built into the same place.
        std::string binary = QCoreApplication::applicationDirPath().toStdString() + "/devsim";
        QVERIFY2(proc.start(binary,
                            {"--count", "3", "--base-ip", "127.43.0.1", "--zovad-port", "36999", "--no-onvif",
                             "--no-multidev", "--no-http"},
                            error),
                 error.c_str());
        QCOMPARE(QString::fromStdString(proc.command("count")), QString("3"));
        Json::Value dev = proc.getDevice("127.43.0.2");
        QCOMPARE(QString::fromStdString(dev["ip"].asString()), QString("127.43.0.2"));
        QCOMPARE(QString::fromStdString(proc.command("set 127.43.0.2 lockout_after 2")), QString("OK"));
        proc.stop();
        // Once the process is stopped, a command yields an empty string, which differs from both
        // OK and an ERR reply.
        QCOMPARE(proc.command("ping"), std::string());

        SimDevice d(SimDeviceState{});
        // With a limit of 2, the two wrong logins below reach it, and the third attempt meets a
        // device that is already locked. This part uses a device object of its own, not the child
        // process.
        d.update([](SimDeviceState& s) { s.faults.lockoutAfter = 2; });
        QVERIFY(!d.checkLogin("admin", "x"));
        QVERIFY(!d.checkLogin("admin", "y"));
        QVERIFY(!d.checkLogin("admin", "Admin1234")); // locked now
        QVERIFY(d.snapshot().locked);
    }

    // A --no-<side> leaves that side out: the ready line names the sides running, and the web
    // port answers only for those left in.
    void sidesLeftOut_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("sides");
        QTest::addColumn<int>("onvifStatus");
        QTest::addColumn<int>("apiStatus");
        // Status 404 means that the web port answers but the ONVIF path is left out; in the other
        // rows 0 stands for no HTTP answer at all. Each row has its own base address, so the runs
        // do not share one.
        QTest::newRow("http only") << "127.44.1.1" << QStringList{"--no-zovad", "--no-onvif", "--no-multidev"}
                                   << "http" << 404 << 200;
        QTest::newRow("zovad only") << "127.44.2.1" << QStringList{"--no-onvif", "--no-multidev", "--no-http"}
                                    << "zovad" << 0 << 0;
        QTest::newRow("none") << "127.44.3.1"
                              << QStringList{"--no-zovad", "--no-onvif", "--no-multidev", "--no-http"} << ""
                              << 0 << 0;
    }
    void sidesLeftOut()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, flags);
        QFETCH(QString, sides);
        QFETCH(int, onvifStatus);
        QFETCH(int, apiStatus);
        // The arguments common to all rows; the row's own flags are appended after them.
        std::vector<std::string> args{"--count",      "2",    "--base-ip", base.toStdString(),
                                      "--zovad-port", "36998"};
        for (const QString& f : flags)
            args.push_back(f.toStdString());
        DevsimProcess proc;
        std::string error;
        QVERIFY2(proc.start(QCoreApplication::applicationDirPath().toStdString() + "/devsim", args, error),
                 error.c_str());
        const QString ready = QString::fromStdString(proc.readyLine());
        // Takes the text between "sides:" and ", control". indexOf gives -1 for a missing label,
        // which makes from 5, so the check for at least 6 catches it; a missing ", control" makes
        // to smaller than from.
        const int from = ready.indexOf("sides:") + 6, to = ready.indexOf(", control");
        QVERIFY2(from >= 6 && to >= from, qPrintable(ready));
        // Trimmed because the row without any side expects an empty string, whatever blanks
        // surround the list.
        QCOMPARE(ready.mid(from, to - from).trimmed(), sides);
        QCOMPARE(PostStatus(base.toStdString(), 80, "/onvif/device_service", kOnvifCall), onvifStatus);
        QCOMPARE(PostStatus(base.toStdString(), 80, "/API/Web/Login/Challenge", kApiCall), apiStatus);
    }
};

QTEST_GUILESS_MAIN(TestDevsim)
#include "tst_devsim.moc"
