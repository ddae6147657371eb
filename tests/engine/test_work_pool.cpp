/*
 * Checks a worker thread pool for start order, choice of worker, behaviour under load and
 * stopping. Tasks are the function RunJob with a Job pointer; they write names, threads and
 * counters into a Journal, which the test thread polls. Gates hold tasks in place so that a test
 * can bring the pool to a known state before it adds the task it is about. Tests that add tasks
 * declare the pool and the data first and EndTasksOnExit after them, since it must be destroyed
 * before what the tasks use.
 */
#include "engine/WorkThreadPool.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Longest any task of these tests waits for the test, and the test for its tasks to end.
constexpr int kBoundMs = 20000;

// A latch that tasks wait on until the test opens it (or the bound passes).
class Gate
{
public:
    // The gate stays open: a later Wait returns at once, and a second Open, as EndTasksOnExit
    // makes, changes nothing.
    void Open()
    {
        {
            // Without the lock, a waiter that has just seen false but does not sleep yet would
            // miss the notify and sleep until the bound.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bOpen = true;
        }
        m_cond.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The result is dropped, so after 20 s the task goes on as if the gate were open.
        m_cond.wait_for(lock, std::chrono::milliseconds(kBoundMs), [this] { return m_bOpen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_bOpen = false;
};

// Shared record of what the tasks did.
struct Journal
{
    // Guards the two lists below; the counters are atomic and need no lock.
    std::mutex mutex;
    QStringList started;
    // Runs parallel to started: both grow under one lock, so index i in each belongs to the same
    // task.
    std::vector<QThread*> threads;
    std::atomic<int> running{0};
    std::atomic<int> runs{0};
    // Counts JobDone calls, which come for dropped tasks as well as for those that ran.
    std::atomic<int> dones{0};
};

// Tasks get a raw pointer to it, so it must outlive them. RunJob only reads it, so many tasks may
// share one Job.
struct Job
{
    Journal* journal = nullptr;
    Gate* gate = nullptr; // null: end at once
    QString name;
};

// The order of the steps matters to the tests: once running reaches n, the names of those n tasks
// are already in started, and once runs reaches the total, no task is still waiting at its gate.
void RunJob(void* arg)
{
    auto* job = static_cast<Job*>(arg);
    {
        std::lock_guard<std::mutex> lock(job->journal->mutex);
        job->journal->started << job->name;
        job->journal->threads.push_back(QThread::currentThread());
    }
    job->journal->running.fetch_add(1);
    if (job->gate != nullptr)
        job->gate->Wait();
    job->journal->running.fetch_sub(1);
    job->journal->runs.fetch_add(1);
}

void JobDone(void* arg)
{
    static_cast<Job*>(arg)->journal->dones.fetch_add(1);
}

// Declared after the pool and everything its tasks use: on any way out of a test, a failed
// check included, it opens the gates and waits for the workers to end, so no task is left
// waiting, or running on locals that are gone, while the test ends.
class EndTasksOnExit
{
public:
    // Takes a getter instead of a pointer because some tests destroy their pool before they
    // return; the getter then gives null and Stop is skipped.
    EndTasksOnExit(std::function<WorkThreadPool*()> pool, std::vector<Gate*> gates = {})
        : m_pool(std::move(pool)), m_gates(std::move(gates))
    {
    }
    ~EndTasksOnExit()
    {
        // Gates open before Stop, which would otherwise wait for tasks that are themselves waiting
        // on a gate.
        for (Gate* gate : m_gates)
            gate->Open();
        if (WorkThreadPool* pool = m_pool())
            pool->Stop(kBoundMs);
    }

private:
    std::function<WorkThreadPool*()> m_pool;
    std::vector<Gate*> m_gates;
};

// Returns a copy taken under the lock, so callers can compare it while tasks still append.
QStringList Started(Journal& journal)
{
    std::lock_guard<std::mutex> lock(journal.mutex);
    return journal.started;
}
} // namespace

class TestWorkPool : public QObject
{
    Q_OBJECT

private slots:
    void defaultWorkerCount();
    void startOrder_data();
    void startOrder();
    void twelveTasksOnTenWorkers();
    void handsTaskToMostRecentlyIdledWorker();
    void noTaskLostUnderLoad();
    void stopDropsQueuedAndWaitsForRunning();
    void stopGivesUpOnHungTask();
};

void TestWorkPool::defaultWorkerCount()
{
    WorkThreadPool pool(0);
    // A count of 0 lets the pool choose: with an ideal count of 8 it must have 2 * 8 + 2 = 18
    // workers.
    QCOMPARE(pool.ThreadCount(), 2 * QThread::idealThreadCount() + 2);
    QTRY_COMPARE(pool.IdleCount(), pool.ThreadCount());
}

void TestWorkPool::startOrder_data()
{
    // Tasks added while the only worker is busy, as "N:name" (normal) or "H:name" (high).
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("normal in arrival order") << QStringList{"N:a", "N:b"} << QStringList{"a", "b"};
    QTest::newRow("high before waiting normal")
        << QStringList{"N:a", "N:b", "H:c"} << QStringList{"c", "a", "b"};
    QTest::newRow("high in arrival order") << QStringList{"H:a", "N:b", "H:c"} << QStringList{"a", "c", "b"};
    QTest::newRow("interleaved") << QStringList{"N:a", "H:b", "N:c", "H:d", "N:e"}
                                 << QStringList{"b", "d", "a", "c", "e"};
    QTest::newRow("high only") << QStringList{"H:a", "H:b", "H:c"} << QStringList{"a", "b", "c"};
}

void TestWorkPool::startOrder()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);

