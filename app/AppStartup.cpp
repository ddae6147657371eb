#include "app/AppStartup.h"

#include "app/MainFrame.h"
#include "core/LKAppSetting.h"
#include "engine/WorkThreadPool.h"
#include "platform/ResourceLimits.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTextStream>

#ifdef TELVO_HAVE_ZOVAD
#include <ZOVad.h>
#endif
#ifdef TELVO_HAVE_VODUZAVO
#include <VODuzavo.h>
#endif
#ifdef TELVO_HAVE_CURL
#include <curl/curl.h>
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
#ifdef TELVO_HAVE_CURL
    curl_global_init(CURL_GLOBAL_ALL);
#endif

    // The first thread of the program's own starts here, after everything it reads is ready.
    WorkThreadPool::Instance();
}

AppStartup::~AppStartup()
{
    Shutdown();
}

MainFrame* AppStartup::ShowMainFrame()
{
    m_pFrame = std::make_unique<MainFrame>(nullptr);
    m_pFrame->setAttribute(Qt::WA_QuitOnClose);
    m_pFrame->setWindowTitle(GetLangText(0));
    m_pFrame->show();
    return m_pFrame.get();
}

void AppStartup::Shutdown()
{
    if (m_bShutDown)
        return;
    m_bShutDown = true;

    // No task may run on a page or a library that is about to go.
    WorkThreadPool::Instance()->Stop();
    m_pFrame.reset();
#ifdef TELVO_HAVE_ZOVAD
    ZOVadRelease();
#endif
#ifdef TELVO_HAVE_VODUZAVO
    LKOnvifRelease();
#endif
    LKAppSetting::Instance()->ReleaseLanguage();
#ifdef TELVO_HAVE_CURL
    curl_global_cleanup();
#endif
    if (m_bTranslatorInstalled)
        QCoreApplication::removeTranslator(&m_translator);
}
