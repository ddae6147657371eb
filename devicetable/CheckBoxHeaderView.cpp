#include "devicetable/CheckBoxHeaderView.h"

#include "core/EditionTraits.h"
#include "devicetable/core/CheckBoxTableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace
{
constexpr int kBoxLeft = 3;
constexpr int kBoxTop = 6;
constexpr int kBoxSize = 12;
constexpr int kLabelGap = 5;
constexpr int kStyledBoxDrop = 3;

Qt::CheckState Toggled(int state)
{
    // A partly checked box turns into checked.
    return state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}
} // namespace

CheckBoxHeaderView::CheckBoxHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    m_pStyleBox = new QCheckBox;
    m_pStyleBox->hide();
    if (EditionTraits::Current().StyledHeaderCheckBox())
        m_pStyleBox->setObjectName(QStringLiteral("HeadercheckBox"));
}

CheckBoxHeaderView::~CheckBoxHeaderView()
{
    delete m_pStyleBox;
}

QRect CheckBoxHeaderView::GetCheckBoxRect(int section) const
{
    return QRect(sectionViewportPosition(section) + kBoxLeft, kBoxTop, kBoxSize, kBoxSize);
}

// Needs both a valid section and a source model that shows these boxes; without a model the
// section is an ordinary one.
bool CheckBoxHeaderView::DrawsHttpsBox() const
{
    const CheckBoxTableModel* source = CheckBoxTableModel::FromModel(model());
    return m_nHttpsSection >= 0 && source && source->ShowsHttpsBoxes();
}

void CheckBoxHeaderView::SetCheckState(int state)
{
    if (state == m_nCheckState)
        return;
    m_nCheckState = state;
    if (m_nCheckSection >= 0)
        updateSection(m_nCheckSection);
}

void CheckBoxHeaderView::SetHttpsState(int state)
{
    if (state == m_nHttpsState)
        return;
    m_nHttpsState = state;
    if (m_nHttpsSection >= 0)
        updateSection(m_nHttpsSection);
}

void CheckBoxHeaderView::PaintBox(QPainter* painter, const QRect& box, int state, QWidget* styleWidget) const
{
    QStyleOptionButton option;
    option.rect = box;
    option.state = QStyle::State_Enabled;
    if (state == Qt::Checked)
        option.state |= QStyle::State_On;
    else if (state == Qt::PartiallyChecked)
        option.state |= QStyle::State_NoChange;
    else
        option.state |= QStyle::State_Off;
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &option, painter, styleWidget);
}

void CheckBoxHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const bool check = m_nCheckSection >= 0 && logicalIndex == m_nCheckSection;
    const bool https = !check && logicalIndex == m_nHttpsSection && DrawsHttpsBox();
    if (!check && !https)
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The rect is where the section is painted now, so the box moves with scrolling.
    QRect box(rect.left() + kBoxLeft, rect.top() + kBoxTop, kBoxSize, kBoxSize);
    const int gap = check ? kLabelGap : 0;
    const int labelLeft = box.left() + kBoxSize + gap;
    const QRect label(labelLeft, rect.top(), qMax(0, rect.right() + 1 - labelLeft), rect.height());
    painter->save();
    QHeaderView::paintSection(painter, label, logicalIndex);
    painter->restore();
    QWidget* styleWidget = nullptr;
    if (check && EditionTraits::Current().StyledHeaderCheckBox())
    {
        box.translate(0, kStyledBoxDrop);
        styleWidget = m_pStyleBox;
    }
    PaintBox(painter, box, check ? m_nCheckState : m_nHttpsState, styleWidget);
}

// A press on a box ends here. The base class never sees it, so it starts neither a sort click nor
// a section resize.
void CheckBoxHeaderView::mousePressEvent(QMouseEvent* event)
{
    const int section = logicalIndexAt(event->pos());
    if (section >= 0 && section == m_nCheckSection && GetCheckBoxRect(section).contains(event->pos()))
    {
        m_nCheckState = Toggled(m_nCheckState);
        updateSection(section);
        emit updateHeadCheckStateToModel(Qt::CheckState(m_nCheckState));
        return;
    }
    if (section >= 0 && section == m_nHttpsSection && DrawsHttpsBox() &&
        GetCheckBoxRect(section).contains(event->pos()))
    {
        m_nHttpsState = Toggled(m_nHttpsState);
        updateSection(section);
        emit updateHeadHttpsCheckStateToModel(Qt::CheckState(m_nHttpsState));
        return;
    }
    QHeaderView::mousePressEvent(event);
}