    // With a single worker, the order in which tasks start is exactly the order in which the pool
    // takes them.
    WorkThreadPool pool(1);
    Journal journal;
    Gate gate;
    Job blocker{&journal, &gate, "blocker"};
    std::vector<std::unique_ptr<Job>> jobs;
    EndTasksOnExit endTasks([&pool] { return &pool; }, {&gate});
    pool.AddTask(&RunJob, &blocker, false);
    // The worker must hold the blocker before the row's tasks are added, or one of them could
    // start early and spoil both the queue count and the order.
    QTRY_COMPARE(journal.running.load(), 1);

    for (const QString& entry : added)
    {
        // mid(2) cuts the prefix, so "H:c" becomes "c". The jobs are held by pointer so that their
        // addresses survive the growth of the vector.
        jobs.push_back(std::make_unique<Job>(Job{&journal, nullptr, entry.mid(2)}));
        QVERIFY(pool.AddTask(&RunJob, jobs.back().get(), entry.startsWith("H:")));
    }
    QCOMPARE(pool.QueuedCount(), added.size());
    gate.Open();
    QTRY_COMPARE(journal.runs.load(), added.size() + 1);
    // The blocker started first, so mid(1) leaves just the row's tasks.
    QCOMPARE(Started(journal).mid(1), expected);
}

void TestWorkPool::twelveTasksOnTenWorkers()
{
    WorkThreadPool pool(10);
    QTRY_COMPARE(pool.IdleCount(), 10);
    Journal journal;
    Gate first;
    Gate rest;
    std::vector<std::unique_ptr<Job>> jobs;
    Job high{&journal, &rest, "high"};
    EndTasksOnExit endTasks([&pool] { return &pool; }, {&first, &rest});
    for (int i = 0; i < 12; ++i)
    {
        // n0 alone waits on first; n1 to n11 wait on rest. Opening first therefore frees exactly
        // one worker.
        jobs.push_back(std::make_unique<Job>(Job{&journal, i == 0 ? &first : &rest, QString("n%1").arg(i)}));
        pool.AddTask(&RunJob, jobs.back().get(), false);
    }
    QTRY_COMPARE(journal.running.load(), 10);
    QCOMPARE(pool.QueuedCount(), 2);
    QCOMPARE(pool.IdleCount(), 0);

    pool.AddTask(&RunJob, &high, true);
    first.Open(); // one worker frees up: it must take the high-priority task
    // The high task also waits on rest, so its worker cannot go on to n10 and the eleventh name
    // stays the last one until the check is done.
    QTRY_COMPARE(Started(journal).size(), 11);
    QCOMPARE(Started(journal).last(), QString("high"));
    rest.Open();
    // Twelve normal tasks and the high one.
    QTRY_COMPARE(journal.runs.load(), 13);
    QTRY_COMPARE(pool.IdleCount(), 10);
}

// Holds a and b on two workers at once, releases b and then a, and expects c on the thread that
// ran a.
void TestWorkPool::handsTaskToMostRecentlyIdledWorker()
{
    WorkThreadPool pool(4);
    QTRY_COMPARE(pool.IdleCount(), 4);
    Journal journal;
    Gate gateA;
    Gate gateB;
    Job a{&journal, &gateA, "a"};
    Job b{&journal, &gateB, "b"};
    Job c{&journal, nullptr, "c"};
    EndTasksOnExit endTasks([&pool] { return &pool; }, {&gateA, &gateB});
    pool.AddTask(&RunJob, &a, false);
    pool.AddTask(&RunJob, &b, false);
    QTRY_COMPARE(journal.running.load(), 2);

    gateB.Open();
    // Waiting for 3 (two unused workers and b's) before a is released fixes the order in which the
    // two go idle.
    QTRY_COMPARE(pool.IdleCount(), 3);
    gateA.Open(); // a's worker idles last
    QTRY_COMPARE(pool.IdleCount(), 4);

    pool.AddTask(&RunJob, &c, false);
    QTRY_COMPARE(journal.runs.load(), 3);
    std::lock_guard<std::mutex> lock(journal.mutex);
    // a and b may have started in either order, so threads are looked up by task name, not by a
    // fixed index.
    const int indexA = static_cast<int>(journal.started.indexOf("a"));
    const int indexC = static_cast<int>(journal.started.indexOf("c"));
    QVERIFY(journal.threads[indexA] != journal.threads[journal.started.indexOf("b")]);
    QCOMPARE(journal.threads[indexC], journal.threads[indexA]);
}

