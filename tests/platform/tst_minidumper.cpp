#include "platform/MiniDumper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The status is the undecoded value from waitpid, to be read with WIFSIGNALED and WTERMSIG. A
// default result, with status 0 and no text, is returned when no pipe can be made and fails a
// WIFSIGNALED check.
struct ChildResult
{
    int status = 0;
    QByteArray stderrText;
};

// Runs the crash helper beside this test and waits for it; fork and exec so that the
// test sees the raw wait status.
ChildResult RunHelper(const QStringList& args)
{
    const QByteArray program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/crashhelper")).toLocal8Bit();
    // These byte arrays own the text that argv points into, so they have to stay alive and
    // unchanged until execv.
    QList<QByteArray> bytes;
    for (const QString& arg : args)
        bytes.append(arg.toLocal8Bit());
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The child's stderr becomes the pipe's write end. The copy made by dup2 is the one that
        // lives on through execv, so both original descriptors can go.
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.constData()));
        for (QByteArray& arg : bytes)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.constData(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
        // from the test process, and 127 counts as a normal exit, so WIFSIGNALED is false.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report end of file and the loop
    // below would hang.
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waitpid: a child that filled it would block in its write and
    // never end.
    while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        result.stderrText.append(buffer, int(n));
    close(pipeFds[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

// Returns bare file names without the folder; a folder that does not exist gives an empty list.
QStringList Dumps(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
}
} // namespace

class TestMiniDumper : public QObject
{
    Q_OBJECT

private slots:
    void dumpPath();
    void civilTime_data();
    void civilTime();
    void crashWritesDump_data();
    void crashWritesDump();
    void fallsBackToSettingsFolder();
    void reportsWhenNoFolderWorks();
    void neverWritesIntoAnExistingFile();
    void uninstalledAfterDestruction();
};

void TestMiniDumper::dumpPath()
{
    char path[64];
    const MiniDumper::CivilTime time{2027, 3, 3, 9, 5, 7};
    QCOMPARE(MiniDumper::FormatDumpPath(path, sizeof(path), "/opt/apps/", "tool", time), 38);
    QCOMPARE(QByteArray(path), QByteArray("/opt/apps/tool_2027_03_03_09_05_07.dmp"));
    // A path that does not fit is refused rather than cut.
    QCOMPARE(MiniDumper::FormatDumpPath(path, 38, "/opt/apps/", "tool", time), -1);
    // The names tried when the plain one is taken.
    QCOMPARE(MiniDumper::FormatDumpPath(path, sizeof(path), "/opt/apps/", "tool", time, 1), 40);
    QCOMPARE(QByteArray(path), QByteArray("/opt/apps/tool_2027_03_03_09_05_07_1.dmp"));
    QCOMPARE(MiniDumper::FormatDumpPath(path, sizeof(path), "/opt/apps/", "tool", time, 99), 41);
    QCOMPARE(QByteArray(path), QByteArray("/opt/apps/tool_2027_03_03_09_05_07_99.dmp"));
    QCOMPARE(MiniDumper::FormatDumpPath(path, 41, "/opt/apps/", "tool", time, 99), -1);
    QCOMPARE(MiniDumper::FormatDumpPath(path, sizeof(path), "/opt/apps/", "tool", time, 100), -1);
    QCOMPARE(MiniDumper::FormatDumpPath(path, sizeof(path), "/opt/apps/", "tool", time, -1), -1);
}

void TestMiniDumper::civilTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 00:00:00";
    // Negative seconds have to round down to the day before; division that truncates towards zero
    // would give day 0 here.
    QTest::newRow("second before the epoch") << qint64(-1) << "1969-12-31 23:59:59";
    QTest::newRow("leap day") << qint64(1709251199) << "2024-02-29 23:59:59";
    // 2000 is divisible by 400 and so keeps its 29 February: 951868800 / 86400 is day 11017, which
    // is 60 days after 1 January.
    QTest::newRow("century leap year") << qint64(951868800) << "2000-03-01 00:00:00";
    QTest::newRow("example crash time") << qint64(1804064707) << "2027-03-03 09:05:07";
}

void TestMiniDumper::civilTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    const MiniDumper::CivilTime t = MiniDumper::CivilFromSeconds(seconds);
    QCOMPARE(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                               t.second),
             expected);
    // Cross-check against Qt's calendar for the same instant.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             expected);
}

// The kind is passed to the helper, the signal is expected in the wait status, and the name is
// expected in the dump's text.
void TestMiniDumper::crashWritesDump_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("null write") << "segv" << SIGSEGV << "SIGSEGV";
    QTest::newRow("division by zero") << "fpe" << SIGFPE << "SIGFPE";
    QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT";
    QTest::newRow("bus error") << "bus" << SIGBUS << "SIGBUS";
    QTest::newRow("fault on another thread") << "thread" << SIGSEGV << "SIGSEGV";
}

