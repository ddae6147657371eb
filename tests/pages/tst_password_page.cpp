#include "app/LineEdit.h"
#include "app/MessageSink.h"
#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/DeviceStatus.h"
#include "engine/PageMode.h"
#include "engine/WorkThreadPool.h"
#include "pages/config/ChangePassword.h"
#include "tests/app/ShellTestEnv.h"
#include "tests/devicetable/TestDevices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace
{

// A one-worker pool whose worker is held by a first task: whatever the page queues stays in the
// queue, where it can be counted, and is dropped unrun when the fixture ends (no device is
// contacted).
class HeldPool
{
public:
    HeldPool() : m_pool(std::make_unique<WorkThreadPool>(1))
    {
        m_pool->AddTask(&HeldPool::Hold, this, false);
        while (!m_holding.load())
            QThread::msleep(1);
        BatchPage::SetTaskPool(m_pool.get());
    }
    ~HeldPool()
    {
        BatchPage::SetTaskPool(nullptr);
        m_pool->Stop(0); // drops the queued tasks
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_release = true;
        }
        m_cv.notify_all();
        m_pool->WaitForWorkers(5000);
    }
    int Queued() const { return m_pool->QueuedCount(); }

private:
    static void Hold(void* arg)
    {
        auto* self = static_cast<HeldPool*>(arg);
        self->m_holding = true;
        std::unique_lock<std::mutex> lock(self->m_mutex);
        self->m_cv.wait(lock, [self] { return self->m_release; });
    }

    std::unique_ptr<WorkThreadPool> m_pool;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_release = false;
    std::atomic<bool> m_holding{false};
};

QList<DeviceInfo*> NewDevices(int count)
{
    QList<DeviceInfo*> devices;
    for (int i = 0; i < count; ++i)
    {
        auto* device = new DeviceInfo(nullptr);
        TestDevices::SetText(device->m_searchRsp.ip, sizeof device->m_searchRsp.ip,
                             QStringLiteral("10.7.0.%1").arg(i + 1));
        device->m_searchRsp.webPort = 80;
        devices << device;
    }
    return devices;
}

void CheckRows(ChangePassword& page, const QList<int>& rows)
{
    TableViewSortProxy* proxy = page.Model()->GetSortProxy();
    for (int row : rows)
        page.Model()->SetCheckState(proxy->index(row, 0), Qt::Checked);
    page.Model()->UpdateCheckedList();
}

bool NoStatus(const QList<DeviceInfo*>& devices)
{
    for (DeviceInfo* d : devices)
        for (int slot = 0; slot < STATUS_SLOT_COUNT; ++slot)
            if (d->Status(slot) != STATUS_NONE)
                return false;
    return true;
}

} // namespace

class TestPasswordPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env.Load(0); }
    void cleanup()
    {
        DeviceInfoMng::Instance()->SetDevices({});
        LKAppSetting::Instance()->m_nCompany = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void formAndDefaults();
    void editionLayout_data();
    void editionLayout();
    void refusalsQueueNothing_data();
    void refusalsQueueNothing();
    void batchQueuesEveryCheckedDeviceAndEndsOnTheTimer();

private:
    ShellTestEnv m_env;
};

void TestPasswordPage::formAndDefaults()
{
    LKAppSetting* settings = LKAppSetting::Instance();
    ChangePassword page;
    QCOMPARE(page.objectName(), QStringLiteral("ChangePassword"));
    QCOMPARE(page.UserEdit()->text(), settings->m_strDefaultUser);
    QCOMPARE(page.PasswordEdit()->text(), settings->m_strDefaultPwd);
    for (LineEdit* edit : {page.UserEdit(), page.PasswordEdit(), page.NewPasswordEdit(), page.ConfirmEdit()})
    {
        QCOMPARE(edit->MaxBytes(), 16);
        QCOMPARE(edit->echoMode(), edit == page.UserEdit() ? QLineEdit::Normal : QLineEdit::Password);
    }
    // Texts from the language file (the test files read "E<n>").
    QCOMPARE(page.ModifyButton()->text(), QStringLiteral("E59"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("m_pLabelNewPWD"))->text(), QStringLiteral("E73"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("m_pLabelConfirmPWD"))->text(), QStringLiteral("E74"));
    QCOMPARE(page.Model()->PageMode(), int(PAGE_CHANGE_PASSWORD));
}

void TestPasswordPage::editionLayout_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("column2");
    QTest::addColumn<int>("column4");
    QTest::addColumn<QColor>("caption");
    QTest::addColumn<bool>("filterNames");
    QTest::newRow("0") << 0 << 100 << 130 << QColor() << false;
    QTest::newRow("45") << 45 << 100 << 165 << QColor() << false;
    QTest::newRow("34") << 34 << 540 << 130 << QColor() << false;
    QTest::newRow("54") << 54 << 100 << 130 << QColor(240, 240, 240) << true;
    QTest::newRow("58") << 58 << 100 << 130 << QColor(222, 31, 38) << false;
}

void TestPasswordPage::editionLayout()
{
    QFETCH(int, edition);
    QFETCH(int, column2);
    QFETCH(int, column4);
    QFETCH(QColor, caption);
    QFETCH(bool, filterNames);
    LKAppSetting::Instance()->m_nCompany = edition;
    ChangePassword page;
    QCOMPARE(page.View()->columnWidth(0), 80);
    QCOMPARE(page.View()->columnWidth(2), column2);
    QCOMPARE(page.View()->columnWidth(4), column4);
    QCOMPARE(page.View()->columnWidth(5), 150);
    auto* label = page.findChild<QLabel*>(QStringLiteral("m_pLabelPassword"));
    if (caption.isValid())
    {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(label->palette().color(group, QPalette::WindowText), caption);
    }
    QCOMPARE(page.ConfirmEdit()->objectName() == QStringLiteral("FilterEdit"), filterNames);
}

