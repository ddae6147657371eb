// Time from the library's end marker to the complete search table, for 1,000 simulated
// devices on each path. Runs in a private network namespace when it can (multicast and
// broadcast), else on loopback with every device as a search target.
#include "app/ToolBarFrame.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "engine/DeviceInfoMng.h"
#include "pages/search/SearchFrame.h"
#include "tests/e2e/SearchE2e.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>

namespace
{

constexpr int kDevices = 1000;

QElapsedTimer g_clock;
std::atomic<qint64> g_endNs{-1};
DevLibSearchCallback g_sdkForward = nullptr;
DevLibJsonCallback g_jsonForward = nullptr;

// Stand between the library and the page to see when the end marker arrives.
int SdkSpy(void* record, void* user)
{
    if (!record)
        g_endNs = g_clock.nsecsElapsed();
    return g_sdkForward(record, user);
}

void JsonSpy(const char* text, void* user)
{
    if (!text)
        g_endNs = g_clock.nsecsElapsed();
    g_jsonForward(text, user);
}

int SpyZovad(const SearchDevParam* param)
{
    SearchDevParam p = *param;
    g_sdkForward = p.callback;
    p.callback = &SdkSpy;
    return ZOVadSearchDev(&p);
}

int SpyOnvif(SearchDevParam* param)
{
    SearchDevParam p = *param;
    g_sdkForward = p.callback;
    p.callback = &SdkSpy;
    return VODuzavOearchDevStart(&p);
}

int SpyMulti(const char* json, DevLibJsonCallback callback, void* user)
{
    g_jsonForward = callback;
    return lk_start_multi_search(json, &JsonSpy, user);
}

void Run(SearchE2e& e2e, const char* name, int edition, int protocol, bool onvif)
{
    e2e.Load(edition, protocol);
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    page.resize(1600, 900);
    page.show();
    CheckBoxTableModel* model = onvif ? page.OnvifModel() : page.NormalModel();
    qint64 filledNs = -1;
    QObject::connect(model, &QAbstractItemModel::modelReset, &page,
                     [&]
                     {
                         if (model->rowCount() > 0)
                             filledNs = g_clock.nsecsElapsed();
                     });
    g_endNs = -1;
    const qint64 startNs = g_clock.nsecsElapsed();
    if (onvif)
    {
        toolBar.GetProtocolCombo()->setCurrentIndex(1);
        page.SetProtocolView(1);
    }
    else
    {
        page.StartSearch();
    }
    if (!SearchE2e::WaitSearchEnd(page, 60000))
    {
        std::printf("%-8s search did not end\n", name);
        return;
    }
    // The table is complete once it has been laid out and painted (the wait above polls every
    // 20 ms, so this figure is an upper bound).
    page.CurrentView()->viewport()->repaint();
    const qint64 paintedNs = g_clock.nsecsElapsed();
    const int rows = model->rowCount();
    if (g_endNs < 0 || filledNs < 0)
    {
        std::printf("%-8s %4d rows, no end marker seen\n", name, rows);
        return;
    }
    std::printf("%-8s %4d rows: search %.0f ms; end marker -> table filled %.1f ms, -> painted %.1f ms "
                "(target 100 ms)\n",
                name, rows, (g_endNs - startNs) / 1e6, (filledNs - g_endNs) / 1e6,
                (paintedNs - g_endNs) / 1e6);
    DeviceInfoMng::Instance()->SetDevices({});
}

} // namespace

int main(int argc, char* argv[])
{
    QString why;
    const bool netns = SearchE2e::EnterNamespace(why);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_clock.start();

    SearchE2e e2e;
    std::string error;
    if (!e2e.Start(kDevices, "127.0.60.1", netns ? SearchE2e::REACH_BROADCAST : SearchE2e::REACH_UNICAST,
                   error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("search of %d devsim devices (%s)\n", kDevices,
                netns ? "private namespace, multicast and broadcast"
                      : qPrintable("loopback unicast: " + why));
    SearchFrame::SetLibraryCalls(
        {&SpyZovad, &SpyOnvif, &VODuzavOearchDevStop, &SpyMulti, &lk_stop_multi_search});
    Run(e2e, "json", 0, 0, false);
    Run(e2e, "private", 0, 1, false);
    Run(e2e, "onvif", 13, 0, true); // an edition that offers the ONVIF view
    return 0;
}
