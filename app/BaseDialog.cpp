#include "app/BaseDialog.h"

#include "app/ShellEdition.h"
#include "app/TitleBarFrame.h"
#include "core/EditionTraits.h"

#include <QFileDialog>
#include <QVBoxLayout>

BaseDialog::BaseDialog(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent), m_pContent(content), m_strTitle(title)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    const int edition = EditionTraits::CurrentCode();

    m_pFrame = new QWidget(this);
    m_pFrame->setObjectName(QStringLiteral("DialogFrame"));
    m_pTitleBar = new TitleBarFrame(m_pFrame, false);
    m_pTitleBar->SetTitle(m_strTitle);
    m_pTitleBar->setStyleSheet(QStringLiteral("border:0px;") + ShellEdition::DialogTitleColor(edition));
    m_pTitleBar->setFixedHeight(25);
    setStyleSheet(FrameBorderStyle(QStringLiteral("border:1px solid rgb(134, 134, 134);")));

    auto* frameLayout = new QVBoxLayout(m_pFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(m_pTitleBar);
    if (m_pContent)
        frameLayout->addWidget(m_pContent);

    auto* dialogLayout = new QVBoxLayout(this);
    dialogLayout->setContentsMargins(0, 0, 0, 0);
    dialogLayout->setSpacing(0);
    dialogLayout->addWidget(m_pFrame);

    connect(m_pTitleBar, &TitleBarFrame::CloseRequest, this, &BaseDialog::OnCloseReponse);
    connect(m_pTitleBar, &TitleBarFrame::TitleMoveRequest, this, &BaseDialog::OnTitleMoveReponse);

    if (auto* frame = qobject_cast<BaseDialogFrame*>(m_pContent))
    {
        connect(frame, &BaseDialogFrame::doneRequest, this, &BaseDialog::OnDoneResponse);
    }
    else if (auto* fileDialog = qobject_cast<QFileDialog*>(m_pContent))
    {
        // A native dialog would open its own window instead of living inside ours.
        fileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
        fileDialog->setWindowFlags(Qt::Widget);
        connect(fileDialog, &QFileDialog::finished, this, &BaseDialog::OnCloseReponse);
        fileDialog->setMinimumSize(620, 420);
    }
}

// The border text must end with a semicolon because another property follows it. border-top:none
// comes last so that it overrides the top side of the border just given.
QString BaseDialog::FrameBorderStyle(const QString& border)
{
    return QStringLiteral("QWidget#DialogFrame{") + border + QStringLiteral("border-top:none;}");
}

void BaseDialog::OnCloseReponse(int code)
{
    done(code);
}

void BaseDialog::OnDoneResponse(ResultType type, QObject* object)
{
    // Stored before done(), so it is in place when exec() returns; a result without an object
    // clears it.
    m_pResultObject = type == RESULT_WITH_OBJECT ? object : nullptr;
    done(type);
}

void BaseDialog::OnTitleMoveReponse(QPoint position)
{
    move(position);
}
