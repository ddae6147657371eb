#include "pages/MainFrame.h"

#include "app/FrameGeometry.h"
#include "app/HoverButton.h"
#include "app/ShellEdition.h"
#include "app/TitleBarFrame.h"
#include "app/ToolBarFrame.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"
#include "pages/LoginPage.h"
#include "pages/OsdPage.h"
#include "pages/PlaceholderPage.h"
#include "pages/config/ChangePassword.h"
#include "pages/search/SearchFrame.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDesktopWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{

// Pages not built yet, by stack index: the class they stand for and their tab's text.
struct PlaceholderSpec
{
    int index;
    const char* name;
    int textId;
};

const PlaceholderSpec kPlaceholders[] = {
    {MainFrame::PAGE_UPGRADE, "UpgradeFrame", TextId(11)},
    {MainFrame::PAGE_LOGIN, "LoginFrame", TextId(83)},
    {MainFrame::PAGE_DEVICE_INFO, "DeviceInfoFrame", TextId(95)},
    {MainFrame::PAGE_IMPORT_EXPORT, "ImportExportFrame", TextId(112)},
    {MainFrame::PAGE_EXPORT_EXCEL, "ExportExcel", TextId(168)},
    {MainFrame::PAGE_EXTRANET_SEARCH, "ExtranetsearchFrame", TextId(159)},
    {MainFrame::PAGE_STREAM, "StreamConfigFrame", TextId(171)},
    {MainFrame::PAGE_OSD, "OSDConfig", TextId(180)},
    {MainFrame::PAGE_RECOVERY, "RecoveryDevice", TextId(196)},
    {MainFrame::PAGE_INITIAL, "InitialDevice", TextId(199)},
    {MainFrame::PAGE_REBOOT, "RebootDevice", TextId(224)},
    {MainFrame::PAGE_CHANGE_DEVICE, "ChangeDevice", TextId(229)},
    {MainFrame::PAGE_DEVELOPER, "DeveloperPage", TextId(244)},
    {MainFrame::PAGE_AUTO_UPGRADE, "AutoUpgrade", TextId(11)},
};

// Pages are created in this order (the login page third, the password page sixth).
const int kCreationOrder[] = {
    MainFrame::PAGE_SEARCH,       MainFrame::PAGE_UPGRADE,         MainFrame::PAGE_LOGIN,
    MainFrame::PAGE_DEVICE_INFO,  MainFrame::PAGE_IMPORT_EXPORT,   MainFrame::PAGE_CHANGE_PASSWORD,
    MainFrame::PAGE_EXPORT_EXCEL, MainFrame::PAGE_EXTRANET_SEARCH, MainFrame::PAGE_STREAM,
    MainFrame::PAGE_OSD,          MainFrame::PAGE_RECOVERY,        MainFrame::PAGE_INITIAL,
    MainFrame::PAGE_REBOOT,       MainFrame::PAGE_CHANGE_DEVICE,   MainFrame::PAGE_DEVELOPER,
    MainFrame::PAGE_AUTO_UPGRADE,
};

// The thirteen pages the search page reloads after a search, in its order.
const int kReloadedPages[] = {
    MainFrame::PAGE_UPGRADE,       MainFrame::PAGE_DEVICE_INFO,
    MainFrame::PAGE_IMPORT_EXPORT, MainFrame::PAGE_CHANGE_PASSWORD,
    MainFrame::PAGE_EXPORT_EXCEL,  MainFrame::PAGE_STREAM,
    MainFrame::PAGE_OSD,           MainFrame::PAGE_RECOVERY,
    MainFrame::PAGE_INITIAL,       MainFrame::PAGE_REBOOT,
    MainFrame::PAGE_CHANGE_DEVICE, MainFrame::PAGE_DEVELOPER,
    MainFrame::PAGE_AUTO_UPGRADE,
};

