#pragma once

#include <QTranslator>

#include <memory>

class QApplication;
class QWidget;

// The program's central objects in their start-up and shut-down order, between the
// application object and its event loop. main() and the start-up benchmark share it.
class AppStartup
{
public:
    // Style sheet, font, settings and texts, Qt translation, device libraries, HTTP library,
    // work pool; the main window is not built yet.
    explicit AppStartup(QApplication& app);
    // Shut-down in order; safe after Shutdown() already ran.
    ~AppStartup();

    // Takes the main window (built by the caller, who knows the pages), titles and shows it.
    QWidget* ShowMainFrame(std::unique_ptr<QWidget> frame);
    // Work pool stopped, main window destroyed, libraries and texts released.
    void Shutdown();

    QWidget* Frame() const { return m_pFrame.get(); }
    bool TranslatorInstalled() const { return m_bTranslatorInstalled; }

private:
    QApplication& m_app;
    QTranslator m_translator;
    bool m_bTranslatorInstalled = false;
    bool m_bShutDown = false;
    std::unique_ptr<QWidget> m_pFrame;
};
