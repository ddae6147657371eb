/*
 * Serves a device table to Qt views, with borrowed device pointers as rows and a column set chosen
 * by page mode and edition. SetDeviceList filters the devices inside a model reset; the proxy
 * answers with its own reset, and OnProxyRowsChanged then refills the visible, checked and HTTPS
 * lists in that order. Check states live in the devices, while the lists are derived from them and
 * can be rebuilt at will. Callers pass proxy indexes, which ToSource maps before a row is touched.
 * Single-row setters store a state and repaint; the bulk setters also rewrite their own list.
 */
#include "devicetable/core/CheckBoxTableModel.h"

#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "devicetable/core/CellValues.h"
#include "devicetable/core/ColumnSets.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"

#include <QBrush>
#include <QEvent>
#include <QSortFilterProxyModel>

namespace
{

// Position of header id 158 in the search and remote search sets that contain it. It is a
// position, not an id, so moving 158 in ColumnSets means changing this too.
constexpr int kHttpsColumn = 2;
constexpr Qt::ItemFlags kCheckableFlags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                                          Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags kPlainFlags =
    Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;

} // namespace

// The header is built here, so columnCount() is already right before the first device list
// arrives.
CheckBoxTableModel::CheckBoxTableModel(QObject* parent, int pageMode, int checkColumn)
    : QAbstractTableModel(parent), m_nCheckColumn(checkColumn), m_nPageMode(pageMode)
{
    BuildHeaderTexts();
}

CheckBoxTableModel::~CheckBoxTableModel()
{
    // Deregistering comes first, so that the settings object keeps no pointer to a destroyed
    // model.
    LKAppSetting::Instance()->RemoveReceiver(this);
    // A model without parent gave its proxy none either; nobody else would delete it.
    if (m_pSortProxy && !m_pSortProxy->parent())
        delete m_pSortProxy;
}

void CheckBoxTableModel::BuildHeaderTexts()
{
    LKAppSetting* settings = LKAppSetting::Instance();
    settings->AddReceiver(this);
    m_nEdition = EditionTraits::CurrentCode();
    // Ids and texts are filled in step: columnCount() counts the texts, while data() and
    // HeaderId() index the ids.
    m_vecHeaderIds = ColumnSets::HeaderIds(m_nPageMode, m_nEdition);
    m_listHeaders.clear();
    for (int id : qAsConst(m_vecHeaderIds))
        m_listHeaders.append(GetLangText(id));
}

// Created on first use. The model works without a proxy too, which is why other methods test
// m_pSortProxy before using it.
TableViewSortProxy* CheckBoxTableModel::GetSortProxy()
{
    if (!m_pSortProxy)
    {
        // The proxy becomes a sibling of the model, not its child. With a parent, Qt's ownership
        // deletes it; without one, the destructor does.
        m_pSortProxy = new TableViewSortProxy(QObject::parent());
        m_pSortProxy->setSourceModel(this);
        m_pSortProxy->setDynamicSortFilter(true);
        // Whatever changes the proxy's rows (filter, sort, resets, re-filtered cells) changes
        // what the user can see and therefore what select-all and batches may touch.
        connect(m_pSortProxy, &QAbstractItemModel::rowsInserted, this,
                &CheckBoxTableModel::OnProxyRowsChanged);
        connect(m_pSortProxy, &QAbstractItemModel::rowsRemoved, this,
                &CheckBoxTableModel::OnProxyRowsChanged);
        connect(m_pSortProxy, &QAbstractItemModel::modelReset, this, &CheckBoxTableModel::OnProxyRowsChanged);
        connect(m_pSortProxy, &QAbstractItemModel::layoutChanged, this,
                &CheckBoxTableModel::OnProxyRowsChanged);
        // The source was attached before the connections were made, so the first fill has to be
        // asked for here.
        UpdateVisibleList();
    }
    return m_pSortProxy;
}

// The order matters: the checked and HTTPS lists are picked out of m_listVisible, which must be
// current first.
void CheckBoxTableModel::OnProxyRowsChanged()
{
    UpdateVisibleList();
    UpdateCheckedList();
    UpdateHttpsList();
}