// The page each tool-bar tab selects.
int PageOfTab(int tab)
{
    switch (tab)
    {
    case ToolBarFrame::TabSearch:
        return MainFrame::PAGE_SEARCH;
    case ToolBarFrame::TabUpgrade:
        return MainFrame::PAGE_UPGRADE;
    case ToolBarFrame::TabConfig:
        return MainFrame::PAGE_LOGIN;
    case ToolBarFrame::TabDeviceInfo:
        return MainFrame::PAGE_DEVICE_INFO;
    case ToolBarFrame::TabImportExport:
        return MainFrame::PAGE_IMPORT_EXPORT;
    case ToolBarFrame::TabChangePassword:
        return MainFrame::PAGE_CHANGE_PASSWORD;
    case ToolBarFrame::TabExportExcel:
        return MainFrame::PAGE_EXPORT_EXCEL;
    case ToolBarFrame::TabExtranet:
        return MainFrame::PAGE_EXTRANET_SEARCH;
    case ToolBarFrame::TabStream:
        return MainFrame::PAGE_STREAM;
    case ToolBarFrame::TabOSD:
        return MainFrame::PAGE_OSD;
    case ToolBarFrame::TabRecovery:
        return MainFrame::PAGE_RECOVERY;
    case ToolBarFrame::TabInitial:
        return MainFrame::PAGE_INITIAL;
    case ToolBarFrame::TabReboot:
        return MainFrame::PAGE_REBOOT;
    case ToolBarFrame::TabChangeDevice:
        return MainFrame::PAGE_CHANGE_DEVICE;
    case ToolBarFrame::TabDeveloper:
        return MainFrame::PAGE_DEVELOPER;
    case ToolBarFrame::TabAutoUpgrade:
        return MainFrame::PAGE_AUTO_UPGRADE;
    default:
        return -1;
    }
}

} // namespace

MainFrame::MainFrame(QWidget* parent, const PageMaker& makePage) : QFrame(parent)
{
    qApp->installEventFilter(this);
    setMouseTracking(true);
    setMinimumSize(1048, 636);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    m_penBorder.setColor(QColor(134, 134, 134));

    CreateWidgets(makePage);

    auto* body = new QVBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(10, 0, 10, 10);
    body->addWidget(m_pToolBar);
    body->addWidget(m_pStack);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pTitleBar);
    outer->addLayout(body);

    ConnectSignals();
    Retranslate();
}

MainFrame::~MainFrame()
{
    // The children go next; no event of theirs may reach a half-destroyed window.
    qApp->removeEventFilter(this);
    LKAppSetting::Instance()->RemoveReceiver(this);
}

DevicePage* MainFrame::Page(int index) const
{
    return index >= 0 && index < PAGE_COUNT ? m_pPages[index] : nullptr;
}

void MainFrame::CreateWidgets(const PageMaker& makePage)
{
    m_pTitleBar = new TitleBarFrame(this, true);
    m_pTitleBar->setFixedHeight(ShellEdition::MainTitleBarHeight(EditionTraits::CurrentCode()));
    m_pToolBar = new ToolBarFrame(this);
    m_pStack = new QStackedWidget(this);

    CreatePages(makePage);

    for (int i = 0; i < PAGE_COUNT; ++i)
    {
        if (i != PAGE_SEARCH && i != PAGE_LOGIN)
            m_pPages[i]->SetToolBar(m_pToolBar);
    }
    m_pSearchFrame->SetToolBar(m_pToolBar);
    QList<DevicePage*> reloaded;
    for (int index : kReloadedPages)
        reloaded << m_pPages[index];
    m_pSearchFrame->SetPages(reloaded);
    m_pSearchFrame->SetFilterColumn(1);

    for (int i = 0; i < PAGE_COUNT; ++i)
        m_pStack->insertWidget(i, m_pPages[i]);
    m_pStack->setCurrentIndex(PAGE_SEARCH);

    if (OsdPage* osd = m_pPages[PAGE_OSD]->AsOsdPage())
    {
        m_pSliders[0] = osd->GetSliderX();
        m_pSliders[1] = osd->GetSliderY();
        m_pSliders[2] = osd->GetSliderDateX();
        m_pSliders[3] = osd->GetSliderDateY();
    }

    // The first search runs before the window is shown.
    m_pSearchFrame->StartSearch();
    // Toggled once here, the first show's toggle brings these editions back to their normal size.
    if (EditionTraits::Current().OpensAtNormalSize())
        ToggleMaximize();
}

