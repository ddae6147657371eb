/*
 * Checks the tables that turn an edition number into the look of the shell, and the building and
 * opening of a device's web address. The edition goes in as an argument, so one environment load
 * at the start serves the whole run. A check with a _data twin runs once per row of it, and QFETCH
 * reads the columns by name and type. Expected texts look like E3, a language letter followed by a
 * text number, so E3V2 is text 3 with the version V2 behind it.
 */
#include "ShellTestEnv.h"

#include "app/ShellEdition.h"
#include "app/WebPageOpener.h"

#include <QtTest>

class TestShellEdition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleBarTraits_data();
    void titleBarTraits();
    void aboutText_data();
    void aboutText();
    void aboutTitleAndBorder_data();
    void aboutTitleAndBorder();
    void smallTables_data();
    void smallTables();
    void devicePageUrl_data();
    void devicePageUrl();
    void openGoesThroughHook();

private:
    ShellTestEnv m_env;
};

// Qt Test calls this once before the first test. AboutText() needs the loaded texts, since its
// result is put together from them.
void TestShellEdition::initTestCase()
{
    m_env.Load(0);
}

void TestShellEdition::titleBarTraits_data()
{
    // Flags: T top logo, L logo, S second logo, V button variant, P search-protocol menu,
    // R restore and maximise, r restore hidden, m maximise hidden, N no language entry,
    // a stretch after the logo, 5 stretch 50, x extra stretch and space, b stretch before buttons.
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("flags");
    QTest::newRow("0") << 0 << "Lab";
    QTest::newRow("2") << 2 << "TLab";
    QTest::newRow("3") << 3 << "LSab";
    QTest::newRow("17") << 17 << "LSab";
    // Edition 20 has the second logo, the button variant, restore and maximise with restore
    // hidden, and a stretch before the buttons. The missing L means that the main logo must be
    // off.
    QTest::newRow("20") << 20 << "SVRrb";
    QTest::newRow("27") << 27 << "LSab";
    QTest::newRow("33") << 33 << "LSa";
    QTest::newRow("34") << 34 << "LSRma5b";
    QTest::newRow("35") << 35 << "LSb";
    QTest::newRow("37") << 37 << "LSaxb";
    QTest::newRow("39") << 39 << "LSaxb";
    QTest::newRow("42") << 42 << "SVPRrb";
    QTest::newRow("51") << 51 << "LNab";
    QTest::newRow("53") << 53 << "LSRma5b";
    QTest::newRow("58") << 58 << "Lab";
    // A number above the last edition listed falls back to the same traits as edition 0.
    QTest::newRow("above 58") << 77 << "Lab";
}

void TestShellEdition::titleBarTraits()
{
    QFETCH(int, edition);
    QFETCH(QString, flags);
    const ShellEdition::TitleBarTraits t = ShellEdition::TitleBar(edition);
    QString got;
    // Letters are collected in the order of this array, so the flags of a row must be written in
    // that order too. N is the one inverted entry: it appears when the language entry is absent.
    const std::pair<char, bool> bits[] = {
        {'T', t.topLogo},
        {'L', t.mainLogo},
        {'S', t.subLogo},
        {'V', t.buttonVariant},
        {'P', t.searchProtoMenu},
        {'R', t.restoreMaxButtons},
        {'r', t.restoreHidden},
        {'m', t.maxHidden},
        {'N', !t.languageEntry},
        {'a', t.stretchAfterLogo},
        {'5', t.stretch50},
        {'x', t.extraStretchAndSpace},
        {'b', t.stretchBeforeButtons},
    };
    for (const auto& [letter, on] : bits)
        if (on)
            got += QLatin1Char(letter);
    QCOMPARE(got, flags);
    // This flag has no letter of its own. It has to be the opposite of V, so it is false for
    // editions 20 and 42 and true for the other rows.
    QCOMPARE(t.restoreShownAtStart, !t.buttonVariant);
}

void TestShellEdition::aboutText_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "E3V2";
    QTest::newRow("47") << 47 << "E3V2";
    QTest::newRow("32 fixed number") << 32 << "E2E0\n\nE31.0.0.00";
    QTest::newRow("43") << 43 << "E0\n\nE3V2";
    QTest::newRow("44") << 44 << "E0\n\nE3V2";
    QTest::newRow("57") << 57 << "E3V2\n\nE296";
    QTest::newRow("10 own") << 10 << "E2 E0\n\nE3V2";
    QTest::newRow("16 own") << 16 << "E0\nE2\n\nE3V2";
    QTest::newRow("27 own") << 27 << "E2E0\nE3V2";
    QTest::newRow("3 default") << 3 << "E2E0\n\nE3V2";
    QTest::newRow("58 default") << 58 << "E2E0\n\nE3V2";
}

void TestShellEdition::aboutText()
{
    QFETCH(int, edition);
    QFETCH(QString, text);
    QCOMPARE(ShellEdition::AboutText(edition, QStringLiteral("V2")), text);
    // A version holding a placeholder is shown as it stands.
    QVERIFY(ShellEdition::AboutText(edition, QStringLiteral("%1"))
                .contains(edition == 32 ? QStringLiteral("1.0.0.00") : QStringLiteral("%1")));
}