// Must run between beginResetModel and endResetModel, since it replaces the rows without
// announcing it. Null entries are dropped, so later code can use a row's device without a test.
void CheckBoxTableModel::RebuildRows(const QList<DeviceInfo*>& devices)
{
    // One pass: the stream and OSD pages list single-channel devices only, the
    // initialisation page only devices without a password yet.
    // New rows: the row under the mouse is found again by the next mouse move.
    m_nHoverRow = -1;
    m_listDevices.clear();
    m_listDevices.reserve(devices.size());
    for (DeviceInfo* device : devices)
    {
        if (!device)
            continue;
        if ((m_nPageMode == PAGE_STREAM || m_nPageMode == PAGE_OSD) && device->GetChannelNum() != 1)
            continue;
        if (m_nPageMode == PAGE_INITIALISE && device->IsActivated())
            continue;
        m_listDevices.append(device);
    }
    m_hashRows.clear();
    m_hashRows.reserve(m_listDevices.size());
    // With no columns this is -1, and the kept index becomes an invalid one instead of pointing at
    // column -1.
    const int last = columnCount() - 1;
    for (int row = 0; row < m_listDevices.size(); ++row)
    {
        DeviceInfo* device = m_listDevices.at(row);
        m_hashRows.insert(device, row);
        // Every row's kept index is valid from the start, not only once a view asked for it.
        device->RowState(m_nPageMode).lastIndex = last >= 0 ? createIndex(row, last, device) : QModelIndex();
    }
    // Checked devices that are no rows any more leave the lists.
    auto notARow = [this](DeviceInfo* device) { return !m_hashRows.contains(device); };
    // The pointers are only looked up in the hash, never followed, so a device deleted since the
    // last fill does no harm here.
    m_listChecked.erase(std::remove_if(m_listChecked.begin(), m_listChecked.end(), notARow),
                        m_listChecked.end());
    m_listHttpsChecked.erase(std::remove_if(m_listHttpsChecked.begin(), m_listHttpsChecked.end(), notARow),
                             m_listHttpsChecked.end());
}

// A device found in both the old and the new list keeps its check, because the state belongs to
// the device and not to the row.
void CheckBoxTableModel::SetDeviceList(const QList<DeviceInfo*>& devices)
{
    LKAppSetting::Instance()->AddReceiver(this);
    beginResetModel();
    RebuildRows(devices);
    // The proxy resets itself during this call, so the three lists are already rebuilt when it
    // returns.
    endResetModel();
    // With a proxy the reset has already rebuilt the visible list from it (a filter that
    // stays set keeps hiding its rows); without one every row is visible.
    if (!m_pSortProxy)
        m_listVisible = m_listDevices;
}

void CheckBoxTableModel::ReloadDeviceList(const QList<DeviceInfo*>& devices)
{
    SetDeviceList(devices);
}

// Check states in the devices stay as they are; only the table forgets them. The lists are emptied
// and the headers told explicitly because without a proxy no signal would do it.
void CheckBoxTableModel::Clear()
{
    m_nRefCount = 0;
    m_pRefDevice = nullptr;
    m_strRefName.clear();
    beginResetModel();
    m_listDevices.clear();
    m_hashRows.clear();
    m_nHoverRow = -1;
    endResetModel();
    m_listVisible.clear();
    m_listChecked.clear();
    m_listHttpsChecked.clear();
    emit dataChangeToheader(Qt::Unchecked);
    emit dataChangeToHttpsHeader(Qt::Unchecked);
}

// Accepts an index of this model as well as one of its proxy, so callers may hold either. An index
// of a foreign model becomes invalid rather than being read as a row here.
QModelIndex CheckBoxTableModel::ToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return QModelIndex();
    if (proxyIndex.model() == this)
        return proxyIndex;
    if (m_pSortProxy && proxyIndex.model() == m_pSortProxy)
        return m_pSortProxy->mapToSource(proxyIndex);
    return QModelIndex();
}

