// The device session: start and close by the transport rule, and the libraries' callbacks.
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/DeviceHttp.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceStatus.h"
#include "engine/EditionStopgap.h"
#include "engine/EngineEvents.h"
#include "engine/SecretWipe.h"
#include "engine/SessionRules.h"
#include "engine/SessionTrace.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <cstring>
#include <string>

namespace
{
const EditionTraits& Edition()
{
    return EditionTraits::Current();
}

int Protocol()
{
    return LKAppSetting::Instance()->m_nCurProtocol.load();
}

void Wipe(std::string& secret)
{
    WipeSecret(secret);
}

// Overwrites a secret before its memory goes back to the heap.
void Wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        explicit_bzero(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}
} // namespace

void LoginNoopCallback(int value1, intptr_t value2, void* user)
{
    (void)value1;
    (void)value2;
    (void)user;
}

void DeviceInfo::HoldSession()
{
    if (!m_bSessionHeld.exchange(true))
        AddUse();
}

void DeviceInfo::ReleaseSession()
{
    if (m_bSessionHeld.exchange(false))
        ReleaseUse(); // deletion, if this was the last use, is deferred to the GUI thread
}

void DeviceInfo::StartFailed()
{
    // Nothing will answer this start: the device is closed and handed back like a session
    // the library closed, so that no page waits for it.
    SetConnected(false);
    PostEvent(this, new QConnectEvent(EVENT_CONNECT_STATUS, CONNECT_CLOSED));
}

int DeviceInfo::Connect()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    const QByteArray ip = GetIp().toLatin1();
    QByteArray user = m_loginArgs.strUser.toUtf8();
    QByteArray password = m_loginArgs.strPassword.toUtf8();
    int result = 0;

    switch (SessionRules::Transport(m_bOnvifDevice, Edition(), Protocol()))
    {
    case SessionTransport::Onvif:
    {
        OnvifConnectParam param{};
        param.ip = ip.constData();
        param.port = m_searchRsp.webPort;
        param.userName = user.constData();
        param.password = password.constData();
        param.user = this;
        param.statusCallback = &DeviceInfo::OnConnectStatus;
        HoldSession();
        // Set before the start: the library may report before the call returns.
        SetConnected(true);
        result = LKOnvifConnectionStart(&param);
        SetHandle(HANDLE_CONNECTION, result);
        if (result == 0)
            StartFailed();
        break;
    }
    case SessionTransport::Private:
    {
        ConnectParam param{};
        param.ip = ip.constData();
        param.port = m_searchRsp.mediaPort;
        param.userName = user.constData();
        param.password = password.constData();
        param.user = this;
        param.alarmCallback = &DeviceInfo::OnAlarm;
        param.statusCallback = &DeviceInfo::OnConnectStatus;
        param.loginMode = EditionStopgap::PrivateLoginMode(EditionTraits::CurrentCode());
        HoldSession();
        SetConnected(true);
        result = ZOVadConnectionStartEx(&param);
        SetHandle(HANDLE_CONNECTION, result);
        if (result == 0)
            StartFailed();
        break;
    }
    case SessionTransport::Http:
    {
        if (user.isEmpty() || password.isEmpty() || ip.isEmpty() ||
            !SessionRules::ValidWebPort(m_searchRsp.webPort))
        {
            HoldSession();
            PostEvent(this, new QConnectEvent(EVENT_CONNECT_STATUS, CONNECT_DATA_MISSING));
            break;
        }
        HoldSession();
        if (Handle(HANDLE_WRAPPER) == 0)
            SetHandle(HANDLE_WRAPPER, lk_create_device());
        SetStatus(STATUS_BUSY);
        std::string login =
            SessionRules::LoginObject(ip.toStdString(), user.toStdString(), password.toStdString(),
                                      Edition().LoginOemType().toStdString(), m_searchRsp.webPort);
        WrapperLoginParam param{};
        param.deviceHandle = Handle(HANDLE_WRAPPER);
        param.json = login.c_str();
        param.resultCallback = &DeviceInfo::LoginResultCallback;
        param.noopCallback = &LoginNoopCallback;
        param.user = this;
        SetConnected(true);
        result = lk_device_login_ex(&param); // copies the text
        Wipe(login);
        if (result != 0)
            StartFailed();
        break;
    }
    }
    Wipe(user);
    Wipe(password);
    return result;
}

