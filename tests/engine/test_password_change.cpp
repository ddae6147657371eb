// The password change on both paths: over HTTP against devsim (which checks the secondary
// authentication, opens the encrypted password and applies it), and over the private protocol's
// user records against a recording fake of the library calls. Refused passwords send nothing.
#include "core/EditionTraits.h"
#include "engine/DeviceHttp.h"
#include "engine/DeviceInfo.h"
#include "engine/HttpClient.h"
#include "engine/HttpSettings.h"
#include "engine/PasswordChange.h"
#include "engine/SecureFields.h"

#include "DevsimHarness.h"
#include "SimDevice.h"
#include "SimHttpApi.h"

#include <QTest>

#include <cstring>

namespace
{
constexpr int kDevices = 4;
constexpr int kFree = 40;     // an edition without the rule check
constexpr int kChecking = 43; // one with it

std::string Ip(int i)
{
    return "127.0.115." + std::to_string(i + 1);
}

QString Q(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// The library calls of the private-protocol path, recorded.
class FakeAccess : public PasswordChange::UserParamAccess
{
public:
    bool queryOk = true;
    bool infoOk = true;
    int setResult = 1;
    uint8_t userFlags = PasswordChange::kLongFormFlag;
    std::vector<UserRecord> records;
    // what reached the device
    int queries = 0;
    int sets = 0;
    std::vector<UserRecord> sent;

    explicit FakeAccess(int accounts)
    {
        for (int i = 0; i < accounts; ++i)
        {
            UserRecord r;
            std::memset(&r, 0x20 + i, sizeof(r)); // every byte set, so a stray write shows
            r.save = 0;
            records.push_back(r);
        }
    }
    bool QueryUsers(PasswordChange::UserList& list) override
    {
        ++queries;
        if (!queryOk)
            return false;
        UserParamHeader h;
        std::memset(&h, 0, sizeof(h));
        h.size = 48;
        h.count = int32_t(records.size());
        PasswordChange::CollectUserHeader(&h, &list);
        for (UserRecord& r : records)
            PasswordChange::CollectUser(&r, &list);
        return true;
    }
    bool GetDevInfo(ZOVadDevInfoBlock& block) override
    {
        std::memset(&block, 0, sizeof(block));
        block.userFlags = userFlags;
        return infoOk;
    }
    int SetUsers(std::vector<UserRecord>& items) override
    {
        ++sets;
        sent = items;
        return setResult;
    }
};

QByteArray Field(const char* field, size_t width)
{
    return QByteArray(field, int(width));
}

QByteArray Padded(const char* text, size_t width)
{
    QByteArray b(text);
    b.resize(int(width));
    for (int i = int(std::strlen(text)); i < int(width); ++i)
        b[i] = '\0';
    return b;
}
} // namespace

class TestPasswordChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void httpChangesThePassword();
    void httpKeepsTheAccountsOtherMembers();
    void httpWithoutAdminSendsOnlyTheEncryptedPassword();
    void httpFailures_data();
    void httpFailures();
    void httpRules_data();
    void httpRules();
    void httpRefusalsSendNothing_data();
    void httpRefusalsSendNothing();
    void httpReusedSeqIsRefused();

    void privateLongForm();
    void privateShortForm();
    void privateRefusals_data();
    void privateRefusals();
    void privateLibraryFailures_data();
    void privateLibraryFailures();
    void collectorsBoundTheList();
    void deviceMembersUseItsArguments();

private:
    DeviceWebTarget Target(int i) const;
    std::shared_ptr<SimDevice> Dev(int i) const { return m_sim.device(size_t(i)); }
    int Change(int i, const QString& newPassword, int edition = kFree, const QString& password = QString());

    DevsimHarness m_sim;
};

void TestPasswordChange::initTestCase()
{
    HttpClient::GlobalInit();
    HttpSettings s;
    s.connectTimeoutMs = 1000;
    s.totalTimeoutMs = 4000;
    HttpSettings::SetCurrent(s);
    SimFleetOptions options;
    options.count = kDevices;
    options.baseIp = Ip(0);
    SideSelection sides;
    sides.zovad = sides.onvif = sides.multidev = false;
    std::string error;
    QVERIFY2(m_sim.start(options, sides, error), error.c_str());
}

