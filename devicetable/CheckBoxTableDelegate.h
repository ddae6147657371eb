#pragma once

#include <QStyledItemDelegate>

// Draws the row boxes of a device table (through the base class's check indicator) and gives
// the IP column the look of a link; a press on a box toggles the row.
class CheckBoxTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CheckBoxTableDelegate(int checkColumn, int httpsColumn, QObject* parent = nullptr);

    int m_nCheckColumn;
    int m_nHttpsColumn;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool IsCheckColumn(const QModelIndex& index) const;
    bool IsHttpsColumn(const QModelIndex& index) const;
};
