#pragma once

#include "DevLibRecords.h"
#include "pages/BatchPage.h"
#include "pages/search/NetworkChangePlan.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>

class CheckBoxTableModel;
class CheckBoxTableView;
class DeviceInfo;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class SearchCollector;
class Ui_SearchFrame;
class SearchFinishedEvent;
class ToolBarFrame;

// The first page of the main window: searches the LAN over one of the three device
// libraries and shows the found devices; the end of a search becomes the LAN device list
// that every other page reloads.
//
// Its bottom panel changes the network settings of the checked devices (or of the current
// row's device) and, on the ONVIF table, queries and sets them over ONVIF; a click in the IP
// column opens the device's web page.
//
// Each search is one generation of the page's SearchCollector; the libraries' callbacks
// carry its token, so results and end markers of a replaced search, and anything arriving
// after the page has gone, are dropped.
class SearchFrame : public BatchPage
{
    Q_OBJECT

public:
    static constexpr int kPageCount = 13;
    // How long a search may go without its end marker before the page ends it itself.
    static constexpr int kDefaultSearchDeadlineMs = 10000;

    // Below this width the bottom panel is arranged as grids, from it on as rows.
    static constexpr int kRowLayoutMinWidth = 1580;

    enum LayoutMode
    {
        LAYOUT_ROW = 0,
        LAYOUT_GRID = 1,
        LAYOUT_NONE = 2,
    };

    explicit SearchFrame(QWidget* parent = nullptr);
    ~SearchFrame() override;

    void StartSearch();
    // Upgrade, device information, import and export, password change, .xlsx export,
    // stream, OSD, factory reset, initialisation, reboot, device change, developer and
    // automatic upgrade pages, in this order; each may be null. The page no longer calls them
    // itself: every page reloads on DeviceInfoMng's DevicesReplaced, whoever changed the list.
    void SetPages(const QList<DevicePage*>& pages);
    // Its tables follow the LAN list when another page replaced it; its own searches fill the
    // current table at their end.
    void ReloadDevices() override;
    // 0 normal devices, 1 ONVIF devices; starts a search.
    void SetProtocolView(int view);
    void SetFilterText(const QString& text) override;
    DeviceInfo* GetCurrentDevice() const;
    // The texts of the panel's two credential edits.
    void GetUserPassword(QString& user, QString& password) const;
    // The panel's controls and the tool bar; enabling refills the panel from the current row.
    void SetEditEnabled(bool enabled);
    void ShowBottomPanel(bool show);
    void LayoutRow();
    void LayoutGrid();

    // Library callbacks (library threads).
    static int OnSdkSearchResult(void* record, void* user);
    static void OnMultiSearchResult(const char* text, void* user);

    // The device-library entry points the page calls; tests put fakes in their place.
    struct LibraryCalls
    {
        int (*zovadSearch)(const SearchDevParam* param);
        int (*onvifSearchStart)(SearchDevParam* param);
        void (*onvifSearchStop)(int* handle);
        int (*multiSearchStart)(const char* json, DevLibJsonCallback callback, void* user);
        void (*multiSearchStop)(int task);
    };
    static LibraryCalls RealLibraryCalls();
    static void SetLibraryCalls(const LibraryCalls& calls);

    // The task entries the panel queues; tests may record instead.
    struct PanelTasks
    {
        TaskFunc modifyNetwork;
        TaskFunc onvifSetNetwork;
        TaskFunc onvifQueryNetwork;
    };
    static PanelTasks RealPanelTasks();
    static void SetPanelTasks(const PanelTasks& tasks);

    // Test seams and read-outs.
    void SetSearchDeadlineMs(int ms);
    bool IsSearching() const;
    bool IsOnvifSearch() const { return m_bOnvifSearch; }
    QString SearchStatusText() const;
    CheckBoxTableModel* NormalModel() const { return m_pModel; }
    CheckBoxTableModel* OnvifModel() const { return m_pOnvifModel; }
    CheckBoxTableModel* CurrentModel() const { return m_pCurrentModel; }
    CheckBoxTableView* CurrentView() const { return m_pCurrentView; }
    Ui_SearchFrame* Form() const { return m_pUi; }
    bool IsPanelShown() const { return m_bPanelShown; }
    bool IsBatchMode() const { return m_bBatchMode; }
    int LayoutModeNow() const { return m_nLayoutMode; }

signals:
    void SearchFrameDoubleClick();

public slots:
    void onClickTableView(const QModelIndex& index);
    void onHeadCheckChanged(Qt::CheckState state);
    void OnBtnModifyClicked();
    void OnNetModeChanged(int index);
    void OnDoubleClickTableView(const QModelIndex& index);
    void OnRefreshTimeOut();
    void on_m_pBtnQuery_clicked();

private slots:
    void OnSearchOverdue();

protected:
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // BatchPage hooks.
    void Retranslate() override;
    void EnablePageControls(bool on) override;
    void WriteArguments(DeviceInfo* device, int position, const QString& user,
                        const QString& password) override;
    CheckBoxTableModel* BatchModel() const override { return m_pCurrentModel; }
    CheckBoxTableView* BatchView() const override { return m_pCurrentView; }
    bool LinkUsesHttps(const DeviceInfo* device) const override;

private:
    void InitView();
    void BuildPanelLayouts();
    void ApplyEditionLook();
    // The devices a panel button acts on: the checked ones in batch mode, else the current row's.
    QList<DeviceInfo*> PanelDevices() const;
    void FillPanel(const DeviceInfo* device);
    // Address, ports, gateway and mask of a device in the panel's edits.
    void ShowDeviceValues(const DeviceInfo* device);
    void ClearPanelAddresses();
    void SetBatchMode(bool on);
    QLineEdit* FieldEdit(NetworkChangePlan::Field field) const;
    bool IsOnvifViewSelected() const;
    void StopLibrarySearches();
    void OnSearchFinished(const SearchFinishedEvent* event);

    // m_pModel (BatchPage's) is the normal table's model.
    Ui_SearchFrame* m_pUi = nullptr;
    CheckBoxTableModel* m_pOnvifModel = nullptr;
    CheckBoxTableModel* m_pCurrentModel = nullptr;
    CheckBoxTableView* m_pNormalView = nullptr;
    CheckBoxTableView* m_pOnvifView = nullptr;
    CheckBoxTableView* m_pCurrentView = nullptr;
    QStackedWidget* m_pStackedWidget = nullptr;
    QVBoxLayout* m_pHBoxLayout = nullptr;
    QLabel* m_pLabelSearchStatus = nullptr;
    QList<QPointer<DevicePage>> m_pages;
    bool m_bPanelShown = true;
    bool m_bBatchMode = false;
    int m_nLayoutMode = LAYOUT_NONE;
    QHBoxLayout* m_pUserRow = nullptr;
    QHBoxLayout* m_pDevRow = nullptr;
    QGridLayout* m_pUserGrid = nullptr;
    QGridLayout* m_pDevGrid = nullptr;
    // The checked plan of the batch being queued (WriteArguments reads it).
    NetworkChangePlan::Result m_plan;
    bool m_bQueueingQuery = false;
    int m_hOnvifSearch = 0;
    int m_hMultiSearch = 0;
    QTimer m_timer;
    QTimer m_deadline;
    bool m_bOnvifSearch = false;
    std::shared_ptr<SearchCollector> m_collector;
};