void TestPasswordChange::cleanupTestCase()
{
    m_sim.stop();
    HttpClient::GlobalCleanup();
}

void TestPasswordChange::init()
{
    for (int i = 0; i < kDevices; ++i)
    {
        Dev(i)->update(
            [](SimDeviceState& st)
            {
                st.user = "admin";
                st.password = "Admin1234";
                st.ops.clear();
            });
    }
}

DeviceWebTarget TestPasswordChange::Target(int i) const
{
    DeviceWebTarget t;
    t.ip = Ip(i);
    t.webPort = 80;
    SimHttpApi::OpenSession(t.ip, t.cookie, t.csrfToken);
    return t;
}

int TestPasswordChange::Change(int i, const QString& newPassword, int edition, const QString& password)
{
    PasswordChange::Request r;
    r.user = QStringLiteral("admin");
    r.password = password.isNull() ? QStringLiteral("Admin1234") : password;
    r.newPassword = newPassword;
    r.confirmPassword = newPassword;
    HttpClient client;
    return PasswordChange::ChangeOverHttp(r, EditionTraits::Of(edition), client, Target(i));
}

void TestPasswordChange::httpChangesThePassword()
{
    // A Latin-1 letter survives the way to the device as the byte it is.
    QCOMPARE(Change(0, Q("N\xe9wPass12")), PasswordChange::kStatusChanged);
    QCOMPARE(Dev(0)->snapshot().password, std::string("N\xe9wPass12"));
    QCOMPARE(Dev(0)->op("http.user_set"), std::string("1"));
    // The next change proves the new password, not the old one.
    QCOMPARE(Change(0, Q("Third3rd"), kFree, QStringLiteral("Admin1234")), PasswordChange::kStatusFailed);
    QCOMPARE(Dev(0)->op("http.user_set_refused"), std::string("auth"));
    QCOMPARE(Change(0, Q("Third3rd"), kFree, Q("N\xe9wPass12")), PasswordChange::kStatusChanged);
    QCOMPARE(Dev(0)->snapshot().password, std::string("Third3rd"));
}

void TestPasswordChange::httpKeepsTheAccountsOtherMembers()
{
    // devsim refuses a User/Set whose ADMIN object differs from what User/Get gave.
    Dev(1)->setOp("http.admin_extra", R"({"max_sessions":4,"note":"kept"})");
    QCOMPARE(Change(1, Q("NewPass12")), PasswordChange::kStatusChanged);
    QCOMPARE(Dev(1)->op("http.user_set_members"),
             std::string("base_enc_password,enable,level,max_sessions,note,permission,username"));
}

void TestPasswordChange::httpWithoutAdminSendsOnlyTheEncryptedPassword()
{
    Dev(1)->setOp("http.fault", "result:fail");
    Dev(1)->setOp("http.fault_path", PasswordChange::kUserGetPath);
    QCOMPARE(Change(1, Q("NewPass12")), PasswordChange::kStatusChanged);
    QCOMPARE(Dev(1)->op("http.user_set_members"), std::string("base_enc_password"));
    QCOMPARE(Dev(1)->snapshot().password, std::string("NewPass12"));
}

void TestPasswordChange::httpFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("path");
    QTest::newRow("salt seq as a text") << "wrong_kinds" << SecureFields::kTransKeyPath;
    QTest::newRow("salt reply not JSON") << "not_json" << SecureFields::kTransKeyPath;
    QTest::newRow("salt request refused") << "status:500" << SecureFields::kTransKeyPath;
    QTest::newRow("user query not JSON") << "not_json" << PasswordChange::kUserGetPath;
    QTest::newRow("user query refused") << "status:404" << PasswordChange::kUserGetPath;
    QTest::newRow("user set answers fail") << "result:fail" << PasswordChange::kUserSetPath;
    QTest::newRow("user set answers Success") << "result:Success" << PasswordChange::kUserSetPath;
    QTest::newRow("user set not JSON") << "not_json" << PasswordChange::kUserSetPath;
}

