/*
 * Tests the title bar in its two forms, main window and dialog, and how the main window reacts to
 * it. init() loads edition 0 with ENU.xml and CHS.xml again before each case, so cases may change
 * the edition, language or protocol and leave them so. A typical case triggers a menu action or
 * sends an event, calls Flush so that queued notices arrive, and then reads the widgets, the
 * settings object or config.xml. The first letter of a text tells which language file it came
 * from.
 */
#include "ModalHelper.h"
#include "ShellTestEnv.h"

#include "app/BaseDialog.h"
#include "app/LKMessageBox.h"
#include "app/TitleBarFrame.h"
#include "core/LKAppSetting.h"
#include "pages/MainFrame.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace
{
const QStringList kEnuChs = {QStringLiteral("ENU.xml"), QStringLiteral("CHS.xml")};
// Positions 0, 1 and 2 give texts starting with G, K and J; the expected texts and fonts rely on
// this order.
const QStringList kOwnThree = {QStringLiteral("ENG.xml"), QStringLiteral("KOR.xml"),
                               QStringLiteral("JPN.xml")};

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        texts << action->text();
    return texts;
}

// Gives a position within the list, not a protocol or language code, and -1 when nothing is
// checked.
int CheckedPosition(const QList<QAction*>& actions)
{
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isChecked())
            return i;
    return -1;
}

// The main menu's entries by what they are.
QString Entries(const TitleBarFrame& bar)
{
    // Entries are recognised by their action, not their text, so the result is the same in every
    // language. An action that is none of the three gives "?" and fails the comparison.
    QStringList names;
    for (QAction* action : bar.MainMenu()->actions())
        names << (action == bar.ProtocolEntry()   ? "protocol"
                  : action == bar.LanguageEntry() ? "language"
                  : action == bar.AboutEntry()    ? "about"
                                                  : "?");
    return names.join(QLatin1Char(','));
}

// Delivers the events queued so far. The tests do not return to an event loop between a change and
// its check, so without this the bar would still show the old state.
void Flush()
{
    QCoreApplication::sendPostedEvents();
}
} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and before every data row. Cases that call no
    // Load of their own rely on edition 0 with English texts.
    void init();
    void mainModeWidgets_data();
    void mainModeWidgets();
    void buttonsEmitSignals();
    void restoreAndMaximiseSwap();
    void protocolMenu_data();
    void protocolMenu();
    void languageChangeRetextsWindow();
    void fontFollowsLanguage_data();
    void fontFollowsLanguage();
    void searchProtocolKeptAcrossLanguageChange();
    void aboutBox_data();
    void aboutBox();
    void dialogModeTitle_data();
    void dialogModeTitle();
    void menuEvents();
    void dragEmitsMoveRequest();
    void leavesReceiversWhenDestroyed();
    void mainFrameWindowButtons();
    void captionButtonsFitTheirText_data();
    void captionButtonsFitTheirText();

private:
    ShellTestEnv m_env;
};

void TestTitleBar::init()
{
    m_env.Load(0, kEnuChs);
}