DeviceInfo* CheckBoxTableModel::SourceDevice(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != this)
        return nullptr;
    const int row = sourceIndex.row();
    // An index kept across a reset can point past the end: row 7 of an older list gives null once
    // only 5 rows are left.
    if (row < 0 || row >= m_listDevices.size())
        return nullptr;
    return m_listDevices.at(row);
}

DeviceInfo* CheckBoxTableModel::DeviceAt(const QModelIndex& proxyIndex) const
{
    return SourceDevice(ToSource(proxyIndex));
}

// Returns a reference into the device's row state for this page mode, so reading and writing share
// one path. The device must not be null.
int& CheckBoxTableModel::CheckStateOf(DeviceInfo* device) const
{
    return device->RowState(m_nPageMode).checkState;
}

int CheckBoxTableModel::GetCheckState(const QModelIndex& proxyIndex) const
{
    DeviceInfo* device = DeviceAt(proxyIndex);
    return device ? CheckStateOf(device) : 0;
}

// Runs before the new state is stored, so it still sees the old one. With a reference device named
// A checked, checking another A raises the count from 1 to 2, while checking B emits text 125 and
// returns true, leaving B's state alone. Unchecking is not refused.
bool CheckBoxTableModel::ImportRuleRefuses(DeviceInfo* device, int state)
{
    if (!EditionTraits::Of(m_nEdition).ImportNeedsOneName() || m_nPageMode != PAGE_IMPORT_EXPORT)
        return false;
    // The reference device counts only while it is still a row of this table and checked.
    const bool referenceChecked =
        m_pRefDevice && m_hashRows.contains(m_pRefDevice) && CheckStateOf(m_pRefDevice) != 0;
    if (m_nRefCount != 0 && referenceChecked)
    {
        if (state == Qt::Checked && device->GetDevName() != m_strRefName)
        {
            emit CheckRefused(125);
            return true;
        }
        if (state == Qt::Checked)
            ++m_nRefCount;
        else if (state == Qt::Unchecked)
            --m_nRefCount;
        return false;
    }
    m_nRefCount = 1;
    m_pRefDevice = device;
    m_strRefName = device->GetDevName();
    return false;
}

// Stores the state and repaints one cell. The checked list and the header box are not updated
// directly here; UpdateCheckedList does that.
void CheckBoxTableModel::SetCheckState(const QModelIndex& proxyIndex, int state)
{
    const QModelIndex source = ToSource(proxyIndex);
    DeviceInfo* device = SourceDevice(source);
    if (!device || ImportRuleRefuses(device, state))
        return;
    CheckStateOf(device) = state;
    // A check column outside the set is allowed: the state is still kept, there is just no cell to
    // repaint.
    if (m_nCheckColumn >= 0 && m_nCheckColumn < columnCount())
    {
        const QModelIndex cell = index(source.row(), m_nCheckColumn);
        emit dataChanged(cell, cell);
    }
}

// Unlike the row check, which is separate for each page mode, the HTTPS state is one field per
// device, so both of these pages share it.
bool CheckBoxTableModel::KeepsHttpsFlag() const
{
    return m_nPageMode == PAGE_SEARCH || m_nPageMode == PAGE_REMOTE_SEARCH;
}

bool CheckBoxTableModel::ShowsHttpsBoxes() const
{
    return KeepsHttpsFlag() && EditionTraits::Of(m_nEdition).HasHttpsColumn();
}

// Looks through one proxy level only. A null model, or one of another class, ends as null through
// qobject_cast.
CheckBoxTableModel* CheckBoxTableModel::FromModel(const QAbstractItemModel* model)
{
    if (auto* proxy = qobject_cast<const QSortFilterProxyModel*>(model))
        model = proxy->sourceModel();
    return qobject_cast<CheckBoxTableModel*>(const_cast<QAbstractItemModel*>(model));
}

int CheckBoxTableModel::GetHttpsState(const QModelIndex& proxyIndex) const
{
    if (!KeepsHttpsFlag())
        return 0;
    DeviceInfo* device = DeviceAt(proxyIndex);
    return device ? device->m_nHttpsState : 0;
}

