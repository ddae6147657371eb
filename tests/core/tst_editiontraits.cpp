/*
 * Checks the answers EditionTraits gives for edition codes against expectations written out here
 * by code. Most tests run once per code from the shared Codes() table, fetch the row with
 * EditionTraits::Of() and compare its answers with sets such as {43, 44}. Answers() flattens a row
 * into one list, so the tests for codes without rules can compare whole rows with that of code -1.
 * The last test changes the settings object instead and checks that the current row follows it.
 */
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"

#include <QMap>
#include <QTest>

#include <algorithm>
#include <initializer_list>

namespace
{
bool In(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Every answer a row gives, so that two rows can be compared as a whole.
QVariantList Answers(const EditionTraits& t)
{
    QVariantList a;
    // The order is fixed, so equal positions hold the same answer in both lists. Enum answers are
    // cast to int to be compared as plain numbers. An answer left out here is not covered by the
    // whole-row comparisons.
    a << t.UsesHttpAlways() << t.UsesHttpPath(PROTOCOL_WEB_API) << t.UsesHttpPath(PROTOCOL_PRIVATE_SDK)
      << t.SearchJsonAlways() << t.HasSearchProtoChoice() << t.SearchUsesJson(0, 0) << t.SearchUsesJson(1, 1)
      << int(t.SearchKind()) << int(t.PrivateLoginMode()) << t.SearchOemCodes() << t.LoginOemType()
      << t.RangeSearchOemType() << t.HasProtocolCombo() << t.ProtocolComboFollowsLanguage()
      << t.HasAutoRefresh() << t.HasHoverTab() << t.OpensAtNormalSize() << t.FiltersByMediaPort()
      << t.FiltersByChannelCount() << t.HasHttpsColumn() << t.StretchesLastColumn()
      << t.StyledHeaderCheckBox() << t.NamesSingleChannelByMaker() << t.ImportNeedsOneName()
      << t.EncodesNamesLatin1() << t.ChecksPasswordRules();
    for (int kind = 0; kind <= 9; ++kind)
        a << t.FilterKeyColumn(kind);
    return a;
}
} // namespace

class TestEditionTraits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its data by the _data suffix, so each of these functions only has
    // to fill in the shared rows.
    void transport_data() { Codes(); }
    void transport();
    void searchPath_data() { Codes(); }
    void searchPath();
    void privateLoginMode_data() { Codes(); }
    void privateLoginMode();
    void oemCodes_data() { Codes(); }
    void oemCodes();
    void filterKeyColumn_data() { Codes(); }
    void filterKeyColumn();
    void unknownCodesTakeDefaults_data();
    void unknownCodesTakeDefaults();
    void defaults();
    void currentFollowsSettings();

private:
    static void Codes();
};

// Gives 63 rows: -1 to 60, then 100. The range starts below zero and runs past 58, so codes
// without a rule go through the same checks as the others. The code is also the row's name, which
// shows the edition in a failure.
void TestEditionTraits::Codes()
{
    QTest::addColumn<int>("code");
    for (int code = -1; code <= 60; ++code)
        QTest::newRow(qPrintable(QString::number(code))) << code;
    QTest::newRow("100") << 100;
}

void TestEditionTraits::transport()
{
    QFETCH(int, code);
    const EditionTraits& t = EditionTraits::Of(code);
    // Editions 43 and 44 speak HTTP JSON whatever the protocol; every edition does under protocol 0.
    QCOMPARE(t.UsesHttpAlways(), In(code, {43, 44}));
    QVERIFY(t.UsesHttpPath(PROTOCOL_WEB_API));
    QCOMPARE(t.UsesHttpPath(PROTOCOL_PRIVATE_SDK), In(code, {43, 44}));
    // Only they check a new password against the device's account rules first.
    QCOMPARE(t.ChecksPasswordRules(), In(code, {43, 44}));
}

// Tries the four pairs of protocol and choice for each code. Edition 42 with choice 0 searches by
// JSON even under the private SDK, and with choice 1 it does not even under the web API. Editions
// 43 and 44 have no exception here: under the private SDK they are expected not to search by JSON,
// although transport() expects UsesHttpAlways() of them.
void TestEditionTraits::searchPath()
{
    QFETCH(int, code);
    const EditionTraits& t = EditionTraits::Of(code);
    for (int protocol : {PROTOCOL_WEB_API, PROTOCOL_PRIVATE_SDK})
    {
        for (int choice : {0, 1})
        {
            // Edition 42's search-protocol choice alone decides; 22 and 47 always search by JSON.
            const bool json = code == 42 ? choice == 0 : (In(code, {22, 47}) || protocol == PROTOCOL_WEB_API);
            QCOMPARE(t.SearchUsesJson(protocol, choice), json);
        }
    }
    QCOMPARE(t.HasSearchProtoChoice(), code == 42);
}

