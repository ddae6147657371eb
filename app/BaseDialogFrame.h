#pragma once

#include <QWidget>

// Value handed to QDialog::done and returned by exec() of a BaseDialog.
enum ResultType
{
    RESULT_OK = 0,          // OK of the message box and of the first-password dialog
    RESULT_CANCEL = -1,     // Cancel of the message box, the dialog title bar's close button
    RESULT_WITH_OBJECT = 1, // the content hands an object to the dialog, which keeps it
};

// Content of a BaseDialog: ends the dialog by emitting doneRequest.
class BaseDialogFrame : public QWidget
{
    Q_OBJECT

public:
    explicit BaseDialogFrame(QWidget* parent = nullptr);

signals:
    void doneRequest(ResultType type, QObject* object);
};
