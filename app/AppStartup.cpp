#include "app/AppStartup.h"

#include "core/LKAppSetting.h"
#include "engine/HttpClient.h"
#include "engine/WorkThreadPool.h"
#include "platform/ResourceLimits.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#ifdef TELVO_HAVE_ZOVAD
#include <ZOVad.h>
#endif
#ifdef TELVO_HAVE_VODUZAVO
#include <VODuzavo.h>
#endif

AppStartup::AppStartup(QApplication& app) : m_app(app)
{
    RaiseOpenFileLimit();
    // A missing style sheet leaves the program unstyled, not stopped.
    QString styleSheet;
    QFile file(QStringLiteral(":/qss/Resource/ViruroVazivi.qss"));
    if (file.open(QIODevice::ReadOnly))
    {
        QTextStream stream(&file);
        styleSheet = stream.readAll();
        file.close();
    }
    m_app.setStyleSheet(styleSheet);

    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    QApplication::setFont(font);

    LKAppSetting* settings = LKAppSetting::Instance();
    settings->LoadConfig();
    settings->LoadLanguageTexts();

    if (!settings->m_strQmFile.isEmpty())
    {
        const QString path =
            QCoreApplication::applicationDirPath() + QStringLiteral("/translations/") + settings->m_strQmFile;
        // Qt's own texts stay untranslated when this fails.
        if (m_translator.load(path))
            m_bTranslatorInstalled = QCoreApplication::installTranslator(&m_translator);
    }

#ifdef TELVO_HAVE_ZOVAD
    ZOVadInit();
    ZOVadSetEncription(1);
#endif
    settings->m_bOnvifTimeoutSet = false;
#ifdef TELVO_HAVE_VODUZAVO
    LKOnvifInit();
    if (VODuzavOetSearchTimeout(2, 2, 2))
        settings->m_bOnvifTimeoutSet = true;
#endif
    HttpClient::GlobalInit();

    // The first thread of the program's own starts here, after everything it reads is ready.
    WorkThreadPool::Instance();
}

AppStartup::~AppStartup()
{
    // After a stop that left a task running, no second wait: what the task may reach stays.
    if (m_nTasksLeft != 0 || !Shutdown())
        (void)m_pFrame.release();
}

QWidget* AppStartup::ShowMainFrame(std::unique_ptr<QWidget> frame)
{
    m_pFrame = std::move(frame);
    m_pFrame->setAttribute(Qt::WA_QuitOnClose);
    m_pFrame->setWindowTitle(GetLangText(0));
    m_pFrame->show();
    return m_pFrame.get();
}

bool AppStartup::Shutdown(int waitMs)
{
    if (m_bShutDown)
        return true;

    // No task may run on a page or a library that is about to go.
    m_nTasksLeft = WorkThreadPool::Instance()->Stop(waitMs);
    if (m_nTasksLeft != 0)
        return false;
    m_bShutDown = true;

    auto step = [this](const char* name)
    {
        if (m_observer)
            m_observer(name);
    };
    step("main window");
    m_pFrame.reset();
    step("device libraries");
#ifdef TELVO_HAVE_ZOVAD
    ZOVadRelease();
#endif
#ifdef TELVO_HAVE_VODUZAVO
    LKOnvifRelease();
#endif
    step("language texts");
    LKAppSetting::Instance()->ReleaseLanguage();
    step("HTTP library");
    HttpClient::GlobalCleanup();
    if (m_bTranslatorInstalled)
        QCoreApplication::removeTranslator(&m_translator);
    return true;
}

void AppStartup::ExitLeavingTasks() const
{
    std::fprintf(stderr,
                 "shut-down: %d work task(s) still running; the process ends without releasing the "
                 "pages and device libraries they use\n",
                 m_nTasksLeft);
    std::fflush(nullptr);
    std::_Exit(kExitTasksStillRunning);
}
