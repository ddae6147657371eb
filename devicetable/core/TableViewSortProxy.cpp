/*
 * Sorts and filters the rows of a device table while reading each sort value from the source as
 * rarely as possible. lessThan compares keys from a cache that holds one column, indexed by source
 * row, and KeyAt fills it on demand. Signals from the source model drop stale keys, which works
 * only because they are connected before the base class connects its own handlers. Filtering uses
 * the display text instead of the sort role and goes through DeviceFilter.
 */
#include "devicetable/core/TableViewSortProxy.h"

#include "devicetable/core/CheckBoxTableModel.h"

TableViewSortProxy::TableViewSortProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(CheckBoxTableModel::RawValueRole);
    setDynamicSortFilter(true);
}

void TableViewSortProxy::setSourceModel(QAbstractItemModel* model)
{
    // Cuts all connections from the old source, so its later changes cannot drop keys that belong
    // to the new one.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    DropKeys();
    // Connected before the base class connects its own handlers, so that stale keys are gone
    // before it re-sorts changed rows.
    if (model)
    {
        connect(model, &QAbstractItemModel::dataChanged, this,
                QOverload<const QModelIndex&, const QModelIndex&>::of(&TableViewSortProxy::DropKeys));
        connect(model, &QAbstractItemModel::modelReset, this, QOverload<>::of(&TableViewSortProxy::DropKeys));
        connect(model, &QAbstractItemModel::layoutChanged, this,
                QOverload<>::of(&TableViewSortProxy::DropKeys));
        connect(model, &QAbstractItemModel::rowsInserted, this,
                QOverload<>::of(&TableViewSortProxy::DropKeys));
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                QOverload<>::of(&TableViewSortProxy::DropKeys));
        connect(model, &QAbstractItemModel::rowsMoved, this, QOverload<>::of(&TableViewSortProxy::DropKeys));
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void TableViewSortProxy::DropKeys()
{
    m_vecKeys.clear();
    m_vecKeyValid.clear();
    // No real column is -1, so the next KeyAt call rebuilds the cache.
    m_nKeyColumn = -1;
}

void TableViewSortProxy::DropKeys(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // With keys cached for column 4, a change to columns 2 to 3 leaves them all valid.
    if (m_nKeyColumn < topLeft.column() || m_nKeyColumn > bottomRight.column())
        return;
    for (int row = qMax(0, topLeft.row()); row <= bottomRight.row() && row < m_vecKeyValid.size(); ++row)
        m_vecKeyValid[row] = false;
}

void TableViewSortProxy::SetFilterKeyColumn(int column)
{
    // The column is stored even when the text is empty; only the re-filtering is skipped, since
    // every row passes then.
    if (m_filter.SetKeyColumn(column) && !m_filter.IsEmpty())
        invalidateFilter();
}

void TableViewSortProxy::SetFilterText(const QString& text)
{
    if (m_filter.SetText(text))
        invalidateFilter();
}

const CellOrder::Key& TableViewSortProxy::KeyAt(const QModelIndex& index) const
{
    const int rows = sourceModel()->rowCount();
    // A new column or row count discards the whole cache, which also keeps the row index below in
    // range.
    if (m_nKeyColumn != index.column() || m_vecKeys.size() != rows)
    {
        m_vecKeys = QVector<CellOrder::Key>(rows);
        m_vecKeyValid = QVector<bool>(rows, false);
        m_nKeyColumn = index.column();
    }
    const int row = index.row();
    if (!m_vecKeyValid.at(row))
    {
        m_vecKeys[row] = CellOrder::KeyOf(index.data(sortRole()));
        m_vecKeyValid[row] = true;
    }
    return m_vecKeys.at(row);
}

bool TableViewSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The cache is indexed by row alone, so child rows and mixed columns are compared directly.
    if (left.parent().isValid() || left.column() != right.column())
        return CellOrder::LessThan(left.data(sortRole()), right.data(sortRole()));
    // Both references stay valid together because left and right share a column, so the second
    // KeyAt call does not replace the vector.
    return CellOrder::LessThan(KeyAt(left), KeyAt(right));
}

bool TableViewSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The base class's own filter stays usable too (an empty one lets every row pass).
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (m_filter.IsEmpty())
        return true;
    QAbstractItemModel* source = sourceModel();
    const int key = m_filter.KeyColumn();
    if (key >= 0)
        return m_filter.Accepts(source->index(sourceRow, key, sourceParent).data().toString());
    for (int column = 0; column < source->columnCount(sourceParent); ++column)
        if (m_filter.Accepts(source->index(sourceRow, column, sourceParent).data().toString()))
            return true;
    return false;
}