void TestTitleBar::mainModeWidgets_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("labels");  // top, logo, sub
    QTest::addColumn<QString>("buttons"); // visible buttons, left to right
    QTest::addColumn<QString>("entries");
    // This is the bar's state and not the presence of a button: edition 0 expects true although
    // neither restorebutton nor maxbutton is among its visible buttons.
    QTest::addColumn<bool>("restoreShown");
    QTest::newRow("0") << 0 << kEnuChs << "logo"
                       << "aboutbutton,minbutton,closebutton"
                       << "protocol,language,about" << true;
    QTest::newRow("2 top logo") << 2 << QStringList{"GER.xml"} << "top,logo"
                                << "aboutbutton,minbutton,closebutton"
                                << "protocol,language,about" << true;
    QTest::newRow("3 second logo") << 3 << kEnuChs << "logo,sub"
                                   << "aboutbutton,minbutton,closebutton"
                                   << "protocol,language,about" << true;
    QTest::newRow("20 button variant")
        << 20 << kOwnThree << "sub"
        << "languagebutton,searchbutton,aboutbtn,minbutton,maxbutton,closebutton"
        << "protocol,language,about" << false;
    // The one row here that shows restorebutton, which is why restoreAndMaximiseSwap uses this
    // edition.
    QTest::newRow("34 restore first") << 34 << kOwnThree << "logo,sub"
                                      << "aboutbutton,minbutton,restorebutton,closebutton"
                                      << "protocol,language,about" << true;
    QTest::newRow("42 button variant")
        << 42 << kOwnThree << "sub"
        << "languagebutton,searchbutton,aboutbtn,minbutton,maxbutton,closebutton"
        << "protocol,language,about" << false;
    // Two language files are offered, yet the menu has no language entry: the edition decides
    // this, not the number of files.
    QTest::newRow("51 no language entry") << 51 << kEnuChs << "logo"
                                          << "aboutbutton,minbutton,closebutton"
                                          << "protocol,about" << true;
}

void TestTitleBar::mainModeWidgets()
{
    QFETCH(int, edition);
    QFETCH(QStringList, files);
    QFETCH(QString, labels);
    QFETCH(QString, buttons);
    QFETCH(QString, entries);
    QFETCH(bool, restoreShown);

    // Has to come before the bar is made, because the constructor chooses the widgets by edition.
    m_env.Load(edition, files);
    QWidget window;
    auto* bar = new TitleBarFrame(&window, true);
    // Shown at a fixed, generous width so that the layout gives each button its own place; the
    // order is read from those places.
    window.resize(1000, 50);
    bar->resize(1000, 50);
    window.show();

    QStringList shownLabels;
    // A logo label that the edition does not use is null, not hidden.
    if (bar->LogoTopLabel())
        shownLabels << "top";
    if (bar->LogoLabel())
        shownLabels << "logo";
    if (bar->LogoSubLabel())
        shownLabels << "sub";
    QCOMPARE(shownLabels.join(QLatin1Char(',')), labels);
    for (QLabel* label : {bar->LogoTopLabel(), bar->LogoLabel(), bar->LogoSubLabel()})
        if (label)
            QVERIFY(!label->pixmap()->isNull());

    // Visibility is asked relative to the bar, so it depends on what the bar hides and not on the
    // state of the window around it.
    QList<QToolButton*> visible;
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->isVisibleTo(bar))
            visible << button;
    // findChildren goes by the object tree, which need not match the screen, so the buttons are
    // sorted by their x position.
    std::sort(visible.begin(), visible.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (QToolButton* button : visible)
    {
        names << button->objectName();
        // The caption buttons grow with their caption (captionButtonsFitTheirText).
        if (button != bar->LanguageButton() && button != bar->SearchProtoButton() &&
            button->objectName() != QLatin1String("aboutbtn"))
            QCOMPARE(button->size(), QSize(17, 16));
    }
    QCOMPARE(names.join(QLatin1Char(',')), buttons);
    QCOMPARE(Entries(*bar), entries);
    QCOMPARE(bar->IsRestoreShown(), restoreShown);
    QCOMPARE(bar->objectName(), QStringLiteral("TitleBarFrame"));
}

// The two editions whose bar has language and search buttons with a caption beside the picture.
void TestTitleBar::captionButtonsFitTheirText_data()
{
    QTest::addColumn<int>("edition");
    QTest::newRow("20") << 20;
    QTest::newRow("42") << 42;
}

