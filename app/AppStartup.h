#pragma once

#include "engine/WorkThreadPool.h"

#include <QTranslator>

#include <functional>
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
    // Exit status of a process that ends with tasks still running.
    static constexpr int kExitTasksStillRunning = 70;

    // Shut-down in order; safe after Shutdown() already ran. What a task still running uses
    // is left in place.
    ~AppStartup();

    // Takes the main window (built by the caller, who knows the pages), titles and shows it.
    QWidget* ShowMainFrame(std::unique_ptr<QWidget> frame);
    // Work pool stopped, main window destroyed, libraries and texts released. When a task
    // still runs after waitMs nothing is torn down under it: returns false, and a later call
    // tries again.
    bool Shutdown(int waitMs = WorkThreadPool::kStopWaitMs);
    // After Shutdown returned false: says so on stderr, flushes the output and ends the
    // process at once, without the destructors and exit handlers that would free what the
    // task still uses.
    [[noreturn]] void ExitLeavingTasks() const;

    // Test seam: told the name of each shut-down step as it is taken.
    void SetShutdownObserver(std::function<void(const char*)> observer) { m_observer = std::move(observer); }

    QWidget* Frame() const { return m_pFrame.get(); }
    bool TranslatorInstalled() const { return m_bTranslatorInstalled; }

private:
    QApplication& m_app;
    QTranslator m_translator;
    bool m_bTranslatorInstalled = false;
    bool m_bShutDown = false;
    int m_nTasksLeft = 0;
    std::function<void(const char*)> m_observer;
    std::unique_ptr<QWidget> m_pFrame;
};
