#pragma once

#include "app/BaseDialogFrame.h"

#include <QString>

class QEvent;
class QLabel;
class QPushButton;

// Message content of a BaseDialog: icon, text, OK or OK and Cancel.
class LKMessageBox : public BaseDialogFrame
{
    Q_OBJECT

public:
    enum Buttons
    {
        BUTTONS_OK = 0,
        BUTTONS_OK_CANCEL = 1,
        BUTTONS_NONE = 2, // any value but 0 and 1
    };
    enum Icon
    {
        ICON_INFORMATION = 0,
        ICON_ABOUT_LOGO = 1,
        ICON_WARNING = 2,
        ICON_NONE = 3, // any value but 0, 1 and 2
    };

    LKMessageBox(const QString& text, QWidget* parent, int buttons, int icon);

    // The one way the program shows a refusal or an error: text id in a modal box with OK and
    // the warning icon, inside a BaseDialog titled titleId; the box is deleted after exec().
    // While a MessageSink is installed the call is recorded instead of shown.
    static void ShowRefusal(QWidget* parent, int textId, int titleId = 6);
    // The same for a text that is not a single language text (composed messages).
    static void ShowRefusalText(QWidget* parent, const QString& text, int titleId = 6);
    // The same with OK and Cancel under the information icon, for a notice whose answer
    // changes nothing (a page's refused check box).
    static void ShowNotice(QWidget* parent, int textId, int titleId = 6);

    QLabel* IconLabel() const { return m_pLabelIcon; }
    QLabel* TextLabel() const { return m_pLabelText; }
    QPushButton* OkButton() const { return m_pBtnOk; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    QWidget* ButtonArea() const { return m_pButtonArea; }

public slots:
    void OnClickOk();
    void OnClickCancel();

protected:
    void customEvent(QEvent* event) override;

private:
    void Retranslate();
    static void Run(QWidget* parent, int textId, const QString& text, int titleId, int buttons = BUTTONS_OK,
                    int icon = ICON_WARNING);

    QLabel* m_pLabelIcon = nullptr;
    QLabel* m_pLabelText = nullptr;
    QPushButton* m_pBtnOk = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QWidget* m_pButtonArea = nullptr;
    QString m_strText;
    int m_nButtons = BUTTONS_OK;
    int m_nIcon = ICON_WARNING;
};
