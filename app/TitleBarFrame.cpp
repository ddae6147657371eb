#include "app/TitleBarFrame.h"

#include "app/BaseDialog.h"
#include "app/LKMessageBox.h"
#include "app/ShellEdition.h"
#include "core/AppEvents.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Checks the chosen entry of an exclusive list and returns its position (-1: not in the list).
int CheckOnly(const QList<QAction*>& actions, QAction* chosen)
{
    int position = -1;
    // Runs to the end without a break so that the other entries lose their mark: choosing B in A,
    // B, C leaves off, on, off and returns 1. Setting the chosen entry also restores the mark that
    // Qt toggles off when the user clicks the entry already checked.
    for (int i = 0; i < actions.size(); ++i)
    {
        actions[i]->setChecked(actions[i] == chosen);
        if (actions[i] == chosen)
            position = i;
    }
    return position;
}
} // namespace

TitleBarFrame::TitleBarFrame(QWidget* parent, bool mainWindow) : QFrame(parent), m_bMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TitleBarFrame"));
    setMouseTracking(true);
    CreateWidgets();
    CreateMenus();
    if (m_bMainWindow)
        LayoutMain();
    else
        LayoutDialog();
    ConnectSignals();
    Retranslate();
}

TitleBarFrame::~TitleBarFrame()
{
    // Pairs with AddReceiver in Retranslate, so that the settings object keeps no pointer to a
    // destroyed bar.
    LKAppSetting::Instance()->RemoveReceiver(this);
}

