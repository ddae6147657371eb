#include "pages/search/SearchFrame.h"

#include "app/ToolBarFrame.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/ColumnSets.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/EngineEvents.h"
#include "engine/PageMode.h"
#include "pages/search/SearchCollector.h"
#include "pages/search/SearchFinishedEvent.h"
#include "pages/search/SearchPlan.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{

SearchFrame::LibraryCalls g_libraryCalls = SearchFrame::RealLibraryCalls();

QList<DeviceInfo*> AsDevices(const QList<QObject*>& objects)
{
    QList<DeviceInfo*> devices;
    devices.reserve(objects.size());
    for (QObject* o : objects)
        devices.append(static_cast<DeviceInfo*>(o));
    return devices;
}

QWidget* TablePage(QStackedWidget* stack, CheckBoxTableView* view)
{
    auto* page = new QWidget(stack);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    stack->addWidget(page);
    return page;
}

void ApplyWidths(CheckBoxTableView* view, const QVector<ColumnSets::Width>& widths)
{
    for (const ColumnSets::Width& width : widths)
        view->setColumnWidth(width.column, width.px);
}

} // namespace

SearchFrame::LibraryCalls SearchFrame::RealLibraryCalls()
{
    return {&ZOVadSearchDev, &VODuzavOearchDevStart, &VODuzavOearchDevStop, &lk_start_multi_search,
            &lk_stop_multi_search};
}

void SearchFrame::SetLibraryCalls(const LibraryCalls& calls)
{
    g_libraryCalls = calls;
}

SearchFrame::SearchFrame(QWidget* parent) : DevicePage(parent)
{
    setObjectName(QStringLiteral("SearchFrame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    resize(925, 466);

    // Created here, on the GUI thread, before any library thread can reach it.
    DeviceInfoMng::Instance();
    m_collector = SearchCollector::Create(
        this,
        [](const SearchDevRsp& record, bool onvif) -> QObject*
        {
            auto* device = new DeviceInfo(nullptr);
            device->SetSearchInfo(&record, onvif);
            return device;
        },
        [](const QList<QObject*>& devices) { DeviceInfoMng::Instance()->AppendDevices(AsDevices(devices)); });

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SearchFrame::OnRefreshTimeOut);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kDefaultSearchDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &SearchFrame::OnSearchOverdue);

    m_pHBoxLayout = new QVBoxLayout(this);
    m_pHBoxLayout->setObjectName(QStringLiteral("m_pHBoxLayout"));
    m_pHBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_pStackedWidget = new QStackedWidget(this);
    m_pStackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_pNormalView = new CheckBoxTableView(m_pStackedWidget);
    m_pNormalView->setObjectName(QStringLiteral("m_pNormalView"));
    m_pOnvifView = new CheckBoxTableView(m_pStackedWidget);
    m_pOnvifView->setObjectName(QStringLiteral("m_pOnvifView"));
    TablePage(m_pStackedWidget, m_pNormalView);
    TablePage(m_pStackedWidget, m_pOnvifView);
    m_pHBoxLayout->addWidget(m_pStackedWidget);
    // Says when a search ended without its end marker; hidden otherwise.
    m_pLabelSearchStatus = new QLabel(this);
    m_pLabelSearchStatus->setObjectName(QStringLiteral("m_pLabelSearchStatus"));
    m_pLabelSearchStatus->hide();
    m_pHBoxLayout->addWidget(m_pLabelSearchStatus);

    InitView();

    for (CheckBoxTableView* view : {m_pNormalView, m_pOnvifView})
    {
        connect(view, &QAbstractItemView::doubleClicked, this, &SearchFrame::OnDoubleClickTableView);
        ShowRefusalsOf(view);
    }

    LKAppSetting::Instance()->AddReceiver(this);
}

SearchFrame::~SearchFrame()
{
    // From here no library callback reaches the page, whatever search still runs.
    m_collector->Detach();
    StopLibrarySearches();
    LKAppSetting::Instance()->RemoveReceiver(this);
}

