#include "pages/DevicePage.h"

#include "app/LKMessageBox.h"
#include "devicetable/CheckBoxTableView.h"
#include "engine/DeviceInfoMng.h"

DevicePage::DevicePage(QWidget* parent) : QFrame(parent)
{
    // Every table holds borrowed devices: whoever replaced a list, each page reloads from it.
    // A replacement on the GUI thread reaches the page at once, before the old devices can go;
    // one from a library thread arrives queued (it only adds devices).
    connect(DeviceInfoMng::Instance(), &DeviceInfoMng::DevicesReplaced, this, [this]() { ReloadDevices(); });
}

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