QToolButton* TitleBarFrame::NewButton(const char* objectName)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(17, 16);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton* TitleBarFrame::NewCaptionButton(const char* objectName, const char* picture)
{
    // The 17 x 16 picture with the caption beside it: the button grows with the caption (the
    // languages differ in length) instead of painting it over the picture.
    QToolButton* button = NewButton(objectName);
    const QString base = QStringLiteral(":/icons/Resource/%1-%2.png").arg(QLatin1String(picture));
    const QSize pictureSize(17, 16);
    QIcon icon;
    icon.addFile(base.arg(QStringLiteral("normal")), pictureSize, QIcon::Normal);
    icon.addFile(base.arg(QStringLiteral("hover")), pictureSize, QIcon::Active);
    icon.addFile(base.arg(QStringLiteral("pressed")), pictureSize, QIcon::Selected);
    button->setIcon(icon);
    button->setIconSize(pictureSize);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumSize(pictureSize);
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel* TitleBarFrame::NewLogo(const QString& picture)
{
    auto* label = new QLabel(this);
    const QPixmap pixmap(picture);
    label->setPixmap(pixmap);
    label->setFixedSize(pixmap.size());
    label->setScaledContents(true);
    label->setMouseTracking(true);
    return label;
}

void TitleBarFrame::CreateWidgets()
{
    if (!m_bMainWindow)
    {
        m_pLabelTitle = new QLabel(this);
        m_pLabelTitle->setAlignment(Qt::AlignCenter);
        m_pBtnClose = NewButton("closebutton");
        return;
    }

    const ShellEdition::TitleBarTraits traits = ShellEdition::TitleBar(EditionTraits::CurrentCode());
    m_bShowLogo = traits.mainLogo;
    m_bRestoreShown = traits.restoreShownAtStart;
    if (traits.topLogo)
        m_pLabelLogoTop = NewLogo(QStringLiteral(":/icons/Resource/logo_sub.png"));
    if (m_bShowLogo)
        m_pLabelLogo = NewLogo(QStringLiteral(":/icons/Resource/logo.png"));
    if (traits.subLogo)
        m_pLabelLogoSub = NewLogo(QStringLiteral(":/icons/Resource/logo_sub.png"));

    m_pBtnAbout = NewButton(traits.buttonVariant ? "aboutbtn" : "aboutbutton");
    if (traits.buttonVariant)
    {
        // Here the About button carries a caption and no picture: as wide as the caption.
        m_pBtnAbout->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_pBtnAbout->setAutoRaise(true);
        m_pBtnAbout->setMinimumSize(17, 16);
        m_pBtnAbout->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_pBtnAbout->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    if (traits.buttonVariant)
    {
        m_pBtnLanguage = NewCaptionButton("languagebutton", "language");
        m_pBtnLanguage->setPopupMode(QToolButton::DelayedPopup);
        m_pBtnSearchProto = NewCaptionButton("searchbutton", "search");
        m_pBtnSearchProto->setPopupMode(QToolButton::DelayedPopup);
    }
    m_pBtnMin = NewButton("minbutton");
    if (traits.restoreMaxButtons)
    {
        m_pBtnRestore = NewButton("restorebutton");
        m_pBtnMax = NewButton("maxbutton");
        m_pBtnRestore->setVisible(!traits.restoreHidden);
        m_pBtnMax->setVisible(!traits.maxHidden);
    }
    m_pBtnClose = NewButton("closebutton");
}

void TitleBarFrame::CreateMenus()
{
    if (!m_bMainWindow)
        return;
    const int edition = EditionTraits::CurrentCode();
    const ShellEdition::TitleBarTraits traits = ShellEdition::TitleBar(edition);

    m_pMenuMain = new QMenu(this);
    m_pMenuProtocol = new QMenu(m_pMenuMain);
    m_pMenuLanguage = new QMenu(m_pMenuMain);
    m_pActProtocol = m_pMenuProtocol->menuAction();
    m_pActLanguage = m_pMenuLanguage->menuAction();
    m_pActAbout = new QAction(m_pMenuMain);
    m_pMenuMain->addAction(m_pActProtocol);
    if (traits.languageEntry)
        m_pMenuMain->addAction(m_pActLanguage);
    m_pMenuMain->addAction(m_pActAbout);
    if (traits.searchProtoMenu)
        m_pMenuSearchProto = new QMenu(this);

    if (traits.buttonVariant)
    {
        m_pBtnLanguage->setMenu(m_pMenuLanguage);
        if (m_pMenuSearchProto)
            m_pBtnSearchProto->setMenu(m_pMenuSearchProto);
    }
    else
    {
        m_pBtnAbout->setMenu(m_pMenuMain);
    }
    RebuildMenus();
}

void TitleBarFrame::LayoutMain()
{
    const int edition = EditionTraits::CurrentCode();
    const ShellEdition::TitleBarTraits traits = ShellEdition::TitleBar(edition);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_pLabelLogoTop)
    {
        auto* top = new QHBoxLayout;
        top->setContentsMargins(20, 20, 10, 0);
        top->addWidget(m_pLabelLogoTop);
        top->addStretch();
        column->addLayout(top);
    }

    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 10, 0);
    if (m_pLabelLogo)
        row->addWidget(m_pLabelLogo);
    if (traits.stretchAfterLogo)
        row->addStretch(1);
    if (traits.stretch50)
        row->addStretch(50);
    if (traits.extraStretchAndSpace)
        row->addStretch(1);
    if (m_pLabelLogoSub)
        row->addWidget(m_pLabelLogoSub);
    if (traits.extraStretchAndSpace)
    {
        row->addStretch(1);
        row->addSpacing(100);
        row->setSpacing(20);
    }
    if (traits.stretchBeforeButtons)
        row->addStretch(1);
    if (m_pBtnLanguage)
        row->addWidget(m_pBtnLanguage);
    if (m_pBtnSearchProto)
        row->addWidget(m_pBtnSearchProto);
    row->addWidget(m_pBtnAbout);
    row->addWidget(m_pBtnMin);
    if (m_pBtnRestore)
        row->addWidget(m_pBtnRestore);
    if (m_pBtnMax)
        row->addWidget(m_pBtnMax);
    row->addWidget(m_pBtnClose);
    column->addLayout(row);
}

void TitleBarFrame::LayoutDialog()
{
    // The title label stays outside the row, at the bar's top-left corner.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->addStretch();
    row->addWidget(m_pBtnClose);
}

void TitleBarFrame::ConnectSignals()
{
    connect(m_pBtnClose, &QToolButton::clicked, this, &TitleBarFrame::OnBtnClose);
    if (!m_bMainWindow)
        return;

    const ShellEdition::TitleBarTraits traits = ShellEdition::TitleBar(EditionTraits::CurrentCode());
    for (QToolButton* button : {m_pBtnRestore, m_pBtnMax})
    {
        if (!button)
            continue;
        connect(button, &QToolButton::clicked, this, &TitleBarFrame::OnRestore);
        connect(button, &QToolButton::clicked, this, &TitleBarFrame::Restore);
    }
    connect(this, &TitleBarFrame::RestoreOrMax, this, &TitleBarFrame::OnRestore);
    if (traits.buttonVariant)
    {
        connect(m_pBtnAbout, &QToolButton::clicked, this, &TitleBarFrame::ShowAboutWindow);
        connect(m_pBtnSearchProto, &QToolButton::clicked, this, &TitleBarFrame::ShowSearchProtoWindow);
    }
    else
    {
        connect(m_pBtnAbout, &QToolButton::clicked, this, &TitleBarFrame::OnBtnInfo);
    }
    if (m_pBtnLanguage)
        connect(m_pBtnLanguage, &QToolButton::clicked, this, &TitleBarFrame::OnBtnInfo);
    connect(m_pActAbout, &QAction::triggered, this, &TitleBarFrame::ShowAboutWindow);
    connect(m_pBtnMin, &QToolButton::clicked, this, &TitleBarFrame::MinReqest);
    connect(m_pMenuLanguage, &QMenu::triggered, this, &TitleBarFrame::ChangeLanguage);
    connect(m_pMenuProtocol, &QMenu::triggered, this, &TitleBarFrame::ChangeProtocol);
    if (m_pMenuSearchProto)
        connect(m_pMenuSearchProto, &QMenu::triggered, this, &TitleBarFrame::ChangeSearchProto);
}

