// The password-change page against devsim devices, over HTTP and over the private protocol:
// the page's batch changes every checked device's password, after which the old password no
// longer logs in and the new one does.
#include "PrivateNetns.h"
#include "SessionFleet.h"

#include "app/LineEdit.h"
#include "app/MessageSink.h"
#include "core/LKAppSetting.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/WorkThreadPool.h"
#include "pages/config/ChangePassword.h"

#include <QPushButton>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
constexpr int kDevices = 4;
constexpr int kSlot = 2;
constexpr int kChanged = 5;
} // namespace

class TestPasswordPageE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void changesAndLogsInWithTheNewPassword_data();
    void changesAndLogsInWithTheNewPassword();

private:
    // One batch of the page over all its devices with these credentials; the slot's statuses.
    QList<int> RunBatch(ChangePassword& page, const QString& user, const QString& password,
                        const QString& newPassword);

    SessionFleet m_fleet;
    std::unique_ptr<WorkThreadPool> m_pool;
    int m_nextSim = 0;
};

void TestPasswordPageE2e::initTestCase()
{
    std::string error;
    QVERIFY2(m_fleet.start("127.16.0.1", 2 * kDevices, error), error.c_str());
    m_pool = std::make_unique<WorkThreadPool>(4);
    BatchPage::SetTaskPool(m_pool.get());
    DeviceInfo::SetDispatchPool(m_pool.get());
}

void TestPasswordPageE2e::cleanupTestCase()
{
    DeviceInfoMng::Instance()->SetDevices({});
    BatchPage::SetTaskPool(nullptr);
    m_pool->Stop();
    DeviceInfo::SetDispatchPool(nullptr);
    m_fleet.stop();
}

QList<int> TestPasswordPageE2e::RunBatch(ChangePassword& page, const QString& user, const QString& password,
                                         const QString& newPassword)
{
    page.UserEdit()->setText(user);
    page.PasswordEdit()->setText(password);
    page.NewPasswordEdit()->setText(newPassword);
    page.ConfirmEdit()->setText(newPassword);
    TableViewSortProxy* proxy = page.Model()->GetSortProxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        page.Model()->SetCheckState(proxy->index(row, 0), Qt::Checked);
    page.Model()->UpdateCheckedList();
    page.ModifyButton()->click();
    QList<int> statuses;
    if (!page.IsBatchRunning())
        return statuses;
    QElapsedTimer timer;
    timer.start();
    while (page.IsBatchRunning() && timer.elapsed() < 60000)
        QTest::qWait(10);
    for (DeviceInfo* d : page.WorkList())
        statuses << d->Status(kSlot);
    return statuses;
}

void TestPasswordPageE2e::changesAndLogsInWithTheNewPassword_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("HTTP") << 0;
    QTest::newRow("private protocol") << 1;
}

void TestPasswordPageE2e::changesAndLogsInWithTheNewPassword()
{
    QFETCH(int, protocol);
    LKAppSetting::Instance()->m_nCompany = 0;
    LKAppSetting::Instance()->m_nCurProtocol = protocol;

    QList<DeviceInfo*> devices;
    for (int i = 0; i < kDevices; ++i)
        devices << m_fleet.makeDevice(size_t(m_nextSim++));
    const QString user = devices[0]->m_loginArgs.strUser;
    const QString old = devices[0]->m_loginArgs.strPassword;
    for (DeviceInfo* d : devices)
        QCOMPARE(d->m_loginArgs.strPassword, old); // one batch, one set of credentials
    DeviceInfoMng::Instance()->SetDevices(devices);

    MessageSink sink;
    ChangePassword page;
    page.SetCheckTimerMs(50);
    page.ReloadDevices();
    const QString fresh = QStringLiteral("Fresh9pw");
    const QList<int> changed = RunBatch(page, user, old, fresh);
    QCOMPARE(sink.Count(), 0);
    QCOMPARE(changed, QVector<int>(kDevices, kChanged).toList());
    for (int i = m_nextSim - kDevices; i < m_nextSim; ++i)
        QCOMPARE(QString::fromStdString(m_fleet.sim(size_t(i))->snapshot().password), fresh);

    // The old password no longer logs in: the next batch fails on every device.
    const QList<int> withOld = RunBatch(page, user, old, QStringLiteral("Other7pw"));
    QCOMPARE(withOld.size(), kDevices);
    for (int status : withOld)
        QVERIFY2(status != kChanged, qPrintable(QString::number(status)));
    // The new one does.
    const QList<int> withNew = RunBatch(page, user, fresh, QStringLiteral("Other7pw"));
    QCOMPARE(withNew, QVector<int>(kDevices, kChanged).toList());
    DeviceInfoMng::Instance()->SetDevices({});
}

int main(int argc, char** argv)
{
    // devsim's sides bind shared discovery ports; in a namespace of its own it takes no other
    // test's probes. Before any thread exists.
    std::string why;
    if (!EnterPrivateNetns(why))
        std::fprintf(stderr, "test_password_page_e2e: %s; sharing the network with other tests\n",
                     why.c_str());
    QApplication app(argc, argv);
    TestPasswordPageE2e test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_password_page_e2e.moc"