void TestTitleBar::captionButtonsFitTheirText()
{
    QFETCH(int, edition);
    // KOR.xml comes first and ENG.xml second, so the first round measures K captions and the
    // second G captions.
    m_env.Load(edition, {QStringLiteral("KOR.xml"), QStringLiteral("ENG.xml")});
    QWidget window;
    auto* bar = new TitleBarFrame(&window, true);
    window.resize(1000, 50);
    bar->resize(1000, 50);
    window.show();
    // Sizes are meaningful once the window is up and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The second round repeats the checks after the language change at the end of the first, as
    // new captions need new widths. The change at the end of the second round picks the language
    // already in use, and nothing is measured after it.
    for (int round = 0; round < 2; ++round)
    {
        for (QToolButton* button : {bar->LanguageButton(), bar->SearchProtoButton()})
        {
            QVERIFY(button);
            QVERIFY(!button->text().isEmpty());
            // The 17 x 16 picture and the whole caption beside it, neither over the other.
            QCOMPARE(button->iconSize(), QSize(17, 16));
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            const QFontMetrics metrics(button->font());
            // Picture width plus text width: a caption 30 wide needs 47, and the hint has to be
            // larger still, so that the two do not touch.
            const int needed = 17 + metrics.horizontalAdvance(button->text());
            QVERIFY2(button->sizeHint().width() > needed, qPrintable(QStringLiteral("%1: hint %2, needs %3")
                                                                         .arg(button->objectName())
                                                                         .arg(button->sizeHint().width())
                                                                         .arg(needed)));
            // The taller of the picture and one line of text decides the height.
            QVERIFY(button->sizeHint().height() >= qMax(16, metrics.height()));
            // Laid out at its full hint (once the layout has run again): nothing clipped.
            QTRY_VERIFY(button->width() >= button->sizeHint().width());
            // Tried repeatedly for a while, because a language change takes effect on the geometry
            // only when the layout runs again.
            QTRY_VERIFY(button->height() >= button->sizeHint().height());
        }
        // The About button of these editions: a caption alone, whole.
        QToolButton* about = bar->MenuButton();
        QVERIFY(!about->text().isEmpty());
        // No picture is counted here, so the hint has to exceed the text width alone.
        const int aboutText = QFontMetrics(about->font()).horizontalAdvance(about->text());
        QVERIFY2(
            about->sizeHint().width() > aboutText,
            qPrintable(QStringLiteral("hint %1, text %2").arg(about->sizeHint().width()).arg(aboutText)));
        QTRY_VERIFY(about->width() >= about->sizeHint().width());
        bar->LanguageActions().at(1)->trigger();
        Flush();
    }
}

void TestTitleBar::buttonsEmitSignals()
{
    TitleBarFrame bar(nullptr, true);
    QSignalSpy close(&bar, &TitleBarFrame::CloseRequest);
    QSignalSpy minimise(&bar, &TitleBarFrame::MinReqest);
    bar.show();
    QTest::mouseClick(bar.CloseButton(), Qt::LeftButton);
    QTest::mouseClick(bar.MinButton(), Qt::LeftButton);
    // mouseClick delivers directly and the spies record at once, so no Flush is needed.
    QCOMPARE(close.count(), 1);
    // A click on the close button sends -1 as the signal's argument.
    QCOMPARE(close.first().first().toInt(), -1);
    QCOMPARE(minimise.count(), 1);
    QCOMPARE(bar.CloseButton()->toolTip(), QStringLiteral("E9"));
    QCOMPARE(bar.MinButton()->toolTip(), QStringLiteral("E8"));
}

