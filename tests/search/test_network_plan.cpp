#include "pages/search/NetworkChangePlan.h"

#include <QtTest>

using Plan = NetworkChangePlan;

Q_DECLARE_METATYPE(NetworkChangePlan::Field)
Q_DECLARE_METATYPE(NetworkChangePlan::Input)

// What the search page's panel sends to a batch of devices, and what it refuses before any
// device is touched.
class TestNetworkPlan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
};

namespace
{
Plan::Input Static(const QString& ip, const QString& gateway, const QString& mask, int count)
{
    Plan::Input in;
    in.ip = ip;
    in.gateway = gateway;
    in.mask = mask;
    in.netMode = 2;
    in.deviceCount = count;
    return in;
}
} // namespace

void TestNetworkPlan::plan_data()
{
    QTest::addColumn<Plan::Input>("input");
    QTest::addColumn<Plan::Field>("bad");
    QTest::addColumn<QStringList>("ips"); // per device; checked when not refused
    QTest::addColumn<int>("netMode");

    const QString gw = QStringLiteral("192.168.1.1");
    const QString m24 = QStringLiteral("255.255.255.0");

    QTest::newRow("static range") << Static("192.168.1.20", gw, m24, 3) << Plan::FIELD_NONE
                                  << QStringList{"192.168.1.20", "192.168.1.21", "192.168.1.22"} << 2;
    QTest::newRow("range never hands out .255 or .0")
        << Static("192.168.1.253", gw, m24, 3) << Plan::FIELD_IP << QStringList{} << 2;
    QTest::newRow("range carries in a /16")
        << Static("10.0.1.254", "10.0.0.1", "255.255.0.0", 3) << Plan::FIELD_NONE
        << QStringList{"10.0.1.254", "10.0.2.1", "10.0.2.2"} << 2;
    QTest::newRow("range steps over the gateway")
        << Static("192.168.1.9", "192.168.1.10", m24, 2) << Plan::FIELD_NONE
        << QStringList{"192.168.1.9", "192.168.1.11"} << 2;
    QTest::newRow("start on the gateway")
        << Static("192.168.1.1", gw, m24, 1) << Plan::FIELD_IP << QStringList{} << 2;
    QTest::newRow("start on the subnet's own address")
        << Static("192.168.1.0", gw, m24, 1) << Plan::FIELD_IP << QStringList{} << 2;
    QTest::newRow("start not an address")
        << Static("192.168.1", gw, m24, 1) << Plan::FIELD_IP << QStringList{} << 2;
    QTest::newRow("gateway 0.0.0.0") << Static("192.168.1.20", "0.0.0.0", m24, 1) << Plan::FIELD_GATEWAY
                                     << QStringList{} << 2;
    QTest::newRow("gateway empty") << Static("192.168.1.20", "", m24, 1) << Plan::FIELD_GATEWAY
                                   << QStringList{} << 2;
    QTest::newRow("gateway outside the subnet")
        << Static("192.168.1.20", "192.168.2.1", m24, 1) << Plan::FIELD_GATEWAY << QStringList{} << 2;
    QTest::newRow("mask with a hole")
        << Static("192.168.1.20", gw, "255.0.255.0", 1) << Plan::FIELD_MASK << QStringList{} << 2;
    QTest::newRow("mask 0.0.0.0") << Static("192.168.1.20", gw, "0.0.0.0", 1) << Plan::FIELD_MASK
                                  << QStringList{} << 2;

    Plan::Input ports = Static("192.168.1.20", gw, m24, 1);
    ports.mediaPort = QStringLiteral("0");
    QTest::newRow("media port 0") << ports << Plan::FIELD_MEDIA_PORT << QStringList{} << 2;
    ports.mediaPort = QStringLiteral("9000");
    ports.webPort = QStringLiteral("65536");
    QTest::newRow("web port too big") << ports << Plan::FIELD_WEB_PORT << QStringList{} << 2;
    ports.webPort = QStringLiteral("8o");
    QTest::newRow("web port not a number") << ports << Plan::FIELD_WEB_PORT << QStringList{} << 2;
    Plan::Input first = ports;
    first.ip = QStringLiteral("300.1.1.1");
    QTest::newRow("first bad field wins") << first << Plan::FIELD_IP << QStringList{} << 2;

    Plan::Input dhcp;
    dhcp.netMode = 0;
    dhcp.ip = QStringLiteral("anything");
    dhcp.webPort = QStringLiteral("8080");
    dhcp.deviceCount = 2;
    QTest::newRow("DHCP sends no addresses") << dhcp << Plan::FIELD_NONE << QStringList{"", ""} << 0;
    dhcp.webPort = QStringLiteral("0");
    QTest::newRow("DHCP still checks ports") << dhcp << Plan::FIELD_WEB_PORT << QStringList{} << 0;

    Plan::Input index;
    index.netMode = 1;
    index.netModeIsIndex = true;
    index.deviceCount = 2;
    QTest::newRow("index editions: static without addresses keeps them")
        << index << Plan::FIELD_NONE << QStringList{"", ""} << 1;
    index.ip = QStringLiteral("192.168.1.30");
    index.gateway = gw;
    index.mask = m24;
    QTest::newRow("index editions: static range")
        << index << Plan::FIELD_NONE << QStringList{"192.168.1.30", "192.168.1.31"} << 1;

    Plan::Input dns = Static("192.168.1.20", gw, m24, 1);
    dns.dns = true;
    dns.dns1 = QStringLiteral("0.0.0.0");
    QTest::newRow("DNS 0.0.0.0") << dns << Plan::FIELD_DNS1 << QStringList{} << 2;
    dns.dns1 = QStringLiteral("8.8.8.8");
    dns.dns2 = QStringLiteral("8.8.4");
    QTest::newRow("second DNS not an address") << dns << Plan::FIELD_DNS2 << QStringList{} << 2;
}

void TestNetworkPlan::plan()
{
    QFETCH(Plan::Input, input);
    QFETCH(Plan::Field, bad);
    QFETCH(QStringList, ips);
    QFETCH(int, netMode);

    const Plan::Result result = Plan::Plan(input);
    QCOMPARE(result.badField, bad);
    if (!result.Ok())
    {
        QVERIFY(result.devices.isEmpty());
        return;
    }
    QCOMPARE(result.devices.size(), input.deviceCount);
    QStringList got;
    for (const Plan::DeviceArgs& args : result.devices)
    {
        got << args.ip;
        QCOMPARE(args.netMode, netMode);
        QCOMPARE(args.gateway.isEmpty(), args.ip.isEmpty());
        QCOMPARE(args.mask.isEmpty(), args.ip.isEmpty());
    }
    QCOMPARE(got, ips);
}

QTEST_APPLESS_MAIN(TestNetworkPlan)
#include "test_network_plan.moc"