void TestMiniDumper::crashWritesDump()
{
    QFETCH(QString, kind);
    QFETCH(int, signal);
    QFETCH(QString, name);

    QTemporaryDir folder;
    // File names hold whole seconds but this clock has milliseconds. A crash at 10:00:00.900 is
    // stamped 10:00:00, which is before a start time of 10:00:00.500, so the window gets a second
    // of slack on either side.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const ChildResult child = RunHelper({kind, folder.path()});
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // The process still dies of its signal, so callers and shells see the crash.
    QVERIFY2(WIFSIGNALED(child.status), qPrintable(QString::number(child.status)));
    QCOMPARE(WTERMSIG(child.status), signal);

    const QStringList dumps = Dumps(folder.path());
    QCOMPARE(dumps.size(), 1);
    const QRegularExpression pattern(
        QStringLiteral("^crashhelper_(\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d)\\.dmp$"));
    const QRegularExpressionMatch match = pattern.match(dumps.first());
    QVERIFY2(match.hasMatch(), qPrintable(dumps.first()));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString())); // local time

    const QString path = folder.filePath(dumps.first());
    struct stat info = {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the owner may read or write the dump.
    QCOMPARE(int(info.st_mode & 0777), 0600);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray dump = file.readAll();
    QVERIFY(dump.contains(QStringLiteral("signal: %1 (%2)").arg(signal).arg(name).toLatin1()));
    QVERIFY(dump.contains("address: 0x"));
    QVERIFY(dump.contains("registers:"));
    QVERIFY(dump.contains("backtrace:"));
    QVERIFY(dump.contains("memory map (/proc/self/maps):"));
    // The map names the executable and the C library.
    QVERIFY(dump.contains("/crashhelper\n"));
    QVERIFY(dump.contains("libc"));
    QVERIFY(child.stderrText.contains("Crash dump written to '" + QFile::encodeName(path) + "'"));
}

void TestMiniDumper::fallsBackToSettingsFolder()
{
    QTemporaryDir root;
    const QString missing = root.filePath(QStringLiteral("no-such-folder"));
    // Neither config nor the folder below it exists yet, so a dump can land there only if the
    // writer creates both levels.
    const QString settings = root.filePath(QStringLiteral("config/Telvo"));
    const ChildResult child = RunHelper({QStringLiteral("segv"), missing, settings});
    QVERIFY(WIFSIGNALED(child.status));
    QCOMPARE(WTERMSIG(child.status), SIGSEGV);
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(Dumps(settings).size(), 1);
}

void TestMiniDumper::reportsWhenNoFolderWorks()
{
    QTemporaryDir root;
    // A plain file takes the place where the fallback path needs a folder.
    QFile blocker(root.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Neither folder can be made: one is missing, the other lies under a plain file.
    const ChildResult child = RunHelper({QStringLiteral("abort"), root.filePath(QStringLiteral("missing")),
                                         root.filePath(QStringLiteral("file/Telvo"))});
    QVERIFY(WIFSIGNALED(child.status));
    QCOMPARE(WTERMSIG(child.status), SIGABRT);
    QVERIFY2(
        child.stderrText.contains("-----------MiniDumper-----------\nFailed to create the mini-dump file '"),
        child.stderrText.constData());
    QVERIFY(child.stderrText.contains("(error 20)")); // ENOTDIR
}

void TestMiniDumper::neverWritesIntoAnExistingFile()
{
    // In a shared program folder another user has put files under the names the next dumps
    // will take (for every second the crash may happen in), and a link under the first
    // fall-back name. Run as root, the planted files belong to "nobody".
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("victim");
    victimFile.close();

    const bool root = geteuid() == 0;
    const uid_t otherUser = root ? 65534 : geteuid();
    QStringList planted;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -2; s <= 20; ++s)
    {
        const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
        const QString plain = folder.filePath(QStringLiteral("crashhelper_%1.dmp").arg(stamp));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("planted");
        file.close();
        const QByteArray name = QFile::encodeName(plain);
        QCOMPARE(chmod(name.constData(), 0644), 0);
        if (root)
            QCOMPARE(chown(name.constData(), otherUser, otherUser), 0);
        planted << plain;
        const QString link = folder.filePath(QStringLiteral("crashhelper_%1_1.dmp").arg(stamp));
        QVERIFY(QFile::link(victim, link));
    }

    const ChildResult child = RunHelper({QStringLiteral("segv"), folder.path()});
    QVERIFY(WIFSIGNALED(child.status));
    QCOMPARE(WTERMSIG(child.status), SIGSEGV);

    for (const QString& path : qAsConst(planted))
    {
        struct stat info = {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_uid, otherUser);
        QCOMPARE(int(info.st_mode & 0777), 0644);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("planted"));
    }
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("victim"));

    // The dump went to the next free name, a file of the crashing user's own.
    const QStringList dumps = QDir(folder.path()).entryList({QStringLiteral("*_2.dmp")}, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    const QString path = folder.filePath(dumps.first());
    QVERIFY2(child.stderrText.contains("Crash dump written to '" + QFile::encodeName(path) + "'"),
             child.stderrText.constData());
    struct stat info = {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_uid, geteuid());
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QFile dump(path);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QVERIFY(dump.readAll().contains("signal: 11 (SIGSEGV)"));
}

void TestMiniDumper::uninstalledAfterDestruction()
{
    QTemporaryDir folder;
    // In this mode the helper destroys its MiniDumper in an inner scope before it writes through
    // the null pointer.
    const ChildResult child = RunHelper({QStringLiteral("after"), folder.path()});
    QVERIFY(Dumps(folder.path()).isEmpty());
    // The handler in place before is back: the system's, or a sanitizer's in such builds.
    if (!child.stderrText.contains("Sanitizer"))
    {
        QVERIFY(WIFSIGNALED(child.status));
        QCOMPARE(WTERMSIG(child.status), SIGSEGV);
    }
}

// No GUI is needed, but RunHelper relies on the application object for applicationDirPath.
QTEST_GUILESS_MAIN(TestMiniDumper)
#include "tst_minidumper.moc"