void TestWorkPool::noTaskLostUnderLoad()
{
    // Producers race against workers going idle; every task must run exactly once.
    WorkThreadPool pool(4);
    Journal journal;
    Job job{&journal, nullptr, "x"};
    EndTasksOnExit endTasks([&pool] { return &pool; });
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&pool, &job, p]
            {
                // About a third of the tasks are high, shifted by producer: p = 0 has i = 0, 3, 6
                // and p = 1 has i = 2, 5, 8.
                for (int i = 0; i < kPerProducer; ++i)
                    pool.AddTask(&RunJob, &job, (i + p) % 3 == 0, &JobDone);
            });
    }
    // Joined before the first check, because a failed check returns and destroying a joinable
    // thread ends the process.
    for (std::thread& producer : producers)
        producer.join();
    QTRY_COMPARE_WITH_TIMEOUT(journal.dones.load(), kProducers * kPerProducer, 30000);
    // A dropped task would raise dones but not runs, so both must reach 15000.
    QCOMPARE(journal.runs.load(), kProducers * kPerProducer);
    QTRY_COMPARE(pool.IdleCount(), 4);
    QCOMPARE(pool.QueuedCount(), 0);
}

void TestWorkPool::stopDropsQueuedAndWaitsForRunning()
{
    auto pool = std::make_unique<WorkThreadPool>(2);
    Journal journal;
    Gate gate;
    Job running1{&journal, &gate, "r1"};
    Job running2{&journal, &gate, "r2"};
    // Separate journals keep the counts of running, dropped and late tasks apart.
    Journal queuedJournal;
    Job queued{&queuedJournal, nullptr, "q"};
    Journal lateJournal;
    Job late{&lateJournal, nullptr, "late"};
    EndTasksOnExit endTasks([&pool] { return pool.get(); }, {&gate});
    pool->AddTask(&RunJob, &running1, false, &JobDone);
    pool->AddTask(&RunJob, &running2, false, &JobDone);
    QTRY_COMPARE(journal.running.load(), 2);

    // Tasks 0, 2 and 4 are high, 1 and 3 normal, so the drop is tested for both priorities.
    for (int i = 0; i < 5; ++i)
        pool->AddTask(&RunJob, &queued, i % 2 == 0, &JobDone);
    QCOMPARE(pool->QueuedCount(), 5);

    // Opened only once Stop has begun, so Stop has running tasks to wait for.
    std::thread opener(
        [&gate, &pool]
        {
            // The bound lets the thread end, and join return, even if IsStopping never turns true.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
            while (!pool->IsStopping() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gate.Open();
        });
    const int stillRunning = pool->Stop(10000);
    // Comes before the checks, which may return while the thread would still be joinable.
    opener.join();

    QCOMPARE(stillRunning, 0);
    QCOMPARE(journal.runs.load(), 2); // running tasks ran to their end
    QCOMPARE(journal.dones.load(), 2);
    QCOMPARE(queuedJournal.runs.load(), 0);  // queued ones were dropped ...
    QCOMPARE(queuedJournal.dones.load(), 5); // ... and released what they held
    QCOMPARE(pool->QueuedCount(), 0);

    // After Stop a task is still accepted, but its done function has run by the time AddTask
    // returns and the task itself never starts.
    QVERIFY(pool->AddTask(&RunJob, &late, false, &JobDone));
    QCOMPARE(lateJournal.dones.load(), 1);
    // Gives a task that was wrongly queued time to show up in runs.
    QTest::qWait(50);
    QCOMPARE(lateJournal.runs.load(), 0);
    pool.reset();
}

void TestWorkPool::stopGivesUpOnHungTask()
{
    auto pool = std::make_unique<WorkThreadPool>(3);
    Journal journal;
    Gate hung;
    Job job{&journal, &hung, "hung"};
    EndTasksOnExit endTasks([&pool] { return pool.get(); }, {&hung});
    pool->AddTask(&RunJob, &job, false);
    QTRY_COMPARE(journal.running.load(), 1);

    // Must be set before Stop, which logs the warning; the test also fails if no such message
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("still runs task"));
    QCOMPARE(pool->Stop(200), 1); // the idle workers ended, the hung one is reported

    hung.Open();
    // Once released, the hung task must finish normally: no worker is left and the run is counted
    // once.
    QCOMPARE(pool->WaitForWorkers(10000), 0);
    QCOMPARE(journal.runs.load(), 1);
    pool.reset();
}

QTEST_GUILESS_MAIN(TestWorkPool)
#include "test_work_pool.moc"
