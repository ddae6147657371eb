#include "devicetable/CheckBoxTableView.h"

#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxHeaderView.h"
#include "devicetable/CheckBoxTableDelegate.h"
#include "devicetable/core/CheckBoxTableModel.h"

#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

namespace
{
constexpr int kIpColumn = 1;
constexpr int kHeaderHeight = 30;
} // namespace

CheckBoxTableView::CheckBoxTableView(QWidget* parent) : QTableView(parent)
{
    InitHeader();
}

void CheckBoxTableView::InitHeader()
{
    m_pHeader = new CheckBoxHeaderView(this);
    setHorizontalHeader(m_pHeader);
    connect(m_pHeader, &CheckBoxHeaderView::updateHeadCheckStateToModel, this,
            &CheckBoxTableView::updateHeadCheckStateToModel);
    connect(m_pHeader, &QHeaderView::sectionClicked, this, &CheckBoxTableView::sortByColumnRes);
    connect(m_pHeader, &CheckBoxHeaderView::updateHeadHttpsCheckStateToModel, this,
            &CheckBoxTableView::updateHeadHttpsCheckStateToModel);

    verticalHeader()->hide();
    m_pHeader->show();
    m_pHeader->setFixedHeight(kHeaderHeight);
    m_pHeader->setDefaultAlignment(Qt::AlignCenter);
    m_pHeader->setStretchLastSection(EditionTraits::Current().StretchesLastColumn());
    m_pHeader->setSortIndicatorShown(true);
    m_pHeader->setSectionsClickable(true);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    setAlternatingRowColors(true);
    setMouseTracking(true);
}

CheckBoxTableModel* CheckBoxTableView::SourceModel() const
{
    return CheckBoxTableModel::FromModel(model());
}

void CheckBoxTableView::SetCheckModel(QSortFilterProxyModel* proxy, int checkColumn)
{
    m_pHeader->m_nCheckSection = checkColumn;
    setModel(proxy);
    setItemDelegate(new CheckBoxTableDelegate(checkColumn, -1, this));
    if (CheckBoxTableModel* source = SourceModel())
    {
        connect(source, &CheckBoxTableModel::dataChangeToheader, this,
                &CheckBoxTableView::updateHeadCheckStateToDelgate);
        // Queued: a dialog's nested event loop inside setData could reset the model under it.
        connect(source, &CheckBoxTableModel::CheckRefused, this, &CheckBoxTableView::CheckRefused,
                Qt::QueuedConnection);
        // The model forgets its hover row with its rows; so does the view.
        connect(source, &QAbstractItemModel::modelReset, this, [this] { m_nHoverRow = -1; });
    }
}

// SetCheckModel must come first: it creates the delegate whose HTTPS column is then changed here.
void CheckBoxTableView::SetCheckModelWithHttps(QSortFilterProxyModel* proxy, int checkColumn, int httpsColumn)
{
    SetCheckModel(proxy, checkColumn);
    m_pHeader->m_nHttpsSection = httpsColumn;
    if (auto* delegate = qobject_cast<CheckBoxTableDelegate*>(itemDelegate()))
        delegate->m_nHttpsColumn = httpsColumn;
    if (CheckBoxTableModel* source = SourceModel())
        connect(source, &CheckBoxTableModel::dataChangeToHttpsHeader, this,
                &CheckBoxTableView::updateHeadHttpsCheckStateToDelgate);
}

int CheckBoxTableView::GetHeadCheckState() const
{
    return m_pHeader ? m_pHeader->m_nCheckState : 0;
}

// The model may answer with its own combined state. That ends in the header's SetCheckState, which
// emits nothing, so the exchange stops there. Listeners of headCheckChanged are told after the
// rows have been set.
void CheckBoxTableView::updateHeadCheckStateToModel(Qt::CheckState state)
{
    if (CheckBoxTableModel* source = SourceModel())
        source->SetAllCheckState(state);
    emit headCheckChanged(state);
}

void CheckBoxTableView::updateHeadCheckStateToDelgate(Qt::CheckState state)
{
    m_pHeader->SetCheckState(state);
}

void CheckBoxTableView::updateHeadHttpsCheckStateToModel(Qt::CheckState state)
{
    if (CheckBoxTableModel* source = SourceModel())
        source->SetAllHttpsState(state);
    emit headHttpsCheckChanged(state);
}

void CheckBoxTableView::updateHeadHttpsCheckStateToDelgate(Qt::CheckState state)
{
    m_pHeader->SetHttpsState(state);
}

// The header has already flipped its sort indicator when the click arrives, so its current order
// is the one to sort by.
void CheckBoxTableView::sortByColumnRes(int column)
{
    sortByColumn(column, m_pHeader->sortIndicatorOrder());
}

// Gives -1 for a negative row, for a missing model and for a row the proxy filters out, because an
// invalid index has row -1.
int CheckBoxTableView::ViewRowOf(int sourceRow) const
{
    CheckBoxTableModel* source = SourceModel();
    if (!source || sourceRow < 0)
        return -1;
    const QModelIndex sourceIndex = source->index(sourceRow, 0);
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model()))
        return proxy->mapFromSource(sourceIndex).row();
    return sourceIndex.row();
}

// The reverse of ViewRowOf: a viewport position to a source row, or -1 where there is no cell.
int CheckBoxTableView::SourceRowAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return -1;
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model()))
        return proxy->mapToSource(index).row();
    return index.row();
}

// Updates cell by cell, as each cell has its own rectangle. A row of -1 is ignored, so callers can
// pass on the result of ViewRowOf unchecked.
void CheckBoxTableView::RepaintViewRow(int viewRow)
{
    if (viewRow < 0 || !model())
        return;
    for (int column = model()->columnCount() - 1; column >= 0; --column)
        update(model()->index(viewRow, column));
}

// The hover row is kept as a source row, so sorting or filtering does not make it point to another
// device. Moves within the same row end at the first test and cost no repaint.
void CheckBoxTableView::SetHoverRow(int sourceRow)
{
    CheckBoxTableModel* source = SourceModel();
    if (sourceRow == m_nHoverRow || !source)
        return;
    // The model learns the new row before the repaints are requested. The old row is read from
    // m_nHoverRow, so that member changes last. Going from row 2 to row 5 repaints both, and going
    // to -1 repaints just the old one.
    source->SetHoverRow(sourceRow);
    RepaintViewRow(ViewRowOf(m_nHoverRow));
    RepaintViewRow(ViewRowOf(sourceRow));
    m_nHoverRow = sourceRow;
}

void CheckBoxTableView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // The hand appears only over the IP column, whose text the delegate underlines like a link.
    viewport()->setCursor(index.isValid() && index.column() == kIpColumn ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
    SetHoverRow(SourceRowAt(event->pos()));
    QTableView::mouseMoveEvent(event);
}

void CheckBoxTableView::wheelEvent(QWheelEvent* event)
{
    SetHoverRow(SourceRowAt(event->position().toPoint()));
    QTableView::wheelEvent(event);
}

void CheckBoxTableView::leaveEvent(QEvent* event)
{
    // No move event follows once the mouse is outside, so the highlight has to be cleared here.
    SetHoverRow(-1);
    QTableView::leaveEvent(event);
}
