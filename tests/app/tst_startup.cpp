#include "ShellTestEnv.h"

#include "app/AppStartup.h"
#include "app/MainFrame.h"
#include "core/LKAppSetting.h"
#include "engine/WorkThreadPool.h"

#include <QApplication>
#include <QtTest>

#include <sys/resource.h>

// Start-up and shut-down of the program's central objects, as main() runs them.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void qtTranslationFollowsLanguage_data();
    void qtTranslationFollowsLanguage();
    void startsAndShutsDownInOrder();
    void raisesOpenFileLimit();

private:
    ShellTestEnv m_env;
};

void TestStartup::qtTranslationFollowsLanguage_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("cursel");
    QTest::addColumn<bool>("translated");
    QTest::newRow("Simplified Chinese") << 0 << 1 << true;
    QTest::newRow("English: Qt's own texts stay") << 0 << 0 << false;
    QTest::newRow("edition offering no named language") << 2 << 0 << false;
}

void TestStartup::qtTranslationFollowsLanguage()
{
    QFETCH(int, edition);
    QFETCH(int, cursel);
    QFETCH(bool, translated);

    // The start-up reads the settings file itself; write it first.
    m_env.Load(edition, {QStringLiteral("ENU.xml"), QStringLiteral("CHS.xml")}, cursel);
    AppStartup startup(*qApp);
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QCOMPARE(startup.TranslatorInstalled(), translated);
    QCOMPARE(cancel != QLatin1String("Cancel"), translated);
    // The program's own texts load in every case (ENU.xml when the edition names none).
    QCOMPARE(GetLangText(0), cursel == 1 ? QStringLiteral("C0") : QStringLiteral("E0"));
    QVERIFY(!qApp->styleSheet().isEmpty());
    startup.Shutdown();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void TestStartup::startsAndShutsDownInOrder()
{
    m_env.Load(0);
    AppStartup startup(*qApp);
    QCOMPARE(QApplication::font().family(), QStringLiteral("Arial"));
    MainFrame* frame = startup.ShowMainFrame();
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->windowTitle(), QStringLiteral("E0"));
    QVERIFY(frame->testAttribute(Qt::WA_QuitOnClose));

    startup.Shutdown();
    QVERIFY(!startup.Frame());
    QVERIFY(WorkThreadPool::Instance()->IsStopping());
    QCOMPARE(GetLangText(0), QString()); // texts released
    startup.Shutdown();                  // a second call does nothing
}

// Many devices at once need many sockets: the start-up lifts the soft open-file limit to the hard one.
void TestStartup::raisesOpenFileLimit()
{
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max <= 256)
        QFAIL("the hard open-file limit leaves nothing to raise");
    rlimit low = limit;
    low.rlim_cur = 256;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    m_env.Load(0);
    AppStartup startup(*qApp);
    rlimit after{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &after), 0);
    QCOMPARE(after.rlim_cur, limit.rlim_max);
    startup.Shutdown();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
