#pragma once

#include <QFrame>
#include <QStringList>
#include <QVector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class HoverButton;

// The row under the title bar: the edition's page tabs, the automatic-refresh box, the
// protocol view and the filter that the main window hands to the visible page.
class ToolBarFrame : public QFrame
{
    Q_OBJECT

public:
    // Page tabs in member order; TabHover is the hover button standing for three pages.
    enum Tab
    {
        TabSearch,
        TabUpgrade,
        TabConfig,
        TabDeviceInfo,
        TabImportExport,
        TabChangePassword,
        TabExportExcel,
        TabExtranet,
        TabStream,
        TabOSD,
        TabRecovery,
        TabInitial,
        TabReboot,
        TabChangeDevice,
        TabDeveloper,
        TabAutoUpgrade,
        TabHover,
        TabCount
    };

    explicit ToolBarFrame(QWidget* parent = nullptr);
    ~ToolBarFrame() override;

    // The filter kind for the visible page: combo index + 1, mapped by the checked tab and edition.
    int GetFilterColumn() const;
    // true: the stream page's reduced filter list; false: the full list.
    void FillFilterComboForPage(bool reduced);
    // false: only the search tab (ONVIF view); true: the edition's row again.
    void ShowProtocolButtons(bool show);
    void SetToolBarEnabled(bool enabled);
    void Retranslate();

    QAbstractButton* TabButton(Tab tab) const;
    HoverButton* GetHoverButton() const { return m_pBtnHover; }
    QLineEdit* GetFilterEdit() const { return m_pEditFilter; }
    QComboBox* GetFilterCombo() const { return m_pComboFilter; }
    QComboBox* GetProtocolCombo() const { return m_pComboProtocol; }
    QLabel* GetProtocolLabel() const { return m_pLabelProtocol; }
    QCheckBox* GetAutoRefreshBox() const { return m_pChkAutoRefresh; }

signals:
    void SearchRequest();
    void UpgradeRequest();
    void ConfigRequest();
    void DeviceInfoRequest();
    void ImportExportRequest();
    void ChangePasswordRequest();
    void ExportExcelRequest();
    void ExtranetSearchRequest();
    void StreamConfigRequest();
    void OSDConfigRequest();
    void FilterIndexChangedRequest();
    void FilterTextChangedRequest();
    void ProtocolIndexChangedRequest();
    void RecoveryDeviceRequest();
    void InitialDeviceRequest();
    void RebootDeviceRequest();
    void ChangeDeviceRequest();
    void DeveloperPageRequest();
    void AutoUpgradePageRequest();
    void OnClickHoverFirstRequest();
    void OnClickHoverSecondRequest();
    void OnClickHoverThirdRequest();

public slots:
    void FilterItemChangedRequest();
    void OnAutoRefresh(bool checked);
    void ShowExtraButton();
    void CheckCurrentButton(QAbstractButton* button);
    void CheckHoverBtnClicked(bool chosen);

protected:
    void customEvent(QEvent* event) override;

private:
    void CreateWidgets();
    void LayoutRow();
    void ConnectSignals();
    void ApplyButtonSizes();
    void ApplyProtocolComboWidth();
    QStringList FilterTexts(bool reduced) const;
    void RefillFilterCombo(bool keepIndex);
    Tab CheckedTab() const;

    QPushButton* m_pBtnSearch = nullptr;
    QPushButton* m_pBtnUpgrade = nullptr;
    QPushButton* m_pBtnConfig = nullptr;
    QPushButton* m_pBtnDeviceInfo = nullptr;
    QPushButton* m_pBtnImportExport = nullptr;
    QPushButton* m_pBtnChangePassword = nullptr;
    QPushButton* m_pBtnExportExcel = nullptr;
    QPushButton* m_pBtnExtranet = nullptr;
    QPushButton* m_pBtnStream = nullptr;
    QPushButton* m_pBtnOSD = nullptr;
    QPushButton* m_pBtnRecovery = nullptr;
    QPushButton* m_pBtnInitial = nullptr;
    QPushButton* m_pBtnReboot = nullptr;
    QPushButton* m_pBtnChangeDevice = nullptr;
    QPushButton* m_pBtnDeveloper = nullptr;
    QPushButton* m_pBtnAutoUpgrade = nullptr;
    QButtonGroup* m_pGroup = nullptr;
    QLabel* m_pLabelFilter = nullptr;
    QLineEdit* m_pEditFilter = nullptr;
    QComboBox* m_pComboFilter = nullptr;
    QLabel* m_pLabelProtocol = nullptr;
    QComboBox* m_pComboProtocol = nullptr;
    QLabel* m_pLabelAutoRefresh = nullptr;
    QCheckBox* m_pChkAutoRefresh = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    HoverButton* m_pBtnHover = nullptr;
    QAbstractButton* m_pLastChecked = nullptr;

    QVector<QPushButton*> m_vecTabs; // indexed by Tab, the hover button last
    bool m_bReducedFilter = false;   // which filter list the combo holds
};