void DeviceInfo::StopConnHandle(bool onvifLibrary)
{
    int handle = TakeHandle(HANDLE_CONNECTION);
    if (handle == 0)
        return;
    if (onvifLibrary)
        LKOnvifConnectionStop(&handle);
    else
        ZOVadConnectionStop(&handle);
    SetConnected(false);
}

void DeviceInfo::Disconnect(int line)
{
    SessionTrace::Logout(line);
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    const DisconnectPlan plan = SessionRules::Disconnect(m_bOnvifDevice, Edition(), Protocol());
    if (plan.stopConnHandle)
        StopConnHandle(plan.onvifLibrary);
    if (plan.wrapperLogout)
    {
        const int handle = TakeHandle(HANDLE_WRAPPER);
        if (handle != 0)
        {
            lk_device_logout(handle);
            lk_destroy_device(handle);
            WebLogout();
        }
        SetConnected(false);
    }
    // The web session ends with the session; its secrets do not outlive it.
    Wipe(m_web.cookie);
    Wipe(m_web.csrfToken);
    ReleaseSession();
}

void DeviceInfo::OnConnectStatus(int code, void* user)
{
    SessionTrace::Status(code);
    if (user == nullptr || !IsForwardedConnectCode(code))
        return;
    PostEvent(static_cast<DeviceInfo*>(user), new QConnectEvent(EVENT_CONNECT_STATUS, code));
}

void DeviceInfo::OnAlarm(unsigned short code, int value1, int value2, void* user)
{
    (void)value1;
    (void)value2;
    SessionTrace::Alarm(code);
    if (user == nullptr || code != CONNECT_ALARM)
        return;
    PostEvent(static_cast<DeviceInfo*>(user), new QConnectEvent(EVENT_CONNECT_STATUS, CONNECT_ALARM));
}

const char* DeviceInfo::LoginResultCallback(const char* json, void* user)
{
    auto* device = static_cast<DeviceInfo*>(user);
    if (json != nullptr && device != nullptr && device->Handle(HANDLE_WRAPPER) != 0)
        device->OnLoginResult(json);
    return json;
}

void DeviceInfo::OnLoginResult(const char* json)
{
    // The reply holds the session cookie and token: it is read here and never traced.
    LoginReply reply = SessionRules::ReadLoginReply(json, Status(0) == STATUS_BUSY);
    if (reply.clearConnected)
        SetConnected(false);
    if (reply.code == CONNECT_LOGGED_IN)
    {
        reply.session.deviceType = lk_get_device_type(Handle(HANDLE_WRAPPER));
        PostEvent(this, new QConnectEvent(EVENT_CONNECT_STATUS, reply.code, reply.session));
    }
    else if (reply.code != 0)
    {
        PostEvent(this, new QConnectEvent(EVENT_CONNECT_STATUS, reply.code));
    }
    Wipe(reply.session.cookie);
    Wipe(reply.session.csrfToken);
}

bool DeviceInfo::WebLogout()
{
    if (!SessionRules::HttpPath(Edition(), Protocol()))
        return false;
    // Without a cookie no web session was opened (a login that failed): nothing to end, and
    // the GUI thread, where the failure tail closes, does not wait for a request.
    if (m_web.cookie.empty())
        return false;
    DeviceWebTarget target = WebTarget();
    const bool ok = DeviceHttp::Post(target, "/API/Web/Logout", std::string(), ReplyCheck::Status).Posted();
    target.Wipe();
    return ok;
}

DeviceWebTarget DeviceInfo::WebTarget() const
{
    DeviceWebTarget target;
    target.ip = GetIp().toStdString();
    target.webPort = m_searchRsp.webPort;
    target.https = m_web.https;
    target.cookie = m_web.cookie;
    target.csrfToken = m_web.csrfToken;
    return target;
}