void TestEditionTraits::privateLoginMode()
{
    QFETCH(int, code);
    // The session start record's login-mode byte, as the record's description lists it.
    static const QMap<int, int> modes = {{24, 1}, {8, 2},  {1, 3},  {9, 4},  {21, 4}, {25, 5},
                                         {11, 6}, {20, 7}, {42, 7}, {28, 8}, {53, 15}};
    // A code missing from the map must give mode 0, so edition 3 expects 0. Modes can be shared: 9
    // and 21 both give 4, and 20 and 42 both give 7.
    QCOMPARE(int(EditionTraits::Of(code).PrivateLoginMode()), modes.value(code, 0));
}

void TestEditionTraits::oemCodes()
{
    QFETCH(int, code);
    const EditionTraits& t = EditionTraits::Of(code);
    const QStringList search = t.SearchOemCodes();
    // Three codes in 43 and 44, one in 11, 42, 53 and 56, none elsewhere.
    QCOMPARE(search.size(), In(code, {43, 44}) ? 3 : In(code, {11, 42, 53, 56}) ? 1 : 0);
    for (const QString& c : search)
        QVERIFY(!c.trimmed().isEmpty());

    // These sets differ from the search codes above, so the cross-checks below need their
    // conditions. Edition 8 has a login type but no search code, 11 has no range type of its own,
    // and 42 and 56 have a search code while their login type stays "default".
    const bool login = In(code, {8, 11, 43, 44, 53});
    const bool range = In(code, {8, 43, 44, 53});
    QCOMPARE(t.LoginOemType() != QLatin1String("default"), login);
    QCOMPARE(t.RangeSearchOemType() != QLatin1String("default"), range);
    // One table: an edition names the same code wherever it names one.
    if (login && !search.isEmpty())
        QVERIFY(search.contains(t.LoginOemType()));
    if (login && range)
        QCOMPARE(t.RangeSearchOemType(), t.LoginOemType());
    // List equality includes the order, so 44 must give the same three codes as 43 in the same
    // sequence.
    if (In(code, {43, 44}))
        QCOMPARE(search, EditionTraits::Of(43).SearchOemCodes());
}

void TestEditionTraits::filterKeyColumn()
{
    QFETCH(int, code);
    const EditionTraits& t = EditionTraits::Of(code);
    for (int kind = 0; kind <= 9; ++kind)
    {
        // A kind normally maps to the column of the same number, and the exceptions move it one to
        // the right. For 34 and 53, kind 1 stays 1 and kind 9 becomes 10. For 42, kind 4 becomes 5
        // while 3 and 6 stay. For 43 and 44 only kind 2 moves, to 3.
        int column = kind;
        if (In(code, {34, 53}) && kind >= 2)
            column = kind + 1;
        else if (code == 42 && In(kind, {2, 4, 5, 7}))
            column = kind + 1;
        else if (In(code, {43, 44}) && kind == 2)
            column = 3;
        QCOMPARE(t.FilterKeyColumn(kind), column);
    }
}

void TestEditionTraits::unknownCodesTakeDefaults_data()
{
    // Negative codes and codes above 58 have no rule of their own.
    QTest::addColumn<int>("code");
    for (int code : {-7, 59, 60, 100})
        QTest::newRow(qPrintable(QString::number(code))) << code;
}

void TestEditionTraits::unknownCodesTakeDefaults()
{
    QFETCH(int, code);
    // Shows only that these codes agree with -1. The actual values of several of those answers are
    // fixed in defaults().
    QCOMPARE(Answers(EditionTraits::Of(code)), Answers(EditionTraits::Of(-1)));
}

void TestEditionTraits::defaults()
{
    // A code no rule names (edition 3 has none, like every code above 58).
    const EditionTraits& t = EditionTraits::Of(-1);
    // Code 3 lies between codes that do have rules, so this also covers a gap inside the range and
    // not just its ends.
    QCOMPARE(Answers(t), Answers(EditionTraits::Of(3)));
    QVERIFY(!t.UsesHttpAlways());
    QCOMPARE(int(t.SearchKind()), 0);
    QVERIFY(t.SearchOemCodes().isEmpty());
    QCOMPARE(t.LoginOemType(), QStringLiteral("default"));
    QVERIFY(!t.HasProtocolCombo());
    QVERIFY(t.FiltersByMediaPort());
    QVERIFY(t.FiltersByChannelCount());
    QVERIFY(t.StretchesLastColumn());
    QVERIFY(!t.HasHttpsColumn());
    QCOMPARE(t.FilterKeyColumn(4), 4);
}

void TestEditionTraits::currentFollowsSettings()
{
    LKAppSetting* settings = LKAppSetting::Instance();
    // The other tests ask Of() with an explicit code, while this one changes the settings object
    // that the program shares. The old value is kept so it can be put back after the last check.
    const int saved = settings->m_nCompany;
    settings->m_nCompany = 43;
    QCOMPARE(EditionTraits::CurrentCode(), 43);
    QVERIFY(EditionTraits::Current().UsesHttpAlways());
    // A second value shows that Current() looks the code up again. A row remembered from the first
    // call would still answer for 43.
    settings->m_nCompany = 0;
    QVERIFY(!EditionTraits::Current().UsesHttpAlways());
    settings->m_nCompany = saved;
}

QTEST_GUILESS_MAIN(TestEditionTraits)
#include "tst_editiontraits.moc"