void MainFrame::CreatePages(const PageMaker& makePage)
{
    for (int index : kCreationOrder)
    {
        if (index == PAGE_SEARCH)
        {
            m_pSearchFrame = new SearchFrame(this);
            m_pPages[index] = m_pSearchFrame;
            continue;
        }
        if (makePage && (m_pPages[index] = makePage(index, this)))
            continue;
        if (index == PAGE_CHANGE_PASSWORD)
        {
            m_pPages[index] = new ChangePassword(this);
            continue;
        }
        for (const PlaceholderSpec& spec : kPlaceholders)
        {
            if (spec.index == index)
                m_pPages[index] = new PlaceholderPage(QString::fromLatin1(spec.name), spec.textId, this);
        }
    }
}

void MainFrame::ConnectSignals()
{
    connect(this, &MainFrame::Doubleclicked, m_pTitleBar, &TitleBarFrame::RestoreOrMax);
    connect(m_pTitleBar, &TitleBarFrame::CloseRequest, this, &MainFrame::OnCloseReponse);
    connect(m_pTitleBar, &TitleBarFrame::MinReqest, this, &MainFrame::OnMinResponse);
    connect(m_pTitleBar, &TitleBarFrame::Restore, this, &MainFrame::OnRestoreResponse);

    ToolBarFrame* bar = m_pToolBar;
    connect(bar, &ToolBarFrame::SearchRequest, this, &MainFrame::OnSearchponse);
    connect(bar, &ToolBarFrame::UpgradeRequest, this, &MainFrame::OnUpgradeResponse);
    connect(bar, &ToolBarFrame::ConfigRequest, this, &MainFrame::OnConfigRequest);
    connect(bar, &ToolBarFrame::OnClickHoverFirstRequest, this, &MainFrame::OnClickHoverFirstResponse);
    connect(bar, &ToolBarFrame::DeviceInfoRequest, this, &MainFrame::OnDeviceInfoRequest);
    connect(bar, &ToolBarFrame::ImportExportRequest, this, &MainFrame::OnImportExportRequest);
    connect(bar, &ToolBarFrame::ExportExcelRequest, this, &MainFrame::OnExportExcelRequest);
    connect(bar, &ToolBarFrame::ExtranetSearchRequest, this, &MainFrame::OnExtranetsearchRequest);
    connect(bar, &ToolBarFrame::ChangePasswordRequest, this, &MainFrame::OnChangePasswordRequest);
    connect(bar, &ToolBarFrame::StreamConfigRequest, this, &MainFrame::OnStreamConfigRequest);
    connect(bar, &ToolBarFrame::OnClickHoverSecondRequest, this, &MainFrame::OnClickHoverSecondResponse);
    connect(bar, &ToolBarFrame::OSDConfigRequest, this, &MainFrame::OnOSDConfigRequest);
    connect(bar, &ToolBarFrame::OnClickHoverThirdRequest, this, &MainFrame::OnClickHoverThirdResponse);
    connect(bar, &ToolBarFrame::RecoveryDeviceRequest, this, &MainFrame::OnRecoveryDeviceRequest);
    connect(bar, &ToolBarFrame::InitialDeviceRequest, this, &MainFrame::OnInitialDeviceRequest);
    connect(bar, &ToolBarFrame::RebootDeviceRequest, this, &MainFrame::OnRebootDeviceRequest);
    connect(bar, &ToolBarFrame::ChangeDeviceRequest, this, &MainFrame::OnChangeDeviceRequest);
    connect(bar, &ToolBarFrame::DeveloperPageRequest, this, &MainFrame::OnDeveloperPageRequest);
    connect(bar, &ToolBarFrame::AutoUpgradePageRequest, this, &MainFrame::OnAutoUpgradePageRequest);
    connect(bar, &ToolBarFrame::FilterIndexChangedRequest, this, &MainFrame::OnFilterIndexChangedResponse);
    connect(bar, &ToolBarFrame::FilterTextChangedRequest, this, &MainFrame::OnFilterTextChangedResponse);
    connect(bar, &ToolBarFrame::ProtocolIndexChangedRequest, this,
            &MainFrame::OnProtocolIndexChangedResponse);
    connect(m_pSearchFrame, &SearchFrame::SearchFrameDoubleClick, this, &MainFrame::OnSearchFrameDoubleClick);
}