void TestPasswordChange::httpFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, path);
    Dev(2)->setOp("http.fault", fault.toStdString());
    Dev(2)->setOp("http.fault_path", path.toStdString());
    QCOMPARE(Change(2, Q("NewPass12")), PasswordChange::kStatusFailed);
    // Before the set nothing changed; a set whose answer was lost may have applied.
    if (path != PasswordChange::kUserSetPath)
    {
        QCOMPARE(Dev(2)->snapshot().password, std::string("Admin1234"));
        QVERIFY(Dev(2)->op("http.user_set_members").empty()); // no User/Set arrived
    }
}

void TestPasswordChange::httpRules_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    const QString ok = R"({"character_combinations":["ALPHA","alpha","digit"]})";
    QTest::newRow("rules met") << ok << QString() << 5;
    QTest::newRow("too few classes") << R"({"character_combinations":["ALPHA","alpha","digit"],)"
                                        R"("character_combinations_num":4})"
                                     << QString() << 56;
    QTest::newRow("digits not allowed")
        << R"({"character_combinations":["ALPHA","alpha"]})" << QString() << 53;
    QTest::newRow("too short") << R"({"min_length":12,"character_combinations":["ALPHA","alpha","digit"]})"
                               << QString() << 49;
    QTest::newRow("rules reply missing") << ok << "status:404" << 26;
    QTest::newRow("rules reply not JSON") << ok << "not_json" << 26;
    QTest::newRow("rules of the wrong kinds") << ok << "wrong_kinds" << 26;
}

void TestPasswordChange::httpRules()
{
    QFETCH(QString, rules);
    QFETCH(QString, fault);
    QFETCH(int, status);
    Dev(3)->setOp("http.account_rules", rules.toStdString());
    if (!fault.isEmpty())
    {
        Dev(3)->setOp("http.fault", fault.toStdString());
        Dev(3)->setOp("http.fault_path", "/API/AccountRules/Get");
    }
    QCOMPARE(Change(3, Q("NewPass12"), kChecking), status);
    QCOMPARE(Dev(3)->snapshot().password, std::string(status == 5 ? "NewPass12" : "Admin1234"));
    QCOMPARE(Dev(3)->op("http.user_set_members").empty(), status != 5); // no User/Set after a refusal
    // The same rules on an edition that does not check them: the device alone decides.
    if (status != 5)
        QCOMPARE(Change(3, Q("NewPass12"), kFree), 5);
}

void TestPasswordChange::httpRefusalsSendNothing_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<int>("status");
    QTest::newRow("empty") << QString() << 49;
    QTest::newRow("not Latin-1") << QStringLiteral("Pass\u20ac1234") << 55;
    QTest::newRow("128 bytes") << QString(128, QLatin1Char('a')) << 50;
}

void TestPasswordChange::httpRefusalsSendNothing()
{
    QFETCH(QString, newPassword);
    QFETCH(int, status);
    const uint64_t before = Dev(0)->requestCount();
    QCOMPARE(Change(0, newPassword), status);
    QCOMPARE(Dev(0)->requestCount(), before);
    QCOMPARE(Dev(0)->snapshot().password, std::string("Admin1234"));
}

