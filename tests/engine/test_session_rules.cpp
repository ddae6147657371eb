/*
 * Checks the rules that turn a session's ONVIF flag, edition and protocol number into a transport,
 * a body format and the steps for closing. It then checks the login text and how a reply becomes a
 * code, a clear flag and session data. The rules are called as static functions on plain values,
 * so no device or network is involved. Most tests read their cases from a table, where
 * neighbouring rows often differ in one input to show which one decides. The tests share no state
 * and can run in any order.
 */
#include "core/EditionTraits.h"
#include "engine/EngineEvents.h"
#include "engine/SessionRules.h"

#include <json/reader.h>
#include <json/value.h>

#include <QtTest>

#include <memory>

// Lets the enum travel through the QVariant-based test table. It has to stand at global scope and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SessionTransport)

class TestSessionRules : public QObject
{
    Q_OBJECT

private slots:
    void transport_data();
    void transport();
    void disconnectPlan_data();
    void disconnectPlan();
    void loginObject();
    void loginReply_data();
    void loginReply();
    void loginReplySession();
};

void TestSessionRules::transport_data()
{
    // In these rows the ONVIF flag decides the transport first. Without it, protocol 0 or edition
    // 43 or 44 means HTTP, and the remaining cases are private.
    QTest::addColumn<bool>("onvif");
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<SessionTransport>("transport");
    QTest::addColumn<bool>("httpBody");
    using T = SessionTransport;
    QTest::newRow("private, protocol 1") << false << 0 << 1 << T::Private << false;
    QTest::newRow("HTTP, protocol 0") << false << 0 << 0 << T::Http << true;
    QTest::newRow("43 protocol 1 is HTTP") << false << 43 << 1 << T::Http << true;
    QTest::newRow("44 protocol 1 is HTTP") << false << 44 << 1 << T::Http << true;
    // The neighbour below 43 keeps the private transport with protocol 1, so the exception is not
    // a range that starts earlier.
    QTest::newRow("42 protocol 1") << false << 42 << 1 << T::Private << false;
    QTest::newRow("53 protocol 0") << false << 53 << 0 << T::Http << true;
    QTest::newRow("ONVIF, protocol 1") << true << 0 << 1 << T::Onvif << false;
    // Transport and body format are separate answers: the session is ONVIF, yet its bodies take
    // the HTTP form. With protocol 1 and edition 0, one row up, they do not.
    QTest::newRow("ONVIF, protocol 0") << true << 0 << 0 << T::Onvif << true;
    QTest::newRow("ONVIF, edition 43") << true << 43 << 1 << T::Onvif << true;
    // HTTP is tied to protocol 0 and not to "anything but 1", so an unknown number falls to the
    // private side.
    QTest::newRow("unknown protocol 2") << false << 0 << 2 << T::Private << false;
}

void TestSessionRules::transport()
{
    QFETCH(bool, onvif);
    QFETCH(int, edition);
    QFETCH(int, protocol);
    QFETCH(SessionTransport, transport);
    QFETCH(bool, httpBody);
    QCOMPARE(SessionRules::Transport(onvif, EditionTraits::Of(edition), protocol), transport);
    // Bodies choose by edition and protocol only.
    QCOMPARE(SessionRules::HttpPath(EditionTraits::Of(edition), protocol), httpBody);
}

void TestSessionRules::disconnectPlan_data()
{
    // The two steps are independent. The ONVIF library follows the ONVIF flag, and the wrapper
    // logout follows the HTTP rule of the transport table, so the last four rows need both.
    QTest::addColumn<bool>("onvif");
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("onvifLibrary");
    QTest::addColumn<bool>("wrapperLogout");
    QTest::newRow("private") << false << 0 << 1 << false << false;
    QTest::newRow("ONVIF on the private path") << true << 0 << 1 << true << false;
    QTest::newRow("HTTP") << false << 0 << 0 << false << true;
    // Protocol 1 alone would mean no logout, as in the first row. Edition 43 turns it into an HTTP
    // session that has to log out.
    QTest::newRow("43 with protocol 1") << false << 43 << 1 << false << true;
    QTest::newRow("44 with protocol 1") << false << 44 << 1 << false << true;
    QTest::newRow("34 with protocol 0, ONVIF") << true << 34 << 0 << true << true;
    QTest::newRow("38 with protocol 0, ONVIF") << true << 38 << 0 << true << true;
    QTest::newRow("53 with protocol 0, ONVIF") << true << 53 << 0 << true << true;
    QTest::newRow("0 with protocol 0, ONVIF") << true << 0 << 0 << true << true;
}

