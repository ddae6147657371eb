#pragma once

#include "devicetable/core/CellOrder.h"
#include "devicetable/core/DeviceFilter.h"

#include <QSortFilterProxyModel>
#include <QVector>

// Between every device-table model and its view: sorts by the model's raw values (addresses
// numerically) and filters on one key column through DeviceFilter.
class TableViewSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TableViewSortProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;

    // Both re-filter only when the value really changed.
    void SetFilterKeyColumn(int column);
    void SetFilterText(const QString& text);
    const DeviceFilter& Filter() const { return m_filter; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const CellOrder::Key& KeyAt(const QModelIndex& index) const;
    void DropKeys();
    void DropKeys(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    DeviceFilter m_filter;
    // Sort keys of the sort column by source row, filled on demand: a sort asks for each
    // row's value about log2(rows) times.
    mutable QVector<CellOrder::Key> m_vecKeys;
    mutable QVector<bool> m_vecKeyValid;
    mutable int m_nKeyColumn = -1;
};
