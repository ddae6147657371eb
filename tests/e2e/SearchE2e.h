#pragma once

#include "tests/app/ShellTestEnv.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class CheckBoxTableModel;
class DevsimHarness;
class SearchFrame;

// A devsim fleet in this process, the three device libraries started as the program starts
// them, and the settings object loaded for an edition: what an end-to-end search needs.
class SearchE2e
{
public:
    enum Reach
    {
        REACH_UNICAST,   // every device's address is a search target (plain loopback)
        REACH_BROADCAST, // only multicast and broadcast (inside a private network namespace)
    };

    SearchE2e();
    ~SearchE2e();

    // Starts count devices from baseIp; false with the reason in error.
    bool Start(int count, const std::string& baseIp, Reach reach, std::string& error);
    void Load(int edition, int protocol);
    // Points the unicast searches at the devices' current addresses (after devices moved),
    // and at extra addresses given before Start: the private-protocol library reads its
    // targets once, at its start, so addresses devices will move to are named up front.
    void Retarget();
    void SetExtraTargets(const QStringList& ips) { m_extraTargets = ips; }
    DevsimHarness& Sim() { return *m_sim; }
    bool HasSide(const char* name) const;

    // Waits until the page's search has ended and its event has been handled.
    static bool WaitSearchEnd(SearchFrame& page, int timeoutMs);
    // Compares every row with the simulated device of its address; empty when all match.
    // onvif: only what the ONVIF search delivers (address, web port, name).
    QString CompareCells(CheckBoxTableModel* model, bool onvif) const;
    // The production date and IPv6 cells of every row against its simulated device.
    QString CompareProductCells(CheckBoxTableModel* model) const;
    // The addresses of the rows, in row order.
    static QStringList RowIps(CheckBoxTableModel* model);

    // Enters a private network namespace with multicast on loopback; call before any thread.
    static bool EnterNamespace(QString& why);

private:
    ShellTestEnv m_env;
    std::unique_ptr<DevsimHarness> m_sim;
    QStringList m_extraTargets;
};