void TitleBarFrame::Retranslate()
{
    LKAppSetting::Instance()->AddReceiver(this);
    m_pBtnClose->setToolTip(GetLangText(9));
    if (!m_bMainWindow)
        return;

    m_pBtnMin->setToolTip(GetLangText(8));
    m_pActProtocol->setText(GetLangText(136));
    m_pMenuMain->setTitle(GetLangText(88));
    if (ShellEdition::TitleBar(EditionTraits::CurrentCode()).buttonVariant)
    {
        m_pBtnAbout->setText(GetLangText(7));
        m_pBtnLanguage->setText(GetLangText(88));
        if (m_pBtnMax)
            m_pBtnMax->setToolTip(GetLangText(164));
        if (m_pBtnRestore)
            m_pBtnRestore->setToolTip(GetLangText(165));
        m_pBtnSearchProto->setText(GetLangText(10));
    }
    else
    {
        m_pActLanguage->setText(GetLangText(88));
        m_pActAbout->setText(GetLangText(7));
    }
    RebuildMenus();
}

// Clearing a menu deletes the actions it owns, so each list of action pointers is emptied along
// with its menu. Pointers obtained earlier through the action getters are invalid after this call.
void TitleBarFrame::RebuildMenus()
{
    const LKAppSetting* settings = LKAppSetting::Instance();

    m_pMenuLanguage->clear();
    m_listLangActions.clear();
    for (int pos = 0; pos < settings->m_vecLangIndex.size(); ++pos)
    {
        const int file = settings->m_vecLangIndex[pos];
        // m_vecLangIndex turns a menu position into an index in m_vecLangNameId: with {2, 0}, the
        // first entry is named by m_vecLangNameId[2]. An index outside that list falls back to
        // text 89. The check mark compares the position, which is also what ChangeLanguage passes
        // on.
        const int nameId = file >= 0 && file < settings->m_vecLangNameId.size()
                               ? settings->m_vecLangNameId[file]
                               : TextId(89);
        QAction* action = m_pMenuLanguage->addAction(GetLangText(nameId));
        action->setCheckable(true);
        action->setChecked(pos == settings->m_nCurLang);
        m_listLangActions.append(action);
    }

    m_pMenuProtocol->clear();
    m_listProtoActions.clear();
    // Read once, so that the entries are compared with the same value even if the setting changes
    // during the loop. The mark goes by protocol value, whereas ChangeProtocol passes on the
    // position in the list.
    const int current = settings->m_nCurProtocol.load();
    for (int value : settings->m_vecProtocol)
    {
        QAction* action = m_pMenuProtocol->addAction(GetLangText(value == PROTOCOL_WEB_API ? 239 : 238));
        action->setCheckable(true);
        action->setChecked(value == current);
        m_listProtoActions.append(action);
    }

    if (m_pMenuSearchProto)
    {
        m_pMenuSearchProto->clear();
        m_listSearchActions.clear();
        for (int pos = 0; pos < 2; ++pos)
        {
            QAction* action = m_pMenuSearchProto->addAction(GetLangText(pos == 0 ? 305 : 306));
            action->setCheckable(true);
            action->setChecked(pos == settings->m_nSearchProto);
            m_listSearchActions.append(action);
        }
    }
}

void TitleBarFrame::SetTitle(const QString& title)
{
    if (!m_pLabelTitle)
        return;
    m_pLabelTitle->setText(title);
    const int width = ShellEdition::TitleMinWidth(EditionTraits::CurrentCode());
    if (width > 0)
        m_pLabelTitle->setMinimumWidth(width);
}

