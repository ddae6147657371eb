#include "pages/search/SearchFrame.h"

#include "app/LineEdit.h"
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
#include "pages/search/SearchFrameUi.h"
#include "pages/search/SearchPanelEdition.h"
#include "pages/search/SearchPlan.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{

SearchFrame::LibraryCalls g_libraryCalls = SearchFrame::RealLibraryCalls();
SearchFrame::PanelTasks g_panelTasks = SearchFrame::RealPanelTasks();

QList<DeviceInfo*> AsDevices(const QList<QObject*>& objects)
{
    QList<DeviceInfo*> devices;
    devices.reserve(objects.size());
    for (QObject* o : objects)
        devices.append(static_cast<DeviceInfo*>(o));
    return devices;
}

void ApplyWidths(CheckBoxTableView* view, const QVector<ColumnSets::Width>& widths)
{
    for (const ColumnSets::Width& width : widths)
        view->setColumnWidth(width.column, width.px);
}

SearchPanelEdition::Traits PanelTraits()
{
    return SearchPanelEdition::Of(EditionTraits::CurrentCode());
}

QString PortText(int port)
{
    return port == 0 ? QString() : QString::number(port);
}

void TakeOut(QLayout* layout, QWidget* widget)
{
    if (layout)
        layout->removeWidget(widget);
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

SearchFrame::PanelTasks SearchFrame::RealPanelTasks()
{
    return {&DeviceInfo::TaskModifyNetwork, &DeviceInfo::TaskOnvifSetNetwork,
            &DeviceInfo::TaskOnvifQueryNetwork};
}

void SearchFrame::SetPanelTasks(const PanelTasks& tasks)
{
    g_panelTasks = tasks;
}

SearchFrame::SearchFrame(QWidget* parent) : BatchPage(PAGE_SEARCH, parent)
{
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
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kDefaultSearchDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &SearchFrame::OnSearchOverdue);

    m_pUi = new Ui_SearchFrame;
    m_pUi->setupUi(this);
    m_pHBoxLayout = m_pUi->m_pHBoxLayout;
    m_pStackedWidget = m_pUi->stackedWidget;
    m_pNormalView = m_pUi->m_pNormalView;
    m_pOnvifView = m_pUi->m_pOnvifView;
    // Says when a search ended without its end marker; hidden otherwise.
    m_pLabelSearchStatus = new QLabel(this);
    m_pLabelSearchStatus->setObjectName(QStringLiteral("m_pLabelSearchStatus"));
    m_pLabelSearchStatus->hide();
    m_pHBoxLayout->addWidget(m_pLabelSearchStatus);
    m_pHBoxLayout->addWidget(m_pUi->SearchFrameBottom);

    InitView();
    BuildPanelLayouts();

    for (CheckBoxTableView* view : {m_pNormalView, m_pOnvifView})
    {
        connect(view, &QAbstractItemView::clicked, this, &SearchFrame::onClickTableView);
        connect(view, &CheckBoxTableView::headCheckChanged, this, &SearchFrame::onHeadCheckChanged);
        connect(view, &QAbstractItemView::doubleClicked, this, &SearchFrame::OnDoubleClickTableView);
        ShowRefusalsOf(view);
    }
    connect(m_pUi->m_pBtnModify, &QPushButton::clicked, this, &SearchFrame::OnBtnModifyClicked);
    connect(m_pUi->m_pComNetMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SearchFrame::OnNetModeChanged);
    connect(&m_timer, &QTimer::timeout, this, &SearchFrame::OnRefreshTimeOut);

    Retranslate();
}

SearchFrame::~SearchFrame()
{
    // From here no library callback reaches the page, whatever search still runs.
    m_collector->Detach();
    StopLibrarySearches();
    LKAppSetting::Instance()->RemoveReceiver(this);
    delete m_pUi;
}

