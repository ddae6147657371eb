#pragma once

class DeviceInfo;
class QString;

// What the main window asks of the login page (DevicePage::AsLoginPage).
class LoginPage
{
public:
    virtual ~LoginPage();

    // The page has just been brought to the front: it probes the device's first login.
    virtual void IsLoginFrame() = 0;
    // The device double-clicked in the search table, and the credentials to start with.
    virtual void SetDevice(DeviceInfo* device) = 0;
    virtual void SetUserPassword(const QString& user, const QString& password) = 0;
};
