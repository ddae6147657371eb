#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>

class QAction;
class QEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QToolButton;

// Self-drawn title bar of the frameless windows. Main-window mode: logos, the menu button
// with the protocol and language menus and the About box, minimise, restore, maximise and
// close. Dialog mode: the dialog's title and a close button.
class TitleBarFrame : public QFrame
{
    Q_OBJECT

public:
    // The mode is fixed here for the bar's lifetime; passing false gives a bar without menus.
    TitleBarFrame(QWidget* parent, bool mainWindow);
    ~TitleBarFrame() override;

    void SetTitle(const QString& title);

    // Widgets and menus, for the window that carries the bar (and for tests); null when the
    // edition or mode does not build them.
    QToolButton* MenuButton() const { return m_pBtnAbout; }
    QToolButton* LanguageButton() const { return m_pBtnLanguage; }
    QToolButton* SearchProtoButton() const { return m_pBtnSearchProto; }
    QToolButton* MinButton() const { return m_pBtnMin; }
    QToolButton* RestoreButton() const { return m_pBtnRestore; }
    QToolButton* MaxButton() const { return m_pBtnMax; }
    QToolButton* CloseButton() const { return m_pBtnClose; }
    QLabel* TitleLabel() const { return m_pLabelTitle; }
    QLabel* LogoLabel() const { return m_pLabelLogo; }
    QLabel* LogoSubLabel() const { return m_pLabelLogoSub; }
    QLabel* LogoTopLabel() const { return m_pLabelLogoTop; }
    QMenu* MainMenu() const { return m_pMenuMain; }
    QMenu* LanguageMenu() const { return m_pMenuLanguage; }
    QMenu* ProtocolMenu() const { return m_pMenuProtocol; }
    QMenu* SearchProtoMenu() const { return m_pMenuSearchProto; }
    QAction* LanguageEntry() const { return m_pActLanguage; }
    QAction* AboutEntry() const { return m_pActAbout; }
    QAction* ProtocolEntry() const { return m_pActProtocol; }
    // References to live lists: a language or protocol change deletes these actions and fills the
    // lists with new ones, so the pointers must not be kept.
    const QList<QAction*>& LanguageActions() const { return m_listLangActions; }
    const QList<QAction*>& ProtocolActions() const { return m_listProtoActions; }
    const QList<QAction*>& SearchProtoActions() const { return m_listSearchActions; }
    bool IsRestoreShown() const { return m_bRestoreShown; }

signals:
    void CloseRequest(int code);
    void MinReqest();
    void Restore();
    // Swaps the restore and maximise buttons when emitted, unlike Restore, which reports a click
    // on one of them.
    void RestoreOrMax();
    // The position is the screen point for the bar's top-left corner, not a distance moved.
    void TitleMoveRequest(QPoint position);

public slots:
    void OnBtnInfo();
    void OnBtnClose();
    void OnRestore();
    void ChangeLanguage(QAction* action);
    void ShowAboutWindow();
    void ChangeProtocol(QAction* action);
    void ShowSearchProtoWindow();
    void ChangeSearchProto(QAction* action);

protected:
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateWidgets();
    void CreateMenus();
    void LayoutMain();
    void LayoutDialog();
    void ConnectSignals();
    void Retranslate();
    void RebuildMenus();
    QToolButton* NewButton(const char* objectName);
    QToolButton* NewCaptionButton(const char* objectName, const char* picture);
    QLabel* NewLogo(const QString& picture);

    QLabel* m_pLabelLogoTop = nullptr;
    QLabel* m_pLabelLogo = nullptr;
    QLabel* m_pLabelLogoSub = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QToolButton* m_pBtnAbout = nullptr;
    QToolButton* m_pBtnLanguage = nullptr;
    QToolButton* m_pBtnMin = nullptr;
    QToolButton* m_pBtnRestore = nullptr;
    QToolButton* m_pBtnClose = nullptr;
    QToolButton* m_pBtnMax = nullptr;
    QToolButton* m_pBtnSearchProto = nullptr;
    bool m_bMainWindow = false;
    bool m_bDragging = false;
    // Follows the edition in main-window mode; a dialog bar keeps true without having a logo.
    bool m_bShowLogo = true;
    // Flipped by OnRestore; true stands for the restore button being the one on show.
    bool m_bRestoreShown = false;
    // Press point relative to the bar, meaningful while m_bDragging is true.
    QPoint m_ptPress;
    QMenu* m_pMenuMain = nullptr;
    QMenu* m_pMenuLanguage = nullptr;
    QMenu* m_pMenuProtocol = nullptr;
    QMenu* m_pMenuSearchProto = nullptr;
    QAction* m_pActLanguage = nullptr;
    QAction* m_pActAbout = nullptr;
    QAction* m_pActProtocol = nullptr;
    // Same order as the menu entries, since a slot turns an action's place here into the position
    // it passes to the settings.
    QList<QAction*> m_listLangActions;
    QList<QAction*> m_listProtoActions;
    QList<QAction*> m_listSearchActions;
};
