#include "app/InitPwdBox.h"

#include "core/LKAppSetting.h"
#include "core/LanguageTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InitPwdBox::InitPwdBox(QWidget* parent)
    : BaseDialogFrame(parent), m_pLabelUser(new QLabel(this)), m_pLabelPassword(new QLabel(this)),
      m_pLabelConfirm(new QLabel(this)), m_pEditUser(new QLineEdit(this)),
      m_pEditPassword(new QLineEdit(this)), m_pEditConfirm(new QLineEdit(this)),
      m_pBtnOk(new QPushButton(this))
{
    m_pEditPassword->setEchoMode(QLineEdit::Password);
    m_pEditConfirm->setEchoMode(QLineEdit::Password);
    m_pEditUser->setText(LKAppSetting::Instance()->m_strDefaultUser);
    m_pBtnOk->setMinimumSize(80, 25);

    auto* labelColumn = new QVBoxLayout;
    // Both columns use the same pattern of stretches and widgets, which keeps each label level
    // with its edit; a new row has to go into both.
    labelColumn->addStretch();
    labelColumn->addWidget(m_pLabelUser);
    labelColumn->addStretch();
    labelColumn->addWidget(m_pLabelPassword);
    labelColumn->addStretch();
    labelColumn->addWidget(m_pLabelConfirm);
    labelColumn->addStretch();

    auto* editColumn = new QVBoxLayout;
    editColumn->addStretch();
    editColumn->addWidget(m_pEditUser);
    editColumn->addStretch();
    editColumn->addWidget(m_pEditPassword);
    editColumn->addStretch();
    editColumn->addWidget(m_pEditConfirm);
    editColumn->addStretch();

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addSpacing(20);
    fieldRow->addLayout(labelColumn);
    fieldRow->addSpacing(10);
    fieldRow->addLayout(editColumn);
    fieldRow->addSpacing(20);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_pBtnOk);
    buttonRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(10);
    layout->addLayout(fieldRow);
    layout->addSpacing(20);
    layout->addLayout(buttonRow);
    layout->addSpacing(10);
    setMinimumSize(280, 180);

    connect(m_pBtnOk, &QPushButton::clicked, this, &InitPwdBox::CheckInput);
    // Connected within the same object, so the slot runs directly inside the emit, after the
    // password has been stored.
    connect(this, &InitPwdBox::InputOk, this, &InitPwdBox::OnClickOk);
    // textChanged also reports changes made by code, so setText() on these edits updates the
    // button as well.
    connect(m_pEditPassword, &QLineEdit::textChanged, this, &InitPwdBox::UpdateOkButton);
    connect(m_pEditConfirm, &QLineEdit::textChanged, this, &InitPwdBox::UpdateOkButton);
    // No text has changed yet, so the first state is set by hand. Two empty fields are equal, and
    // the button starts enabled.
    UpdateOkButton();
    Retranslate();
}

// Empty until CheckInput() has accepted an entry, and also when both fields were empty. Later
// typing does not alter it; only the next accepted click does. Read it before the box is
// destroyed.
QString InitPwdBox::GetPassword() const
{
    return m_strPassword;
}

void InitPwdBox::CheckInput()
{
    // A password that differs from its confirmation would lock the user out of the device.
    if (m_pEditPassword->text() != m_pEditConfirm->text())
        return;
    // Must come before the emit, because the dialog may be ended within it.
    m_strPassword = m_pEditPassword->text();
    emit InputOk();
}

void InitPwdBox::OnClickOk()
{
    emit doneRequest(RESULT_OK, nullptr);
}

void InitPwdBox::UpdateOkButton()
{
    // Compares the exact texts, so case and spaces count.
    m_pBtnOk->setEnabled(m_pEditPassword->text() == m_pEditConfirm->text());
}

void InitPwdBox::Retranslate()
{
    m_pLabelUser->setText(GetLangText(12));
    m_pLabelPassword->setText(GetLangText(13));
    m_pLabelConfirm->setText(GetLangText(74));
    m_pBtnOk->setText(GetLangText(4));
}