void MainFrame::Retranslate()
{
    LKAppSetting::Instance()->AddReceiver(this);
    setWindowTitle(GetLangText(0));
}

void MainFrame::customEvent(QEvent* event)
{
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}

// ---- page routing

void MainFrame::GiveFilter(DevicePage* page, bool column, bool text)
{
    if (column)
        page->SetFilterColumn(m_pToolBar->GetFilterColumn());
    if (text)
        page->SetFilterText(m_pToolBar->GetFilterEdit()->text());
}

void MainFrame::ShowTablePage(int index)
{
    m_pStack->setCurrentIndex(index);
    m_pToolBar->GetProtocolLabel()->hide();
    m_pToolBar->GetProtocolCombo()->hide();
    m_pToolBar->FillFilterComboForPage(index == PAGE_STREAM);
    GiveFilter(m_pPages[index], true, true);
}

bool MainFrame::SearchTabShownAndChecked() const
{
    QAbstractButton* button = m_pToolBar->TabButton(ToolBarFrame::TabSearch);
    return button && button->isVisibleTo(m_pToolBar) && button->isChecked();
}

void MainFrame::OnSearchponse()
{
    if (SearchTabShownAndChecked())
    {
        m_pStack->setCurrentIndex(PAGE_SEARCH);
        if (EditionTraits::Current().HasProtocolCombo())
        {
            m_pToolBar->GetProtocolLabel()->show();
            m_pToolBar->GetProtocolCombo()->show();
        }
        m_pToolBar->FillFilterComboForPage(false);
        GiveFilter(m_pSearchFrame, true, true);
    }
    m_pSearchFrame->StartSearch();
}

void MainFrame::OnUpgradeResponse()
{
    ShowTablePage(PAGE_UPGRADE);
}

void MainFrame::OnConfigRequest()
{
    m_pStack->setCurrentIndex(PAGE_LOGIN);
    m_pToolBar->GetProtocolLabel()->hide();
    m_pToolBar->GetProtocolCombo()->hide();
    if (LoginPage* login = m_pPages[PAGE_LOGIN]->AsLoginPage())
        login->IsLoginFrame();
}

