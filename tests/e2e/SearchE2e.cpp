/*
 * Runs the search page against a fleet of simulated devices and compares the table it fills with
 * the state of those devices. Start brings up the fleet, points the search libraries at it through
 * environment variables and then initialises them; Load sets the edition and protocol.
 * WaitSearchEnd keeps the event loop turning until the page is done, after which the table can be
 * read and compared. The environment is shared by the whole process, so one Start affects later
 * ones. EnterNamespace, where used, has to come before Start, because sockets and threads that
 * already exist stay in the old network namespace.
 */
#include "tests/e2e/SearchE2e.h"

#include "DevsimHarness.h"
#include "SideRegistry.h"
#include "core/LKAppSetting.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "engine/DeviceInfo.h"
#include "pages/search/SearchFrame.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>

#include <sched.h>

#include <cstdlib>

namespace
{

// Columns are found by the text id of their header, since their presence and position can differ
// between editions. Returns -1 when the column is absent.
int ColumnOf(CheckBoxTableModel* model, int textId)
{
    for (int c = 0; c < model->columnCount(); ++c)
    {
        if (model->HeaderId(c) == textId)
            return c;
    }
    return -1;
}

// The display text of a row's cell under the header with that text id.
QString Cell(CheckBoxTableModel* model, int row, int textId)
{
    const int column = ColumnOf(model, textId);
    // A missing column gives a marker text instead of an empty one, so a comparison fails and
    // names the id that was not found.
    return column < 0 ? QStringLiteral("<no column %1>").arg(textId)
                      : model->data(model->index(row, column)).toString();
}

} // namespace

SearchE2e::SearchE2e() : m_sim(std::make_unique<DevsimHarness>()) {}

SearchE2e::~SearchE2e()
{
    m_sim->stop();
}

bool SearchE2e::HasSide(const char* name) const
{
    return AvailableSides().find(name) != std::string::npos;
}

bool SearchE2e::Start(int count, const std::string& baseIp, Reach reach, std::string& error)
{
    SimFleetOptions options;
    options.count = count;
    options.baseIp = baseIp;
    // The library reads the same variable.
    const int zovadPort = qEnvironmentVariableIntValue("ZOVAD_DISCOVERY_PORT");
    // An unset or non-numeric variable reads as 0 and keeps the default port. The range is checked
    // before the cast, which would otherwise turn 70000 into 4464.
    if (zovadPort > 0 && zovadPort < 65536)
        options.zovadPort = uint16_t(zovadPort);
    SideSelection sides; // every side, as one devsim runs them
    if (!m_sim->start(options, sides, error))
        return false;

    if (reach == REACH_UNICAST)
    {
        Retarget();
        // No other interface is searched.
        qputenv("MULTIDEV_SEARCH_IFACES", "none");
        qputenv("ZOVAD_INTERFACES", "none");
    }
    else
    {
        // Clears what an earlier unicast start in the same process may have set; those lists would
        // otherwise still be in force here.
        qunsetenv("ONVIF_SEARCH_TARGETS");
        qunsetenv("ZOVAD_SEARCH_TARGETS");
        qunsetenv("ZOVAD_INTERFACES");
        qputenv("MULTIDEV_SEARCH_IFACES", "none");
        // Loopback has no broadcast flag; its directed broadcast address is given instead.
        qputenv("MULTIDEV_SEARCH_TARGETS", "127.255.255.255");
    }
    // Like the variables above, set before the libraries are initialised, so they find this run's
    // values whenever they read them.
    qputenv("ZOVAD_SEARCH_WINDOW_MS", "1500");

    ZOVadInit();
    ZOVadSetEncription(1);
    LKOnvifInit();
    VODuzavOetSearchTimeout(2, 1, 2);
    return true;
}

void SearchE2e::Retarget()
{
    // The variables hold a copy of the addresses, so this has to run again after the fleet or
    // m_extraTargets changes. Extra targets already in the fleet are not listed twice.
    QStringList ips;
    for (const auto& device : m_sim->fleet().devices())
        ips << QString::fromStdString(device->ip());
    for (const QString& ip : m_extraTargets)
        if (!ips.contains(ip))
            ips << ip;
    const QByteArray list = ips.join(QLatin1Char(',')).toLatin1();
    qputenv("ONVIF_SEARCH_TARGETS", list);
    qputenv("MULTIDEV_SEARCH_TARGETS", list);
    qputenv("ZOVAD_SEARCH_TARGETS", list);
}

void SearchE2e::Load(int edition, int protocol)
{
    m_env.Load(edition, {QStringLiteral("ENU.xml")}, 0, protocol);
    // The protocol goes to the settings singleton as well as to the test environment, so the two
    // agree.
    LKAppSetting::Instance()->m_nCurProtocol = protocol;
}

