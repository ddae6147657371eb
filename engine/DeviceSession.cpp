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
    m_bConnected.store(false);
    PostEvent(this, new QConnectEvent(EVENT_CONNECT_STATUS, CONNECT_CLOSED));
}

int DeviceInfo::Connect()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    const QByteArray ip = GetIp().toLatin1();
    QByteArray user = m_strUser.toUtf8();
    QByteArray password = m_strPassword.toUtf8();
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
        m_bConnected.store(true);
        result = LKOnvifConnectionStart(&param);
        m_nConnHandle.store(result);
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
        m_bConnected.store(true);
        result = ZOVadConnectionStartEx(&param);
        m_nConnHandle.store(result);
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
        if (m_nWrapperHandle.load() == 0)
            m_nWrapperHandle.store(lk_create_device());
        SetStatus(STATUS_BUSY);
        std::string login =
            SessionRules::LoginObject(ip.toStdString(), user.toStdString(), password.toStdString(),
                                      Edition().LoginOemType().toStdString(), m_searchRsp.webPort);
        WrapperLoginParam param{};
        param.deviceHandle = m_nWrapperHandle.load();
        param.json = login.c_str();
        param.resultCallback = &DeviceInfo::LoginResultCallback;
        param.noopCallback = &LoginNoopCallback;
        param.user = this;
        m_bConnected.store(true);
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
    int handle = m_nConnHandle.exchange(0);
    if (handle == 0)
        return;
    if (onvifLibrary)
        LKOnvifConnectionStop(&handle);
    else
        ZOVadConnectionStop(&handle);
    m_bConnected.store(false);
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
        const int handle = m_nWrapperHandle.exchange(0);
        if (handle != 0)
        {
            lk_device_logout(handle);
            lk_destroy_device(handle);
            WebLogout();
        }
        m_bConnected.store(false);
    }
    WipeWebSession();
    ReleaseSession();
}

void DeviceInfo::WipeWebSession()
{
    Wipe(m_strCookie);
    Wipe(m_strCsrfToken);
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
    if (json != nullptr && device != nullptr && device->m_nWrapperHandle.load() != 0)
        device->OnLoginResult(json);
    return json;
}

void DeviceInfo::OnLoginResult(const char* json)
{
    // The reply holds the session cookie and token: it is read here and never traced.
    LoginReply reply = SessionRules::ReadLoginReply(json, m_nStatus[0].load() == STATUS_BUSY);
    if (reply.clearConnected)
        m_bConnected.store(false);
    if (reply.code == CONNECT_LOGGED_IN)
    {
        reply.session.deviceType = lk_get_device_type(m_nWrapperHandle.load());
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
    if (m_strCookie.empty())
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
    target.https = m_bHttps;
    target.cookie = m_strCookie;
    target.csrfToken = m_strCsrfToken;
    return target;
}
