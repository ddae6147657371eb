#include "LoginDevice.h"

#include "HttpExchange.h"
#include "IoEngine.h"
#include "MultidevCrypto.h"

namespace multidev
{
namespace
{

enum class Step
{
    Done,
    Rejected,
    Failed,
    NotTls,
    Cancelled
};

Step FromOutcome(HttpExchange::Outcome o)
{
    switch (o)
    {
    case HttpExchange::Outcome::Ok:
        return Step::Done;
    case HttpExchange::Outcome::NotTls:
        return Step::NotTls;
    case HttpExchange::Outcome::Cancelled:
        return Step::Cancelled;
    default:
        return Step::Failed;
    }
}

Step FromAnswer(DeviceAnswer a)
{
    return a == DeviceAnswer::Accepted   ? Step::Done
           : a == DeviceAnswer::Rejected ? Step::Rejected
                                         : Step::Failed;
}

struct LoginResult
{
    Step step = Step::Failed;
    std::string cookie;
    std::string token;
    int deviceType = 0;
};

LoginResult LoginOver(bool https, const LoginRequest& req, const std::atomic<bool>& cancel)
{
    LoginResult r;
    HttpExchange http(https, req.ip, req.port, &cancel);
    r.step = FromOutcome(http.Post("/API/Web/Login/Challenge", BuildChallengeBody(req.user), {}));
    if (r.step != Step::Done)
        return r;
    Challenge ch;
    // A device that refuses the challenge (locked account) still answers in JSON, often not 200.
    r.step = FromAnswer(ParseChallengeReply(http.Body(), ch));
    if (r.step != Step::Done)
        return r;
    std::string proof;
    if (!LoginProof(req.password, req.user, ch.salt, ch.iterations, ch.nonce, ch.seq, proof))
    {
        r.step = Step::Failed;
        return r;
    }
    if (cancel.load())
    {
        r.step = Step::Cancelled;
        return r;
    }
    r.step = FromOutcome(http.Post("/API/Web/Login", BuildLoginBody(req.user, ch.seq, proof), {}));
    Wipe(proof);
    if (r.step != Step::Done)
        return r;
    LoginGrant grant;
    r.step = FromAnswer(ParseLoginReply(http.Body(), grant));
    if (r.step != Step::Done)
        return r;
    if (http.Status() != 200 || http.Cookies().empty())
    {
        r.step = Step::Failed;
        return r;
    }
    r.cookie = http.Cookies().front();
    r.token = grant.token;
    r.deviceType = grant.deviceType;
    return r;
}

} // namespace

devlib::HandleTable<LoginDevice>& LoginDevice::Table()
{
    // Kept for the life of the process: a late callback thread may still look a handle up.
    static devlib::HandleCounter* counter = new devlib::HandleCounter(0x30000001);
    static devlib::HandleTable<LoginDevice>* table = new devlib::HandleTable<LoginDevice>(*counter);
    return *table;
}

int LoginDevice::StartLogin(const WrapperLoginParam& param)
{
    if (!param.resultCallback || !param.json)
        return -1;
    auto attempt = std::make_shared<Attempt>();
    if (!ParseLoginRequest(param.json, attempt->request))
        return -1;
    attempt->callback = param.resultCallback;
    attempt->user = param.user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_attempt)
            return -1;
        m_attempt = attempt;
    }
    auto self = shared_from_this();
    try
    {
        IoEngine::Instance().RunOnWorker([self, attempt] { self->Run(attempt); });
    }
    catch (...)
    {
        // Not started: the device is free for the next login and nothing will call back.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_attempt == attempt)
            m_attempt.reset();
        attempt->gate.close();
        throw;
    }
    attempt->gate.open();
    return 0;
}

void LoginDevice::Run(const std::shared_ptr<Attempt>& attempt)
{
    Session fresh;
    int type = 0;
    const std::string reply = Exchange(*attempt, fresh, type);
    Wipe(attempt->request.password);
    bool ours = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ours = m_attempt == attempt && !attempt->cancel.load();
        if (ours && fresh.open)
        {
            if (m_session.open)
                PostLogout(m_session);
            m_session = fresh;
            m_deviceType.store(type);
        }
    }
    if (!ours)
    {
        // Logged out meanwhile: close the session this attempt opened, tell nobody.
        if (fresh.open)
            PostLogout(fresh);
        return;
    }
    // The attempt stays current while the program is called, so a logout meanwhile waits for it.
    attempt->gate.call([&] { attempt->callback(reply.c_str(), attempt->user); });
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_attempt == attempt)
        m_attempt.reset();
}

std::string LoginDevice::Exchange(Attempt& attempt, Session& session, int& deviceType)
{
    const LoginRequest& req = attempt.request;
    bool https = req.scheme != LoginRequest::Scheme::Http;
    LoginResult r = LoginOver(https, req, attempt.cancel);
    if (r.step == Step::NotTls && req.scheme == LoginRequest::Scheme::Auto)
    {
        https = false;
        r = LoginOver(false, req, attempt.cancel);
    }
    if (r.step == Step::Rejected)
        return LoginStatusText("login_failed_or_block");
    if (r.step != Step::Done)
        return LoginStatusText("close");
    session.open = true;
    session.https = https;
    session.ip = req.ip;
    session.port = req.port;
    session.cookie = r.cookie;
    session.token = r.token;
    deviceType = r.deviceType;
    return LoginSuccessText(r.cookie, r.token, https, req.port);
}

void LoginDevice::Logout()
{
    std::shared_ptr<Attempt> attempt;
    Session session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        attempt = std::move(m_attempt);
        m_attempt.reset();
        session = m_session;
        m_session = Session();
        m_deviceType.store(0);
    }
    if (attempt)
    {
        attempt->cancel.store(true);
        attempt->gate.close();
    }
    if (session.open)
        PostLogout(session);
}

void LoginDevice::PostLogout(const Session& session)
{
    IoEngine::Instance().RunOnWorker(
        [session]
        {
            HttpExchange http(session.https, session.ip, session.port, nullptr);
            http.Post("/API/Web/Logout", std::string(),
                      {"Cookie: " + session.cookie, "X-csrftoken: " + session.token});
        });
}

} // namespace multidev
