#pragma once

#include "app/BaseDialogFrame.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Content of the dialog in which the user gives a new device its first password. OK is
// offered only while the password and its confirmation agree.
class InitPwdBox : public BaseDialogFrame
{
    Q_OBJECT

public:
    explicit InitPwdBox(QWidget* parent = nullptr);

    QString GetPassword() const;

signals:
    void InputOk();

public slots:
    void CheckInput();
    void OnClickOk();

private:
    void UpdateOkButton();
    void Retranslate();

    QLabel* m_pLabelUser;
    QLabel* m_pLabelPassword;
    QLabel* m_pLabelConfirm;
    QLineEdit* m_pEditUser;
    QLineEdit* m_pEditPassword;
    QLineEdit* m_pEditConfirm;
    QPushButton* m_pBtnOk;
    QString m_strPassword;
};
