#include "pages/config/ChangePassword.h"

#include "app/LineEdit.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "core/LanguageTable.h"
#include "devicetable/CheckBoxTableView.h"
#include "engine/DeviceInfo.h"
#include "engine/PageMode.h"
#include "pages/config/ChangePasswordEdition.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <initializer_list>

namespace
{

// The edits take what the private protocol's account record holds at most in its text form.
constexpr int kEditBytes = 16;

QLabel* NewLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumSize(30, 25);
    label->setMaximumSize(120, 25);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

LineEdit* NewEdit(QWidget* parent, const char* name, bool secret)
{
    auto* edit = new LineEdit(parent, kEditBytes);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedSize(80, 25);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

ChangePassword::ChangePassword(QWidget* parent) : BatchPage(PAGE_CHANGE_PASSWORD, parent)
{
    BuildUi();
    InitView();
    Retranslate();
    connect(m_pBtnModify, &QPushButton::clicked, this, &ChangePassword::OnClickModify);
}

void ChangePassword::BuildUi()
{
    resize(824, 384);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);

    auto* view = new CheckBoxTableView(this);
    view->setObjectName(QStringLiteral("m_pDeviceTableView"));
    layout->addWidget(view);

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("UpgradeFrameBottom"));
    auto* row = new QHBoxLayout(bottom);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_pLabelUserName = NewLabel(bottom, "m_pLabelUserName");
    m_pEditUserName = NewEdit(bottom, "m_pEditUserName", false);
    m_pLabelPassword = NewLabel(bottom, "m_pLabelPassword");
    m_pEditPassword = NewEdit(bottom, "m_pEditPassword", true);
    m_pLabelNewPWD = NewLabel(bottom, "m_pLabelNewPWD");
    m_pEditNewPWD = NewEdit(bottom, "m_pEditNewPWD", true);
    m_pLabelConfirmPWD = NewLabel(bottom, "m_pLabelConfirmPWD");
    m_pEditConfirmPWD = NewEdit(bottom, "m_pEditConfirmPWD", true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pLabelUserName, m_pEditUserName, m_pLabelPassword,
                                                      m_pEditPassword, m_pLabelNewPWD, m_pEditNewPWD,
                                                      m_pLabelConfirmPWD, m_pEditConfirmPWD})
        row->addWidget(w);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnModify = new QPushButton(bottom);
    m_pBtnModify->setObjectName(QStringLiteral("m_pBtnModify"));
    m_pBtnModify->setMinimumSize(72, 25);
    row->addWidget(m_pBtnModify);
    layout->addWidget(bottom);
}

void ChangePassword::InitView()
{
    LKAppSetting* settings = LKAppSetting::Instance();
    m_pEditUserName->setText(settings->m_strDefaultUser);
    m_pEditPassword->setText(settings->m_strDefaultPwd);

    CheckBoxTableView* view = findChild<CheckBoxTableView*>(QStringLiteral("m_pDeviceTableView"));
    SetUpTable(view);
    const ChangePasswordEdition::Traits traits = ChangePasswordEdition::Of(EditionTraits::CurrentCode());
    for (const ChangePasswordEdition::Width& width : traits.widths)
        view->setColumnWidth(width.column, width.px);
    if (traits.filterObjectNames)
    {
        for (LineEdit* edit : {m_pEditUserName, m_pEditPassword, m_pEditNewPWD, m_pEditConfirmPWD})
            edit->setObjectName(QStringLiteral("FilterEdit"));
    }
}

void ChangePassword::Retranslate()
{
    BatchPage::Retranslate();
    m_pBtnModify->setText(GetLangText(59));
    m_pLabelUserName->setText(GetLangText(12));
    m_pLabelPassword->setText(GetLangText(13));
    m_pLabelNewPWD->setText(GetLangText(73));
    m_pLabelConfirmPWD->setText(GetLangText(74));
    const QColor colour = ChangePasswordEdition::Of(EditionTraits::CurrentCode()).captionColor;
    if (colour.isValid())
    {
        for (QLabel* label : {m_pLabelUserName, m_pLabelPassword, m_pLabelNewPWD, m_pLabelConfirmPWD})
        {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colour); // every colour group
            label->setPalette(palette);
        }
    }
}

void ChangePassword::OnClickModify()
{
    StartBatch({&DeviceInfo::TaskChangePassword});
}

void ChangePassword::GetCredentials(QString& user, QString& password) const
{
    user = m_pEditUserName->text();
    password = m_pEditPassword->text();
}

bool ChangePassword::CheckOwnInputs(const QList<DeviceInfo*>&)
{
    const QString newPassword = m_pEditNewPWD->text();
    // Exact comparison: a confirmation that differs only in letter case is a different password.
    if (newPassword != m_pEditConfirmPWD->text())
    {
        Refuse(227, m_pEditConfirmPWD);
        return false;
    }
    // A device must not be left with an empty password on its main account.
    if (newPassword.isEmpty())
    {
        Refuse(251, m_pEditNewPWD);
        return false;
    }
    return true;
}

void ChangePassword::WriteArguments(DeviceInfo* device, int, const QString& user, const QString& password)
{
    device->SetOperationArgs(user, password, m_pEditNewPWD->text(), m_pEditConfirmPWD->text(), QString(),
                             QString(), QString(), 0, 0, 0, 0);
}

void ChangePassword::EnablePageControls(bool on)
{
    // The edits stay enabled and keep their texts.
    m_pBtnModify->setEnabled(on);
}