void TestSessionRules::disconnectPlan()
{
    QFETCH(bool, onvif);
    QFETCH(int, edition);
    QFETCH(int, protocol);
    QFETCH(bool, onvifLibrary);
    QFETCH(bool, wrapperLogout);
    const DisconnectPlan plan = SessionRules::Disconnect(onvif, EditionTraits::Of(edition), protocol);
    // A held session handle is stopped on either path, so none outlives the close.
    QVERIFY(plan.stopConnHandle);
    QCOMPARE(plan.onvifLibrary, onvifLibrary);
    QCOMPARE(plan.wrapperLogout, wrapperLogout);
}

void TestSessionRules::loginObject()
{
    // The password holds a quote and two UTF-8 bytes. Text put together without JSON escaping
    // would break at the quote and fail to parse.
    const std::string text = SessionRules::LoginObject("127.0.3.4", "admin", "p\"w\xc3\xa4", "default", 8080);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value v;
    std::string errors;
    QVERIFY(reader->parse(text.data(), text.data() + text.size(), &v, &errors));
    // Nine members exactly, so a field added to or dropped from the object fails here even if no
    // check below names it.
    QCOMPARE(v.size(), 9u);
    QCOMPARE(QString::fromStdString(v["ip or id"].asString()), QString("127.0.3.4"));
    QCOMPARE(QString::fromStdString(v["user"].asString()), QString("admin"));
    QCOMPARE(v["password"].asString(), std::string("p\"w\xc3\xa4"));
    // The kind is checked as well, because asString gives an empty text for a missing member too.
    // The field has to be present and empty.
    QVERIFY(v["ddns id server addr"].isString() && v["ddns id server addr"].asString().empty());
    QCOMPARE(QString::fromStdString(v["p2p type"].asString()), QString("ip"));
    QCOMPARE(QString::fromStdString(v["oem type"].asString()), QString("default"));
    QCOMPARE(QString::fromStdString(v["protocol"].asString()), QString("auto"));
    // The port has to be a JSON number; "8080" as a text would fail this.
    QVERIFY(v["port"].isInt());
    QCOMPARE(v["port"].asInt(), 8080);
    QVERIFY(v["enable_new_cgi_check"].isBool() && v["enable_new_cgi_check"].asBool());
}

