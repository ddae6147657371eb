// The multi-device library's JSON texts, frames and sealed box, checked without a network; the
// box and the login proof are opened by devsim's independent implementation.
#include <QtTest>

#include "MultidevCrypto.h"
#include "MultidevWire.h"
#include "SimCrypto.h"

using namespace multidev;

class TestMultidevWire : public QObject
{
    Q_OBJECT

private slots:
    void ipv4_data();
    void ipv4();
    void cutKeepsWholeCharacters();
    void searchReplyIsBounded();
    void loginRequest_data();
    void loginRequest();
    void challengeReply_data();
    void challengeReply();
    void sealedBoxOpensOnlyForItsDevice();
    void loginProofMatchesIndependentDerivation();
    void taskRequestMarksLocalFailures();
};

// The rows fix a strict form: exactly four decimal parts, each 0 to 255, without leading zeros or
// a trailing space.
void TestMultidevWire::ipv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "192.168.1.10" << true;
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("leading zero") << "192.168.01.10" << false;
    QTest::newRow("three parts") << "192.168.1" << false;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("five parts") << "192.168.1.10.5" << false;
    QTest::newRow("empty part") << "1..2.3" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "1.2.3.4 " << false;
    QTest::newRow("long part") << "1.2.3.0004" << false;
}

void TestMultidevWire::ipv4()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // Starts at a value that none of the rows stands for, so the all-zeros row passes the round
    // trip only if the parser really writes its result.
    uint32_t a = 7;
    QCOMPARE(ParseIpv4(text.toStdString(), a), ok);
    if (ok)
        QCOMPARE(QString::fromStdString(FormatIpv4(a)), text);
}

void TestMultidevWire::cutKeepsWholeCharacters()
{
    // The limit counts a terminating byte, so 36 keeps 35 characters.
    QCOMPARE(CutText(std::string(40, 'a'), 36), std::string(35, 'a'));
    // "é" is two bytes; a cut between them backs off to before it.
    QCOMPARE(CutText("abc\xc3\xa9", 5), std::string("abc"));
    // The text has five bytes. A limit of 6 leaves room for all of them; 5 leaves room for four,
    // which would split the last character.
    QCOMPARE(CutText("abc\xc3\xa9", 6), std::string("abc\xc3\xa9"));
}

void TestMultidevWire::searchReplyIsBounded()
{
    const std::string task = "t1";
    auto frame =
        [&](const std::string& device, const std::string& cmd = "search reply", const std::string& t = "t1")
    { return "{\"v\":1,\"cmd\":\"" + cmd + "\",\"task\":\"" + t + "\",\"device\":" + device + "}"; };
    std::string text, key;
    const std::string dev =
        R"({"wired ip":"10.0.0.9","dev name":")" + std::string(40, 'x') +
        R"(","web port":"80","media port":70000,"activated":false,"dhcp":"pppoe","mac":"AA"})";
    QVERIFY(ParseSearchReply(frame(dev).data(), frame(dev).size(), task, false, text, key));
    Json::Value v;
    QVERIFY(ParseJsonObject(text.data(), text.size(), v));
    QCOMPARE(v["dev name"].asString(), std::string(35, 'x'));
    QVERIFY(!v.isMember("web port"));   // a text where a number belongs is left out
    QVERIFY(!v.isMember("media port")); // out of range
    QCOMPARE(v["activated"].asBool(), false);
    QCOMPARE(v["dhcp"].asString(), std::string("pppoe"));
    QVERIFY(ParseSearchReply(frame(dev, "probe reply").data(), frame(dev, "probe reply").size(), task, true,
                             text, key));
    QVERIFY(ParseJsonObject(text.data(), text.size(), v));
    QCOMPARE(v["ip"].asString(), std::string("10.0.0.9"));
    QCOMPARE(v["is first login"].asInt(), 1);
    QCOMPARE(v["network mode"].asString(), std::string("pppoe"));
    QCOMPARE(v["mac addr"].asString(), std::string("AA"));
    // Another task, another command, no address, trailing junk: dropped.
    QVERIFY(!ParseSearchReply(frame(dev, "search reply", "t2").data(),
                              frame(dev, "search reply", "t2").size(), task, false, text, key));
    QVERIFY(!ParseSearchReply(frame(dev, "probe reply").data(), frame(dev, "probe reply").size(), task, false,
                              text, key));
    const std::string noIp = frame(R"({"dev name":"x"})");
    QVERIFY(!ParseSearchReply(noIp.data(), noIp.size(), task, false, text, key));
    const std::string junk = frame(dev) + " x";
    QVERIFY(!ParseSearchReply(junk.data(), junk.size(), task, false, text, key));
}

