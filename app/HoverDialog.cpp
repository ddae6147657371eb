#include "app/HoverDialog.h"

#include "app/HoverButton.h"
#include "core/LKAppSetting.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

HoverDialog::HoverDialog(HoverButton* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setSpacing(10);
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    m_pBtnFirst = new QPushButton(this);
    m_pBtnSecond = new QPushButton(this);
    m_pBtnThird = new QPushButton(this);
    int id = 0;
    for (QPushButton* button : {m_pBtnFirst, m_pBtnSecond, m_pBtnThird})
    {
        button->setObjectName(QStringLiteral("PageHoverTabButton"));
        button->setCheckable(true);
        button->setMinimumSize(85, 38);
        button->setMaximumSize(110, 38);
        m_pLayout->addWidget(button);
        // GetCheckedIndex() and CheckButton() use these ids, so the order of the list above is
        // part of the interface.
        m_pGroup->addButton(button, id++);
    }
    // clicked comes from the user only; a button checked through CheckButton() requests no page.
    connect(m_pBtnFirst, &QPushButton::clicked, this, &HoverDialog::HoverFirstRequest);
    connect(m_pBtnSecond, &QPushButton::clicked, this, &HoverDialog::HoverSecondRequest);
    connect(m_pBtnThird, &QPushButton::clicked, this, &HoverDialog::HoverThirdRequest);
    Retranslate();
}

HoverDialog::~HoverDialog()
{
    // The settings object outlives this popup and must not keep a pointer to it.
    LKAppSetting::Instance()->RemoveReceiver(this);
}

void HoverDialog::Retranslate()
{
    LKAppSetting::Instance()->AddReceiver(this);
    // Same order as the buttons below: entry 0 takes the first id.
    const int ids[] = {TextId(83), TextId(171), TextId(180)};
    int i = 0;
    for (QPushButton* button : {m_pBtnFirst, m_pBtnSecond, m_pBtnThird})
    {
        button->setText(GetLangText(ids[i]));
        button->setToolTip(GetLangText(ids[i]));
        ++i;
    }
}

int HoverDialog::GetCheckedIndex() const
{
    return m_pGroup->checkedId();
}

void HoverDialog::CheckButton(int index)
{
    // The group returns null for an id it does not hold, so an index outside 0 to 2 changes
    // nothing.
    if (QAbstractButton* button = m_pGroup->button(index))
        button->setChecked(true);
}

void HoverDialog::ResetButtons()
{
    // An exclusive group keeps one button checked; take them out to clear them.
    const QList<QAbstractButton*> buttons = m_pGroup->buttons();
    // The loop runs over a copy of the list, so removing from the group does not disturb it.
    for (QAbstractButton* button : buttons)
        m_pGroup->removeButton(button);
    int id = 0;
    for (QAbstractButton* button : buttons)
    {
        button->setChecked(false);
        // Re-adding in the old order gives each button its former id, and the group is exclusive
        // again from here on.
        m_pGroup->addButton(button, id++);
    }
}

void HoverDialog::leaveEvent(QEvent* event)
{
    hide();
    // Sent on every leave, with false when no entry is checked.
    emit ClickedAnyBtn(GetCheckedIndex() != -1);
    QDialog::leaveEvent(event);
}

void HoverDialog::customEvent(QEvent* event)
{
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}