void MainFrame::OnClickHoverFirstResponse()
{
    OnConfigRequest();
}
void MainFrame::OnDeviceInfoRequest()
{
    ShowTablePage(PAGE_DEVICE_INFO);
}
void MainFrame::OnImportExportRequest()
{
    ShowTablePage(PAGE_IMPORT_EXPORT);
}
void MainFrame::OnExportExcelRequest()
{
    ShowTablePage(PAGE_EXPORT_EXCEL);
}
void MainFrame::OnExtranetsearchRequest()
{
    ShowTablePage(PAGE_EXTRANET_SEARCH);
}
void MainFrame::OnChangePasswordRequest()
{
    ShowTablePage(PAGE_CHANGE_PASSWORD);
}
void MainFrame::OnStreamConfigRequest()
{
    ShowTablePage(PAGE_STREAM);
}
void MainFrame::OnClickHoverSecondResponse()
{
    OnStreamConfigRequest();
}
void MainFrame::OnOSDConfigRequest()
{
    ShowTablePage(PAGE_OSD);
}
void MainFrame::OnClickHoverThirdResponse()
{
    OnOSDConfigRequest();
}
void MainFrame::OnRecoveryDeviceRequest()
{
    ShowTablePage(PAGE_RECOVERY);
}
void MainFrame::OnInitialDeviceRequest()
{
    ShowTablePage(PAGE_INITIAL);
}
void MainFrame::OnRebootDeviceRequest()
{
    ShowTablePage(PAGE_REBOOT);
}
void MainFrame::OnChangeDeviceRequest()
{
    ShowTablePage(PAGE_CHANGE_DEVICE);
}
void MainFrame::OnDeveloperPageRequest()
{
    ShowTablePage(PAGE_DEVELOPER);
}
void MainFrame::OnAutoUpgradePageRequest()
{
    ShowTablePage(PAGE_AUTO_UPGRADE);
}

void MainFrame::OnProtocolIndexChangedResponse()
{
    const int index = m_pToolBar->GetProtocolCombo()->currentIndex();
    if (SearchTabShownAndChecked())
        m_pToolBar->ShowProtocolButtons(index == 0);
    m_pSearchFrame->SetProtocolView(index);
    GiveFilter(m_pSearchFrame, true, true);
}

DevicePage* MainFrame::FilteredPage() const
{
    for (int tab = ToolBarFrame::TabSearch; tab < ToolBarFrame::TabCount; ++tab)
    {
        QAbstractButton* button = m_pToolBar->TabButton(ToolBarFrame::Tab(tab));
        if (!button || !button->isVisibleTo(m_pToolBar) || !button->isChecked())
            continue;
        int page = PageOfTab(tab);
        if (tab == ToolBarFrame::TabHover)
        {
            const int entry = m_pToolBar->GetHoverButton()->GetCheckedIndex();
            page = entry == 1 ? PAGE_STREAM : entry == 2 ? PAGE_OSD : -1;
        }
        // The login page has no table and takes no filter.
        return page < 0 || page == PAGE_LOGIN ? nullptr : m_pPages[page];
    }
    return nullptr;
}

void MainFrame::OnFilterIndexChangedResponse()
{
    if (DevicePage* page = FilteredPage())
        GiveFilter(page, true, false);
}

void MainFrame::OnFilterTextChangedResponse()
{
    if (DevicePage* page = FilteredPage())
        GiveFilter(page, false, true);
}

void MainFrame::OnSearchFrameDoubleClick()
{
    if (!m_pSearchFrame || !m_pToolBar)
        return;
    QString user;
    QString password;
    m_pSearchFrame->GetUserPassword(user, password);
    DeviceInfo* device = m_pSearchFrame->GetCurrentDevice();
    if (!device)
        return;
    if (EditionTraits::Current().HasHoverTab())
    {
        m_pToolBar->GetHoverButton()->setChecked(true);
        m_pToolBar->GetHoverButton()->CheckFirstEntry();
    }
    else if (QAbstractButton* config = m_pToolBar->TabButton(ToolBarFrame::TabConfig))
    {
        config->setChecked(true);
    }
    if (LoginPage* login = m_pPages[PAGE_LOGIN]->AsLoginPage())
    {
        login->SetDevice(device);
        login->SetUserPassword(user, password);
    }
    emit m_pToolBar->ConfigRequest();
}

// ---- frame

void MainFrame::OnCloseReponse(int)
{
    close();
}

void MainFrame::OnMinResponse()
{
    showMinimized();
}

void MainFrame::OnRestoreResponse()
{
    ToggleMaximize();
}