void TestPasswordChange::httpReusedSeqIsRefused()
{
    // A replayed User/Set (same seqs) is refused even though its proof was right once.
    const DeviceWebTarget t = Target(1);
    HttpClient client;
    SecureFields::SaltReply salt;
    QVERIFY(SecureFields::RequestSalt(client, t, true, salt));
    std::string auth, own, cipher;
    QVERIFY(SecureFields::MakeSecondaryAuthCipher("Admin1234", salt.salt, salt.iterations, auth));
    QVERIFY(SecureFields::EncryptForDevice("Replay123", salt.publicKey, own, cipher));
    Json::Value data(Json::objectValue);
    data["user_info"]["ADMIN"]["base_enc_password"] =
        SecureFields::EncPasswordMember(salt.keySeq, cipher, own);
    data["type"] = "SavePassword";
    data["base_secondary_authentication"] = SecureFields::SecondaryAuthMember(auth, salt.seq);
    QVERIFY(DeviceHttp::PostData(t, PasswordChange::kUserSetPath, data).Ok());
    Dev(1)->update([](SimDeviceState& st) { st.password = "Admin1234"; });
    QVERIFY(!DeviceHttp::PostData(t, PasswordChange::kUserSetPath, data).Ok());
    QCOMPARE(Dev(1)->op("http.user_set_refused"), std::string("auth"));
    // Two salts, two different seqs.
    SecureFields::SaltReply next;
    QVERIFY(SecureFields::RequestSalt(client, t, false, next));
    QVERIFY(next.seq != salt.seq && next.seq != salt.keySeq);
}

void TestPasswordChange::privateLongForm()
{
    // Four accounts: only the first record changes, all four go back.
    FakeAccess fake(4);
    const std::vector<UserRecord> before = fake.records;
    PasswordChange::Request r{QStringLiteral("admin"), QStringLiteral("old"),
                              Q("Long\xe9Password-32-bytes-exactly!!"), QStringLiteral("ignored")};
    QCOMPARE(r.newPassword.size(), 32);
    QCOMPARE(PasswordChange::ChangeOverPrivate(r, fake), PasswordChange::kStatusChanged);
    QCOMPARE(fake.sets, 1);
    QCOMPARE(int(fake.sent.size()), 4);
    const UserRecord& first = fake.sent[0];
    QCOMPARE(Field(first.longPassword, 32), QByteArray("Long\xe9Password-32-bytes-exactly!!"));
    QCOMPARE(Field(first.longUserName, 32), Padded("admin", 32));
    QCOMPARE(int(first.save), 1);
    // Nothing else of the first record moved; the short fields stay as read.
    UserRecord expected = before[0];
    std::memcpy(expected.longPassword, first.longPassword, 32);
    std::memcpy(expected.longUserName, first.longUserName, 32);
    expected.save = 1;
    QCOMPARE(std::memcmp(&expected, &first, sizeof(UserRecord)), 0);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(std::memcmp(&before[size_t(i)], &fake.sent[size_t(i)], sizeof(UserRecord)), 0);
}

void TestPasswordChange::privateShortForm()
{
    FakeAccess fake(2);
    fake.userFlags = 0;
    const UserRecord before = fake.records[0];
    PasswordChange::Request r{QStringLiteral("admin"), QStringLiteral("old"), QStringLiteral("Eight8ch"),
                              QStringLiteral("Eight8ch")};
    QCOMPARE(PasswordChange::ChangeOverPrivate(r, fake), PasswordChange::kStatusChanged);
    const UserRecord& first = fake.sent[0];
    QCOMPARE(Field(first.password, 8), QByteArray("Eight8ch"));
    QCOMPARE(Field(first.confirm, 8), QByteArray("Eight8ch"));
    QCOMPARE(int(first.save), 1);
    QCOMPARE(Field(first.longPassword, 32), Field(before.longPassword, 32)); // the long form untouched
    QCOMPARE(Field(first.userName, 8), Field(before.userName, 8));

    FakeAccess shorter(1);
    shorter.userFlags = 0;
    PasswordChange::Request s{QStringLiteral("admin"), QStringLiteral("old"), QStringLiteral("abc"),
                              QStringLiteral("abc")};
    QCOMPARE(PasswordChange::ChangeOverPrivate(s, shorter), PasswordChange::kStatusChanged);
    QCOMPARE(Field(shorter.sent[0].password, 8), Padded("abc", 8));
}

void TestPasswordChange::privateRefusals_data()
{
    QTest::addColumn<bool>("longForm");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("queried");
    // Never cut: nine characters do not go to an eight-byte field as eight.
    QTest::newRow("short form, nine characters")
        << false << QStringLiteral("Nine9char") << "admin" << 50 << true;
    QTest::newRow("long form, 33 bytes") << true << QString(33, QLatin1Char('x')) << "admin" << 50 << false;
    QTest::newRow("empty") << true << QString() << "admin" << 49 << false;
    QTest::newRow("not Latin-1") << true << QStringLiteral("\u0416abcdefg") << "admin" << 55 << false;
    QTest::newRow("user name too long for its field")
        << true << QStringLiteral("NewPass12") << QString(33, 'u') << 6 << true;
}