void TestMultidevWire::loginRequest_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("program's object")
        << R"({"ip or id":"10.0.0.5","user":"admin","password":"p","ddns id server addr":"","p2p type":"ip","oem type":"default","protocol":"auto","port":80,"enable_new_cgi_check":true})"
        << true;
    QTest::newRow("port 0") << R"({"ip or id":"10.0.0.5","user":"admin","password":"p","port":0})" << false;
    QTest::newRow("port text") << R"({"ip or id":"10.0.0.5","user":"admin","password":"p","port":"80"})"
                               << false;
    QTest::newRow("host name") << R"({"ip or id":"camera","user":"admin","password":"p","port":80})" << false;
    QTest::newRow("no user") << R"({"ip or id":"10.0.0.5","user":"","password":"p","port":80})" << false;
    QTest::newRow("p2p id")
        << R"({"ip or id":"10.0.0.5","user":"a","password":"p","port":80,"p2p type":"p2p"})" << false;
    QTest::newRow("long password")
        << QString(R"({"ip or id":"10.0.0.5","user":"a","password":"%1","port":80})").arg(QString(256, 'p'))
        << false;
}

void TestMultidevWire::loginRequest()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    LoginRequest r;
    QCOMPARE(ParseLoginRequest(json.toUtf8().constData(), r), ok);
}

void TestMultidevWire::challengeReply_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("answer");
    const QString salt = "ny19bS9qU5hYt8mjPkDh4g==", nonce = "XYSXdHEQQOE0EG071mfS9g==";
    auto reply = [&](const QString& iter, const QString& s)
    {
        return QString(R"({"result":"success","data":{"salt":"%1","iter":%2,"nonce":"%3","seq":%4}})")
            .arg(salt, iter, nonce, s);
    };
    QTest::newRow("good") << reply("10000", "5") << int(DeviceAnswer::Accepted);
    QTest::newRow("locked") << R"({"result":"locked"})" << int(DeviceAnswer::Rejected);
    QTest::newRow("fail") << R"({"result":"fail"})" << int(DeviceAnswer::Rejected);
    QTest::newRow("Success") << R"({"result":"Success"})" << int(DeviceAnswer::Unreadable);
    QTest::newRow("iter 0") << reply("0", "5") << int(DeviceAnswer::Unreadable);
    QTest::newRow("iter huge") << reply("1000001", "5") << int(DeviceAnswer::Unreadable);
    QTest::newRow("iter text") << reply("\"10\"", "5") << int(DeviceAnswer::Unreadable);
    QTest::newRow("seq text") << reply("10", "\"5\"") << int(DeviceAnswer::Unreadable);
    QTest::newRow("not json") << "Connection timed out" << int(DeviceAnswer::Unreadable);
}

void TestMultidevWire::challengeReply()
{
    QFETCH(QString, body);
    QFETCH(int, answer);
    Challenge ch;
    QCOMPARE(int(ParseChallengeReply(body.toStdString(), ch)), answer);
}