void SearchFrame::InitView()
{
    const int edition = EditionTraits::CurrentCode();
    const SearchPanelEdition::Traits panel = PanelTraits();
    LKAppSetting* settings = LKAppSetting::Instance();
    Ui_SearchFrame& ui = *m_pUi;

    ui.m_pEditUserName->setText(settings->m_strDefaultUser);
    ui.m_pEditPassword->setText(settings->m_strDefaultPwd);
    if (!panel.dns)
    {
        for (QWidget* w : std::initializer_list<QWidget*>{ui.m_pLabelDNS1, ui.m_pEditDNS1, ui.m_pLabelDNS2,
                                                          ui.m_pEditDNS2})
            w->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{ui.m_pEditPort, ui.m_pEditWebPort,
                                                          ui.m_pEditNetMask, ui.m_pComNetMode})
            w->setFixedWidth(100);
    }

    m_pView = m_pNormalView;
    m_pModel = new CheckBoxTableModel(m_pNormalView, PAGE_SEARCH, 0);
    if (EditionTraits::Current().HasHttpsColumn())
        m_pNormalView->SetCheckModelWithHttps(m_pModel->GetSortProxy(), 0, 2);
    else
        m_pNormalView->SetCheckModel(m_pModel->GetSortProxy(), 0);

    m_pOnvifModel = new CheckBoxTableModel(m_pOnvifView, PAGE_SEARCH, -1);
    m_pOnvifView->SetCheckModel(m_pOnvifModel->GetSortProxy(), -1);
    ApplyWidths(m_pOnvifView, ColumnSets::OnvifSearchWidths(edition));

    ui.m_pBtnQuery->hide();
    m_pStackedWidget->setCurrentIndex(0);
    m_pCurrentView = m_pNormalView;
    m_pCurrentModel = m_pModel;
    ApplyWidths(m_pNormalView, ColumnSets::SearchWidths(edition, settings->m_nCurLang));

    if (panel.filterObjectNames)
    {
        ui.m_pGroupUserInfo->setObjectName(QStringLiteral("GroupInfo"));
        ui.m_pGroupDevInfo->setObjectName(QStringLiteral("GroupInfo"));
    }
    ui.m_pBtnActivate->setEnabled(false);
    ui.m_pBtnActivate->hide();
    ShowBottomPanel(false);
}

void SearchFrame::BuildPanelLayouts()
{
    Ui_SearchFrame& ui = *m_pUi;
    auto* userColumn = new QVBoxLayout(ui.m_pGroupUserInfo);
    m_pUserRow = new QHBoxLayout;
    m_pUserGrid = new QGridLayout;
    userColumn->addLayout(m_pUserRow);
    userColumn->addLayout(m_pUserGrid);
    auto* devColumn = new QVBoxLayout(ui.m_pGroupDevInfo);
    m_pDevRow = new QHBoxLayout;
    m_pDevGrid = new QGridLayout;
    devColumn->addLayout(m_pDevRow);
    devColumn->addLayout(m_pDevGrid);
    // The widgets take their place at the first resize.
    LayoutRow();
}

void SearchFrame::LayoutRow()
{
    if (m_nLayoutMode == LAYOUT_ROW)
        return;
    m_nLayoutMode = LAYOUT_ROW;
    Ui_SearchFrame& ui = *m_pUi;
    const QList<QWidget*> user = {ui.m_pLabelUserName, ui.m_pEditUserName, ui.m_pLabelPassword,
                                  ui.m_pEditPassword};
    for (QWidget* w : user)
    {
        TakeOut(m_pUserGrid, w);
        m_pUserRow->addWidget(w);
    }
    QList<QWidget*> dev = {ui.m_pLableIP,      ui.m_pEditIP,      ui.m_pLabelMediaPort,   ui.m_pEditPort,
                           ui.m_pLabelWebPort, ui.m_pEditWebPort, ui.m_pLabelGateway,     ui.m_pEditGateway,
                           ui.m_pLabelNetMask, ui.m_pEditNetMask, ui.m_pLabelNetWorkMode, ui.m_pComNetMode};
    if (PanelTraits().dns)
        dev << ui.m_pLabelDNS1 << ui.m_pEditDNS1 << ui.m_pLabelDNS2 << ui.m_pEditDNS2;
    for (QWidget* w : dev)
    {
        TakeOut(m_pDevGrid, w);
        m_pDevRow->addWidget(w);
    }
}

