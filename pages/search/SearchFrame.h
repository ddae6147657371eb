#pragma once

#include "DevLibRecords.h"
#include "pages/DevicePage.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>

class CheckBoxTableModel;
class CheckBoxTableView;
class DeviceInfo;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class SearchCollector;
class SearchFinishedEvent;
class ToolBarFrame;

// The first page of the main window: searches the LAN over one of the three device
// libraries and shows the found devices; the end of a search becomes the LAN device list
// that every other page reloads.
//
// Each search is one generation of the page's SearchCollector; the libraries' callbacks
// carry its token, so results and end markers of a replaced search, and anything arriving
// after the page has gone, are dropped.
class SearchFrame : public DevicePage
{
    Q_OBJECT

public:
    static constexpr int kPageCount = 13;
    // How long a search may go without its end marker before the page ends it itself.
    static constexpr int kDefaultSearchDeadlineMs = 10000;

    explicit SearchFrame(QWidget* parent = nullptr);
    ~SearchFrame() override;

    void StartSearch();
    // Upgrade, device information, import and export, password change, .xlsx export,
    // stream, OSD, factory reset, initialisation, reboot, device change, developer and
    // automatic upgrade pages, in this order; each may be null. They reload their tables
    // through ReloadDevices.
    void SetPages(const QList<DevicePage*>& pages);
    void SetToolBar(ToolBarFrame* toolBar) override;
    // The search page fills the LAN list itself; nothing to reload.
    void ReloadDevices() override;
    // 0 normal devices, 1 ONVIF devices; starts a search.
    void SetProtocolView(int view);
    void SetFilterColumn(int kind) override;
    void SetFilterText(const QString& text) override;
    DeviceInfo* GetCurrentDevice() const;
    void GetUserPassword(QString& user, QString& password) const;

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

    // Test seams and read-outs.
    void SetSearchDeadlineMs(int ms);
    bool IsSearching() const;
    bool IsOnvifSearch() const { return m_bOnvifSearch; }
    QString SearchStatusText() const;
    CheckBoxTableModel* NormalModel() const { return m_pModel; }
    CheckBoxTableModel* OnvifModel() const { return m_pOnvifModel; }
    CheckBoxTableModel* CurrentModel() const { return m_pCurrentModel; }
    CheckBoxTableView* CurrentView() const { return m_pCurrentView; }

signals:
    void SearchFrameDoubleClick();

private slots:
    void OnDoubleClickTableView(const QModelIndex& index);
    void OnRefreshTimeOut();
    void OnSearchOverdue();

protected:
    void customEvent(QEvent* event) override;

private:
    void InitView();
    bool IsOnvifViewSelected() const;
    void StopLibrarySearches();
    void OnSearchFinished(const SearchFinishedEvent* event);
    void ReloadPages();

    CheckBoxTableModel* m_pModel = nullptr;
    CheckBoxTableModel* m_pOnvifModel = nullptr;
    CheckBoxTableModel* m_pCurrentModel = nullptr;
    CheckBoxTableView* m_pNormalView = nullptr;
    CheckBoxTableView* m_pOnvifView = nullptr;
    CheckBoxTableView* m_pCurrentView = nullptr;
    QStackedWidget* m_pStackedWidget = nullptr;
    QVBoxLayout* m_pHBoxLayout = nullptr;
    QLabel* m_pLabelSearchStatus = nullptr;
    ToolBarFrame* m_pToolBar = nullptr;
    QList<QPointer<DevicePage>> m_pages;
    int m_hOnvifSearch = 0;
    int m_hMultiSearch = 0;
    QTimer m_timer;
    QTimer m_deadline;
    bool m_bOnvifSearch = false;
    std::shared_ptr<SearchCollector> m_collector;
};
