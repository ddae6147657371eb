/*
 * Opens a popup under a checked tab when the pointer enters, and closes it when the pointer leaves
 * for anywhere but the popup. The popup's page clicks are passed on as the button's own signals.
 * HoverHasClickedBtn tells whether an entry is checked, and comes from whichever of the two
 * widgets the pointer left.
 */
#include "app/HoverButton.h"

#include "app/HoverDialog.h"

#include <QCursor>

namespace
{
constexpr int kMenuWidth = 360;
constexpr int kMenuHeight = 50;
} // namespace

HoverButton::HoverButton(QWidget* parent) : QPushButton(parent)
{
    // As a child of the button, the popup is destroyed with it.
    m_pDialog = new HoverDialog(this);
    connect(m_pDialog, &HoverDialog::HoverFirstRequest, this, &HoverButton::ClickHoverFirstRequest);
    connect(m_pDialog, &HoverDialog::HoverSecondRequest, this, &HoverButton::ClickHoverSecondRequest);
    connect(m_pDialog, &HoverDialog::HoverThirdRequest, this, &HoverButton::ClickHoverThirdRequest);
    connect(m_pDialog, &HoverDialog::ClickedAnyBtn, this, &HoverButton::HoverHasClickedBtn);
}

int HoverButton::GetCheckedIndex() const
{
    // A result of 0 therefore means either the first entry or a tab that is not in use.
    if (!isChecked() || !isEnabled())
        return 0;
    return m_pDialog->GetCheckedIndex();
}

void HoverButton::CheckFirstEntry()
{
    if (isChecked() && isEnabled())
        m_pDialog->CheckButton(0);
}

void HoverButton::ResetMenu()
{
    m_pDialog->ResetButtons();
}

void HoverButton::ShowMenu()
{
    if (!isChecked() || !isEnabled())
        return;
    m_pDialog->setFixedSize(kMenuWidth, kMenuHeight);
    // Half the popup's width is taken off the button's middle: a button 100 wide gives 50 - 180 =
    // -130, so the popup starts 130 pixels to the left of it.
    m_pDialog->move(mapToGlobal(QPoint(width() / 2 - kMenuWidth / 2, height())));
    m_pDialog->show();
}

void HoverButton::enterEvent(QEvent* event)
{
    ShowMenu();
    QPushButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event)
{
    // Moving from the button into the popup keeps it open.
    if (m_pDialog->isVisible() && !m_pDialog->frameGeometry().contains(QCursor::pos()))
    {
        m_pDialog->hide();
        emit HoverHasClickedBtn(m_pDialog->GetCheckedIndex() != -1);
    }
    QPushButton::leaveEvent(event);
}
