/*
 * Drives the password dialog through its child widgets and checks when OK is enabled, what
 * doneRequest carries and what GetPassword returns. FieldsOf finds the widgets by type and echo
 * mode, so the tests need no access to the dialog's members. A QSignalSpy on doneRequest shows
 * whether the dialog ended, and with which result.
 */
#include "app/InitPwdBox.h"
#include "core/LKAppSetting.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Lets a ResultType be stored in a QVariant and read back with value<ResultType>() from the spied
// signal.
Q_DECLARE_METATYPE(ResultType)

namespace
{
struct Fields
{
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* confirm = nullptr;
    QPushButton* ok = nullptr;
};

// The pointers belong to the box and are valid only while it lives; a widget that is not found
// stays null.
Fields FieldsOf(InitPwdBox& box)
{
    Fields fields;
    const QList<QLineEdit*> edits = box.findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits)
    {
        // The edit that does not hide its text is the user; of the hidden ones the first found is
        // the password and the next the confirmation, so the order of the children matters.
        if (edit->echoMode() != QLineEdit::Password)
            fields.user = edit;
        else if (fields.password == nullptr)
            fields.password = edit;
        else
            fields.confirm = edit;
    }
    fields.ok = box.findChild<QPushButton*>();
    return fields;
}
} // namespace

class TestInitPwdBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void okFollowsMatch_data();
    void okFollowsMatch();
    void okHandsBackThePassword();
    void emptyPasswordEndsWithNothingToSend();
};

void TestInitPwdBox::initTestCase()
{
    // QSignalSpy can only record argument types known to the meta-type system, so this must run
    // before the first spy.
    qRegisterMetaType<ResultType>("ResultType");
    LKAppSetting::Instance();
}

void TestInitPwdBox::okFollowsMatch_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("enabled");
    // Two empty fields count as a match, so OK is enabled without typing.
    QTest::newRow("both empty") << ""
                                << "" << true;
    QTest::newRow("equal") << "Secret#1"
                           << "Secret#1" << true;
    QTest::newRow("confirm missing") << "Secret#1"
                                     << "" << false;
    QTest::newRow("case differs") << "Secret#1"
                                  << "secret#1" << false;
    QTest::newRow("confirm longer") << "abc"
                                    << "abcd" << false;
}

void TestInitPwdBox::okFollowsMatch()
{
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(bool, enabled);

    InitPwdBox box;
    const Fields fields = FieldsOf(box);
    QVERIFY(fields.user && fields.password && fields.confirm && fields.ok);
    QSignalSpy done(&box, &BaseDialogFrame::doneRequest);
    QTest::keyClicks(fields.password, password);
    QTest::keyClicks(fields.confirm, confirm);
    QCOMPARE(fields.ok->isEnabled(), enabled);

    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // A disabled button ignores the click, so in the mismatch rows no signal comes and GetPassword
    // stays empty.
    QTest::mouseClick(fields.ok, Qt::LeftButton);
    QCOMPARE(done.count(), enabled ? 1 : 0);
    QCOMPARE(box.GetPassword(), enabled ? password : QString());
}

void TestInitPwdBox::okHandsBackThePassword()
{
    InitPwdBox box;
    const Fields fields = FieldsOf(box);
    QCOMPARE(fields.user->text(), LKAppSetting::Instance()->m_strDefaultUser);
    QSignalSpy done(&box, &BaseDialogFrame::doneRequest);

    QTest::keyClicks(fields.user, "other"); // editable, but not handed back
    QTest::keyClicks(fields.password, "Pa55");
    QVERIFY(!fields.ok->isEnabled());
    // "Pa5" is only a prefix of "Pa55" and must not count as a match; the "5" typed next is
    // appended and completes it.
    QTest::keyClicks(fields.confirm, "Pa5");
    QVERIFY(!fields.ok->isEnabled());
    QTest::keyClicks(fields.confirm, "5");
    QVERIFY(fields.ok->isEnabled());

    fields.ok->click();
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<ResultType>(), RESULT_OK);
    QCOMPARE(done.at(0).at(1).value<QObject*>(), nullptr);
    QCOMPARE(box.GetPassword(), QString("Pa55"));

    // A mismatch that reaches CheckInput some other way still ends nothing.
    fields.confirm->setText("changed");
    // The fields now hold "Pa55" and "changed": no second signal may come, and the password
    // accepted before is kept.
    box.CheckInput();
    QCOMPARE(done.count(), 1);
    QCOMPARE(box.GetPassword(), QString("Pa55"));
}

void TestInitPwdBox::emptyPasswordEndsWithNothingToSend()
{
    InitPwdBox box;
    QSignalSpy done(&box, &BaseDialogFrame::doneRequest);
    // Nothing was typed, yet the result is RESULT_OK, so a caller has to look at the password
    // itself to see that it is empty.
    FieldsOf(box).ok->click();
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<ResultType>(), RESULT_OK);
    QVERIFY(box.GetPassword().isEmpty());
}

QTEST_MAIN(TestInitPwdBox)
#include "test_init_pwd_box.moc"