void TestMultidevWire::sealedBoxOpensOnlyForItsDevice()
{
    const simcrypto::KeyPair device = simcrypto::X25519Generate();
    const simcrypto::KeyPair other = simcrypto::X25519Generate();
    const std::string aad = SealedAad(TaskKind::Activate, "task1", "SIM1");
    SealedBox box;
    QVERIFY(SealToDevice(device.pub, aad, "{\"password\":\"Good4Pass!\"}", box));
    QCOMPARE(box.peerKey.size(), size_t(32));
    QVERIFY(box.box.find("Good4Pass") == std::string::npos);
    std::string plain;
    QVERIFY(simcrypto::OpenSealed(device, box.peerKey, aad, box.box, plain));
    QCOMPARE(plain, std::string("{\"password\":\"Good4Pass!\"}"));
    QVERIFY(!simcrypto::OpenSealed(other, box.peerKey, aad, box.box, plain));
    QVERIFY(!simcrypto::OpenSealed(device, box.peerKey, SealedAad(TaskKind::Activate, "task1", "SIM2"),
                                   box.box, plain));
    QVERIFY(!simcrypto::OpenSealed(device, box.peerKey, SealedAad(TaskKind::Update, "task1", "SIM1"), box.box,
                                   plain));
    // A key of the wrong length or of low order is refused.
    QVERIFY(!SealToDevice(std::string(20, '\1'), aad, "x", box));
    QVERIFY(!SealToDevice(std::string(32, '\0'), aad, "x", box));
}

void TestMultidevWire::loginProofMatchesIndependentDerivation()
{
    // PBKDF2 known answer (password "admin123", salt 00..0f, 1000 iterations, 16 bytes).
    std::string salt;
    for (int i = 0; i < 16; ++i)
        salt += char(i);
    std::string d;
    QVERIFY(Pbkdf2Sha256("admin123", salt, 1000, 16, d));
    QCOMPARE(Base64Encode(d), std::string("tzK2P1lIsJv8KKWG6Jtvkw=="));
    QVERIFY(!Pbkdf2Sha256("admin123", salt, 0, 16, d));
    std::string proof, verifier;
    QVERIFY(LoginProof("Admin1234", "admin", salt, 2000, "nonce-nonce-nonce", 42, proof));
    QVERIFY(simcrypto::Pbkdf2("Admin1234", salt, 2000, 32, verifier));
    const std::string message =
        std::string("login") + '\0' + "admin" + '\0' + "nonce-nonce-nonce" + '\0' + "42";
    QVERIFY(simcrypto::Equal(simcrypto::Hmac(verifier, message), proof));
}

void TestMultidevWire::taskRequestMarksLocalFailures()
{
    Json::Value a(Json::objectValue), b(Json::objectValue), again(Json::objectValue), noId(Json::objectValue);
    a["id"] = "A";
    a["key"] = Base64Encode(std::string(32, '\x09'));
    a["info"] =
        R"({"wired ip":"10.0.0.300","wired mask":"255.0.0.0","media port":1,"web port":1,"dhcp":"static"})";
    b["id"] = "B";
    b["key"] = "short";
    again["id"] = "A";
    noId["key"] = "x";
    Json::Value data(Json::objectValue);
    for (const auto& d : {a, b, again, noId})
        data["device"].append(d);
    Json::Value frame(Json::objectValue);
    frame["delay"] = 0;
    frame["timeout"] = 999999;
    frame["data"] = WriteJson(data);
    TaskRequest r;
    QVERIFY(ParseTaskRequest(WriteJson(frame).c_str(), TaskKind::Update, r));
    QCOMPARE(r.devices.size(), size_t(2)); // the repeated id and the one without id are left out
    QCOMPARE(r.delayMs, 20);
    QCOMPARE(r.timeoutMs, 120000);
    QCOMPARE(r.devices[0].result, std::string("update failed"));
    QCOMPARE(r.devices[1].result, std::string("key error"));
}

QTEST_GUILESS_MAIN(TestMultidevWire)
#include "test_multidev_wire.moc"