void TestTitleBar::restoreAndMaximiseSwap()
{
    // In this edition one of the two buttons is visible at a time; in edition 0 neither would be,
    // and the clicks would have no target.
    m_env.Load(34, kOwnThree);
    TitleBarFrame bar(nullptr, true);
    bar.show();
    QSignalSpy restore(&bar, &TitleBarFrame::Restore);
    QVERIFY(bar.RestoreButton()->isVisible() && !bar.MaxButton()->isVisible());

    QTest::mouseClick(bar.RestoreButton(), Qt::LeftButton);
    // One click does two things: it asks the window through Restore and swaps the buttons.
    QCOMPARE(restore.count(), 1);
    QVERIFY(!bar.RestoreButton()->isVisible() && bar.MaxButton()->isVisible());

    QTest::mouseClick(bar.MaxButton(), Qt::LeftButton);
    // Both buttons emit the same signal; the receiver is not told which of them was pressed.
    QCOMPARE(restore.count(), 2);
    QVERIFY(bar.RestoreButton()->isVisible() && !bar.MaxButton()->isVisible());

    // The window's double click swaps them without a Restore of its own.
    emit bar.RestoreOrMax();
    // Still 2: RestoreOrMax brings the bar into line with a window that has already changed, so a
    // Restore here would toggle the window again.
    QCOMPARE(restore.count(), 2);
    QVERIFY(!bar.RestoreButton()->isVisible() && bar.MaxButton()->isVisible());
}

void TestTitleBar::protocolMenu_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("files");
    // The value written to curpro, where -1 writes no attribute. The last column is a menu
    // position instead: edition 47 saves 1, but its only entry stands at position 0.
    QTest::addColumn<int>("saved");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("checked");
    QTest::newRow("0: both, web API current") << 0 << kEnuChs << 0 << QStringList{"E239", "E238"} << 0;
    QTest::newRow("0: saved private protocol") << 0 << kEnuChs << 1 << QStringList{"E239", "E238"} << 1;
    // With nothing saved, this edition starts on the second entry, while the saved values 0 and 1
    // in the rows above select the entry themselves.
    QTest::newRow("6: private protocol by default")
        << 6 << QStringList{"RUS.xml"} << -1 << QStringList{"X239", "X238"} << 1;
    QTest::newRow("47: one entry") << 47 << kEnuChs << 1 << QStringList{"E239"} << 0;
    // The saved 0 belongs to a protocol this edition does not offer, so its only entry is checked
    // all the same.
    QTest::newRow("22: private protocol only") << 22 << kEnuChs << 0 << QStringList{"E238"} << 0;
}

void TestTitleBar::protocolMenu()
{
    QFETCH(int, edition);
    QFETCH(QStringList, files);
    QFETCH(int, saved);
    QFETCH(QStringList, texts);
    QFETCH(int, checked);

    m_env.Load(edition, files, 0, saved);
    TitleBarFrame bar(nullptr, true);
    QCOMPARE(Texts(bar.ProtocolActions()), texts);
    QCOMPARE(CheckedPosition(bar.ProtocolActions()), checked);

    // Choosing the other entry goes through the settings object and survives a rebuild.
    const int other = texts.size() - 1 - checked;
    // With two entries, other is the opposite position: 2 - 1 - 0 = 1, or 2 - 1 - 1 = 0. With one
    // entry it is 1 - 1 - 0 = 0, the entry already checked, and no change of protocol is expected.
    const int before = LKAppSetting::Instance()->m_nCurProtocol.load();
    bar.ProtocolActions().at(other)->trigger();
    Flush();
    // The list is fetched anew, because the menu may have been rebuilt and the actions read
    // earlier may no longer exist.
    QCOMPARE(CheckedPosition(bar.ProtocolActions()), other);
    if (other != checked)
        QVERIFY(LKAppSetting::Instance()->m_nCurProtocol.load() != before);
}

