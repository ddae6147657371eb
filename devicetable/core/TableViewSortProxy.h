#pragma once

#include "devicetable/core/DeviceFilter.h"

#include <QSortFilterProxyModel>

// Between every device-table model and its view: sorts by the model's raw values (addresses
// numerically) and filters on one key column through DeviceFilter.
class TableViewSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TableViewSortProxy(QObject *parent = nullptr);

    // Both re-filter only when the value really changed.
    void SetFilterKeyColumn(int column);
    void SetFilterText(const QString &text);
    const DeviceFilter &Filter() const { return m_filter; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    DeviceFilter m_filter;
};