bool SearchE2e::WaitSearchEnd(SearchFrame& page, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs)
    {
        // Turns the event loop instead of sleeping, so that events meant for the page are
        // delivered while waiting; each turn is limited to about 20 ms so the timeout is checked
        // regularly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!page.IsSearching())
        {
            // The end was seen; let its posted event arrive.
            QCoreApplication::sendPostedEvents(&page);
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

QStringList SearchE2e::RowIps(CheckBoxTableModel* model)
{
    QStringList ips;
    // Keeps the table's order and any repeated address, so a caller can notice a device listed
    // twice. Text id 32 is the address column.
    for (int row = 0; row < model->rowCount(); ++row)
        ips << Cell(model, row, 32);
    return ips;
}

QString SearchE2e::CompareCells(CheckBoxTableModel* model, bool onvif) const
{
    // Gathers every difference instead of stopping at the first; an empty result means that all
    // rows match. Only rows present in the table are looked at, so a device that was not found has
    // to be noticed through RowIps.
    QStringList problems;
    for (int row = 0; row < model->rowCount(); ++row)
    {
        const QString ip = Cell(model, row, 32);
        const auto device = m_sim->fleet().findByIp(ip.toStdString());
        if (!device)
        {
            problems << QStringLiteral("row %1: no device %2").arg(row).arg(ip);
            continue;
        }
        // One snapshot serves the whole row, so all its cells are compared with the same state.
        const SimDeviceState s = device->snapshot();
        DeviceInfo* info = model->Devices().value(row);
        auto expect = [&](const char* what, const QString& got, const QString& want)
        {
            if (got != want)
                problems
                    << QStringLiteral("%1 %2: '%3' instead of '%4'").arg(ip, QLatin1String(what), got, want);
        };
        expect("web port", Cell(model, row, 42), QString::number(s.webPort));
        expect("name", info->GetDevName(), QString::fromStdString(s.name));
        // For an ONVIF search only the web port, the name and the mark on the device are checked;
        // the cells below are left out.
        if (onvif)
        {
            if (!info->m_bOnvifDevice)
                problems << ip + QStringLiteral(" not marked as found by ONVIF");
            continue;
        }
        expect("mac", Cell(model, row, 39), QString::fromStdString(s.mac));
        expect("media port", Cell(model, row, 33), QString::number(s.mediaPort));
        expect("name cell", Cell(model, row, 60), QString::fromStdString(s.name));
        expect("software", Cell(model, row, 36), QString::fromStdString(s.softwareVersion));
        expect("netmask", Cell(model, row, 37), QString::fromStdString(s.netmask));
        expect("gateway", Cell(model, row, 38), QString::fromStdString(s.gateway));
        expect("channels", Cell(model, row, 34), QString::number(s.channels));
    }
    return problems.join(QLatin1Char('\n'));
}

QString SearchE2e::CompareProductCells(CheckBoxTableModel* model) const
{
    QStringList problems;
    // With neither column there would be nothing to compare, and the empty result would look like
    // success.
    if (ColumnOf(model, 192) < 0 && ColumnOf(model, 285) < 0)
        return QStringLiteral("neither a date nor an IPv6 column");
    for (int row = 0; row < model->rowCount(); ++row)
    {
        const QString ip = Cell(model, row, 32);
        const auto device = m_sim->fleet().findByIp(ip.toStdString());
        if (!device)
        {
            problems << QStringLiteral("row %1: no device %2").arg(row).arg(ip);
            continue;
        }
        const SimDeviceState s = device->snapshot();
        const QStringList date = QString::fromStdString(s.prodDate).split(QLatin1Char('-'));
        // Going through toInt drops leading zeros, so a month "07" is expected as "7". A date
        // without exactly three parts gives an empty string, which is reported as a problem below.
        const QString wantDate =
            date.size() == 3
                ? QStringLiteral("%1-%2-%3").arg(date[0].toInt()).arg(date[1].toInt()).arg(date[2].toInt())
                : QString();
        uint8_t raw[16] = {};
        inet_pton(AF_INET6, s.ipv6.c_str(), raw);
        QStringList groups;
        // Joins two bytes into each group and writes it with four digits: 0xfe and 0x80 give
        // "fe80", and fe80::1 is expected in full, with its zero groups written out.
        for (int i = 0; i < 16; i += 2)
            groups << QStringLiteral("%1").arg(raw[i] << 8 | raw[i + 1], 4, 16, QLatin1Char('0'));
        const QString wantIpv6 = groups.join(QLatin1Char(':'));
        // Edition 41 shows the date, edition 51 the IPv6 address; each column that is there counts.
        if (ColumnOf(model, 192) >= 0 && (wantDate.isEmpty() || Cell(model, row, 192) != wantDate))
            problems
                << QStringLiteral("%1 date: '%2' instead of '%3'").arg(ip, Cell(model, row, 192), wantDate);
        if (ColumnOf(model, 285) >= 0 && Cell(model, row, 285) != wantIpv6)
            problems
                << QStringLiteral("%1 IPv6: '%2' instead of '%3'").arg(ip, Cell(model, row, 285), wantIpv6);
    }
    return problems.join(QLatin1Char('\n'));
}

bool SearchE2e::EnterNamespace(QString& why)
{
    // Moves only the calling thread; threads and child processes it starts later inherit the new
    // namespace.
    if (unshare(CLONE_NEWNET) != 0)
    {
        why = QStringLiteral("cannot create a network namespace (needs root or user namespaces)");
        return false;
    }
    // A new namespace has only a loopback interface, and that is down. The shell inherits the
    // namespace, brings loopback up and routes multicast to it. If a step fails the thread is not
    // moved back, so the caller should not go on with network tests.
    if (std::system("ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo") !=
        0)
    {
        why = QStringLiteral("cannot set up loopback multicast in the namespace");
        return false;
    }
    return true;
}