void TestPasswordChange::privateRefusals()
{
    QFETCH(bool, longForm);
    QFETCH(QString, newPassword);
    QFETCH(QString, user);
    QFETCH(int, status);
    QFETCH(bool, queried);
    FakeAccess fake(2);
    fake.userFlags = longForm ? PasswordChange::kLongFormFlag : 0;
    PasswordChange::Request r{user, QStringLiteral("old"), newPassword, newPassword};
    QCOMPARE(PasswordChange::ChangeOverPrivate(r, fake), status);
    QCOMPARE(fake.sets, 0);
    QCOMPARE(fake.queries, queried ? 1 : 0);
}

void TestPasswordChange::privateLibraryFailures_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<int>("sets");
    QTest::newRow("query fails") << 0 << 0;
    QTest::newRow("no records") << 1 << 0;
    QTest::newRow("no information block") << 2 << 0;
    QTest::newRow("set refused") << 3 << 1;
}

void TestPasswordChange::privateLibraryFailures()
{
    QFETCH(int, what);
    QFETCH(int, sets);
    FakeAccess fake(what == 1 ? 0 : 2);
    fake.queryOk = what != 0;
    fake.infoOk = what != 2;
    fake.setResult = what == 3 ? 0 : 1;
    PasswordChange::Request r{QStringLiteral("admin"), QStringLiteral("old"), QStringLiteral("NewPass12"),
                              QStringLiteral("NewPass12")};
    QCOMPARE(PasswordChange::ChangeOverPrivate(r, fake), PasswordChange::kStatusFailed);
    QCOMPARE(fake.sets, sets);
}

void TestPasswordChange::collectorsBoundTheList()
{
    FakeAccess fake(int(PasswordChange::kMaxUserRecords) + 1);
    PasswordChange::Request r{QStringLiteral("admin"), QStringLiteral("old"), QStringLiteral("NewPass12"),
                              QStringLiteral("NewPass12")};
    QCOMPARE(PasswordChange::ChangeOverPrivate(r, fake), PasswordChange::kStatusFailed);
    QCOMPARE(fake.sets, 0);
    PasswordChange::UserList list;
    PasswordChange::CollectUser(nullptr, &list);
    PasswordChange::CollectUserHeader(nullptr, &list);
    QVERIFY(list.items.empty());
}

void TestPasswordChange::deviceMembersUseItsArguments()
{
    DeviceInfo device;
    device.m_loginArgs.strPassword = QStringLiteral("admin123");
    std::string cipher;
    QVERIFY(device.MakeSecondaryAuthCipher("AAECAwQFBgcICQoLDA0ODw==", cipher, 1000));
    QCOMPARE(cipher, std::string("tzK2P1lIsJv8KKWG6Jtvkw=="));
    QVERIFY(!device.MakeSecondaryAuthCipher("AAECAwQFBgcICQoLDA0ODw==", cipher, 0));
    QVERIFY(cipher.empty());

    const std::string bob = "3p7bfXt9wbTTW2HC7OQ1Nz+DQ8hbeGdNrfx+FG+IK08=";
    std::string own;
    device.m_passwordArgs.strNewPassword = QStringLiteral("NewPass12");
    QVERIFY(device.EncryptForDevice(bob, own, cipher));
    QCOMPARE(Base64Decode(cipher).size(), size_t(9 + 12 + 16));
    device.m_passwordArgs.strNewPassword = QStringLiteral("\u20ac1234567");
    QVERIFY(!device.EncryptForDevice(bob, own, cipher));
    QVERIFY(own.empty() && cipher.empty());
}

QTEST_GUILESS_MAIN(TestPasswordChange)
#include "test_password_change.moc"
