// Every ZOVad entry point against devsim on loopback: happy paths, refusals and faults.
#include <QtTest>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "StderrCapture.h"
#include "ZOVad.h"
#include "ZovadTestUtil.h"

namespace
{

struct UpgradeRecorder
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<int, intptr_t>> events;
    static void Callback(int code, intptr_t data, void* user)
    {
        auto* r = static_cast<UpgradeRecorder*>(user);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->events.emplace_back(code, data);
        r->cv.notify_all();
    }
    int waitResult(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        int result = -1;
        cv.wait_for(lock, std::chrono::milliseconds(ms),
                    [&]
                    {
                        for (auto& e : events)
                            if (e.first != DEVLIB_UPGRADE_PROGRESS)
                                result = e.first;
                        return result != -1;
                    });
        return result;
    }
};

// The alarm callback gets the session's one user pointer, the status recorder.
std::atomic<int> g_lastAlarm{0};
std::atomic<void*> g_alarmUser{nullptr};
void AlarmCallback(unsigned short code, int, int, void* user)
{
    // The pointer is stored before the code. A test polls g_lastAlarm, so once it sees the new
    // code the matching user pointer is already in place.
    g_alarmUser = user;
    g_lastAlarm = code;
}

struct Collected
{
    std::vector<std::vector<uint8_t>> items;
    std::vector<uint8_t> header;
    static void Item(void* data, void* user)
    {
        auto* c = static_cast<Collected*>(user);
        // The callback is given no length, so itemSize must be set before the query and must equal
        // the request's itemSize. A larger value would read past the item.
        c->items.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + c->itemSize);
    }
    static void Header(void* data, void* user)
    {
        auto* c = static_cast<Collected*>(user);
        // The fixed 48 matches the headerSize that the user record query asks for; another header
        // size needs another length here.
        c->header.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 48);
    }
    size_t itemSize = 0;
};

struct ExportSink
{
    std::vector<uint8_t> data;
    static void Callback(void* block, int32_t length, void* user)
    {
        auto* s = static_cast<ExportSink*>(user);
        const uint8_t* p = static_cast<const uint8_t*>(block) + 40;
        s->data.assign(p, p + length);
    }
};

} // namespace

class TestZovadApi : public QObject
{
    Q_OBJECT

private:
    DevsimHarness m_sim;
    StatusRecorder m_status;
    std::vector<std::unique_ptr<SearchRecorder>> m_recorders;

    // Asks the simulator each time, since a device's address can change during a test.
    std::string ip(int i) { return m_sim.device(size_t(i))->ip(); }
    int mediaPort(int i) { return m_sim.device(size_t(i))->snapshot().mediaPort; }

    int connect(int i, const char* user, const char* password, StatusRecorder& rec)
    {
        std::string address = ip(i);
        ConnectParam p{};
        p.ip = address.c_str();
        p.port = mediaPort(i);
        p.userName = user;
        p.password = password;
        p.user = &rec;
        p.statusCallback = &StatusRecorder::Callback;
        p.alarmCallback = &AlarmCallback;
        return ZOVadConnectionStartEx(&p);
    }
    // A logged-in session to device i.
    int login(int i)
    {
        int h = connect(i, "admin", "Admin1234", m_status);
        if (h && m_status.waitFirst(5000) == DEVLIB_STATUS_LOGGED_IN)
            return h;
        return 0;
    }
    void set(int i, const std::string& key, const std::string& json)
    {
        QCOMPARE(QString::fromStdString(m_sim.command("set " + ip(i) + " " + key + " " + json)),
                 QString("OK"));
    }

private slots:
    void init()
    {
        std::string error;
        QVERIFY2(StartFleet(m_sim, 6, UniqueBase(1), UniquePort(1), error, 6), error.c_str());
        setenv("ZOVAD_HEARTBEAT_MS", "300", 1);
        ZOVadInit();
        QCOMPARE(ZOVadSetEncription(1), 1);
        m_status.codes.clear();
    }
    void cleanup()
    {
        ZOVadRelease();
        m_recorders.clear();
        m_sim.stop();
        m_sim.~DevsimHarness();
        new (&m_sim) DevsimHarness();
    }

