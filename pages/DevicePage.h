#pragma once

#include <QFrame>

class CheckBoxTableView;
class LoginPage;
class OsdPage;
class QString;
class ToolBarFrame;

// Every page of the main window's stack. The main window and the search page reach pages
// only through these functions, so a page that misses one does not compile; the login and
// OSD pages' own calls go through the typed accessors below.
class DevicePage : public QFrame
{
    Q_OBJECT

public:
    explicit DevicePage(QWidget* parent = nullptr);
    ~DevicePage() override;

    // The tool bar a page turns off while its batch runs.
    virtual void SetToolBar(ToolBarFrame* toolBar) = 0;
    // Refills the page's table from its device list; runs on every change of DeviceInfoMng's
    // lists (DevicesReplaced), whoever made it.
    virtual void ReloadDevices() = 0;
    // Filter kind of the tool bar's combo, mapped by the page to its own column.
    virtual void SetFilterColumn(int kind) = 0;
    virtual void SetFilterText(const QString& text) = 0;

    // The login page's and the OSD page's own calls; null on every other page.
    virtual LoginPage* AsLoginPage();
    virtual OsdPage* AsOsdPage();

protected:
    // A refused check in the view's table is shown by the page, after the model's setData
    // has returned (the view reports it queued).
    void ShowRefusalsOf(CheckBoxTableView* view);

private:
    void ShowCheckRefusal(int textId);
};
