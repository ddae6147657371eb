// Shows the search page after a search of devsim devices, in the window arrangement of the
// main window (title bar, tool bar, page), for screenshots: search_demo [count].
#include "app/TitleBarFrame.h"
#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "pages/search/SearchFrame.h"
#include "tests/e2e/SearchE2e.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QFile style(QStringLiteral(":/qss/Resource/ViruroVazivi.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QTextStream(&style).readAll());
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    QApplication::setFont(font);

    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;
    SearchE2e e2e;
    std::string error;
    if (!e2e.Start(count, "127.0.70.1", SearchE2e::REACH_UNICAST, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    e2e.Load(0, 0);
    // The real texts from beside the program, not the test set.
    LKAppSetting::SetProgramDirOverride(QCoreApplication::applicationDirPath());
    LKAppSetting::Instance()->LoadLanguageTexts();

    QFrame window;
    window.setObjectName(QStringLiteral("MainFrame"));
    auto* titleBar = new TitleBarFrame(&window, true);
    titleBar->setFixedHeight(50);
    auto* toolBar = new ToolBarFrame(&window);
    auto* page = new SearchFrame(&window);
    page->SetToolBar(toolBar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 10);
    body->setSpacing(0);
    body->addWidget(toolBar);
    body->addWidget(page);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(titleBar);
    outer->addLayout(body);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 1280, 800);
    window.show();
    page->StartSearch();
    SearchE2e::WaitSearchEnd(*page, 15000);
    std::printf("search-demo ready\n");
    std::fflush(stdout);
    return app.exec();
}
