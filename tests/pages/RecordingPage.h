#pragma once

#include "pages/DevicePage.h"
#include "pages/LoginPage.h"
#include "pages/OsdPage.h"

#include <QList>
#include <QStringList>

class DeviceInfo;
class QSlider;

// A page that records every call the main window and the search page make on it, as
// "Name" or "Name argument"; it answers as the login page and as the OSD page too, with
// four sliders of its own.
class RecordingPage : public DevicePage, public LoginPage, public OsdPage
{
    Q_OBJECT

public:
    explicit RecordingPage(int index = -1, QWidget* parent = nullptr);

    int Index() const { return m_nIndex; }
    const QStringList& Calls() const { return m_calls; }
    int Count(const QString& name) const;
    void ClearCalls() { m_calls.clear(); }
    ToolBarFrame* ToolBar() const { return m_pToolBar; }
    DeviceInfo* Device() const { return m_pDevice; }
    // The LAN device list as the last ReloadDevices found it.
    const QList<DeviceInfo*>& Reloaded() const { return m_reloaded; }

    void SetToolBar(ToolBarFrame* toolBar) override;
    void ReloadDevices() override;
    void SetFilterColumn(int kind) override;
    void SetFilterText(const QString& text) override;
    LoginPage* AsLoginPage() override { return this; }
    OsdPage* AsOsdPage() override { return this; }

    void IsLoginFrame() override;
    void SetDevice(DeviceInfo* device) override;
    void SetUserPassword(const QString& user, const QString& password) override;

    QAbstractSlider* GetSliderX() const override;
    QAbstractSlider* GetSliderY() const override;
    QAbstractSlider* GetSliderDateX() const override;
    QAbstractSlider* GetSliderDateY() const override;

private:
    int m_nIndex;
    QStringList m_calls;
    ToolBarFrame* m_pToolBar = nullptr;
    DeviceInfo* m_pDevice = nullptr;
    QList<DeviceInfo*> m_reloaded;
    QSlider* m_pSliders[4] = {};
};