void SearchFrame::InitView()
{
    const int edition = EditionTraits::CurrentCode();

    m_pModel = new CheckBoxTableModel(m_pNormalView, PAGE_SEARCH, 0);
    if (EditionTraits::Current().HasHttpsColumn())
        m_pNormalView->SetCheckModelWithHttps(m_pModel->GetSortProxy(), 0, 2);
    else
        m_pNormalView->SetCheckModel(m_pModel->GetSortProxy(), 0);
    ApplyWidths(m_pNormalView, ColumnSets::SearchWidths(edition, LKAppSetting::Instance()->m_nCurLang));

    m_pOnvifModel = new CheckBoxTableModel(m_pOnvifView, PAGE_SEARCH, -1);
    m_pOnvifView->SetCheckModel(m_pOnvifModel->GetSortProxy(), -1);
    ApplyWidths(m_pOnvifView, ColumnSets::OnvifSearchWidths(edition));

    m_pStackedWidget->setCurrentIndex(0);
    m_pCurrentView = m_pNormalView;
    m_pCurrentModel = m_pModel;
}

void SearchFrame::SetPages(const QList<DevicePage*>& pages)
{
    m_pages.clear();
    for (DevicePage* page : pages)
        m_pages.append(page);
}

void SearchFrame::ReloadDevices() {}

void SearchFrame::SetToolBar(ToolBarFrame* toolBar)
{
    m_pToolBar = toolBar;
}

bool SearchFrame::IsOnvifViewSelected() const
{
    if (!m_pToolBar)
        return false;
    const QComboBox* combo = m_pToolBar->GetProtocolCombo();
    // Visible as the window will show it, also before the first show.
    return combo && combo->isVisibleTo(m_pToolBar->window()) && combo->currentIndex() == 1;
}

void SearchFrame::StartSearch()
{
    if (m_pToolBar)
        m_pToolBar->SetToolBarEnabled(false);
    m_pModel->Clear();
    m_pOnvifModel->Clear();

    LKAppSetting* settings = LKAppSetting::Instance();
    const int edition = EditionTraits::CurrentCode();
    const SearchPlan::Path path = SearchPlan::ChoosePath(edition, settings->m_nCurProtocol.load(),
                                                         settings->m_nSearchProto, IsOnvifViewSelected());
    m_bOnvifSearch = path == SearchPlan::PATH_ONVIF;

    // From here every callback of an earlier search is dropped, and its undelivered
    // devices are freed.
    void* token = m_collector->Begin(m_bOnvifSearch);
    DeviceInfoMng::Instance()->SetDevices({});
    // The other pages' tables must not keep the devices that just left the list.
    ReloadPages();

    // Earlier searches are of no use any more: their results would be dropped.
    StopLibrarySearches();

    m_pLabelSearchStatus->clear();
    m_pLabelSearchStatus->hide();

    if (path == SearchPlan::PATH_MULTI_JSON)
    {
        const QByteArray request = SearchPlan::MultiSearchRequest(edition);
        m_hMultiSearch =
            g_libraryCalls.multiSearchStart(request.constData(), &SearchFrame::OnMultiSearchResult, token);
    }
    else
    {
        SearchDevParam param{};
        param.callback = &SearchFrame::OnSdkSearchResult;
        param.user = token;
        param.kind = SearchPlan::SearchKind(edition);
        if (path == SearchPlan::PATH_ONVIF)
            m_hOnvifSearch = g_libraryCalls.onvifSearchStart(&param);
        else
            g_libraryCalls.zovadSearch(&param);
    }
    m_timer.start();
    m_deadline.start();
}

void SearchFrame::StopLibrarySearches()
{
    if (m_hOnvifSearch != 0)
    {
        g_libraryCalls.onvifSearchStop(&m_hOnvifSearch);
        m_hOnvifSearch = 0;
    }
    if (m_hMultiSearch != 0)
    {
        g_libraryCalls.multiSearchStop(m_hMultiSearch);
        m_hMultiSearch = 0;
    }
}

int SearchFrame::OnSdkSearchResult(void* record, void* user)
{
    return SearchCollector::OnSdkRecord(record, user);
}