void SearchFrame::LayoutGrid()
{
    if (m_nLayoutMode == LAYOUT_GRID)
        return;
    m_nLayoutMode = LAYOUT_GRID;
    Ui_SearchFrame& ui = *m_pUi;
    const bool dns = PanelTraits().dns;
    auto place = [](QLayout* from, QGridLayout* to, QWidget* w, int row, int column)
    {
        TakeOut(from, w);
        to->addWidget(w, row, column);
    };
    place(m_pUserRow, m_pUserGrid, ui.m_pLabelUserName, 0, 0);
    place(m_pUserRow, m_pUserGrid, ui.m_pEditUserName, 0, 1);
    place(m_pUserRow, m_pUserGrid, ui.m_pLabelPassword, 1, 0);
    place(m_pUserRow, m_pUserGrid, ui.m_pEditPassword, 1, 1);
    const QWidget* row0[] = {ui.m_pLableIP,  ui.m_pEditIP,       ui.m_pLabelMediaPort,
                             ui.m_pEditPort, ui.m_pLabelWebPort, ui.m_pEditWebPort};
    const QWidget* row1[] = {ui.m_pLabelGateway, ui.m_pEditGateway,      ui.m_pLabelNetMask,
                             ui.m_pEditNetMask,  ui.m_pLabelNetWorkMode, ui.m_pComNetMode};
    for (int c = 0; c < 6; ++c)
    {
        place(m_pDevRow, m_pDevGrid, const_cast<QWidget*>(row0[c]), 0, c);
        place(m_pDevRow, m_pDevGrid, const_cast<QWidget*>(row1[c]), 1, c);
    }
    if (dns)
    {
        place(m_pDevRow, m_pDevGrid, ui.m_pLabelDNS1, 0, 6);
        place(m_pDevRow, m_pDevGrid, ui.m_pEditDNS1, 0, 7);
        place(m_pDevRow, m_pDevGrid, ui.m_pLabelDNS2, 1, 6);
        place(m_pDevRow, m_pDevGrid, ui.m_pEditDNS2, 1, 7);
    }
}

void SearchFrame::resizeEvent(QResizeEvent* event)
{
    BatchPage::resizeEvent(event);
    if (event->size().width() < kRowLayoutMinWidth)
        LayoutGrid();
    else
        LayoutRow();
}

void SearchFrame::ShowBottomPanel(bool show)
{
    if (show == m_bPanelShown)
        return;
    m_bPanelShown = show;
    LKAppSetting::Instance()->AddReceiver(this);
    Ui_SearchFrame& ui = *m_pUi;
    if (show)
    {
        m_pHBoxLayout->addWidget(ui.SearchFrameBottom);
        ui.SearchFrameBottom->show();
        const bool media = !IsOnvifViewSelected() && !PanelTraits().mediaPortHidden;
        ui.m_pEditPort->setEnabled(media);
        ui.m_pEditPort->setVisible(media);
        ui.m_pLabelMediaPort->setEnabled(media);
        ui.m_pLabelMediaPort->setVisible(media);
    }
    else
    {
        m_pHBoxLayout->removeWidget(ui.SearchFrameBottom);
        ui.SearchFrameBottom->hide();
    }
}

void SearchFrame::Retranslate()
{
    BatchPage::Retranslate();
    Ui_SearchFrame& ui = *m_pUi;
    const SearchPanelEdition::Traits panel = PanelTraits();
    ui.m_pLableIP->setText(GetLangText(m_bBatchMode ? 45 : 32));
    ui.m_pLabelMediaPort->setText(GetLangText(33));
    ui.m_pLabelGateway->setText(GetLangText(38));
    ui.m_pLabelNetMask->setText(GetLangText(37));
    ui.m_pLabelUserName->setText(panel.boldCaptions ? QStringLiteral("User Name") : GetLangText(12));
    ui.m_pLabelPassword->setText(GetLangText(13));
    ui.m_pLabelWebPort->setText(GetLangText(42));
    ui.m_pLabelNetWorkMode->setText(GetLangText(54));
    ui.m_pBtnModify->setText(GetLangText(59));
    ui.m_pBtnQuery->setText(GetLangText(139));

    {
        QSignalBlocker block(ui.m_pComNetMode);
        ui.m_pComNetMode->clear();
        ui.m_pComNetMode->addItem(GetLangText(56), 0);
        ui.m_pComNetMode->addItem(GetLangText(58), 2);
    }
    ui.m_pComNetMode->setCurrentIndex(panel.staticByDefault ? 1 : 0);
    OnNetModeChanged(ui.m_pComNetMode->currentIndex());

    ui.m_pGroupUserInfo->setTitle(GetLangText(46));
    ui.m_pGroupDevInfo->setTitle(GetLangText(47));
    ApplyEditionLook();

    // The page's own status line follows the language too.
    if (!m_pLabelSearchStatus->isHidden())
        m_pLabelSearchStatus->setText(GetLangText(307));
}

