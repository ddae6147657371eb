#include "app/AppStartup.h"
#include "pages/MainFrame.h"
#include "platform/MiniDumper.h"

#include <QApplication>
#include <QTextCodec>

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    MiniDumper dumper(true);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    QApplication app(argc, argv);

    int code = 0;
    {
        AppStartup startup(app);
        startup.ShowMainFrame(std::make_unique<MainFrame>());
        code = app.exec();
        // A task that outlived the stop may still use the pages and libraries: nothing is
        // torn down under it, the process ends here instead.
        if (!startup.Shutdown())
            startup.ExitLeavingTasks();
    }
    return code;
}
