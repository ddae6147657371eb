/*
 * Lets a test act on a dialog whose exec() blocks: a timer set up beforehand polls from inside the
 * dialog's own event loop and runs the action there.
 */
#include "ModalHelper.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

void WhenModal(std::function<void(QWidget* modal)> action)
{
    auto* poll = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, action, elapsed]()
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (!modal)
                         {
                             // After 5 seconds without a modal window the polling ends and the
                             // action is not run.
                             if (elapsed->elapsed() > 5000)
                                 poll->deleteLater();
                             return;
                         }
                         poll->deleteLater();
                         // The window may be gone when the timer fires; the guard is then null and
                         // nothing happens. Otherwise done(-99) makes exec() return, so the test
                         // fails instead of hanging.
                         QPointer<QWidget> guard(modal);
                         action(modal);
                         QTimer::singleShot(3000,
                                            [guard]()
                                            {
                                                if (auto* dialog = qobject_cast<QDialog*>(guard.data());
                                                    dialog && dialog->isVisible())
                                                    dialog->done(-99);
                                            });
                     });
    poll->start(10);
}