    void searchFindsEveryDeviceOnce()
    {
        set(0, "silence", "true");
        set(1, "malformed_reply", "true");
        SearchRecorder rec;
        SearchDevParam p{};
        p.callback = &SearchRecorder::Callback;
        p.user = &rec;
        QCOMPARE(ZOVadSearchDev(&p), 1);
        QVERIFY(rec.waitEnd(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard<std::mutex> lock(rec.mutex);
        QCOMPARE(rec.ends, 1);
        QCOMPARE(int(rec.records.size()), 4); // silent and malformed devices are left out
        QCOMPARE(rec.wrongPadding.load(), 0);
        std::set<std::string> ips;
        for (const auto& r : rec.records)
        {
            ips.insert(r.ip);
            QVERIFY(std::strlen(r.mac) > 0);
            QCOMPARE(r.mediaPort, 9000);
            auto d = m_sim.fleet().findByIp(r.ip);
            QVERIFY(d);
            const SimDeviceState s = d->snapshot();
            QCOMPARE(int(r.firstLogin), s.activated ? 0 : 1);
            // What each device announces of its product reaches the record.
            QCOMPARE(QString::asprintf("%04d-%02d-%02d", r.prodYear, r.prodMonth, r.prodDay),
                     QString::fromStdString(s.prodDate));
            uint8_t ipv6[16] = {};
            QCOMPARE(inet_pton(AF_INET6, s.ipv6.c_str(), ipv6), 1);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.ipv6Raw), 16),
                     QByteArray(reinterpret_cast<const char*>(ipv6), 16));
            QCOMPARE(int(r.alarmInNum), s.alarmIn);
            QCOMPARE(int(r.alarmOutNum), s.alarmOut);
            QCOMPARE(int(r.twoWayTalk), s.twoWayTalk ? 1 : 0);
        }
        // The fleet's devices differ in these, so a constant would not pass.
        std::set<int> alarms;
        for (const auto& r : rec.records)
            alarms.insert(r.alarmInNum);
        QVERIFY(alarms.size() > 1);
        QCOMPARE(int(ips.size()), 4);
    }

    // One search keeps at most the cap of distinct answers; the rest is counted and said once.
    void searchCapDropsAndSaysSo()
    {
        ZOVadRelease();
        setenv("ZOVAD_SEARCH_CAP", "2", 1);
        ZOVadInit();
        unsetenv("ZOVAD_SEARCH_CAP");
        SearchRecorder rec;
        SearchDevParam p{};
        p.callback = &SearchRecorder::Callback;
        p.user = &rec;
        std::string said;
        {
            StderrCapture err;
            QCOMPARE(ZOVadSearchDev(&p), 1);
            QVERIFY(rec.waitEnd(5000));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            said = err.text();
        }
        {
            std::lock_guard<std::mutex> lock(rec.mutex);
            QCOMPARE(int(rec.records.size()), 2);
            QCOMPARE(rec.ends, 1);
        }
        QCOMPARE(QString::fromStdString(said).count("dropped beyond the cap of 2"), 1);
        QVERIFY2(said.find("ended with 2 answers") != std::string::npos, said.c_str());
        ZOVadRelease();
        ZOVadInit(); // the usual cap for the other tests
    }

    void rangeSearch_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("found");
        // Offsets from the fleet's first address (127.a.b.1); a text with a dot is a whole address.
        QTest::newRow("three") << "2"
                               << "4" << 1 << 3;
        QTest::newRow("one") << "6"
                             << "6" << 1 << 1;
        QTest::newRow("reversed") << "4"
                                  << "2" << 0 << 0;
        QTest::newRow("bad text") << "x"
                                  << "4" << 0 << 0;
        QTest::newRow("unterminated") << "1111111"
                                      << "4" << 0 << 0;
        QTest::newRow("from 0.0.0.0") << "0.0.0.0"
                                      << "0.0.0.0" << 0 << 0;
    }
    // The start rule: a refused range returns 0 and never calls back (the caller may free its
    // user pointer at once); an accepted one returns 1 and ends with exactly one end marker.
    void rangeSearch()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(int, result);
        QFETCH(int, found);
        // Kept until the library is released: a late callback must find it alive.
        m_recorders.push_back(std::make_unique<SearchRecorder>());
        SearchRecorder* rec = m_recorders.back().get();
        SearchDevP2PParam p{};
        p.callback = &SearchRecorder::Callback;
        p.user = rec;
        p.mode = 7;
        QString prefix = QString::fromStdString(UniqueBase(1));
        prefix.chop(1);
        QByteArray a = (start.contains('.') ? start : prefix + start).toLatin1();
        QByteArray b = (stop.contains('.') ? stop : prefix + stop).toLatin1();
        std::memcpy(p.startIp, a.constData(), std::min<size_t>(16, size_t(a.size())));
        std::memcpy(p.stopIp, b.constData(), std::min<size_t>(16, size_t(b.size())));
        QCOMPARE(ZOVadSearchDevPoint2Point(&p), result);
        if (result == 0)
        {
            QVERIFY(!rec->waitEnd(1000));
            std::lock_guard<std::mutex> lock(rec->mutex);
            QCOMPARE(rec->ends, 0);
            QCOMPARE(int(rec->records.size()), 0);
            return;
        }
        QVERIFY(rec->waitEnd(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        {
            std::lock_guard<std::mutex> lock(rec->mutex);
            QCOMPARE(rec->ends, 1);
            QCOMPARE(int(rec->records.size()), found);
        }
    }

    // Follows one session from login through the information query to its end. The query must fail
    // for a buffer size other than the block's own, and again once the session is stopped.
    void loginAndDeviceInfo()
    {
        int h = login(0);
        QVERIFY(h);
        ZOVadDevInfoBlock info{};
        QCOMPARE(ZOVadGetDevInfo(h, &info, int(sizeof info)), 1);
        QCOMPARE(int(info.userFlags & 0x08), 8);
        QVERIFY(info.capabilities[1] & (1u << 8));
        QCOMPARE(QString(info.model), QString("SIM-IPC"));
        QCOMPARE(ZOVadGetDevInfo(h, &info, 100), 0);
        QCOMPARE(ZOVadConnectionStop(&h), 1);
        QCOMPARE(ZOVadGetDevInfo(h, &info, int(sizeof info)), 0); // stale handle
    }

    void loginFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("wrong password") << ""
                                        << ""
                                        << "wrong" << QList<int>{105};
        QTest::newRow("not activated") << "activated"
                                       << "false"
                                       << "Admin1234" << QList<int>{2};
        QTest::newRow("silent") << "silence"
                                << "true"
                                << "Admin1234" << QList<int>{104};
        QTest::newRow("drop mid reply") << "drop_mid_reply"
                                        << "true"
                                        << "Admin1234" << QList<int>{104, 109};
        QTest::newRow("malformed") << "malformed_reply"
                                   << "true"
                                   << "Admin1234" << QList<int>{109, 104};
        QTest::newRow("missing password") << ""
                                          << ""
                                          << "" << QList<int>{103};
        // A count below the floor makes a proof cheap to brute-force: no proof is sent.
        QTest::newRow("key derivation below the floor") << "login_iterations"
                                                        << "9999"
                                                        << "Admin1234" << QList<int>{109};
    }
    void loginFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, value);
        QFETCH(QString, password);
        QFETCH(QList<int>, codes);
        if (!fault.isEmpty())
            set(1, fault.toStdString(), value.toStdString());
        QByteArray pw = password.toUtf8();
        int h = connect(1, "admin", pw.constData(), m_status);
        QVERIFY(h != 0);
        int code = m_status.waitFirst(8000);
        QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QCOMPARE(int(m_status.snapshot().size()), 1); // exactly one outcome
        ZOVadDevInfoBlock info{};
        QCOMPARE(ZOVadGetDevInfo(h, &info, int(sizeof info)), 0);
        QCOMPARE(ZOVadConnectionStop(&h), 1);
        // No password in the device's request log.
        for (const auto& line : m_sim.device(1)->requestLog())
            QVERIFY(line.find("Admin1234") == std::string::npos);
    }

    void lockoutAfterFailures()
    {
        set(2, "lockout_after", "2");
        for (int i = 0; i < 2; ++i)
        {
            StatusRecorder rec;
            int h = connect(2, "admin", "bad", rec);
            QCOMPARE(rec.waitFirst(5000), 105);
            ZOVadConnectionStop(&h);
        }
        StatusRecorder rec;
        int h = connect(2, "admin", "Admin1234", rec);
        QCOMPARE(rec.waitFirst(5000), 105); // locked now, even with the right password
        ZOVadConnectionStop(&h);
        QVERIFY(m_sim.device(2)->snapshot().locked);
    }

    void streamAndOsdParameters()
    {
        int h = login(0);
        QVERIFY(h);
        ChannelMask mask{
            36,
            {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
        Collected c;
        c.itemSize = 132;
        SdkListQueryRequest q{};
        q.type = 570;
        q.channelMask = &mask;
        q.itemSize = 132;
        q.itemCallback = &Collected::Item;
        q.user = &c;
        QCOMPARE(ZOVadQueryParam(h, &q), 1);
        QCOMPARE(int(c.items.size()), 1);
        auto* item = reinterpret_cast<StreamParamItem*>(c.items[0].data());
        QCOMPARE(int(item->frameRate), 25);
        item->frameRate = 12;
        item->encodeType = 1;
        SdkSetRequest s{};
        s.type = 570;
        s.items = c.items[0].data();
        s.count = 1;
        QCOMPARE(ZOVadSetParam(h, &s), 1);
        Collected again;
        again.itemSize = 132;
        q.user = &again;
        QCOMPARE(ZOVadQueryParam(h, &q), 1);
        QCOMPARE(int(reinterpret_cast<StreamParamItem*>(again.items[0].data())->frameRate), 12);
        QVERIFY(!m_sim.device(0)->op("param.570").empty());
        // A wrong item size is refused before anything is sent.
        q.itemSize = 100;
        QCOMPARE(ZOVadQueryParam(h, &q), 0);
        q.type = 999;
        q.itemSize = 132;
        QCOMPARE(ZOVadQueryParam(h, &q), 0);
        // OSD
        Collected osd;
        osd.itemSize = 1696;
        SdkListQueryRequest oq{};
        oq.type = 573;
        oq.channelMask = &mask;
        oq.itemSize = 1696;
        oq.itemCallback = &Collected::Item;
        oq.user = &osd;
        QCOMPARE(ZOVadQueryParam(h, &oq), 1);
        QCOMPARE(QString(reinterpret_cast<OsdParamItem*>(osd.items[0].data())->channelName), QString("CH1"));
        ZOVadConnectionStop(&h);
    }

    // Covers the parameters that travel as one fixed block. The size is given in the block itself
    // and, for queries, in the request too; the cases with 600 and 20 show that a mismatch in
    // either is refused.
    void singleBlockParameters()
    {
        int h = login(0);
        QVERIFY(h);
        DateTimeRecord dt{};
        dt.size = 292;
        SdkQueryRequest q{};
        q.type = 524;
        q.buffer = &dt;
        q.size = 292;
        QCOMPARE(ZOVadQueryParamEx(h, &q), 1);
        QCOMPARE(dt.size, 292);
        QVERIFY(dt.month >= 1 && dt.month <= 12);
        // Writes back the block just queried with one field changed, so the other values stay as
        // the device reported them.
        dt.ntpEnable = 1;
        SdkSetRequest s{};
        s.type = 524;
        s.buffer = &dt;
        QCOMPARE(ZOVadSetParam(h, &s), 1);
        QVERIFY(!m_sim.device(0)->op("param.524").empty());
        VersionRecord v{};
        v.size = 700;
        q.type = 502;
        q.buffer = &v;
        q.size = 700;
        QCOMPARE(ZOVadQueryParamEx(h, &q), 1);
        QCOMPARE(QString(v.softwareVersion), QString("V1.0.0"));
        q.size = 600; // size does not match the type
        QCOMPARE(ZOVadQueryParamEx(h, &q), 0);
        ResetRangeRecord rr{};
        rr.size = 24;
        rr.display = 1;
        s.type = 521;
        s.buffer = &rr;
        QCOMPARE(ZOVadSetParam(h, &s), 1);
        // The simulator counts resets, so 1 shows that the request reached the device exactly
        // once.
        QCOMPARE(QString::fromStdString(m_sim.device(0)->op("resets")), QString("1"));
        rr.size = 20; // a block must begin with its own size
        QCOMPARE(ZOVadSetParam(h, &s), 0);
        DeviceIdentityRecord id{};
        id.size = 1032;
        // Marks the device name as the only field to apply; the rest of the record is zero.
        id.fieldMask = DEVLIB_IDENTITY_DEVICE_NAME;
        std::strcpy(id.deviceName, "Gate-7");
        // 700 is the parameter type of DeviceIdentityRecord and 1032 its size, repeated from
        // id.size. The key record below follows the same pattern with type 582 and 32 bytes.
        SetParamExRequest ex{216, 700, &id, 1032, 0, 0, 1};
        QCOMPARE(ZOVadSetParamEx(h, &ex), 1);
        QCOMPARE(QString::fromStdString(m_sim.device(0)->snapshot().name), QString("Gate-7"));
        KeyIdRecord key{};
        key.size = 32;
        key.keyId = 0xABCD;
        key.marker = 0xFF;
        SetParamExRequest kx{216, 582, &key, 32, 0, 0, 1};
        QCOMPARE(ZOVadSetParamEx(h, &kx), 1);
        uint8_t ptz[44] = {};
        QCOMPARE(ZOVadPTZControl(h, 100, ptz), 1);
        QCOMPARE(QString::fromStdString(m_sim.device(0)->op("ptz.last")), QString("100"));
        ZOVadConnectionStop(&h);
    }

    // Changes the password by sending back an edited user record, then proves it twice: in the
    // simulator's state and by a new login.
    void passwordChangeThroughUserRecords()
    {
        int h = login(3);
        QVERIFY(h);
        Collected users;
        users.itemSize = 272;
        SdkListQueryRequest q{};
        q.type = 505;
        q.headerSize = 48;
        q.headerCallback = &Collected::Header;
        q.itemSize = 272;
        q.itemCallback = &Collected::Item;
        q.user = &users;
        QCOMPARE(ZOVadQueryParam(h, &q), 1);
        QCOMPARE(int(users.header.size()), 48);
        QCOMPARE(int(users.items.size()), 1);
        auto* u = reinterpret_cast<UserRecord*>(users.items[0].data());
        // Clears the whole 32-byte field first, so that no tail of an earlier, longer password
        // stays behind the new text.
        std::memset(u->longPassword, 0, 32);
        std::strcpy(u->longPassword, "N3wSecret!");
        u->save = 1;
        SdkSetRequest s{};
        s.type = 505;
        s.items = users.items[0].data();
        s.count = 1;
        QCOMPARE(ZOVadSetParam(h, &s), 1);
        ZOVadConnectionStop(&h);
        QCOMPARE(QString::fromStdString(m_sim.device(3)->snapshot().password), QString("N3wSecret!"));
        // m_status already holds the first login's code, so the second login needs its own
        // recorder.
        StatusRecorder rec;
        int h2 = connect(3, "admin", "N3wSecret!", rec);
        QCOMPARE(rec.waitFirst(5000), 101);
        ZOVadConnectionStop(&h2);
    }

    // Exports the settings of device 0 and imports the same bytes again, then tries an import with
    // damaged content and one with a length over the limit.
    void exportImportRoundTrip()
    {
        int h = login(0);
        QVERIFY(h);
        // Gives the device a stored parameter, so that the export has content of its own to carry.
        m_sim.device(0)->setOp("param.521", std::string(48, 'a'));
        ExportSink sink;
        ExportBackupParam e{&sink, &ExportSink::Callback};
        QCOMPARE(ZOVadExportBackupNew(h, &e), 1);
        QVERIFY(sink.data.size() > 12); // delivered before the call returned
        auto block = std::make_unique<ParamImportBlock>();
        std::memset(block.get(), 0, sizeof(ParamImportBlock));
        block->size = int32_t(sizeof(ParamImportBlock));
        // size describes the whole structure, while length counts only the bytes used in data.
        block->length = int32_t(sink.data.size());
        std::strcpy(block->name, "params");
        std::memcpy(block->data, sink.data.data(), sink.data.size());
        QCOMPARE(ZOVadRemoteParamImportNew(h, block.get()), 1);
        QCOMPARE(QString::fromStdString(m_sim.device(0)->op("imports")), QString("1"));
        block->length = 5;
        std::memcpy(block->data, "junk!", 5);
        QCOMPARE(ZOVadRemoteParamImportNew(h, block.get()), 0); // the device refuses it
        // One more than the data array's limit, so the call must fail on the length alone.
        block->length = DEVLIB_PARAM_DATA_MAX + 1;
        QCOMPARE(ZOVadRemoteParamImportNew(h, block.get()), 0);
        ZOVadConnectionStop(&h);
    }

    void upgrade_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << "SIMFW V2.0.0\n" << 300000 << "fw.bin" << 391;
        QTest::newRow("refused image") << "NOTFW\n" << 70000 << "fw.bin" << 395;
        QTest::newRow("missing file") << "" << -1 << "missing.bin" << 393;
        QTest::newRow("no file name") << "" << -1 << "" << 392;
    }
    void upgrade()
    {
        QFETCH(QString, content);
        QFETCH(int, size);
        QFETCH(QString, name);
        QFETCH(int, result);
        QTemporaryDir dir;
        std::string path =
            name.isEmpty() ? std::string("nofilename") : (dir.path() + "/" + name).toStdString();
        if (size > 0)
        {
            std::ofstream out(path, std::ios::binary);
            std::string head = content.toStdString();
            out << head;
            for (int i = int(head.size()); i < size; ++i)
                out.put(char(i * 31));
        }
        int h = login(4);
        QVERIFY(h);
        UpgradeRecorder rec;
        RemoteUpgradeParam p{path.c_str(), &UpgradeRecorder::Callback, &rec, 7, 0};
        int up = ZOVadStartRemoteUpgrade(h, &p);
        QVERIFY(up != 0);
        QCOMPARE(rec.waitResult(20000), result);
        if (result == 391)
        {
            QCOMPARE(QString::fromStdString(m_sim.device(4)->op("fw.bytes")), QString::number(size));
            QCOMPARE(QString::fromStdString(m_sim.device(4)->snapshot().softwareVersion), QString("V2.0.0"));
            int last = -1;
            std::lock_guard<std::mutex> lock(rec.mutex);
            for (auto& e : rec.events)
                if (e.first == 394)
                {
                    QVERIFY(e.second >= last && e.second <= 100);
                    last = int(e.second);
                }
            QCOMPARE(last, 100);
        }
        QCOMPARE(ZOVadStopRemoteUpgrade(&up), 1);
        ZOVadConnectionStop(&h);
    }

    // A reboot request must reach the device once, and the lost connection must then be reported
    // to the session's status callback.
    void rebootClosesSession()
    {
        set(0, "reboot_window_ms", "500");
        int h = login(0);
        QVERIFY(h);
        RemoteTestParam p{303, 0, 0, nullptr, nullptr, 0};
        QCOMPARE(ZOVadRemoteTest(h, &p), 1);
        QCOMPARE(QString::fromStdString(m_sim.device(0)->op("reboots")), QString("1"));
        // Index 0 is the login code, so the loss is the second entry. It comes some time after the
        // call returns, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(m_status.snapshot().size() >= 2, 5000);
        QCOMPARE(m_status.snapshot()[1], 104);
        ZOVadConnectionStop(&h);
    }

    // Events started by the device: an alarm goes to the alarm callback, and a close goes to the
    // status callback as 112, unlike the 104 that follows a reboot.
    void pushesFromTheDevice()
    {
        int h = login(0);
        QVERIFY(h);
        QCOMPARE(QString::fromStdString(m_sim.command("event " + ip(0) + " alarm 113")), QString("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(g_lastAlarm.load(), 113, 3000);
        QCOMPARE(g_alarmUser.load(), static_cast<void*>(&m_status));
        QCOMPARE(QString::fromStdString(m_sim.command("event " + ip(0) + " close")), QString("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(m_status.snapshot().size() >= 2, 3000);
        QCOMPARE(m_status.snapshot()[1], 112);
        ZOVadConnectionStop(&h);
    }

    void networkChangeWithoutSession()
    {
        auto dev = m_sim.device(2);
        SimDeviceState s = dev->snapshot();
        auto record = [&](const char* newIp, const char* mask, const char* password)
        {
            NewDevInfoRecord r{};
            std::strcpy(r.tag, "12");
            std::strcpy(r.user, "admin");
            std::strcpy(r.password, password);
            sscanf(s.ip.c_str(), "%hhu.%hhu.%hhu.%hhu", &r.curIp[0], &r.curIp[1], &r.curIp[2], &r.curIp[3]);
            sscanf(newIp, "%hhu.%hhu.%hhu.%hhu", &r.newIp[0], &r.newIp[1], &r.newIp[2], &r.newIp[3]);
            sscanf(mask, "%hhu.%hhu.%hhu.%hhu", &r.netmask[0], &r.netmask[1], &r.netmask[2], &r.netmask[3]);
            std::strcpy(r.mac, s.mac.c_str());
            r.mediaPort = 9100;
            r.webPort = 8080;
            r.netMode = 2;
            r.flag225 = 1;
            return r;
        };
        // Refused before anything is sent: a mask with holes, the subnet's broadcast address.
        uint64_t before = dev->requestCount();
        QString prefix = QString::fromStdString(UniqueBase(1));
        prefix.chop(1);
        const std::string moved = (prefix + "99").toStdString();
        NewDevInfoRecord bad = record(moved.c_str(), "255.0.255.0", "Admin1234");
        QCOMPARE(ZOVadSetNewDevInfoEx(&bad), 0);
        bad = record("127.255.255.255", "255.0.0.0", "Admin1234");
        QCOMPARE(ZOVadSetNewDevInfoEx(&bad), 0);
        QCOMPARE(dev->requestCount(), before);
        NewDevInfoRecord wrong = record(moved.c_str(), "255.0.0.0", "nope");
        QCOMPARE(ZOVadSetNewDevInfoEx(&wrong), 0);
        QCOMPARE(QString::fromStdString(dev->ip()), QString::fromStdString(s.ip));
        // A device announcing a key-derivation count below the floor gets no proof.
        set(2, "login_iterations", "9999");
        NewDevInfoRecord weak = record(moved.c_str(), "255.0.0.0", "Admin1234");
        QCOMPARE(ZOVadSetNewDevInfoEx(&weak), 0);
        QCOMPARE(QString::fromStdString(dev->ip()), QString::fromStdString(s.ip));
        set(2, "login_iterations", "0");
        NewDevInfoRecord good = record(moved.c_str(), "255.0.0.0", "Admin1234");
        QCOMPARE(ZOVadSetNewDevInfoEx(&good), 1);
        QCOMPARE(QString::fromStdString(dev->ip()), QString::fromStdString(moved));
        QCOMPARE(dev->snapshot().mediaPort, 9100);
        // The device now takes sessions at its new address.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        StatusRecorder rec;
        ConnectParam p{};
        p.ip = moved.c_str();
        p.port = 9100;
        p.userName = "admin";
        p.password = "Admin1234";
        p.user = &rec;
        p.statusCallback = &StatusRecorder::Callback;
        int h = ZOVadConnectionStartEx(&p);
        QCOMPARE(rec.waitFirst(5000), 101);
        ZOVadConnectionStop(&h);
    }

    void firstPassword()
    {
        // Device 5 (every sixth) starts without a password.
        auto dev = m_sim.device(5);
        QVERIFY(!dev->snapshot().activated);
        auto save = [&](int i, StatusRecorder& rec, uint32_t port)
        {
            std::string address = ip(i);
            SavePasswordRecord r{};
            r.size = 516;
            std::strcpy(r.password, "F1rst!Pass");
            SavePasswordParam p{};
            p.ip = address.c_str();
            p.port = port;
            p.user = &rec;
            p.callback = &StatusRecorder::Callback;
            p.record = &r;
            p.recordSize = 516;
            return ZOVadStartSavePasword(&p);
        };
        StatusRecorder saved;
        QVERIFY(save(5, saved, 9000) != 0);
        QCOMPARE(saved.waitFirst(5000), 125);
        QVERIFY(dev->snapshot().activated);
        QCOMPARE(QString::fromStdString(dev->snapshot().password), QString("F1rst!Pass"));
        StatusRecorder again;
        QVERIFY(save(5, again, 9000) != 0);
        QCOMPARE(again.waitFirst(5000), 107);
        StatusRecorder unreachable;
        QVERIFY(save(5, unreachable, 9999) != 0);
        QCOMPARE(unreachable.waitFirst(8000), 104);
    }

    void foreignAndStaleHandlesFail()
    {
        int h = login(0);
        QVERIFY(h);
        int stale = h;
        QCOMPARE(ZOVadConnectionStop(&h), 1);
        SearchRecorder srec;
        for (int bad : {0, 12345, stale, -1})
        {
            ZOVadDevInfoBlock info{};
            QCOMPARE(ZOVadGetDevInfo(bad, &info, int(sizeof info)), 0);
            DateTimeRecord dt{};
            dt.size = 292;
            SdkQueryRequest q{524, 0, &dt, 292, {}};
            QCOMPARE(ZOVadQueryParamEx(bad, &q), 0);
            SdkSetRequest s{524, &dt, nullptr, 0, 0};
            QCOMPARE(ZOVadSetParam(bad, &s), 0);
            uint8_t ptz[44] = {};
            QCOMPARE(ZOVadPTZControl(bad, 100, ptz), 0);
            RemoteTestParam rt{303, 0, 0, nullptr, nullptr, 0};
            QCOMPARE(ZOVadRemoteTest(bad, &rt), 0);
            ExportSink sink;
            ExportBackupParam e{&sink, &ExportSink::Callback};
            QCOMPARE(ZOVadExportBackupNew(bad, &e), 0);
            QVERIFY(sink.data.empty());
            int copy = bad;
            QCOMPARE(ZOVadConnectionStop(&copy), 0);
            QCOMPARE(ZOVadStopRemoteUpgrade(&copy), 0);
        }
        // Null parameters.
        QCOMPARE(ZOVadSearchDev(nullptr), 0);
        QCOMPARE(ZOVadSearchDevPoint2Point(nullptr), 0);
        QCOMPARE(ZOVadConnectionStartEx(nullptr), 0);
        QCOMPARE(ZOVadConnectionStop(nullptr), 0);
        QCOMPARE(ZOVadSetNewDevInfoEx(nullptr), 0);
        QCOMPARE(ZOVadStartRemoteUpgrade(0, nullptr), 0);
        QCOMPARE(ZOVadStartSavePasword(nullptr), 0);
        QCOMPARE(ZOVadQueryParam(0, nullptr), 0);
        // An upgrade on a dead session is answered by its callback.
        UpgradeRecorder rec;
        RemoteUpgradeParam p{"/tmp/x/fw.bin", &UpgradeRecorder::Callback, &rec, 3, 0};
        int up = ZOVadStartRemoteUpgrade(stale, &p);
        QVERIFY(up != 0 && up != stale);
        int r = rec.waitResult(3000);
        QVERIFY(r == 390 || r == 393);
        ZOVadStopRemoteUpgrade(&up);
        // Before init and after release every call fails.
        ZOVadRelease();
        QCOMPARE(ZOVadSearchDev(nullptr), 0);
        SearchDevParam sp{&SearchRecorder::Callback, &srec, 0, {}};
        QCOMPARE(ZOVadSearchDev(&sp), 0);
        ZOVadInit();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestZovadApi)
#include "tst_zovad_api.moc"
