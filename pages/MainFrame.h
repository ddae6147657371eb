#pragma once

#include <QFrame>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>

class DevicePage;
class QAbstractSlider;
class QEvent;
class QMouseEvent;
class QPaintEvent;
class QShowEvent;
class QStackedWidget;
class SearchFrame;
class TitleBarFrame;
class ToolBarFrame;

// The one top-level window: its own title bar above the tool bar and the page stack, one
// page per function. Routes the tool bar's page, filter and protocol signals to the pages,
// and is its own frame (move, resize by the edges, maximise and restore).
class MainFrame : public QFrame
{
    Q_OBJECT

public:
    // Stack indices of the pages.
    enum PageIndex
    {
        PAGE_SEARCH = 0,
        PAGE_UPGRADE = 1,
        PAGE_LOGIN = 2,
        PAGE_DEVICE_INFO = 3,
        PAGE_IMPORT_EXPORT = 4,
        PAGE_EXPORT_EXCEL = 5,
        PAGE_EXTRANET_SEARCH = 6,
        PAGE_CHANGE_PASSWORD = 7,
        PAGE_STREAM = 8,
        PAGE_OSD = 9,
        PAGE_RECOVERY = 10,
        PAGE_INITIAL = 11,
        PAGE_REBOOT = 12,
        PAGE_CHANGE_DEVICE = 13,
        PAGE_DEVELOPER = 14,
        PAGE_AUTO_UPGRADE = 15,
        PAGE_COUNT = 16
    };

    // Builds the page of a stack index other than the search page's; a test puts recording
    // pages in the stack with it. Without a maker, or where it returns null, the program's
    // own page is built.
    using PageMaker = std::function<DevicePage*(int index, QWidget* parent)>;

    explicit MainFrame(QWidget* parent = nullptr, const PageMaker& makePage = nullptr);
    ~MainFrame() override;

    TitleBarFrame* TitleBar() const { return m_pTitleBar; }
    ToolBarFrame* ToolBar() const { return m_pToolBar; }
    QStackedWidget* Stack() const { return m_pStack; }
    SearchFrame* SearchPage() const { return m_pSearchFrame; }
    DevicePage* Page(int index) const;
    bool IsMaximized() const { return m_bMaximized; }

    void ToggleMaximize();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void Doubleclicked();

public slots:
    void OnSearchponse();
    void OnUpgradeResponse();
    void OnConfigRequest();
    void OnClickHoverFirstResponse();
    void OnDeviceInfoRequest();
    void OnImportExportRequest();
    void OnExportExcelRequest();
    void OnExtranetsearchRequest();
    void OnChangePasswordRequest();
    void OnStreamConfigRequest();
    void OnClickHoverSecondResponse();
    void OnOSDConfigRequest();
    void OnClickHoverThirdResponse();
    void OnRecoveryDeviceRequest();
    void OnInitialDeviceRequest();
    void OnRebootDeviceRequest();
    void OnChangeDeviceRequest();
    void OnDeveloperPageRequest();
    void OnAutoUpgradePageRequest();
    void OnFilterIndexChangedResponse();
    void OnFilterTextChangedResponse();
    void OnProtocolIndexChangedResponse();
    void OnSearchFrameDoubleClick();
    void OnCloseReponse(int code);
    void OnMinResponse();
    void OnRestoreResponse();

protected:
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateWidgets(const PageMaker& makePage);
    void CreatePages(const PageMaker& makePage);
    void ConnectSignals();
    void Retranslate();
    // A page with a table: shown with the tool bar's filter.
    void ShowTablePage(int index);
    void GiveFilter(DevicePage* page, bool column, bool text);
    // The page of the tool bar's visible, checked tab; null for none or for the login page.
    DevicePage* FilteredPage() const;
    bool SearchTabShownAndChecked() const;
    void SetArrowCursor();

    TitleBarFrame* m_pTitleBar = nullptr;
    ToolBarFrame* m_pToolBar = nullptr;
    QStackedWidget* m_pStack = nullptr;
    SearchFrame* m_pSearchFrame = nullptr;
    DevicePage* m_pPages[PAGE_COUNT] = {};

    // Frame.
    QPointer<QAbstractSlider> m_pSliders[4];
    QPen m_penBorder;
    bool m_bMaximized = false;
    QRect m_rectNormal;
    bool m_bFirstShow = true;
    bool m_bPressed = false;
    bool m_bResizing = false;
    bool m_bMoving = false;
    QPoint m_ptPress;
    QPoint m_ptPressGlobal;
    int m_nResizeZone = 0;
    bool m_bCursorChanged = false;
};