// Follows one choice all the way: menu action, settings object, config.xml, and back to the window
// title, menus and tooltips.
void TestTitleBar::languageChangeRetextsWindow()
{
    MainFrame frame;
    frame.show();
    TitleBarFrame* bar = frame.TitleBar();
    QCOMPARE(frame.windowTitle(), QStringLiteral("E0"));
    // The language names are themselves texts of the current table (89 and 93), so they change
    // with the language as well.
    QCOMPARE(Texts(bar->LanguageActions()), (QStringList{"E89", "E93"}));
    QCOMPARE(bar->AboutEntry()->text(), QStringLiteral("E7"));

    bar->LanguageActions().at(1)->trigger();
    Flush();
    QCOMPARE(frame.windowTitle(), QStringLiteral("C0"));
    QCOMPARE(bar->AboutEntry()->text(), QStringLiteral("C7"));
    QCOMPARE(bar->LanguageEntry()->text(), QStringLiteral("C88"));
    QCOMPARE(bar->ProtocolEntry()->text(), QStringLiteral("C136"));
    QCOMPARE(Texts(bar->LanguageActions()), (QStringList{"C89", "C93"}));
    // The check mark has to move to the new language although the entries were given new texts.
    QCOMPARE(CheckedPosition(bar->LanguageActions()), 1);
    QCOMPARE(bar->CloseButton()->toolTip(), QStringLiteral("C9"));
    // The choice is in the file as soon as it has been made, not just when the program ends.
    QVERIFY(m_env.ConfigFileText().contains(QStringLiteral("cursel=\"1\"")));

    // Going back shows that the entries still work after the first change and that the file is
    // written a second time.
    bar->LanguageActions().at(0)->trigger();
    Flush();
    QCOMPARE(frame.windowTitle(), QStringLiteral("E0"));
    QVERIFY(m_env.ConfigFileText().contains(QStringLiteral("cursel=\"0\"")));
}

void TestTitleBar::fontFollowsLanguage_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("family");
    QTest::newRow("20, third language") << 20 << 2 << "Meiryo";
    QTest::newRow("20, first language") << 20 << 0 << "Arial";
    // The same third file as in the first row, but Arial: the font depends on the edition as well
    // as on the language.
    QTest::newRow("37, third language") << 37 << 2 << "Arial";
}

void TestTitleBar::fontFollowsLanguage()
{
    QFETCH(int, edition);
    QFETCH(int, position);
    QFETCH(QString, family);

    m_env.Load(edition, kOwnThree);
    TitleBarFrame bar(nullptr, true);
    // A font that no row expects, so that Arial in the result was really set by the choice and is
    // not left over. The "first language" row also shows that choosing the language already in use
    // sets the font.
    QApplication::setFont(QFont(QStringLiteral("Courier")));
    bar.LanguageActions().at(position)->trigger();
    Flush();
    // family() gives the name that was asked for, so the check holds even where the font is not
    // installed.
    QCOMPARE(QApplication::font().family(), family);
    QCOMPARE(LKAppSetting::Instance()->m_nCurLang, position);
}

void TestTitleBar::searchProtocolKeptAcrossLanguageChange()
{
    m_env.Load(42, {QStringLiteral("KOR.xml"), QStringLiteral("ENG.xml")});
    TitleBarFrame bar(nullptr, true);
    QCOMPARE(Texts(bar.SearchProtoActions()), (QStringList{"K305", "K306"}));
    QCOMPARE(CheckedPosition(bar.SearchProtoActions()), 0);
    QCOMPARE(bar.SearchProtoButton()->text(), QStringLiteral("K10"));

    bar.SearchProtoActions().at(1)->trigger();
    // Read without Flush: the settings object takes the value during the trigger itself.
    QCOMPARE(LKAppSetting::Instance()->m_nSearchProto, 1);
    bar.LanguageActions().at(1)->trigger();
    Flush();
    QCOMPARE(Texts(bar.SearchProtoActions()), (QStringList{"G305", "G306"}));
    // The texts changed from K to G, but the second entry stays checked, as the choice is kept in
    // the settings object and not in the menu.
    QCOMPARE(CheckedPosition(bar.SearchProtoActions()), 1);
    // Put back by hand: the settings object is shared by all cases, and the config.xml that Load
    // writes names no search protocol.
    LKAppSetting::Instance()->SetSearchProtocol(0);
}

