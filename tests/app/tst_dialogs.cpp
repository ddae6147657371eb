/*
 * Tests the message box, the frameless dialog that hosts it and the route a refusal takes to the
 * user. Most cases build a content widget, wrap it in a BaseDialog and then either inspect it or
 * run exec(). Since exec() blocks, the click or signal that ends it is arranged beforehand,
 * through WhenModal or a timer. One ShellTestEnv is loaded once for all cases, so a case that
 * changes the edition, the texts or the application's style sheet puts them back itself.
 */
#include "ModalHelper.h"
#include "ShellTestEnv.h"

#include "app/BaseDialog.h"
#include "app/LKMessageBox.h"
#include "app/MessageSink.h"
#include "app/TitleBarFrame.h"
#include "core/LKAppSetting.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace
{
// Loads through QPixmap because the labels hold pixmaps too: both sides of a comparison then go
// through the same conversion to QImage.
QImage Picture(const QString& path)
{
    return QPixmap(path).toImage();
}

// Content that hands an object back, as a dialog asking for a value would.
class HandBackFrame : public BaseDialogFrame
{
public:
    using BaseDialogFrame::BaseDialogFrame;
    // Emitting doneRequest is what ends the hosting dialog's exec(), with type as its result.
    void Finish(ResultType type, QObject* object) { emit doneRequest(type, object); }
};
} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the other slots, and feeds each test from the slot of the
    // same name ending in _data.
    void initTestCase();
    void messageBoxResult_data();
    void messageBoxResult();
    void messageBoxShape_data();
    void messageBoxShape();
    void resultWithObject_data();
    void resultWithObject();
    void fileDialogContent_data();
    void fileDialogContent();
    void titleBarDragMovesDialog();
    void editionLook_data();
    void editionLook();
    void noBoxesAroundContent();
    void refusalRecordedBySink();
    void refusalShownWithoutSink();
    void messageBoxRetextsOnLanguageEvent();

private:
    // Lives as long as the test object, so the folder overrides hold for every case.
    ShellTestEnv m_env;
};

void TestDialogs::initTestCase()
{
    m_env.Load(0);
    // Proves that the generated table is in use, as the expected texts in the later cases depend
    // on it.
    QCOMPARE(GetLangText(6), QStringLiteral("E6"));
}

void TestDialogs::messageBoxResult_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("OK of an OK box") << 0 << "ok" << int(RESULT_OK);
    QTest::newRow("OK of an OK and Cancel box") << 1 << "ok" << int(RESULT_OK);
    QTest::newRow("Cancel") << 1 << "cancel" << int(RESULT_CANCEL);
    // The title-bar close counts as Cancel even where the box has no Cancel button, so a caller
    // can treat every result other than OK as a refusal.
    QTest::newRow("title-bar close of an OK box") << 0 << "close" << int(RESULT_CANCEL);
    QTest::newRow("title-bar close of a box without buttons") << 2 << "close" << int(RESULT_CANCEL);
}

void TestDialogs::messageBoxResult()
{
    QFETCH(int, buttons);
    QFETCH(QString, press);
    QFETCH(int, result);

    // Declared before the dialog that takes it as parent, so it is destroyed after it; the other
    // way round, the page would delete a dialog that lives on the stack.
    QWidget page;
    auto* box = new LKMessageBox(QStringLiteral("message"), &page, buttons, LKMessageBox::ICON_WARNING);
    BaseDialog dialog(box, GetLangText(6), &page);
    // Must be set up before exec(), which does not return until the click below has closed the
    // dialog.
    WhenModal(
        [&](QWidget* modal)
        {
            QCOMPARE(modal, &dialog);
            QAbstractButton* button = dialog.TitleBar()->CloseButton();
            if (press == QLatin1String("ok"))
                button = box->OkButton();
            else if (press == QLatin1String("cancel"))
                button = box->CancelButton();
            // A failed check leaves just this lambda, not the test. The dialog then stays open
            // until WhenModal ends it with -99, and the comparison after exec() fails as well
            // instead of hanging.
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        });
    QCOMPARE(dialog.exec(), result);
    // Deleted while the dialog is still alive: a widget that is deleted takes itself off its
    // parent's list, so the dialog does not delete it a second time.
    delete box;
}