void CheckBoxTableModel::SetHttpsState(const QModelIndex& proxyIndex, int state)
{
    if (!KeepsHttpsFlag())
        return;
    const QModelIndex source = ToSource(proxyIndex);
    DeviceInfo* device = SourceDevice(source);
    if (!device)
        return;
    device->m_nHttpsState = state;
    if (kHttpsColumn < columnCount())
    {
        const QModelIndex cell = index(source.row(), kHttpsColumn);
        emit dataChanged(cell, cell);
    }
}

void CheckBoxTableModel::UpdateVisibleList()
{
    m_listVisible.clear();
    if (!m_pSortProxy)
        return;
    const int proxyRows = m_pSortProxy->rowCount();
    // Equal counts mean that nothing is filtered out, so the rows are taken over whole, in source
    // order. A filtered list is collected in the proxy's order instead.
    if (proxyRows == m_listDevices.size())
    {
        m_listVisible = m_listDevices;
        return;
    }
    m_listVisible.reserve(proxyRows);
    for (int row = 0; row < proxyRows; ++row)
    {
        const QModelIndex source = m_pSortProxy->mapToSource(m_pSortProxy->index(row, 0));
        if (DeviceInfo* device = SourceDevice(source))
            m_listVisible.append(device);
    }
}

Qt::CheckState CheckBoxTableModel::TriState(int checked, int visible)
{
    // Zero is tested first so that an empty table, 0 of 0, shows an unchecked header and not a
    // checked one. Otherwise 3 of 5 is partial and 5 of 5 is checked.
    if (checked == 0)
        return Qt::Unchecked;
    return checked == visible ? Qt::Checked : Qt::PartiallyChecked;
}

// Collects afresh from the device states. A checked device hidden by a filter leaves the list but
// keeps its state, so it returns once the filter lets it through.
void CheckBoxTableModel::UpdateCheckedList()
{
    m_listChecked.clear();
    for (DeviceInfo* device : qAsConst(m_listVisible))
        if (CheckStateOf(device) == Qt::Checked)
            m_listChecked.append(device);
    emit dataChangeToheader(TriState(m_listChecked.size(), m_listVisible.size()));
}

void CheckBoxTableModel::UpdateHttpsList()
{
    m_listHttpsChecked.clear();
    if (KeepsHttpsFlag())
    {
        for (DeviceInfo* device : qAsConst(m_listVisible))
            if (device->m_nHttpsState == Qt::Checked)
                m_listHttpsChecked.append(device);
    }
    // On pages without the flag the list is empty here, so the header receives Unchecked.
    emit dataChangeToHttpsHeader(TriState(m_listHttpsChecked.size(), m_listVisible.size()));
}

void CheckBoxTableModel::EmitColumnChanged(int column)
{
    // An empty table has no last row; size() - 1 would be -1 and the signal would carry invalid
    // indexes.
    if (column < 0 || column >= columnCount() || m_listDevices.isEmpty())
        return;
    emit dataChanged(index(0, column), index(m_listDevices.size() - 1, column));
}

// Rows hidden by the filter keep their state. The signal waits until the loop is over, because a
// proxy that re-filters on it rebuilds m_listVisible, the list being walked.
void CheckBoxTableModel::SetAllCheckState(int state)
{
    m_listChecked.clear();
    for (DeviceInfo* device : qAsConst(m_listVisible))
        CheckStateOf(device) = state;
    if (state == Qt::Checked)
        m_listChecked = m_listVisible;
    // One change for the check column; a reset would lose the current row and selection.
    EmitColumnChanged(m_nCheckColumn);
}

void CheckBoxTableModel::SetAllHttpsState(int state)
{
    m_listHttpsChecked.clear();
    if (!KeepsHttpsFlag())
        return;
    for (DeviceInfo* device : qAsConst(m_listVisible))
        device->m_nHttpsState = state;
    if (state == Qt::Checked)
        m_listHttpsChecked = m_listVisible;
    EmitColumnChanged(kHttpsColumn);
}

