#include "ShellTestEnv.h"

#include "app/AppStartup.h"
#include "core/LKAppSetting.h"
#include "engine/WorkThreadPool.h"
#include "pages/MainFrame.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/resource.h>

namespace
{
const char kStuckTaskArg[] = "--stuck-task";

std::mutex g_mutex;
std::condition_variable g_cond;
bool g_taskStarted = false;

// A task that outlives any stop: the process is ended under it.
void StuckTask(void*)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_taskStarted = true;
    g_cond.notify_all();
    g_cond.wait_for(lock, std::chrono::seconds(60), [] { return false; });
}

// The child process: the program's start-up, a task that does not end, then main's shut-down.
// Every shut-down step taken is written to stdout.
int RunStuckTaskChild(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ShellTestEnv env;
    env.Load(0);
    AppStartup startup(app);
    startup.ShowMainFrame(std::make_unique<MainFrame>());
    startup.SetShutdownObserver([](const char* step) { std::printf("shut-down step: %s\n", step); });
    WorkThreadPool::Instance()->AddTask(&StuckTask, nullptr, false);
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        if (!g_cond.wait_for(lock, std::chrono::seconds(10), [] { return g_taskStarted; }))
            return 2;
    }
    std::printf("task running\n"); // buffered: shows whether the exit flushes
    if (!startup.Shutdown(300))
        startup.ExitLeavingTasks();
    std::printf("shut-down returned\n");
    return 0;
}
} // namespace

// Start-up and shut-down of the program's central objects, as main() runs them.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void qtTranslationFollowsLanguage_data();
    void qtTranslationFollowsLanguage();
    void startsAndShutsDownInOrder();
    void taskStillRunningEndsWithoutTeardown();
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
    QWidget* frame = startup.ShowMainFrame(std::make_unique<MainFrame>());
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->windowTitle(), QStringLiteral("E0"));
    QVERIFY(frame->testAttribute(Qt::WA_QuitOnClose));

    QStringList steps;
    startup.SetShutdownObserver([&steps](const char* step) { steps << QString::fromLatin1(step); });
    QVERIFY(startup.Shutdown());
    QVERIFY(!startup.Frame());
    QVERIFY(WorkThreadPool::Instance()->IsStopping());
    QCOMPARE(GetLangText(0), QString()); // texts released
    QCOMPARE(steps, QStringList({"main window", "device libraries", "language texts", "HTTP library"}));
    QVERIFY(startup.Shutdown()); // a second call does nothing
    QCOMPARE(steps.size(), 4);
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

void TestStartup::taskStillRunningEndsWithoutTeardown()
{
    // In a child process of its own: the pool is one per process, and the process ends.
    QTemporaryDir tmp; // the child's own temporary folders, which it cannot remove itself
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStuckTaskArg)});
    QVERIFY(child.waitForStarted(10000));
    if (!child.waitForFinished(30000))
    {
        child.kill();
        child.waitForFinished(5000);
        QFAIL(("the process did not end while a task still ran:\n" + child.readAllStandardOutput())
                  .constData());
    }
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == AppStartup::kExitTasksStillRunning, out + err);
    QVERIFY2(err.contains("shut-down: 1 work task(s) still running; the process ends without releasing the "
                          "pages and device libraries they use"),
             err.constData());
    QVERIFY2(out.contains("task running\n"), out.constData()); // flushed before the end
    // Neither the window and its pages nor the libraries or texts were taken down under the task.
    QVERIFY2(!out.contains("shut-down step:"), out.constData());
    QVERIFY(!out.contains("shut-down returned"));
}

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], kStuckTaskArg) == 0)
        return RunStuckTaskChild(argc, argv);
    QTEST_MAIN_IMPL(TestStartup)
}
#include "tst_startup.moc"
