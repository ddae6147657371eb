// Time from the start of main to the main window's first paint, offscreen, with the same
// start-up steps as the program. Prints one figure per phase.
#include "app/AppStartup.h"
#include "pages/MainFrame.h"
#include "platform/MiniDumper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>

#include <cstdio>

namespace
{
class FirstPaint : public QObject
{
public:
    // Keeps a reference, so the clock must outlive this object. m_nsAtPaint stays at -1 until a
    // paint arrives, and main reads a negative value as "not painted".
    explicit FirstPaint(QElapsedTimer& clock) : m_clock(clock) {}
    qint64 m_nsAtPaint = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_nsAtPaint < 0)
        {
            m_nsAtPaint = m_clock.nsecsElapsed();
            // The filter runs before the frame handles the event, so the quit is queued instead of
            // called directly: the paint is still delivered before the loop ends.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer& m_clock;
};

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A settings folder of its own, so the run leaves the user's settings alone.
    QTemporaryDir settingsHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path()));

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    MiniDumper dumper(true);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    QApplication app(argc, argv);
    const qint64 appReady = clock.nsecsElapsed();

    int code = 0;
    qint64 objectsReady = 0;
    qint64 shown = 0;
    qint64 shutdown = 0;
    FirstPaint paint(clock);
    {
        AppStartup startup(app);
        objectsReady = clock.nsecsElapsed();
        QWidget* frame = startup.ShowMainFrame(std::make_unique<MainFrame>());
        frame->installEventFilter(&paint);
        shown = clock.nsecsElapsed();
        QTimer::singleShot(5000, &app, &QCoreApplication::quit); // no paint at all: stop anyway
        code = app.exec();
        const qint64 before = clock.nsecsElapsed();
        startup.Shutdown();
        shutdown = clock.nsecsElapsed() - before;
    }
    std::printf("application object:             %8.2f ms\n", Ms(appReady));
    std::printf("settings, texts, libraries, pool:%8.2f ms\n", Ms(objectsReady - appReady));
    std::printf("main window built and shown:    %8.2f ms\n", Ms(shown - objectsReady));
    if (paint.m_nsAtPaint >= 0)
        std::printf("main start to first paint:      %8.2f ms\n", Ms(paint.m_nsAtPaint));
    else
        std::printf("main start to first paint:      not painted within 5 s\n");
    std::printf("shut-down:                      %8.2f ms\n", Ms(shutdown));
    return code;
}