// The texts show how the box is put together: text 3 is followed by the version from config.xml,
// giving "E3V9.8.7" for edition 0. The other rows put texts 0 and 2 before it, in an order and
// with line breaks that depend on the edition.
void TestTitleBar::aboutBox_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("border");
    QTest::newRow("0") << 0 << kEnuChs << "E7"
                       << "E3V9.8.7"
                       << "border:1px solid rgb(134, 134, 134);";
    QTest::newRow("16 own title") << 16 << QStringList{"ENG.xml"} << "G126"
                                  << "G0\nG2\n\nG3V9.8.7"
                                  << "border:1px solid rgb(134, 134, 134);";
    QTest::newRow("20 About button") << 20 << kOwnThree << "G7"
                                     << "G2G0\n\nG3V9.8.7"
                                     << "border:1px solid rgb(134, 134, 134);";
    QTest::newRow("58 red border") << 58 << kEnuChs << "E7"
                                   << "E2E0\n\nE3V9.8.7"
                                   << "border:1px solid rgb(222,31,38);";
}

void TestTitleBar::aboutBox()
{
    QFETCH(int, edition);
    QFETCH(QStringList, files);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, border);

    m_env.Load(edition, files);
    TitleBarFrame bar(nullptr, true);
    bar.show();
    // Set inside the action and read after the box has closed, so it has to notice the deletion.
    QPointer<LKMessageBox> box;
    WhenModal(
        [&](QWidget* modal)
        {
            auto* dialog = qobject_cast<BaseDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->TitleBar()->TitleLabel()->text(), title);
            // The expected value goes through the same helper as the dialog's own style sheet, so
            // the row needs to name just the border.
            QCOMPARE(dialog->styleSheet(), BaseDialog::FrameBorderStyle(border));
            box = dialog->findChild<LKMessageBox*>();
            QVERIFY(box);
            QCOMPARE(box->TextLabel()->text(), text);
            // The box has no buttons, which leaves the title-bar close used below as the way to
            // end it.
            QVERIFY(!box->OkButton() && !box->CancelButton());
            QCOMPARE(box->IconLabel()->pixmap()->toImage(),
                     QPixmap(QStringLiteral(":/icons/Resource/about-logo.png")).toImage());
            QTest::mouseClick(dialog->TitleBar()->CloseButton(), Qt::LeftButton);
        });
    // In edition 20 a click on the button opens the About box directly; the other rows go through
    // the menu entry. Either call returns only after the box has been closed.
    if (edition == 20)
        QTest::mouseClick(bar.MenuButton(), Qt::LeftButton);
    else
        bar.AboutEntry()->trigger();
    QVERIFY(box.isNull()); // closed and deleted
}

void TestTitleBar::dialogModeTitle_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("width");
    QTest::newRow("0") << 0 << 150;
    QTest::newRow("16") << 16 << 120;
    QTest::newRow("57") << 57 << 240;
    // 100 is the width Qt gives a child widget that has not been resized, so this edition sets no
    // width of its own.
    QTest::newRow("3 keeps the default") << 3 << 100;
}

void TestTitleBar::dialogModeTitle()
{
    QFETCH(int, edition);
    QFETCH(int, width);

    // Set directly, as no texts or files are needed here; init() loads edition 0 again before the
    // next row.
    LKAppSetting::Instance()->m_nCompany = edition;
    TitleBarFrame bar(nullptr, false);
    bar.SetTitle(QStringLiteral("Title"));
    bar.show();
    QCOMPARE(bar.TitleLabel()->text(), QStringLiteral("Title"));
    QCOMPARE(bar.TitleLabel()->width(), width);
    QCOMPARE(bar.TitleLabel()->pos(), QPoint(0, 0));
    // The main window's widgets are not created at all in this mode, so their accessors return
    // null and callers have to check them.
    QVERIFY(!bar.MenuButton() && !bar.MinButton() && !bar.MainMenu());
    QVERIFY(bar.CloseButton());
}

