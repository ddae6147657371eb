/*
 * Checks how a LineEdit built with a byte limit treats text that is typed, pasted or set by code.
 * Each table row gets a fresh edit, presets its text and cursor, and then sends the input through
 * key events or the clipboard. What fits must be inserted at the cursor, the rest dropped, and the
 * text already there left alone.
 */
#include "app/LineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

namespace
{
// Types text one key at a time; QTest::keyClicks only knows ASCII keys.
void Type(QWidget* widget, const QString& text)
{
    // Walks UTF-16 units, so a character outside the basic plane would arrive as two separate key
    // events.
    for (const QChar ch : text)
    {
        if (ch.unicode() < 0x80)
        {
            QTest::keyClick(widget, ch.toLatin1());
            continue;
        }
        // The character travels in the event's text, with no matching key code. sendEvent delivers
        // before it returns, so the events can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}
} // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void paste_data();
    void paste();
    void programmaticTextIsNotCut();
};

void TestLineEdit::typing_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    QTest::newRow("within limit") << 5 << "ab" << 2 << "cd"
                                  << "abcd" << 4;
    QTest::newRow("up to limit") << 4 << "" << 0 << "abcd"
                                 << "abcd" << 4;
    QTest::newRow("one beyond at end") << 3 << "abc" << 3 << "d"
                                       << "abc" << 3;
    QTest::newRow("one beyond in middle") << 3 << "abc" << 1 << "x"
                                          << "abc" << 1;
    // Two of four places are taken, so c and d go in while e, f and g are refused one by one.
    QTest::newRow("several beyond") << 4 << "ab" << 2 << "cdefg"
                                    << "abcd" << 4;
    // The escaped characters take several bytes each in UTF-8 but count as one here: two are
    // present, the third fits the limit of 3, and z is refused.
    QTest::newRow("non-latin-1 counts one each")
        << 3 << QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac") << 2 << QString::fromUtf8("\xc3\xa9z")
        << QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac\xc3\xa9") << 3;
}

void TestLineEdit::typing()
{
    QFETCH(int, maxBytes);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    LineEdit edit(nullptr, maxBytes);
    edit.setText(initial);
    edit.setCursorPosition(cursor);
    Type(&edit, typed);
    QCOMPARE(edit.text(), expected);
    QCOMPARE(edit.cursorPosition(), expectedCursor);
}

void TestLineEdit::paste_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << 10 << "ab" << 2 << "cde"
                          << "abcde";
    QTest::newRow("long paste at end keeps its head") << 6 << "ab" << 2 << "0123456789"
                                                      << "ab0123";
    // With 4 of 6 places used, only "01" fits; it goes in at the cursor and the tail "cd"
    // survives.
    QTest::newRow("long paste in middle") << 6 << "abcd" << 2 << "0123456789"
                                          << "ab01cd";
    QTest::newRow("full edit takes nothing") << 3 << "abc" << 0 << "xyz"
                                             << "abc";
    QTest::newRow("1000 bytes") << 1000 << "" << 0 << QString(1500, QLatin1Char('p'))
                                << QString(1000, QLatin1Char('p'));
}

void TestLineEdit::paste()
{
    QFETCH(int, maxBytes);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);

    LineEdit edit(nullptr, maxBytes);
    edit.setText(initial);
    edit.setCursorPosition(cursor);
    QApplication::clipboard()->setText(clipboard);
    // Confirms that the platform clipboard took the text, so a failure below points to the edit.
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QTest::keySequence(&edit, QKeySequence::Paste);
    QCOMPARE(edit.text(), expected);
    // toLatin1 gives one byte per UTF-16 unit, so this measures the text in the same unit as the
    // limit.
    QVERIFY(edit.text().toLatin1().size() <= maxBytes);
}

void TestLineEdit::programmaticTextIsNotCut()
{
    // Only the user's edits are limited; a value a page presets stays as given.
    LineEdit edit(nullptr, 2);
    edit.setText("abcd");
    QCOMPARE(edit.text(), QString("abcd"));
}

QTEST_MAIN(TestLineEdit)
#include "test_line_edit.moc"
