#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>

class DeviceInfo;
class QSortFilterProxyModel;
class TableViewSortProxy;

// The one model behind every device table: borrowed DeviceInfo pointers as rows, the column
// set of its page mode, and the row checks (kept in each device's row state for this page
// mode, so that every page has its own checks on the same devices).
//
// The checked and HTTPS lists always hold visible rows only: the model follows its proxy's
// row changes, so select-all and every batch act on exactly what the user can see.
class CheckBoxTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The value the proxy sorts by (DisplayRole stays the shown value).
    static constexpr int RawValueRole = Qt::UserRole + 1;

    CheckBoxTableModel(QObject* parent, int pageMode, int checkColumn);
    ~CheckBoxTableModel() override;

    void BuildHeaderTexts();
    TableViewSortProxy* GetSortProxy();

    void SetDeviceList(const QList<DeviceInfo*>& devices);
    void ReloadDeviceList(const QList<DeviceInfo*>& devices);
    void Clear();

    // Operations on proxy indexes.
    DeviceInfo* DeviceAt(const QModelIndex& proxyIndex) const;
    int GetCheckState(const QModelIndex& proxyIndex) const;
    void SetCheckState(const QModelIndex& proxyIndex, int state);
    int GetHttpsState(const QModelIndex& proxyIndex) const;
    void SetHttpsState(const QModelIndex& proxyIndex, int state);

    void UpdateVisibleList();
    void UpdateCheckedList();
    void UpdateHttpsList();
    void SetAllCheckState(int state);
    void SetAllHttpsState(int state);
    void GetCheckedDevices(QList<DeviceInfo*>& out) const;

    // Repaints one cell or the whole row of the device behind a source index (the index kept
    // in the device's row state). The row is looked up again, so an index kept from before
    // the rows changed still reaches its device's current row, or nothing.
    void RefreshRow(const QModelIndex& sourceIndex, bool wholeRow);

    int PageMode() const { return m_nPageMode; }
    int CheckColumn() const { return m_nCheckColumn; }
    bool KeepsHttpsFlag() const;
    // The HTTPS boxes are drawn only in two editions, on the two tables that keep the flag.
    bool ShowsHttpsBoxes() const;
    // The device-table model behind a view's model (the proxy or the model itself), or null.
    static CheckBoxTableModel* FromModel(const QAbstractItemModel* model);
    int HoverRow() const { return m_nHoverRow; }
    void SetHoverRow(int sourceRow) { m_nHoverRow = sourceRow; }
    // Source row of a device, -1 when it is no row.
    int RowOf(const DeviceInfo* device) const;
    const QList<DeviceInfo*>& Devices() const { return m_listDevices; }
    const QList<DeviceInfo*>& VisibleDevices() const { return m_listVisible; }
    int HeaderId(int column) const;

    // Filter kind and text the page applied last.
    int m_nFilterType = 0;
    QString m_strFilterText;

signals:
    void dataChangeToheader(Qt::CheckState state);
    void dataChangeToHttpsHeader(Qt::CheckState state);
    // A check was refused by the same-name import rule (text textId); the view passes it on
    // to its page, queued.
    void CheckRefused(int textId);

protected:
    void customEvent(QEvent* event) override;

public:
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DeviceInfo* SourceDevice(const QModelIndex& sourceIndex) const;
    QModelIndex ToSource(const QModelIndex& proxyIndex) const;
    int& CheckStateOf(DeviceInfo* device) const;
    bool ImportRuleRefuses(DeviceInfo* device, int state);
    void RebuildRows(const QList<DeviceInfo*>& devices);
    void OnProxyRowsChanged();
    void EmitColumnChanged(int column);
    static Qt::CheckState TriState(int checked, int visible);

    int m_nCheckColumn;
    int m_nHoverRow = -1;
    int m_nPageMode;
    int m_nEdition = 0;
    QStringList m_listHeaders;
    QVector<int> m_vecHeaderIds;
    QList<DeviceInfo*> m_listDevices;
    QList<DeviceInfo*> m_listChecked;
    QList<DeviceInfo*> m_listHttpsChecked;
    QList<DeviceInfo*> m_listVisible;
    TableViewSortProxy* m_pSortProxy = nullptr;
    QString m_strRefName;
    int m_nRefCount = 0;
    DeviceInfo* m_pRefDevice = nullptr;
    QHash<const DeviceInfo*, int> m_hashRows; // device -> source row, rebuilt with the rows
};