void CheckBoxTableModel::GetCheckedDevices(QList<DeviceInfo*>& out) const
{
    out = m_listChecked;
}

int CheckBoxTableModel::RowOf(const DeviceInfo* device) const
{
    return m_hashRows.value(device, -1);
}

void CheckBoxTableModel::RefreshRow(const QModelIndex& sourceIndex, bool wholeRow)
{
    if (!sourceIndex.isValid() || sourceIndex.model() != this)
        return;
    const int column = sourceIndex.column();
    // The column comes from the kept index, which may date from a wider column set.
    if (column < 0 || column >= columnCount())
        return;
    // The pointer is only a key here: a device that left the rows is never read.
    const int row = RowOf(static_cast<const DeviceInfo*>(sourceIndex.internalPointer()));
    if (row < 0)
        return;
    // The whole-row form runs from column 0 to the index's own column, so it needs an index of the
    // last column, as kept in lastIndex: column 14 of 15 repaints 0 to 14.
    emit dataChanged(index(row, wholeRow ? 0 : column), index(row, column));
}

int CheckBoxTableModel::HeaderId(int column) const
{
    return column >= 0 && column < m_vecHeaderIds.size() ? m_vecHeaderIds.at(column) : -1;
}

void CheckBoxTableModel::customEvent(QEvent* event)
{
    if (event->type() != EVENT_LANGUAGE_CHANGED && event->type() != EVENT_PROTOCOL_CHANGED)
        return;
    // Texts are rebuilt before the signals, since views may ask for them at once.
    BuildHeaderTexts();
    // The column set does not depend on the language: new header texts and cell texts, same
    // rows, so the views keep their current row, selection and scroll position.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_listDevices.isEmpty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_listDevices.size() - 1, columnCount() - 1));
}

QModelIndex CheckBoxTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= m_listDevices.size() || column >= columnCount())
        return QModelIndex();
    DeviceInfo* device = m_listDevices.at(row);
    // The device travels as the internal pointer, which RefreshRow later uses to find the row
    // again.
    const QModelIndex created = createIndex(row, column, device);
    if (column + 1 == columnCount())
        device->RowState(m_nPageMode).lastIndex = created;
    return created;
}

int CheckBoxTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_listDevices.size();
}

int CheckBoxTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_listHeaders.size();
}

// There is no case for the check state role, so the boxes have to be read through GetCheckState
// and GetHttpsState.
QVariant CheckBoxTableModel::data(const QModelIndex& index, int role) const
{
    DeviceInfo* device = SourceDevice(index);
    if (!device)
        return QVariant();
    const int column = index.column();
    switch (role)
    {
    case Qt::DisplayRole:
        if (column >= m_vecHeaderIds.size())
            return QVariant();
        return CellValues::Display(*device, m_vecHeaderIds.at(column), index.row(), m_nPageMode, m_nEdition);
    case RawValueRole:
        if (column >= m_vecHeaderIds.size())
            return QVariant();
        return CellValues::SortKey(*device, m_vecHeaderIds.at(column), index.row(), m_nPageMode, m_nEdition);
    case Qt::FontRole:
        return ColumnSets::Font(m_nEdition, column);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The hover row is a source row, so it can be compared directly, however the proxy sorts.
        if (index.row() == m_nHoverRow)
            return QBrush(ColumnSets::HoverBackground(m_nEdition));
        return QVariant();
    case Qt::ForegroundRole:
        return ColumnSets::Foreground(m_nEdition, column);
    default:
        return QVariant();
    }
}

// Accepts a valid index but stores nothing; checks are changed through SetCheckState and
// SetHttpsState.
bool CheckBoxTableModel::setData(const QModelIndex& index, const QVariant&, int)
{
    return index.isValid();
}

QVariant CheckBoxTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0 || section >= m_listHeaders.size())
        return QVariant();
    return m_listHeaders.at(section);
}

Qt::ItemFlags CheckBoxTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == m_nCheckColumn || index.column() == kHttpsColumn)
        return kCheckableFlags;
    return kPlainFlags;
}
