// Prints how long the device table takes for 10,000 devices; targets: fill, sort by IP and
// filter under 50 ms each, 10,000 single-row refreshes under 1 s together.
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "tests/devicetable/TestDevices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace
{

constexpr int kDevices = 10000;

double Ms(QElapsedTimer& timer)
{
    // Reads the timer without stopping it, so each measurement has to call restart() first.
    return timer.nsecsElapsed() / 1e6;
}

void Report(const char* what, double ms, double targetMs)
{
    // The comparison is strict: exactly 50 ms against a target of 50 prints OVER.
    std::printf("%-44s %9.2f ms  (target %6.0f ms)  %s\n", what, ms, targetMs, ms < targetMs ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LKAppSetting::Instance()->m_nCompany = 0;

    TestDevices devices;
    QList<DeviceInfo*> list = devices.AddMany(kDevices);
    // Search results arrive in any order.
    std::shuffle(list.begin(), list.end(), *QRandomGenerator::global());

    CheckBoxTableView view;
    auto* model = new CheckBoxTableModel(&view, PAGE_SEARCH, 0);
    TableViewSortProxy* proxy = model->GetSortProxy();
    view.SetCheckModel(proxy, 0);
    view.resize(1048, 636);
    view.show();
    app.processEvents();

    QElapsedTimer timer;
    timer.start();
    model->SetDeviceList(list);
    app.processEvents();
    Report("SetDeviceList (view shown, unsorted)", Ms(timer), 50);

    timer.restart();
    view.sortByColumn(1, Qt::AscendingOrder);
    app.processEvents();
    Report("sort by IP", Ms(timer), 50);

    timer.restart();
    model->SetDeviceList(list);
    app.processEvents();
    Report("SetDeviceList again (sorted by IP)", Ms(timer), 50);

    proxy->SetFilterKeyColumn(1);
    timer.restart();
    proxy->SetFilterText(QStringLiteral("^10\\.0\\.1"));
    app.processEvents();
    Report("filter on IP (keeps 2,750)", Ms(timer), 50);
    const int kept = proxy->rowCount();

    timer.restart();
    proxy->SetFilterText(QString());
    app.processEvents();
    Report("filter cleared", Ms(timer), 50);

    timer.restart();
    model->SetAllCheckState(Qt::Checked);
    QList<DeviceInfo*> checked;
    model->GetCheckedDevices(checked);
    app.processEvents();
    Report("select all + GetCheckedDevices", Ms(timer), 50);

    // A batch: every device gets its busy status and a status-cell refresh, then its result
    // and another refresh, in the order the workers hand them back.
    const int statusColumn = model->columnCount() - 1;
    timer.restart();
    for (DeviceInfo* device : qAsConst(list))
    {
        device->SetSlotStatus(10, 4);
        model->RefreshRow(device->RowState(PAGE_SEARCH).lastIndex, false);
    }
    app.processEvents();
    Report("10,000 status-cell refreshes (sorted)", Ms(timer), 1000);

    timer.restart();
    for (DeviceInfo* device : qAsConst(list))
    {
        device->SetSlotStatus(10, 5);
        model->RefreshRow(device->RowState(PAGE_SEARCH).lastIndex, true);
    }
    app.processEvents();
    Report("10,000 whole-row refreshes (sorted)", Ms(timer), 1000);

    std::printf("rows %d, columns %d, filtered %d, checked %d, status column %d\n", model->rowCount(),
                model->columnCount(), kept, int(checked.size()), statusColumn);
    return 0;
}
