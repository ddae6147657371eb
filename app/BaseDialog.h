#pragma once

#include "app/BaseDialogFrame.h"

#include <QDialog>
#include <QPoint>
#include <QString>

class TitleBarFrame;

// Frameless modal dialog with its own small title bar above a content widget (a
// BaseDialogFrame or a QFileDialog). Lives on the caller's stack for one exec().
class BaseDialog : public QDialog
{
    Q_OBJECT

public:
    BaseDialog(QWidget* content, const QString& title, QWidget* parent);

    // A border for the dialog's inner frame. A bare "border:" on the dialog would draw a box
    // around every label and button row inside it.
    static QString FrameBorderStyle(const QString& border);

    QObject* ResultObject() const { return m_pResultObject; }
    TitleBarFrame* TitleBar() const { return m_pTitleBar; }

public slots:
    void OnCloseReponse(int code);
    void OnDoneResponse(ResultType type, QObject* object);
    void OnTitleMoveReponse(QPoint position);

private:
    QWidget* m_pFrame = nullptr;
    TitleBarFrame* m_pTitleBar = nullptr;
    QWidget* m_pContent = nullptr;
    QObject* m_pResultObject = nullptr;
    QString m_strTitle;
};