void TestDialogs::messageBoxShape_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("OK, information") << 0 << 0 << ":/icons/Resource/information.png" << true << false;
    QTest::newRow("OK and Cancel, about logo") << 1 << 1 << ":/icons/Resource/about-logo.png" << true << true;
    QTest::newRow("no buttons, warning") << 2 << 2 << ":/icons/Resource/warning.png" << false << false;
    QTest::newRow("icon code 3: text alone") << 0 << 3 << "" << true << false;
    // Codes outside the known ones leave the part out: 7 gives neither button and no button area,
    // -1 gives no icon, and the text remains.
    QTest::newRow("unknown codes: neither") << 7 << -1 << "" << false << false;
}

void TestDialogs::messageBoxShape()
{
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(QString, picture);
    QFETCH(bool, ok);
    QFETCH(bool, cancel);

    LKMessageBox box(QStringLiteral("text"), nullptr, buttons, icon);
    box.show();
    QCOMPARE(box.TextLabel()->text(), QStringLiteral("text"));
    QCOMPARE(bool(box.OkButton()), ok);
    QCOMPARE(bool(box.CancelButton()), cancel);
    // The area exists only along with an OK button; in these rows Cancel does not occur without
    // OK, so ok alone decides.
    QCOMPARE(bool(box.ButtonArea()), ok);
    if (ok)
        QCOMPARE(box.OkButton()->text(), QStringLiteral("E4"));
    if (cancel)
    {
        QCOMPARE(box.CancelButton()->text(), QStringLiteral("E5"));
        QVERIFY(box.ButtonArea()->styleSheet().contains(QStringLiteral("#dfe4ea")));
    }
    if (picture.isEmpty())
    {
        // No empty icon area: nothing beside the text.
        QVERIFY(!box.IconLabel());
        QVERIFY(box.findChildren<QLabel*>().size() == 1);
    }
    else
    {
        QVERIFY(box.IconLabel());
        // Checked before the pictures are compared: if the resource were missing, both sides would
        // be null images and would compare equal.
        QVERIFY(!box.IconLabel()->pixmap()->isNull());
        QCOMPARE(box.IconLabel()->pixmap()->toImage(), Picture(picture));
    }
    // Holds for every row, so a box with neither icon nor buttons does not shrink to its text.
    QVERIFY(box.minimumWidth() >= 250 && box.minimumHeight() >= 120);
}

void TestDialogs::resultWithObject_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("kept");
    QTest::newRow("object handed over") << int(RESULT_WITH_OBJECT) << true;
    // The same object is passed in both rows; the result type alone decides whether the dialog
    // keeps it.
    QTest::newRow("object with OK is not kept") << int(RESULT_OK) << false;
}

void TestDialogs::resultWithObject()
{
    QFETCH(int, type);
    QFETCH(bool, kept);

    auto* frame = new HandBackFrame;
    // Lives on the test's stack and is declared before the dialog, so the pointer the dialog may
    // keep stays valid for the dialog's whole life.
    QObject value;
    BaseDialog dialog(frame, QStringLiteral("title"), nullptr);
    // A timer of 0 ms fires once exec() runs its event loop, so the signal arrives while the
    // dialog is waiting. With frame as context, the call is dropped if the frame is gone by then.
    QTimer::singleShot(0, frame, [&]() { frame->Finish(ResultType(type), &value); });
    QCOMPARE(dialog.exec(), type);
    QCOMPARE(dialog.ResultObject(), kept ? &value : nullptr);
    delete frame;
}