void TestShellEdition::aboutTitleAndBorder_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("title");
    QTest::addColumn<QString>("border");
    QTest::newRow("0") << 0 << 7 << "border:1px solid rgb(134, 134, 134);";
    // The title column holds a text number, so 126 stands for text 126 and not for a size.
    QTest::newRow("16") << 16 << 126 << "border:1px solid rgb(134, 134, 134);";
    QTest::newRow("54") << 54 << 7 << "border:1px solid rgb(240, 240, 240);";
    QTest::newRow("57") << 57 << 295 << "border:1px solid rgb(134, 134, 134);";
    QTest::newRow("58") << 58 << 7 << "border:1px solid rgb(222,31,38);";
}

void TestShellEdition::aboutTitleAndBorder()
{
    QFETCH(int, edition);
    QFETCH(int, title);
    QFETCH(QString, border);
    QCOMPARE(ShellEdition::AboutTitleId(edition), title);
    // Style strings are compared character by character, so the spaces inside rgb() count; the row
    // for 58 has none.
    QCOMPARE(ShellEdition::AboutBorderStyle(edition), border);
}

void TestShellEdition::smallTables_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<int>("titleWidth");
    QTest::addColumn<QString>("thirdLanguageFont");
    QTest::newRow("0") << 0 << 50 << 150 << "Arial";
    QTest::newRow("2") << 2 << 150 << 0 << "Arial";
    QTest::newRow("16") << 16 << 50 << 120 << "Arial";
    QTest::newRow("20") << 20 << 50 << 150 << "Meiryo";
    QTest::newRow("30") << 30 << 50 << 150 << "Arial";
    QTest::newRow("40") << 40 << 50 << 150 << "Arial";
    QTest::newRow("42") << 42 << 50 << 150 << "Meiryo";
    QTest::newRow("57") << 57 << 50 << 240 << "Arial";
    QTest::newRow("3") << 3 << 50 << 0 << "Arial";
}

void TestShellEdition::smallTables()
{
    QFETCH(int, edition);
    QFETCH(int, barHeight);
    QFETCH(int, titleWidth);
    QFETCH(QString, thirdLanguageFont);
    QCOMPARE(ShellEdition::MainTitleBarHeight(edition), barHeight);
    QCOMPARE(ShellEdition::TitleMinWidth(edition), titleWidth);
    // Language positions count from 0, so 2 is the third language. Meiryo depends on edition and
    // position together: edition 20 gives it at 2 but Arial at 1.
    QCOMPARE(ShellEdition::LanguageFontFamily(edition, 2), thirdLanguageFont);
    QCOMPARE(ShellEdition::LanguageFontFamily(edition, 1), QStringLiteral("Arial"));
}

void TestShellEdition::devicePageUrl_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("url");
    QTest::newRow("http with web port") << "192.168.1.20" << 8080 << false << "http://192.168.1.20:8080";
    QTest::newRow("http port 80 kept") << "10.0.0.1" << 80 << false << "http://10.0.0.1:80";
    // With https the given port is not used: 8080 goes in and 443 comes out.
    QTest::newRow("https always 443") << "10.0.0.1" << 8080 << true << "https://10.0.0.1:443";
    QTest::newRow("port 0") << "10.0.0.1" << 0 << false << "";
    QTest::newRow("port 65536") << "10.0.0.1" << 65536 << false << "";
    QTest::newRow("port 65535") << "10.0.0.1" << 65535 << false << "http://10.0.0.1:65535";
    // The address has to be four decimal parts up to 255 without leading zeros, which rules out
    // 01, 256 and host names.
    QTest::newRow("leading zero") << "10.0.0.01" << 80 << false << "";
    QTest::newRow("part above 255") << "10.0.0.256" << 80 << false << "";
    QTest::newRow("three parts") << "10.0.1" << 80 << false << "";
    QTest::newRow("host name") << "example.com" << 80 << false << "";
    // A slash or an at sign would change which part of the link names the host, so such input must
    // give no URL at all.
    QTest::newRow("injected path") << "10.0.0.1/evil?x=" << 80 << false << "";
    QTest::newRow("injected user info") << "user@10.0.0.1" << 80 << false << "";
    QTest::newRow("empty") << "" << 80 << false << "";
}

void TestShellEdition::devicePageUrl()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, https);
    QFETCH(QString, url);
    const QUrl result = WebPageOpener::DevicePageUrl(ip, port, https);
    // An empty url column asks for an invalid QUrl; the text is compared just for rows that expect
    // a link.
    QCOMPARE(result.isValid(), !url.isEmpty());
    if (!url.isEmpty())
        QCOMPARE(result.toString(), url);
}

void TestShellEdition::openGoesThroughHook()
{
    QList<QUrl> opened;
    WebPageOpener::SetOpenHook(
        [&](const QUrl& url)
        {
            opened << url;
            return true;
        });
    QVERIFY(WebPageOpener::OpenDevicePage(QStringLiteral("127.0.0.5"), 8000, false));
    // The malformed address must be refused before the hook is reached, which is why the final
    // comparison expects a single URL.
    QVERIFY(!WebPageOpener::OpenDevicePage(QStringLiteral("127.0.0.5;rm"), 8000, false));
    // The lambda writes to the local list, so the hook is cleared while that list still exists.
    WebPageOpener::SetOpenHook(nullptr);
    QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.5:8000"))}));
}

// QTEST_MAIN creates the application before the test object, so m_env is built with an application
// running.
QTEST_MAIN(TestShellEdition)
#include "tst_shelledition.moc"