void TitleBarFrame::OnBtnClose()
{
    emit CloseRequest(-1);
}

void TitleBarFrame::OnBtnInfo()
{
    if (ShellEdition::TitleBar(EditionTraits::CurrentCode()).buttonVariant)
    {
        m_pBtnLanguage->showMenu();
        m_pBtnLanguage->setText(GetLangText(88));
        m_pBtnAbout->setText(GetLangText(7));
    }
    else
    {
        m_pBtnAbout->showMenu();
    }
}

void TitleBarFrame::ShowSearchProtoWindow()
{
    if (!ShellEdition::TitleBar(EditionTraits::CurrentCode()).buttonVariant)
        return;
    m_pBtnSearchProto->showMenu();
    m_pBtnSearchProto->setText(GetLangText(10));
}

void TitleBarFrame::OnRestore()
{
    if (!m_pBtnRestore || !m_pBtnMax)
        return;
    // The flag still holds the old state here: with false, the restore button appears, the
    // maximise button disappears and the flag becomes true. A second call undoes this.
    m_pBtnRestore->setVisible(!m_bRestoreShown);
    m_pBtnMax->setVisible(m_bRestoreShown);
    m_bRestoreShown = !m_bRestoreShown;
}

void TitleBarFrame::ChangeLanguage(QAction* action)
{
    const int position = CheckOnly(m_listLangActions, action);
    if (position < 0)
        return;
    QFont font;
    font.setFamily(ShellEdition::LanguageFontFamily(EditionTraits::CurrentCode(), position));
    QApplication::setFont(font);
    LKAppSetting::Instance()->SetLanguage(position);
}

void TitleBarFrame::ChangeProtocol(QAction* action)
{
    const int position = CheckOnly(m_listProtoActions, action);
    if (position >= 0)
        LKAppSetting::Instance()->SetProtocol(position);
}

void TitleBarFrame::ChangeSearchProto(QAction* action)
{
    const int position = CheckOnly(m_listSearchActions, action);
    if (position >= 0)
        LKAppSetting::Instance()->SetSearchProtocol(position);
}

void TitleBarFrame::ShowAboutWindow()
{
    const int edition = EditionTraits::CurrentCode();
    auto* box = new LKMessageBox(ShellEdition::AboutText(edition, LKAppSetting::Instance()->m_strVersion),
                                 this, LKMessageBox::BUTTONS_NONE, LKMessageBox::ICON_ABOUT_LOGO);
    box->setStyleSheet(QStringLiteral("border:none;"));
    BaseDialog dialog(box, GetLangText(ShellEdition::AboutTitleId(edition)), this);
    dialog.setStyleSheet(BaseDialog::FrameBorderStyle(ShellEdition::AboutBorderStyle(edition)));
    dialog.exec();
    delete box;
}

void TitleBarFrame::customEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == EVENT_LANGUAGE_CHANGED || type == EVENT_PROTOCOL_CHANGED)
    {
        Retranslate();
    }
    else if (!m_pMenuMain)
    {
        return;
    }
    else if (type == EVENT_MENU_ENABLE || type == EVENT_MENU_DISABLE)
    {
        m_pMenuMain->setEnabled(type == EVENT_MENU_ENABLE);
    }
    else if (type == EVENT_MENU_ADD_PROTOCOL)
    {
        m_pMenuMain->removeAction(m_pActLanguage);
        m_pMenuMain->removeAction(m_pActAbout);
        m_pMenuMain->addAction(m_pActProtocol);
        if (ShellEdition::TitleBar(EditionTraits::CurrentCode()).languageEntry)
            m_pMenuMain->addAction(m_pActLanguage);
        m_pMenuMain->addAction(m_pActAbout);
    }
    else if (type == EVENT_MENU_REMOVE_PROTOCOL)
    {
        m_pMenuMain->removeAction(m_pActProtocol);
    }
}

void TitleBarFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_bDragging = true;
        m_ptPress = event->pos();
    }
    event->ignore(); // the main window moves itself on the same events
}

void TitleBarFrame::mouseMoveEvent(QMouseEvent* event)
{
    // The press point is relative to the bar, so the difference is the bar's new top-left corner
    // on the screen: pressed at (30, 10) with the cursor now at (530, 210), the bar belongs at
    // (500, 200). The flag is needed because mouse tracking also delivers moves with no button
    // held.
    if (m_bDragging)
        emit TitleMoveRequest(event->globalPos() - m_ptPress);
    event->ignore();
}

void TitleBarFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
    event->ignore();
}