void TestPasswordPage::refusalsQueueNothing_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("text");
    const QString a = QStringLiteral("admin");
    const QString p = QStringLiteral("old");
    const QString n = QStringLiteral("New1pass");
    QTest::newRow("nothing checked") << false << a << p << n << n << 51;
    QTest::newRow("user empty") << true << QString() << p << n << n << 222;
    QTest::newRow("current password empty, new ones match") << true << a << QString() << n << n << 222;
    QTest::newRow("confirmation differs in case") << true << a << p << n << n.toLower() << 227;
    QTest::newRow("confirmation empty") << true << a << p << n << QString() << 227;
    // A device must not be left without a password: refused with the rule text for too short.
    QTest::newRow("new password empty") << true << a << p << QString() << QString() << 251;
}

void TestPasswordPage::refusalsQueueNothing()
{
    QFETCH(bool, check);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(int, text);

    HeldPool pool;
    MessageSink sink;
    ToolBarFrame toolBar;
    ChangePassword page;
    page.SetToolBar(&toolBar);
    const QList<DeviceInfo*> devices = NewDevices(2);
    DeviceInfoMng::Instance()->SetDevices(devices);
    if (check)
        CheckRows(page, {0, 1});
    page.UserEdit()->setText(user);
    page.PasswordEdit()->setText(password);
    page.NewPasswordEdit()->setText(newPassword);
    page.ConfirmEdit()->setText(confirm);

    page.ModifyButton()->click();
    QCOMPARE(sink.Count(), 1);
    QCOMPARE(sink.Last().textId, text);
    QCOMPARE(sink.Last().titleId, 6);
    QCOMPARE(pool.Queued(), 0);
    QVERIFY(NoStatus(devices));
    QVERIFY(!page.IsBatchRunning());
    QVERIFY(!page.CheckTimerActive());
    QVERIFY(page.ModifyButton()->isEnabled());
    QVERIFY(toolBar.GetFilterCombo()->isEnabled());
}

void TestPasswordPage::batchQueuesEveryCheckedDeviceAndEndsOnTheTimer()
{
    HeldPool pool;
    MessageSink sink;
    ToolBarFrame toolBar;
    ChangePassword page;
    page.SetToolBar(&toolBar);
    const QList<DeviceInfo*> devices = NewDevices(3);
    DeviceInfoMng::Instance()->SetDevices(devices);
    CheckRows(page, {0, 2});
    page.UserEdit()->setText(QStringLiteral("admin"));
    page.PasswordEdit()->setText(QStringLiteral("old"));
    page.NewPasswordEdit()->setText(QStringLiteral("New1pass"));
    page.ConfirmEdit()->setText(QStringLiteral("New1pass"));
    QCOMPARE(page.CheckTimerMs(), 1000);

    page.ModifyButton()->click();
    QCOMPARE(sink.Count(), 0);
    QCOMPARE(pool.Queued(), 2);
    QVERIFY(page.IsBatchRunning());
    QVERIFY(page.CheckTimerActive());
    QVERIFY(!page.ModifyButton()->isEnabled());
    QVERIFY(!toolBar.GetFilterCombo()->isEnabled());
    // The edits stay usable and keep their texts.
    QVERIFY(page.NewPasswordEdit()->isEnabled());
    QCOMPARE(page.NewPasswordEdit()->text(), QStringLiteral("New1pass"));
    const QList<DeviceInfo*> checked{devices[0], devices[2]};
    QCOMPARE(page.WorkList(), checked);
    for (DeviceInfo* d : checked)
    {
        QCOMPARE(d->m_loginArgs.strUser, QStringLiteral("admin"));
        QCOMPARE(d->m_loginArgs.strPassword, QStringLiteral("old"));
        QCOMPARE(d->m_passwordArgs.strNewPassword, QStringLiteral("New1pass"));
        QCOMPARE(d->m_passwordArgs.strConfirmPassword, QStringLiteral("New1pass"));
        QCOMPARE(d->RowState(PAGE_CHANGE_PASSWORD).page, static_cast<DeviceOwner*>(&page));
        for (int slot = 0; slot < STATUS_SLOT_COUNT; ++slot)
            QCOMPARE(d->Status(slot) == 4, slot == 2); // busy in the page's own slot only
    }
    QVERIFY(NoStatus({devices[1]}));
    QVERIFY(devices[1]->m_passwordArgs.strNewPassword.isEmpty());

    // The operation hands each device back without done, as the body does; the check timer
    // ends the batch once every device has reported and none is connected.
    page.SetCheckTimerMs(20);
    devices[0]->SetSlotStatus(2, 5);
    page.RemoveWorkDevice(devices[0], false);
    QTest::qWait(100);
    QVERIFY(page.IsBatchRunning()); // the second device has not reported yet
    devices[2]->SetSlotStatus(2, 55);
    page.RemoveWorkDevice(devices[2], false);
    QTRY_VERIFY(!page.IsBatchRunning());
    QVERIFY(!page.CheckTimerActive());
    QVERIFY(page.ModifyButton()->isEnabled());
    QVERIFY(toolBar.GetFilterCombo()->isEnabled());
    QCOMPARE(devices[0]->Status(2), 5);
    QCOMPARE(devices[2]->Status(2), 55);
}

QTEST_MAIN(TestPasswordPage)
#include "tst_password_page.moc"
