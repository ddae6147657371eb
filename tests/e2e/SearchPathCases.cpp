/*
 * Runs a whole search through a fresh search page and returns the first mismatch as text. The
 * cases load an edition and protocol before they build the page, begin the search with
 * StartSearch() or by changing the protocol view, and then hand the page and the table to be
 * filled to CheckFound(). That check blocks until the search has ended and compares the rows with
 * the simulated devices, so a case can read the table as soon as it returns.
 */
#include "tests/e2e/SearchPathCases.h"

#include "app/ToolBarFrame.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "engine/DeviceInfoMng.h"
#include "pages/search/SearchFrame.h"
#include "tests/e2e/SearchE2e.h"

#include <QComboBox>
#include <QSet>

namespace
{

constexpr int kSearchTimeoutMs = 15000;

QString CheckFound(SearchE2e& e2e, SearchFrame& page, CheckBoxTableModel* model, int devices, bool onvif)
{
    if (!SearchE2e::WaitSearchEnd(page, kSearchTimeoutMs))
        return QStringLiteral("the search did not end");
    if (!page.SearchStatusText().isEmpty())
        return QStringLiteral("ended by the deadline, not by the library: ") + page.SearchStatusText();
    const QStringList ips = SearchE2e::RowIps(model);
    // The row count alone would let a duplicate hide a missing device: with 24 devices, 23
    // addresses and one repeat give 24 rows but a set of 23.
    if (ips.size() != devices || QSet<QString>(ips.begin(), ips.end()).size() != devices)
        return QStringLiteral("%1 rows (%2 distinct) instead of %3")
            .arg(ips.size())
            .arg(QSet<QString>(ips.begin(), ips.end()).size())
            .arg(devices);
    // Compares pointers in order, so both lists must hold the same DeviceInfo objects, not merely
    // equal ones.
    if (DeviceInfoMng::Instance()->GetDevices() != model->Devices())
        return QStringLiteral("the LAN list is not the table's list");
    return e2e.CompareCells(model, onvif);
}

} // namespace

QString SearchPathCases::JsonPath(SearchE2e& e2e, int devices)
{
    e2e.Load(0, 0);
    SearchFrame page;
    page.StartSearch();
    if (page.IsOnvifSearch())
        return QStringLiteral("ONVIF search chosen");
    return CheckFound(e2e, page, page.NormalModel(), devices, false);
}

QString SearchPathCases::PrivatePath(SearchE2e& e2e, int devices)
{
    e2e.Load(0, 1);
    SearchFrame page;
    page.StartSearch();
    return CheckFound(e2e, page, page.NormalModel(), devices, false);
}

QString SearchPathCases::PrivatePathProductCells(SearchE2e& e2e, int devices, int edition)
{
    e2e.Load(edition, 1);
    SearchFrame page;
    page.StartSearch();
    if (page.IsOnvifSearch())
        return QStringLiteral("ONVIF search chosen");
    const QString problem = CheckFound(e2e, page, page.NormalModel(), devices, false);
    // The product cells are compared once the plain check has passed, so an earlier problem is the
    // one reported.
    return problem.isEmpty() ? e2e.CompareProductCells(page.NormalModel()) : problem;
}

QString SearchPathCases::OnvifPathAndBack(SearchE2e& e2e, int devices)
{
    e2e.Load(13, 0); // an edition that shows the protocol view
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    toolBar.GetProtocolCombo()->setCurrentIndex(1);
    // Nothing calls StartSearch() here: the change of view begins the search that CheckFound()
    // waits for.
    page.SetProtocolView(1);
    if (!page.IsOnvifSearch())
        return QStringLiteral("ONVIF view without the ONVIF search");
    QString problem = CheckFound(e2e, page, page.OnvifModel(), devices, true);
    if (!problem.isEmpty())
        return QStringLiteral("ONVIF: ") + problem;
    if (page.NormalModel()->rowCount() != 0)
        return QStringLiteral("ONVIF results in the normal table");

    toolBar.GetProtocolCombo()->setCurrentIndex(0);
    page.SetProtocolView(0);
    if (page.OnvifModel()->rowCount() != 0)
        return QStringLiteral("the ONVIF table kept its rows");
    problem = CheckFound(e2e, page, page.NormalModel(), devices, false);
    return problem.isEmpty() ? problem : QStringLiteral("back to normal: ") + problem;
}
