#include "app/LKMessageBox.h"

#include "app/BaseDialog.h"
#include "app/MessageSink.h"
#include "app/ShellEdition.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
QString IconPath(int icon)
{
    switch (icon)
    {
    case LKMessageBox::ICON_INFORMATION:
        return QStringLiteral(":/icons/Resource/information.png");
    case LKMessageBox::ICON_ABOUT_LOGO:
        return QStringLiteral(":/icons/Resource/about-logo.png");
    case LKMessageBox::ICON_WARNING:
        return QStringLiteral(":/icons/Resource/warning.png");
    default:
        // An empty path makes the constructor leave out the icon label, so IconLabel() is null for
        // such a value.
        return QString();
    }
}
} // namespace

LKMessageBox::LKMessageBox(const QString& text, QWidget* parent, int buttons, int icon)
    : BaseDialogFrame(parent), m_strText(text), m_nButtons(buttons), m_nIcon(icon)
{
    const int edition = EditionTraits::CurrentCode();

    m_pLabelText = new QLabel(this);
    m_pLabelText->setAlignment(
        ShellEdition::MessageTextLeftAligned(edition) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    m_pLabelText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pLabelText->setWordWrap(true);
    const QString textStyle = ShellEdition::MessageTextStyle(edition);
    if (!textStyle.isEmpty())
        m_pLabelText->setStyleSheet(textStyle);

    const QString iconPath = IconPath(m_nIcon);
    if (!iconPath.isEmpty())
    {
        m_pLabelIcon = new QLabel(this);
        m_pLabelIcon->setPixmap(QPixmap(iconPath));
    }

    if (m_nButtons == BUTTONS_OK || m_nButtons == BUTTONS_OK_CANCEL)
    {
        m_pButtonArea = new QWidget(this);
        m_pBtnOk = new QPushButton(m_pButtonArea);
        if (m_nButtons == BUTTONS_OK_CANCEL)
        {
            m_pBtnCancel = new QPushButton(m_pButtonArea);
            m_pButtonArea->setStyleSheet(
                QStringLiteral(".QWidget{background-color: "
                               "#dfe4ea;border-bottom-left-radius:5px;border-bottom-right-radius:5px;}"));
        }
        for (QPushButton* button : {m_pBtnOk, m_pBtnCancel})
        {
            if (!button)
                continue;
            button->setMinimumSize(80, 25);
            const QString name = ShellEdition::MessageButtonObjectName(edition);
            if (!name.isEmpty())
                button->setObjectName(name);
            const QString style = ShellEdition::MessageButtonStyle(edition);
            if (!style.isEmpty())
                button->setStyleSheet(style);
        }
    }

    setMinimumSize(250, 120);

    auto* textRow = new QHBoxLayout;
    textRow->setContentsMargins(9, 9, 9, 9);
    textRow->setSpacing(ShellEdition::MessageIconTextSpacing(edition));
    if (m_pLabelIcon)
        textRow->addWidget(m_pLabelIcon);
    textRow->addWidget(m_pLabelText);

    if (m_pButtonArea)
    {
        auto* buttonRow = new QHBoxLayout(m_pButtonArea);
        buttonRow->setContentsMargins(9, 9, 9, 9);
        buttonRow->setSpacing(10);
        buttonRow->addStretch();
        buttonRow->addWidget(m_pBtnOk);
        if (m_pBtnCancel)
            buttonRow->addWidget(m_pBtnCancel);

        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(1, 0, 1, 1);
        outer->setSpacing(0);
        outer->addLayout(textRow);
        outer->addWidget(m_pButtonArea);
        connect(m_pBtnOk, &QPushButton::clicked, this, &LKMessageBox::OnClickOk);
        if (m_pBtnCancel)
            connect(m_pBtnCancel, &QPushButton::clicked, this, &LKMessageBox::OnClickCancel);
    }
    else
    {
        setLayout(textRow);
    }

    Retranslate();
}

void LKMessageBox::OnClickOk()
{
    emit doneRequest(RESULT_OK, nullptr);
}

void LKMessageBox::OnClickCancel()
{
    // RESULT_CANCEL is -1, so exec() returns a value distinct from the 0 of OK.
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void LKMessageBox::customEvent(QEvent* event)
{
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}

void LKMessageBox::Retranslate()
{
    // The buttons exist only for some values of m_nButtons, so each is checked before use.
    if (m_pBtnOk)
        m_pBtnOk->setText(GetLangText(4));
    if (m_pBtnCancel)
        m_pBtnCancel->setText(GetLangText(5));
    // The message was passed in as finished text and is set again unchanged; a language change
    // reaches only the button captions.
    m_pLabelText->setText(m_strText);
}

void LKMessageBox::ShowRefusal(QWidget* parent, int textId, int titleId)
{
    // The text is looked up here, and the id travels along so that a sink can record both.
    Run(parent, textId, GetLangText(textId), titleId);
}

void LKMessageBox::ShowRefusalText(QWidget* parent, const QString& text, int titleId)
{
    // -1 stands for a text without a single id of its own.
    Run(parent, -1, text, titleId);
}

void LKMessageBox::ShowNotice(QWidget* parent, int textId, int titleId)
{
    Run(parent, textId, GetLangText(textId), titleId, BUTTONS_OK_CANCEL, ICON_INFORMATION);
}

void LKMessageBox::Run(QWidget* parent, int textId, const QString& text, int titleId, int buttons, int icon)
{
    if (MessageSink* sink = MessageSink::Active())
    {
        sink->Add({textId, titleId, text});
        return;
    }
    auto* box = new LKMessageBox(text, parent, buttons, icon);
    BaseDialog dialog(box, GetLangText(titleId), parent);
    dialog.exec();
    delete box; // before the dialog, which took it as a child
}
