#include "devicetable/core/TableViewSortProxy.h"

#include "devicetable/core/CellOrder.h"
#include "devicetable/core/CheckBoxTableModel.h"

TableViewSortProxy::TableViewSortProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(CheckBoxTableModel::RawValueRole);
    setDynamicSortFilter(true);
}

void TableViewSortProxy::SetFilterKeyColumn(int column)
{
    if (m_filter.SetKeyColumn(column) && !m_filter.IsEmpty())
        invalidateFilter();
}

void TableViewSortProxy::SetFilterText(const QString &text)
{
    if (m_filter.SetText(text))
        invalidateFilter();
}

bool TableViewSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return CellOrder::LessThan(left.data(sortRole()), right.data(sortRole()));
}

bool TableViewSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The base class's own filter stays usable too (an empty one lets every row pass).
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (m_filter.IsEmpty())
        return true;
    QAbstractItemModel *source = sourceModel();
    const int key = m_filter.KeyColumn();
    if (key >= 0)
        return m_filter.Accepts(source->index(sourceRow, key, sourceParent).data().toString());
    for (int column = 0; column < source->columnCount(sourceParent); ++column)
        if (m_filter.Accepts(source->index(sourceRow, column, sourceParent).data().toString()))
            return true;
    return false;
}
