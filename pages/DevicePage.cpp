#include "pages/DevicePage.h"

#include "app/LKMessageBox.h"
#include "devicetable/CheckBoxTableView.h"

DevicePage::DevicePage(QWidget* parent) : QFrame(parent) {}

DevicePage::~DevicePage() = default;

LoginPage* DevicePage::AsLoginPage()
{
    return nullptr;
}

OsdPage* DevicePage::AsOsdPage()
{
    return nullptr;
}

void DevicePage::ShowRefusalsOf(CheckBoxTableView* view)
{
    connect(view, &CheckBoxTableView::CheckRefused, this, &DevicePage::ShowCheckRefusal);
}

void DevicePage::ShowCheckRefusal(int textId)
{
    // The same-name import rule asks with OK and Cancel under the information icon; the
    // check stays refused whatever the answer.
    LKMessageBox::ShowNotice(window(), textId);
}