void TestSessionRules::loginReply_data()
{
    // A code of 0 means there is nothing to report. In these rows clearConnected is true exactly
    // for the codes 3 and 105.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("clearConnected");
    QTest::newRow("success") << QByteArray(R"({"status":"success","info":{"cookie":"c","token":"t",)"
                                           R"("is_https":false,"port":80}})")
                             << true << 101 << false;
    // The info object is optional: a bare success still counts as logged in.
    QTest::newRow("success without info") << QByteArray(R"({"status":"success"})") << true << 101 << false;
    QTest::newRow("login failed") << QByteArray(R"({"status":"login_failed_or_block"})") << false << 105
                                  << true;
    QTest::newRow("close while busy") << QByteArray(R"({"status":"close"})") << true << 3 << true;
    // The same text as in the row above. The busy flag alone decides whether a close is reported
    // or ignored.
    QTest::newRow("close while not busy: nothing")
        << QByteArray(R"({"status":"close"})") << false << 0 << false;
    // The status is compared with case, so "Success" is an unknown status and not a login.
    QTest::newRow("other status: nothing") << QByteArray(R"({"status":"Success"})") << true << 0 << false;
    QTest::newRow("no status: nothing") << QByteArray(R"({})") << true << 0 << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << true << 3 << true;
    // The first part alone would be a valid success. The reply is judged as a whole, so anything
    // after the object makes it unreadable.
    QTest::newRow("trailing garbage") << QByteArray(R"({"status":"success"} x)") << true << 3 << true;
    QTest::newRow("an array") << QByteArray(R"(["success"])") << true << 3 << true;
    QTest::newRow("status an object") << QByteArray(R"({"status":{}})") << true << 3 << true;
    // Unlike the object in the row above, a number is treated as an unknown status and changes
    // nothing.
    QTest::newRow("status a number: not a known status")
        << QByteArray(R"({"status":1})") << true << 0 << false;
    // From here to the fraction row, one field of the wrong kind turns a success into code 3, so
    // no session starts with half-read data.
    QTest::newRow("info a text") << QByteArray(R"({"status":"success","info":"x"})") << true << 3 << true;
    QTest::newRow("cookie an array") << QByteArray(R"({"status":"success","info":{"cookie":[1]}})") << true
                                     << 3 << true;
    QTest::newRow("token an object") << QByteArray(R"({"status":"success","info":{"token":{}}})") << true << 3
                                     << true;
    QTest::newRow("is_https a text") << QByteArray(R"({"status":"success","info":{"is_https":"true"}})")
                                     << true << 3 << true;
    QTest::newRow("port a text") << QByteArray(R"({"status":"success","info":{"port":"80"}})") << true << 3
                                 << true;
    // 65535 is the highest port, so this is the first value to be refused.
    QTest::newRow("port out of range")
        << QByteArray(R"({"status":"success","info":{"port":65536}})") << true << 3 << true;
    QTest::newRow("port a fraction") << QByteArray(R"({"status":"success","info":{"port":80.5}})") << true
                                     << 3 << true;
    // The bad info does not matter here: a failed login is reported as 105 and not as the 3 that a
    // success with the same info would give.
    QTest::newRow("wrong kind, failed login")
        << QByteArray(R"({"status":"login_failed_or_block","info":1})") << true << 105 << true;
}

void TestSessionRules::loginReply()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, busy);
    QFETCH(int, code);
    QFETCH(bool, clearConnected);
    const LoginReply reply = SessionRules::ReadLoginReply(json.constData(), busy);
    QCOMPARE(reply.code, code);
    QCOMPARE(reply.clearConnected, clearConnected);
}

void TestSessionRules::loginReplySession()
{
    const LoginReply reply = SessionRules::ReadLoginReply(
        R"({"status":"success","info":{"cookie":"sid=1","token":"tok","is_https":true,"port":443}})", true);
    QCOMPARE(reply.code, int(CONNECT_LOGGED_IN));
    QCOMPARE(reply.session.cookie, std::string("sid=1"));
    QCOMPARE(reply.session.csrfToken, std::string("tok"));
    QVERIFY(reply.session.https);
    QCOMPARE(reply.session.port, 443);

    // Missing fields fall back to empty texts, false and 0, so a port of 0 tells the caller that
    // the reply named none.
    const LoginReply bare = SessionRules::ReadLoginReply(R"({"status":"success","info":{}})", true);
    QCOMPARE(bare.code, int(CONNECT_LOGGED_IN));
    QVERIFY(bare.session.cookie.empty() && bare.session.csrfToken.empty());
    QVERIFY(!bare.session.https);
    QCOMPARE(bare.session.port, 0);

    // A null reply is handled like a closed connection, so callers may pass on a missing answer
    // without a check of their own.
    QCOMPARE(SessionRules::ReadLoginReply(nullptr, true).code, int(CONNECT_CLOSED));
}

QTEST_GUILESS_MAIN(TestSessionRules)
#include "test_session_rules.moc"
