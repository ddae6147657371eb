/*
 * Shows the check and HTTPS states of a row as the item view's own check indicators, and toggles
 * them on a left press inside the indicator. States are read from and written to the source model
 * found behind the view's model, with the index passed on as it came. After a toggle the matching
 * list in the model is updated too. A column number below 0 switches that box off.
 */
#include "devicetable/CheckBoxTableDelegate.h"

#include "devicetable/core/CheckBoxTableModel.h"

#include <QApplication>
#include <QMouseEvent>

namespace
{
constexpr int kIpColumn = 1;
}

CheckBoxTableDelegate::CheckBoxTableDelegate(int checkColumn, int httpsColumn, QObject* parent)
    : QStyledItemDelegate(parent), m_nCheckColumn(checkColumn), m_nHttpsColumn(httpsColumn)
{
}

bool CheckBoxTableDelegate::IsCheckColumn(const QModelIndex& index) const
{
    return m_nCheckColumn >= 0 && index.column() == m_nCheckColumn;
}

// The column number alone is not enough: the source model decides whether HTTPS boxes are shown at
// all.
bool CheckBoxTableDelegate::IsHttpsColumn(const QModelIndex& index) const
{
    if (m_nHttpsColumn < 0 || index.column() != m_nHttpsColumn)
        return false;
    const CheckBoxTableModel* source = CheckBoxTableModel::FromModel(index.model());
    return source && source->ShowsHttpsBoxes();
}

// Used for painting and, through editorEvent, for hit testing, so both see the same indicator.
void CheckBoxTableDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    const CheckBoxTableModel* source = CheckBoxTableModel::FromModel(index.model());
    if (source && (IsCheckColumn(index) || IsHttpsColumn(index)))
    {
        option->index = index;
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        const int state = IsCheckColumn(index) ? source->GetCheckState(index) : source->GetHttpsState(index);
        option->checkState = Qt::CheckState(state);
    }
    else if (index.column() == kIpColumn)
    {
        option->index = index;
        option->font.setUnderline(true);
    }
    // The base class adds the model's font (bold IP in one edition) to the underline.
    QStyledItemDelegate::initStyleOption(option, index);
}

// Returns true only when a box was toggled. The base class is not called, so its own check
// handling cannot toggle the row a second time.
bool CheckBoxTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const bool check = IsCheckColumn(index);
    const bool https = !check && IsHttpsColumn(index);
    if (!check && !https)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(model->flags(index) & Qt::ItemIsUserCheckable) || mouse->button() != Qt::LeftButton)
        return false;
    CheckBoxTableModel* source = CheckBoxTableModel::FromModel(model);
    if (!source)
        return false;
    // Filled in on a copy, because the style reserves space for the indicator only when the option
    // carries the check feature. The rectangle then matches the painted one.
    QStyleOptionViewItem box = option;
    initStyleOption(&box, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, widget);
    if (!indicator.contains(mouse->pos()))
        return false;
    if (check)
    {
        // A partly checked state turns into checked. The state is set before the list is updated,
        // so the list is built with the new value.
        source->SetCheckState(index,
                              source->GetCheckState(index) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        source->UpdateCheckedList();
    }
    else
    {
        source->SetHttpsState(index,
                              source->GetHttpsState(index) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        source->UpdateHttpsList();
    }
    return true;
}