void SearchFrame::OnMultiSearchResult(const char* text, void* user)
{
    SearchCollector::OnJsonText(text, user);
}

void SearchFrame::OnRefreshTimeOut()
{
    m_timer.stop();
}

void SearchFrame::OnSearchOverdue()
{
    m_collector->EndOverdue(m_collector->Generation());
}

void SearchFrame::SetSearchDeadlineMs(int ms)
{
    m_deadline.setInterval(ms);
}

bool SearchFrame::IsSearching() const
{
    return m_collector->IsRunning();
}

QString SearchFrame::SearchStatusText() const
{
    return m_pLabelSearchStatus->isHidden() ? QString() : m_pLabelSearchStatus->text();
}

void SearchFrame::customEvent(QEvent* event)
{
    switch (static_cast<int>(event->type()))
    {
    case EVENT_SEARCH_FINISHED:
        if (auto* finished = dynamic_cast<SearchFinishedEvent*>(event))
            OnSearchFinished(finished);
        break;
    case EVENT_AUTO_REFRESH:
        StartSearch();
        break;
    default:
        break;
    }
}

void SearchFrame::OnSearchFinished(const SearchFinishedEvent* event)
{
    // An event of a search that has been replaced names devices that are gone.
    if (event->Generation() != m_collector->Generation())
        return;
    m_deadline.stop();
    if (m_pToolBar)
        m_pToolBar->SetToolBarEnabled(true);
    m_pCurrentModel->SetDeviceList(AsDevices(m_collector->Results()));
    ReloadPages();
    m_pModel->SetAllCheckState(2);
    m_pModel->SetAllCheckState(0);
    m_pModel->SetAllHttpsState(2);
    m_pModel->SetAllHttpsState(0);
    if (event->GetReason() == SearchFinishedEvent::REASON_OVERDUE)
    {
        m_pLabelSearchStatus->setText(GetLangText(307));
        m_pLabelSearchStatus->show();
    }
}

void SearchFrame::ReloadPages()
{
    for (const QPointer<DevicePage>& page : qAsConst(m_pages))
    {
        if (page)
            page->ReloadDevices();
    }
}

void SearchFrame::SetProtocolView(int view)
{
    m_pStackedWidget->setCurrentIndex(view == 1 ? 1 : 0);
    if (view == 1)
    {
        m_pCurrentView = m_pOnvifView;
        m_pCurrentModel = m_pOnvifModel;
        for (int column : ColumnSets::HiddenOnvifColumns(EditionTraits::CurrentCode()))
            m_pOnvifView->setColumnHidden(column, true);
    }
    else
    {
        m_pCurrentView = m_pNormalView;
        m_pCurrentModel = m_pModel;
    }
    StartSearch();
}

void SearchFrame::SetFilterColumn(int kind)
{
    TableViewSortProxy* proxy = m_pCurrentModel ? m_pCurrentModel->GetSortProxy() : nullptr;
    if (!proxy || kind == m_pCurrentModel->m_nFilterType)
        return;
    m_pCurrentModel->m_nFilterType = kind;
    proxy->SetFilterKeyColumn(EditionTraits::Current().FilterKeyColumn(kind));
}

void SearchFrame::SetFilterText(const QString& text)
{
    if (!m_pCurrentModel || text == m_pCurrentModel->m_strFilterText)
        return;
    m_pCurrentModel->m_strFilterText = text;
    m_pCurrentModel->GetSortProxy()->SetFilterText(text);
    m_pCurrentModel->UpdateVisibleList();
}

DeviceInfo* SearchFrame::GetCurrentDevice() const
{
    return m_pCurrentModel->DeviceAt(m_pCurrentView->currentIndex());
}

void SearchFrame::GetUserPassword(QString& user, QString& password) const
{
    // The credential edits of the bottom panel start with these.
    LKAppSetting* settings = LKAppSetting::Instance();
    user = settings->m_strDefaultUser;
    password = settings->m_strDefaultPwd;
}

void SearchFrame::OnDoubleClickTableView(const QModelIndex&)
{
    if (IsOnvifViewSelected())
        return;
    emit SearchFrameDoubleClick();
}