// A hosted QDialog's own result code has to come out of the outer exec() unchanged.
void TestDialogs::fileDialogContent_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("rejected") << int(QDialog::Rejected);
    QTest::newRow("accepted") << int(QDialog::Accepted);
}

void TestDialogs::fileDialogContent()
{
    QFETCH(int, code);

    auto* files = new QFileDialog(nullptr, QStringLiteral("Open"), QDir::tempPath());
    BaseDialog dialog(files, QStringLiteral("Open"), nullptr);
    // Read before exec(), so the minimum size has to be in place as soon as the dialog has been
    // constructed.
    QVERIFY(files->minimumWidth() >= 620 && files->minimumHeight() >= 420);
    WhenModal(
        [&](QWidget* modal)
        {
            QCOMPARE(modal, &dialog);
            // The file dialog lives inside the frameless one, not in a window of its own.
            QVERIFY(!files->isWindow());
            QVERIFY(files->isVisible());
            // QFileDialog makes done() protected; through QDialog it is public, and the virtual
            // call still reaches the file dialog's own version.
            static_cast<QDialog*>(files)->done(code);
        });
    QCOMPARE(dialog.exec(), code);
    delete files;
}

void TestDialogs::titleBarDragMovesDialog()
{
    BaseDialog dialog(new LKMessageBox(QStringLiteral("drag me"), nullptr, 0, 2), QStringLiteral("t"),
                      nullptr);
    dialog.show();
    dialog.move(100, 100);
    TitleBarFrame* bar = dialog.TitleBar();
    // The grip point within the bar. The dialog has to keep it under the pointer: with the pointer
    // at (400, 300) its corner belongs at (360, 290).
    const QPoint press(40, 10);
    // The events are built by hand with explicit global positions, so the result does not depend
    // on where the real pointer is.
    QMouseEvent down(QEvent::MouseButtonPress, press, bar->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &down);
    const QPoint target(400, 300);
    QMouseEvent move(QEvent::MouseMove, bar->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QCOMPARE(dialog.pos(), target - press);

    QMouseEvent up(QEvent::MouseButtonRelease, press, target, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &up);
    // A move without a button held, to a far-off point: if the bar still remembered the press, the
    // dialog would jump away from (360, 290).
    QMouseEvent later(QEvent::MouseMove, press, QPoint(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &later);
    QCOMPARE(dialog.pos(), target - press); // no drag after the release
}

// An empty buttonName, buttonStyle or textStyle means that nothing is set on the widget, not that
// the check is skipped. Edition 46, for example, gives the buttons an object name and leaves their
// style sheet empty.
void TestDialogs::editionLook_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("titleColor");
    QTest::addColumn<bool>("leftAligned");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("buttonStyle");
    QTest::addColumn<QString>("textStyle");
    QTest::newRow("0") << 0 << "color:white;" << false << 0 << ""
                       << ""
                       << "";
    QTest::newRow("8 white buttons") << 8 << "color:white;" << false << 0 << ""
                                     << "color:white;"
                                     << "";
    QTest::newRow("15 black title") << 15 << "color:black;" << false << 0 << ""
                                    << ""
                                    << "";
    QTest::newRow("27 left text") << 27 << "color:white;" << true << 40 << ""
                                  << ""
                                  << "";
    QTest::newRow("44 black title") << 44 << "color:black;" << false << 0 << ""
                                    << ""
                                    << "";
    QTest::newRow("46 button hook") << 46 << "color:black;" << false << 0 << "MessageButton"
                                    << ""
                                    << "";
    QTest::newRow("54 light text") << 54 << "color:white;" << false << 0 << ""
                                   << ""
                                   << "color:rgb(240,240,240);";
    QTest::newRow("58 red title") << 58 << "color:rgb(222,31,38);" << false << 0 << ""
                                  << ""
                                  << "";
}

void TestDialogs::editionLook()
{
    QFETCH(int, edition);
    QFETCH(QString, titleColor);
    QFETCH(bool, leftAligned);
    QFETCH(int, spacing);
    QFETCH(QString, buttonName);
    QFETCH(QString, buttonStyle);
    QFETCH(QString, textStyle);

    LKAppSetting* settings = LKAppSetting::Instance();
    // The edition is switched directly in the shared settings object and restored before the first
    // check, as a failing check returns at once. The box and the dialog must therefore take their
    // look while they are being constructed; by the time it is compared, the old edition is back.
    const int saved = settings->m_nCompany;
    settings->m_nCompany = edition;
    auto* box = new LKMessageBox(QStringLiteral("text"), nullptr, 1, 2);
    BaseDialog dialog(box, QStringLiteral("title"), nullptr);
    settings->m_nCompany = saved;

    // The colour follows a fixed part: edition 15 gives "border:0px;color:black;".
    QCOMPARE(dialog.TitleBar()->styleSheet(), QStringLiteral("border:0px;") + titleColor);
    QCOMPARE(dialog.TitleBar()->height(), 25);
    // Tested as a single flag, because the alignment value can carry a vertical part as well.
    QCOMPARE(bool(box->TextLabel()->alignment() & Qt::AlignLeft), leftAligned);
    // The box has no accessor for this row, so it is found as the horizontal layout that holds the
    // text label; indexOf gives -1 for the others.
    QHBoxLayout* row = nullptr;
    for (QHBoxLayout* layout : box->findChildren<QHBoxLayout*>())
        if (layout->indexOf(box->TextLabel()) >= 0)
            row = layout;
    QVERIFY(row);
    QCOMPARE(row->spacing(), spacing);
    QCOMPARE(box->OkButton()->objectName(), buttonName);
    QCOMPARE(box->CancelButton()->objectName(), buttonName);
    QCOMPARE(box->OkButton()->styleSheet(), buttonStyle);
    QCOMPARE(box->TextLabel()->styleSheet(), textStyle);
    delete box;
}

void TestDialogs::noBoxesAroundContent()
{
    QFile qss(QStringLiteral(":/qss/Resource/ViruroVazivi.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    // Set for the whole application before the widgets exist, since a border drawn around inner
    // widgets would come from its rules.
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    auto* box = new LKMessageBox(QStringLiteral("text"), nullptr, 1, 2);
    {
        // The inner scope ends the dialog before the style sheet is cleared again below.
        BaseDialog dialog(box, QStringLiteral("title"), nullptr);
        dialog.show();
        // Renders the dialog itself rather than the screen, so windows lying over it do not
        // matter.
        const QImage picture = dialog.grab().toImage();
        const QColor border(134, 134, 134);
        // The frame has its border; the icon, the text and the button row have none.
        QCOMPARE(picture.pixelColor(0, dialog.height() / 2), border);
        // The casts give the list one common pointer type, without which the loop could not deduce
        // it.
        for (QWidget* inner : {static_cast<QWidget*>(box->IconLabel()),
                               static_cast<QWidget*>(box->TextLabel()), box->ButtonArea()})
        {
            // Samples the leftmost pixel at half height, where a border would show, and maps it to
            // the dialog's coordinates because the picture covers the whole dialog.
            const QPoint left = inner->mapTo(&dialog, QPoint(0, inner->height() / 2));
            QVERIFY2(picture.pixelColor(left) != border, qPrintable(inner->metaObject()->className()));
        }
    }
    qApp->setStyleSheet(QString());
}

void TestDialogs::refusalRecordedBySink()
{
    QWidget page;
    // Sinks nest: the innermost live one takes the refusal, and when it goes out of scope the one
    // around it takes over again.
    MessageSink outer;
    LKMessageBox::ShowRefusal(&page, 51);
    {
        MessageSink inner;
        LKMessageBox::ShowRefusal(&page, 222, 110);
        QCOMPARE(inner.Count(), 1);
        QCOMPARE(inner.Last().textId, 222);
        QCOMPARE(inner.Last().titleId, 110);
    }
    LKMessageBox::ShowRefusalText(&page, QStringLiteral("composed"));
    // Holds 51 and the composed text; 222 went to the inner sink alone.
    QCOMPARE(outer.Count(), 2);
    QCOMPARE(outer.Records().at(0).textId, 51);
    // ShowRefusal was called without a title, so the default title id 6 is recorded.
    QCOMPARE(outer.Records().at(0).titleId, 6);
    QCOMPARE(outer.Records().at(0).text, QStringLiteral("E51"));
    // A text passed as a string has no id, which the record marks with -1.
    QCOMPARE(outer.Last().textId, -1);
    QCOMPARE(outer.Last().text, QStringLiteral("composed"));
    // With a sink active no dialog is created, so the calls above also return without waiting for
    // a click.
    QVERIFY(page.findChildren<QDialog*>().isEmpty());
}

void TestDialogs::refusalShownWithoutSink()
{
    // A sink left over from elsewhere would take the refusal, and no modal window would appear.
    QVERIFY(!MessageSink::Active());
    QWidget page;
    // Turns null when the box is deleted, which makes the clean-up after exec() visible to the
    // test.
    QPointer<LKMessageBox> shown;
    QString title;
    WhenModal(
        [&](QWidget* modal)
        {
            auto* dialog = qobject_cast<BaseDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), &page);
            // Copied out because the dialog is gone once ShowRefusal returns.
            title = dialog->TitleBar()->TitleLabel()->text();
            shown = dialog->findChild<LKMessageBox*>();
            QVERIFY(shown);
            QCOMPARE(shown->TextLabel()->text(), QStringLiteral("E51"));
            QVERIFY(shown->OkButton() && !shown->CancelButton());
            QCOMPARE(shown->IconLabel()->pixmap()->toImage(),
                     Picture(QStringLiteral(":/icons/Resource/warning.png")));
            QTest::mouseClick(shown->OkButton(), Qt::LeftButton);
        });
    LKMessageBox::ShowRefusal(&page, 51);
    // Also proves that the action ran: title would still be empty otherwise.
    QCOMPARE(title, QStringLiteral("E6"));
    QVERIFY(shown.isNull()); // deleted after exec
    QVERIFY(page.findChildren<QDialog*>().isEmpty());
}

void TestDialogs::messageBoxRetextsOnLanguageEvent()
{
    LKMessageBox box(QStringLiteral("kept as given"), nullptr, 1, 0);
    // Changes the table without telling anyone, so the box keeps its old captions until the event
    // below reaches it.
    ReloadLanguageTable(m_env.ProgramDir() + QStringLiteral("/Language/CHS.xml"));
    QEvent changed(EVENT_LANGUAGE_CHANGED);
    // sendEvent delivers at once, so the captions can be read without an event loop.
    QCoreApplication::sendEvent(&box, &changed);
    QCOMPARE(box.OkButton()->text(), QStringLiteral("C4"));
    QCOMPARE(box.CancelButton()->text(), QStringLiteral("C5"));
    // The message came as a finished string, so there is no id from which to look it up again.
    QCOMPARE(box.TextLabel()->text(), QStringLiteral("kept as given"));
    // Puts the English table back for whatever follows, and lets the next event show a change from
    // C4 to E4.
    ReloadLanguageTable(m_env.ProgramDir() + QStringLiteral("/Language/ENU.xml"));
    QEvent protocol(EVENT_PROTOCOL_CHANGED);
    QCoreApplication::sendEvent(&box, &protocol);
    // The protocol event makes the box read its captions again too, not just the language event.
    QCOMPARE(box.OkButton()->text(), QStringLiteral("E4"));
}

// Creates the QApplication before the test object, and so before m_env and all widgets.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
