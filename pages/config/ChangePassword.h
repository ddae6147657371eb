#pragma once

#include "pages/BatchPage.h"

class LineEdit;
class QLabel;
class QPushButton;

// The password-change page: changes the main account's password of every checked device in one
// batch, logging in with the user name and current password typed here.
class ChangePassword : public BatchPage
{
    Q_OBJECT

public:
    explicit ChangePassword(QWidget* parent = nullptr);

    // Read-outs for tests.
    CheckBoxTableModel* Model() const { return m_pModel; }
    CheckBoxTableView* View() const { return m_pView; }
    LineEdit* UserEdit() const { return m_pEditUserName; }
    LineEdit* PasswordEdit() const { return m_pEditPassword; }
    LineEdit* NewPasswordEdit() const { return m_pEditNewPWD; }
    LineEdit* ConfirmEdit() const { return m_pEditConfirmPWD; }
    QPushButton* ModifyButton() const { return m_pBtnModify; }

public slots:
    void OnClickModify();

protected:
    void GetCredentials(QString& user, QString& password) const override;
    bool CheckOwnInputs(const QList<DeviceInfo*>& devices) override;
    void WriteArguments(DeviceInfo* device, int position, const QString& user,
                        const QString& password) override;
    void EnablePageControls(bool on) override;
    void Retranslate() override;

private:
    void BuildUi();
    void InitView();

    QLabel* m_pLabelUserName = nullptr;
    QLabel* m_pLabelPassword = nullptr;
    QLabel* m_pLabelNewPWD = nullptr;
    QLabel* m_pLabelConfirmPWD = nullptr;
    LineEdit* m_pEditUserName = nullptr;
    LineEdit* m_pEditPassword = nullptr;
    LineEdit* m_pEditNewPWD = nullptr;
    LineEdit* m_pEditConfirmPWD = nullptr;
    QPushButton* m_pBtnModify = nullptr;
};