void TestTitleBar::menuEvents()
{
    TitleBarFrame bar(nullptr, true);
    // Posted events have to come from new, since the event queue deletes them after delivery. 1016
    // disables the menu and 1015 enables it again.
    QCoreApplication::postEvent(&bar, new QEvent(QEvent::Type(1016)));
    Flush();
    QVERIFY(!bar.MainMenu()->isEnabled());
    QCoreApplication::postEvent(&bar, new QEvent(QEvent::Type(1015)));
    Flush();
    QVERIFY(bar.MainMenu()->isEnabled());
    QCoreApplication::postEvent(&bar, new QEvent(QEvent::Type(1021)));
    Flush();
    // 1021 takes the protocol entry out of the menu altogether, rather than disabling it.
    QCOMPARE(Entries(bar), QStringLiteral("language,about"));
    QCoreApplication::postEvent(&bar, new QEvent(QEvent::Type(1020)));
    Flush();
    // 1020 brings the entry back to its old place in front of the language entry, not to the end
    // of the menu.
    QCOMPARE(Entries(bar), QStringLiteral("protocol,language,about"));
}

void TestTitleBar::dragEmitsMoveRequest()
{
    TitleBarFrame bar(nullptr, true);
    bar.show();
    QSignalSpy moves(&bar, &TitleBarFrame::TitleMoveRequest);
    // The press is remembered by its position within the bar, (30, 10); its global position does
    // not enter the result.
    QMouseEvent down(QEvent::MouseButtonPress, QPoint(30, 10), QPoint(130, 110), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &down);
    // The local position is a plain (0, 0) because the move is judged by its global position,
    // (300, 200).
    QMouseEvent move(QEvent::MouseMove, QPoint(0, 0), QPoint(300, 200), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    QVERIFY(!move.isAccepted()); // the window behind the bar sees the event as well
    QMouseEvent up(QEvent::MouseButtonRelease, QPoint(0, 0), QPoint(300, 200), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(&bar, &up);
    // The same move sent again after the release must add no signal, so the count stays at 1.
    QApplication::sendEvent(&bar, &move);
    QCOMPARE(moves.count(), 1);
    // Global pointer minus grip point: 300 - 30 = 270 and 200 - 10 = 190, which is where the
    // window's corner should go.
    QCOMPARE(moves.first().first().toPoint(), QPoint(270, 190));
}

void TestTitleBar::leavesReceiversWhenDestroyed()
{
    auto* bar = new TitleBarFrame(nullptr, true);
    // The bar enters itself in the list when constructed and has to leave it when destroyed; the
    // settings object would otherwise send later changes to a deleted widget.
    QVERIFY(LKAppSetting::Instance()->Receivers().contains(bar));
    delete bar;
    QVERIFY(!LKAppSetting::Instance()->Receivers().contains(bar));
    // A language change afterwards reaches nobody that is gone.
    LKAppSetting::Instance()->SetLanguage(1);
    // Delivers what the language change queued, so an event for the deleted bar would come to
    // light here and not in some later case.
    Flush();
}

void TestTitleBar::mainFrameWindowButtons()
{
    MainFrame frame;
    frame.show();
    QVERIFY(frame.IsMaximized()); // every edition but 20 and 40 opens maximised
    QVERIFY(frame.Stack());
    // Twice the 25 of a dialog's bar. The double click below, at y = 25, therefore lands halfway
    // down the strip.
    QCOMPARE(frame.TitleBar()->height(), 50);

    // Double click on the title strip toggles; the close button closes the window.
    QTest::mouseDClick(frame.TitleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 25));
    // The window opened maximised, so one double click has to leave that state.
    QVERIFY(!frame.IsMaximized());
    // Covers the whole chain: the click makes the bar emit its close request, and the main window
    // answers by closing.
    QTest::mouseClick(frame.TitleBar()->CloseButton(), Qt::LeftButton);
    QVERIFY(!frame.isVisible());
}

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// signals and slots to link.
QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