void MainFrame::ToggleMaximize()
{
    m_bMaximized = !m_bMaximized;
    if (!m_bMaximized)
    {
        setGeometry(m_rectNormal);
        move(FrameGeometry::CentreOnDesktop(QApplication::desktop()->size(), size()));
        return;
    }
    QList<QRect> available;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        available << screen->availableGeometry();
    const FrameGeometry::MaximizeTarget target =
        FrameGeometry::Maximize(available, screens.indexOf(QGuiApplication::primaryScreen()),
                                QApplication::desktop()->screenNumber(this));
    if (target.geometry.isNull())
        return;
    if (maximumSize() != target.geometry.size())
        setMaximumSize(target.geometry.size());
    setMinimumSize(target.minimum);
    m_rectNormal = geometry();
    setGeometry(target.geometry);
}

void MainFrame::SetArrowCursor()
{
    setCursor(Qt::ArrowCursor);
    m_bCursorChanged = false;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && m_bCursorChanged && !m_bResizing)
    {
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        if (FrameGeometry::InInner(pos, size()))
            SetArrowCursor();
    }
    else if (event->type() == QEvent::MouseButtonPress)
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        for (const QPointer<QAbstractSlider>& slider : m_pSliders)
        {
            if (!slider || watched != slider.data() || mouse->button() != Qt::LeftButton ||
                slider->width() <= 0)
                continue;
            // The handle jumps to the click instead of paging towards it.
            const int value = slider->minimum() + int(double(mouse->pos().x()) / slider->width() *
                                                      (slider->maximum() - slider->minimum()));
            if (value != slider->sliderPosition())
                slider->setValue(value);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void MainFrame::mousePressEvent(QMouseEvent* event)
{
    m_bPressed = true;
    m_ptPress = event->pos();
    m_ptPressGlobal = event->globalPos();
    QFrame::mousePressEvent(event);
}

void MainFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bResizing)
    {
        setGeometry(FrameGeometry::Resized(m_nResizeZone, m_rectNormal, event->globalPos() - m_ptPressGlobal,
                                           minimumSize()));
    }
    else if (m_bMoving)
    {
        move(event->globalPos() - m_ptPress);
    }
    else if (m_bPressed)
    {
        const int titleBottom = m_pTitleBar->geometry().bottom();
        switch (FrameGeometry::DragAt(event->pos(), size(), titleBottom))
        {
        case FrameGeometry::DRAG_MOVE:
            m_bMoving = true;
            break;
        case FrameGeometry::DRAG_RESIZE:
            m_bResizing = true;
            m_rectNormal = geometry();
            break;
        case FrameGeometry::DRAG_NONE:
            break;
        }
    }
    else
    {
        const int zone = FrameGeometry::ZoneAt(event->pos(), size());
        if (zone == FrameGeometry::ZONE_NONE)
        {
            SetArrowCursor();
        }
        else
        {
            m_nResizeZone = zone;
            setCursor(FrameGeometry::CursorFor(zone));
            m_bCursorChanged = true;
        }
    }
    QFrame::mouseMoveEvent(event);
}

void MainFrame::mouseReleaseEvent(QMouseEvent* event)
{
    m_bPressed = false;
    m_bResizing = false;
    m_bMoving = false;
    SetArrowCursor();
    QFrame::mouseReleaseEvent(event);
}

void MainFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        FrameGeometry::InTitleDoubleClickArea(event->pos(), m_pTitleBar->geometry()))
    {
        // The title bar's restore and maximise buttons follow the window's state.
        if (ShellEdition::TitleBar(EditionTraits::CurrentCode()).restoreMaxButtons)
            emit Doubleclicked();
        ToggleMaximize();
    }
    QFrame::mouseDoubleClickEvent(event);
}

void MainFrame::leaveEvent(QEvent* event)
{
    if (!m_bResizing)
        SetArrowCursor();
    QFrame::leaveEvent(event);
}

void MainFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_penBorder);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void MainFrame::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (m_bFirstShow)
    {
        m_bFirstShow = false;
        ToggleMaximize();
    }
}