void SearchFrame::ApplyEditionLook()
{
    Ui_SearchFrame& ui = *m_pUi;
    const SearchPanelEdition::Traits panel = PanelTraits();
    const QList<QLabel*> captions = {ui.m_pLableIP,      ui.m_pLabelMediaPort,  ui.m_pLabelGateway,
                                     ui.m_pLabelNetMask, ui.m_pLabelUserName,   ui.m_pLabelPassword,
                                     ui.m_pLabelWebPort, ui.m_pLabelNetWorkMode};
    if (panel.captionColor.isValid())
    {
        QList<QWidget*> coloured;
        for (QLabel* label : captions)
            coloured << label;
        if (panel.colouredGroups)
            coloured << ui.m_pGroupUserInfo << ui.m_pGroupDevInfo;
        for (QWidget* w : coloured)
        {
            QPalette palette = w->palette();
            palette.setColor(QPalette::WindowText, panel.captionColor);
            w->setPalette(palette);
        }
    }
    if (panel.filterObjectNames)
    {
        ui.m_pComNetMode->setObjectName(QStringLiteral("FilterCombo"));
        for (QWidget* w : std::initializer_list<QWidget*>{ui.m_pEditIP, ui.m_pEditPort, ui.m_pEditWebPort,
                                                          ui.m_pEditNetMask, ui.m_pEditGateway,
                                                          ui.m_pEditUserName, ui.m_pEditPassword})
            w->setObjectName(QStringLiteral("FilterEdit"));
    }
    if (panel.tallGroups)
    {
        ui.m_pGroupUserInfo->setMinimumHeight(85);
        ui.m_pGroupDevInfo->setMinimumHeight(85);
    }
    if (panel.boldCaptions)
    {
        for (QLabel* label : captions)
            label->setStyleSheet(QStringLiteral("QLabel{ font: bold;}"));
        ui.m_pLabelDNS1->setStyleSheet(QStringLiteral("QLabel{ font: bold;}"));
        ui.m_pLabelDNS2->setStyleSheet(QStringLiteral("QLabel{ font: bold;}"));
    }
    const bool media = !panel.mediaPortHidden;
    ui.m_pEditPort->setEnabled(media);
    ui.m_pEditPort->setVisible(media);
    ui.m_pLabelMediaPort->setEnabled(media);
    ui.m_pLabelMediaPort->setVisible(media);
    ShowBottomPanel(false);
}

void SearchFrame::SetPages(const QList<DevicePage*>& pages)
{
    m_pages.clear();
    for (DevicePage* page : pages)
        m_pages.append(page);
}

