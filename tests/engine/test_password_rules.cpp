// The device's password rules: reading them with their defaults, the checks in their order, and
// what each broken rule becomes as the password change's status.
#include "core/EditionTraits.h"
#include "engine/DeviceHttp.h"
#include "engine/HttpClient.h"
#include "engine/PasswordChange.h"
#include "engine/PasswordRules.h"

#include <QTest>

class TestPasswordRules : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void readFromReply();
    void check_data();
    void check();
    void ruleTextToStatus_data();
    void ruleTextToStatus();
    void editionsWithoutRulesAskNothing();
};

void TestPasswordRules::defaults()
{
    const JsonReply empty(R"({"data":{}})");
    const PasswordRules r = PasswordRules::FromReply(empty["data"]["password"]);
    QCOMPARE(r.minLength, 8);
    QCOMPARE(r.maxLength, 16);
    QVERIFY(!r.notSameUsername);
    QCOMPARE(r.combinationsNum, 2);
    // No class listed: none is allowed.
    QVERIFY(!r.allowUpper && !r.allowLower && !r.allowDigit && !r.allowSpecial);
    QVERIFY(r.special.empty());
    QVERIFY(empty.Readable());
}

void TestPasswordRules::readFromReply()
{
    const JsonReply reply(R"({"data":{"password":{"min_length":6,"max_length":12,"not_same_username":true,)"
                          R"("character_combinations_num":3,"character_combinations":["alpha","special"],)"
                          R"("special":"!#"}}})");
    const PasswordRules r = PasswordRules::FromReply(reply["data"]["password"]);
    QVERIFY(reply.Readable());
    QCOMPARE(r.minLength, 6);
    QCOMPARE(r.maxLength, 12);
    QVERIFY(r.notSameUsername);
    QCOMPARE(r.combinationsNum, 3);
    QVERIFY(r.allowLower && r.allowSpecial && !r.allowUpper && !r.allowDigit);
    QCOMPARE(r.special, std::string("!#"));
    // A rule of the wrong kind makes the reply unreadable (the check then gives 202).
    const JsonReply wrong(R"({"data":{"password":{"min_length":"6"}}})");
    PasswordRules::FromReply(wrong["data"]["password"]);
    QVERIFY(!wrong.Readable());
}

void TestPasswordRules::check_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("text");
    const QString three = R"({"character_combinations":["ALPHA","alpha","digit"]})";
    const QString all = R"({"character_combinations":["ALPHA","alpha","digit","special"],"special":"!@"})";
    QTest::newRow("eight lower-case letters: one class") << three << QByteArray("abcdefgh") << 258;
    QTest::newRow("seven lower-case and a digit") << three << QByteArray("abcdefg1") << 79;
    QTest::newRow("seven lower-case and '!'") << three << QByteArray("abcdefg!") << 256;
    QTest::newRow("'#' not in the list") << all << QByteArray("abcdefg#") << 257;
    QTest::newRow("empty list of specials")
        << R"({"character_combinations":["alpha","special"]})" << QByteArray("abcdefg!") << 257;
    QTest::newRow("same as the user")
        << R"({"not_same_username":true,"min_length":1})" << QByteArray("admin") << 250;
    QTest::newRow("same as the user, not checked") << R"({"min_length":1,"character_combinations":["alpha"],)"
                                                      R"("character_combinations_num":1})"
                                                   << QByteArray("admin") << 79;
    QTest::newRow("too short") << all << QByteArray("aB1!") << 251;
    QTest::newRow("too long") << all << QByteArray("aB1!aB1!aB1!aB1!x") << 252;
    QTest::newRow("lower-case not allowed")
        << R"({"character_combinations":["ALPHA","digit"]})" << QByteArray("ABCDEFGh") << 253;
    QTest::newRow("upper-case not allowed")
        << R"({"character_combinations":["alpha","digit"]})" << QByteArray("abcdefgH") << 254;
    QTest::newRow("digits not allowed")
        << R"({"character_combinations":["alpha","ALPHA"]})" << QByteArray("abcdefG1") << 255;
    QTest::newRow("the first break wins")
        << R"({"character_combinations":["special"],"special":"!"})" << QByteArray("!A1aaaaa") << 254;
    QTest::newRow("a Latin-1 letter is a special") << R"({"character_combinations":["alpha","special"],)"
                                                      R"("special":"\u00e9"})"
                                                   << QByteArray("abcdefg\xe9") << 257;
    QTest::newRow("empty with no minimum and no classes needed")
        << R"({"min_length":0,"character_combinations_num":0})" << QByteArray() << 79;
    QTest::newRow("empty with no minimum") << R"({"min_length":0})" << QByteArray() << 258;
    QTest::newRow("four classes, three needed")
        << R"({"character_combinations":["ALPHA","alpha","digit","special"],)"
           R"("special":"!","character_combinations_num":3})"
        << QByteArray("aA1!aaaa") << 79;
}

void TestPasswordRules::check()
{
    QFETCH(QString, rules);
    QFETCH(QByteArray, password);
    QFETCH(int, text);
    const JsonReply reply("{\"password\":" + rules.toStdString() + "}");
    QVERIFY(reply.Parsed());
    const PasswordRules r = PasswordRules::FromReply(reply["password"]);
    QCOMPARE(r.Check(password.toStdString(), "admin"), text);
}

void TestPasswordRules::ruleTextToStatus_data()
{
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("status");
    // Same as the user, too short, too long, lower, upper, digit, special, not listed, classes.
    for (int i = 0; i <= 8; ++i)
        QTest::newRow(qPrintable(QString::number(250 + i))) << 250 + i << 48 + i;
    QTest::newRow("valid goes on") << 79 << 0;
    QTest::newRow("unreadable rules") << 202 << 26;
    QTest::newRow("anything else") << 17 << 26;
}

void TestPasswordRules::ruleTextToStatus()
{
    QFETCH(int, text);
    QFETCH(int, status);
    QCOMPARE(PasswordChange::StatusOfRuleText(text), status);
}

void TestPasswordRules::editionsWithoutRulesAskNothing()
{
    // Nothing listens on this address: any request would fail with 202.
    DeviceWebTarget target;
    target.ip = "127.0.0.1";
    target.webPort = 9;
    HttpClient client;
    QCOMPARE(CheckPasswordRules(EditionTraits::Of(40), client, target, "x", "admin"), 79);
    QCOMPARE(CheckPasswordRules(EditionTraits::Of(43), client, target, "x", "admin"), 202);
}

QTEST_GUILESS_MAIN(TestPasswordRules)
#include "test_password_rules.moc"