void SearchFrame::ReloadDevices()
{
    // After the page's own search the collector's list and the LAN list are the same devices;
    // after any other replacement this keeps the tables off the devices that left.
    const QList<DeviceInfo*> devices = DeviceInfoMng::Instance()->GetDevices();
    CheckBoxTableModel* other = m_pCurrentModel == m_pModel ? m_pOnvifModel : m_pModel;
    other->Clear();
    if (devices.isEmpty())
        m_pCurrentModel->Clear();
    else
        m_pCurrentModel->SetDeviceList(devices);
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
    // Every page's table drops the devices that leave the list here (DevicesReplaced).
    DeviceInfoMng::Instance()->SetDevices({});
    ShowBottomPanel(false);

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
        // The batch end (1003) and the language and protocol changes.
        BatchPage::customEvent(event);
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

void SearchFrame::SetProtocolView(int view)
{
    m_pStackedWidget->setCurrentIndex(view == 1 ? 1 : 0);
    if (view == 1)
    {
        m_pCurrentView = m_pOnvifView;
        m_pCurrentModel = m_pOnvifModel;
        for (int column : ColumnSets::HiddenOnvifColumns(EditionTraits::CurrentCode()))
            m_pOnvifView->setColumnHidden(column, true);
        m_pUi->m_pBtnQuery->show();
    }
    else
    {
        m_pCurrentView = m_pNormalView;
        m_pCurrentModel = m_pModel;
        m_pUi->m_pBtnQuery->hide();
    }
    StartSearch();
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
    user = m_pUi->m_pEditUserName->text();
    password = m_pUi->m_pEditPassword->text();
}

void SearchFrame::OnDoubleClickTableView(const QModelIndex&)
{
    if (IsOnvifViewSelected())
        return;
    emit SearchFrameDoubleClick();
}

// ---------------------------------------------------------------- bottom panel

void SearchFrame::SetBatchMode(bool on)
{
    m_bBatchMode = on;
    m_pUi->m_pLableIP->setText(GetLangText(on ? 45 : 32));
}

void SearchFrame::ClearPanelAddresses()
{
    Ui_SearchFrame& ui = *m_pUi;
    for (QLineEdit* edit :
         {ui.m_pEditIP, ui.m_pEditPort, ui.m_pEditWebPort, ui.m_pEditGateway, ui.m_pEditNetMask})
        edit->clear();
}

void SearchFrame::FillPanel(const DeviceInfo* device)
{
    Ui_SearchFrame& ui = *m_pUi;
    const SearchDevRsp& record = device->m_searchRsp;
    ShowDeviceValues(device);
    if (PanelTraits().mediaPortHidden)
    {
        ui.m_pEditPort->setEnabled(false);
        ui.m_pEditPort->hide();
    }
    ui.m_pEditDNS1->setText(
        QString::fromLatin1(record.dns1, int(qstrnlen(record.dns1, sizeof(record.dns1)))));
    ui.m_pEditDNS2->setText(
        QString::fromLatin1(record.dns2, int(qstrnlen(record.dns2, sizeof(record.dns2)))));
    const int target = record.netMode != 0 ? 1 : 0;
    if (ui.m_pComNetMode->currentIndex() == target)
        OnNetModeChanged(target);
    else
        ui.m_pComNetMode->setCurrentIndex(PanelTraits().staticByDefault ? 1 : target);
}

void SearchFrame::onClickTableView(const QModelIndex& index)
{
    if (m_pCurrentView->currentIndex() != index)
        m_pCurrentView->selectRow(index.row());
    ShowBottomPanel(!(PanelTraits().onvifClickHidesPanel && m_pCurrentView == m_pOnvifView));
    if (m_pCurrentView->GetHeadCheckState() == 0)
    {
        if (m_bBatchMode)
            SetBatchMode(false);
        if (const DeviceInfo* device = m_pCurrentModel->DeviceAt(index))
            FillPanel(device);
    }
    else if (!m_bBatchMode)
    {
        ClearPanelAddresses();
        m_pUi->m_pEditDNS1->clear();
        m_pUi->m_pEditDNS2->clear();
        m_pUi->m_pComNetMode->setCurrentIndex(1);
        SetBatchMode(true);
    }
    // The IP column opens the device's web page.
    BatchPage::onClickTableView(index);
}

bool SearchFrame::LinkUsesHttps(const DeviceInfo* device) const
{
    return device->m_nHttpsState == 2;
}

void SearchFrame::onHeadCheckChanged(Qt::CheckState state)
{
    if (state != Qt::Unchecked)
    {
        ShowBottomPanel(true);
        if (!m_bBatchMode)
            SetBatchMode(true);
    }
    else if (m_bBatchMode)
    {
        SetBatchMode(false);
    }
    ClearPanelAddresses();
}

void SearchFrame::OnNetModeChanged(int index)
{
    if (index < 0)
        return;
    const bool addresses = index != 0;
    Ui_SearchFrame& ui = *m_pUi;
    for (QLineEdit* edit : {ui.m_pEditIP, ui.m_pEditGateway, ui.m_pEditNetMask})
        edit->setEnabled(addresses);
}

QList<DeviceInfo*> SearchFrame::PanelDevices() const
{
    QList<DeviceInfo*> devices;
    if (m_bBatchMode)
        m_pCurrentModel->GetCheckedDevices(devices);
    else if (DeviceInfo* device = GetCurrentDevice())
        devices.append(device);
    return devices;
}

QLineEdit* SearchFrame::FieldEdit(NetworkChangePlan::Field field) const
{
    Ui_SearchFrame& ui = *m_pUi;
    switch (field)
    {
    case NetworkChangePlan::FIELD_IP:
        return ui.m_pEditIP;
    case NetworkChangePlan::FIELD_MEDIA_PORT:
        return ui.m_pEditPort;
    case NetworkChangePlan::FIELD_WEB_PORT:
        return ui.m_pEditWebPort;
    case NetworkChangePlan::FIELD_GATEWAY:
        return ui.m_pEditGateway;
    case NetworkChangePlan::FIELD_MASK:
        return ui.m_pEditNetMask;
    case NetworkChangePlan::FIELD_DNS1:
        return ui.m_pEditDNS1;
    case NetworkChangePlan::FIELD_DNS2:
        return ui.m_pEditDNS2;
    default:
        return nullptr;
    }
}

void SearchFrame::OnBtnModifyClicked()
{
    if (IsBatchRunning())
        return;
    const QList<DeviceInfo*> devices = PanelDevices();
    if (devices.isEmpty())
        return;
    Ui_SearchFrame& ui = *m_pUi;
    const SearchPanelEdition::Traits panel = PanelTraits();
    const bool onvif = IsOnvifViewSelected();

    NetworkChangePlan::Input input;
    input.ip = ui.m_pEditIP->text();
    // A hidden media-port field keeps the device's port.
    if (ui.m_pEditPort->isEnabled() && !onvif && !panel.mediaPortHidden)
        input.mediaPort = ui.m_pEditPort->text();
    input.webPort = ui.m_pEditWebPort->text();
    input.gateway = ui.m_pEditGateway->text();
    input.mask = ui.m_pEditNetMask->text();
    input.netModeIsIndex = panel.mediaPortHidden;
    input.netMode =
        panel.mediaPortHidden ? ui.m_pComNetMode->currentIndex() : ui.m_pComNetMode->currentData().toInt();
    input.dns = panel.dns;
    input.dns1 = ui.m_pEditDNS1->text();
    input.dns2 = ui.m_pEditDNS2->text();
    input.deviceCount = devices.size();

    // Checked before any device is touched; the focus goes to the first bad field.
    m_plan = NetworkChangePlan::Plan(input);
    if (!m_plan.Ok())
    {
        Refuse(104, FieldEdit(m_plan.badField), 6);
        return;
    }
    QString user;
    QString password;
    GetUserPassword(user, password);
    m_bQueueingQuery = false;
    QueueBatch(devices, onvif ? g_panelTasks.onvifSetNetwork : g_panelTasks.modifyNetwork, user, password,
               false);
    password.fill(QChar(0));
    m_plan = NetworkChangePlan::Result();
}

void SearchFrame::on_m_pBtnQuery_clicked()
{
    if (IsBatchRunning())
        return;
    const QList<DeviceInfo*> devices = PanelDevices();
    if (devices.isEmpty())
        return;
    QString user;
    QString password;
    GetUserPassword(user, password);
    m_bQueueingQuery = true;
    QueueBatch(devices, g_panelTasks.onvifQueryNetwork, user, password, false);
    m_bQueueingQuery = false;
    password.fill(QChar(0));
}

void SearchFrame::WriteArguments(DeviceInfo* device, int position, const QString& user,
                                 const QString& password)
{
    BatchPage::WriteArguments(device, position, user, password);
    if (m_bQueueingQuery || position >= m_plan.devices.size())
        return;
    const NetworkChangePlan::DeviceArgs& a = m_plan.devices.at(position);
    device->SetModifyNetArgs(a.ip, a.mediaPort, a.webPort, a.gateway, a.mask, a.netMode, a.dns1, a.dns2);
}

void SearchFrame::SetEditEnabled(bool enabled)
{
    EnableControls(enabled);
}

void SearchFrame::EnablePageControls(bool on)
{
    Ui_SearchFrame& ui = *m_pUi;
    for (QWidget* w : std::initializer_list<QWidget*>{ui.m_pEditIP, ui.m_pEditGateway, ui.m_pEditNetMask,
                                                      ui.m_pEditWebPort, ui.m_pBtnModify, ui.m_pBtnQuery})
        w->setEnabled(on);
    ui.m_pEditPort->setEnabled(on && !IsOnvifViewSelected() && !PanelTraits().mediaPortHidden);
    if (!on)
        return;
    if (const DeviceInfo* device = GetCurrentDevice())
    {
        ShowDeviceValues(device);
        if (device->m_searchRsp.netMode == 0)
            OnNetModeChanged(0);
    }
}

void SearchFrame::ShowDeviceValues(const DeviceInfo* device)
{
    Ui_SearchFrame& ui = *m_pUi;
    const SearchDevRsp& record = device->m_searchRsp;
    ui.m_pEditIP->setText(device->GetIp());
    ui.m_pEditPort->setText(PortText(record.mediaPort));
    ui.m_pEditWebPort->setText(QString::number(record.webPort));
    ui.m_pEditGateway->setText(device->GetGateway());
    ui.m_pEditNetMask->setText(device->GetNetMask());
}
