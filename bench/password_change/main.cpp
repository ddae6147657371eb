// Password change of many devsim devices on the HTTP path through the work pool: the batch's
// wall time against 1.2 x (N / workers) x one change's round trip, and how much of one change is
// the program's own key work (PBKDF2, key agreement, HKDF, AES-GCM). Run it in a private network
// namespace: unshare -n sh -c 'ip link set lo up && bench_password_change [devices] [workers]'.
#include "core/EditionTraits.h"
#include "engine/DeviceHttp.h"
#include "engine/HttpClient.h"
#include "engine/HttpSettings.h"
#include "engine/PasswordChange.h"
#include "engine/SecureFields.h"
#include "engine/WorkThreadPool.h"

#include "DevsimHarness.h"
#include "SimDevice.h"
#include "SimHttpApi.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Job
{
    DeviceWebTarget target;
    PasswordChange::Request request;
    int status = -1;
    std::atomic<int>* done = nullptr;
};

void RunJob(void* arg)
{
    auto* job = static_cast<Job*>(arg);
    HttpClient client;
    job->status = PasswordChange::ChangeOverHttp(job->request, EditionTraits::Of(40), client, job->target);
    job->done->fetch_add(1);
}

std::string Ip(int i)
{
    return "127.7." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int workers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2 * QThread::idealThreadCount() + 2;
    HttpClient::GlobalInit();
    HttpSettings settings;
    settings.connectTimeoutMs = 5000;
    settings.totalTimeoutMs = 30000;
    HttpSettings::SetCurrent(settings);

    DevsimHarness sim;
    SimFleetOptions options;
    options.count = n;
    options.baseIp = Ip(0);
    SideSelection sides;
    sides.zovad = sides.onvif = sides.multidev = false;
    std::string error;
    if (!sim.start(options, sides, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    std::vector<Job> jobs(static_cast<size_t>(n));
    std::atomic<int> done{0};
    for (int i = 0; i < n; ++i)
    {
        Job& j = jobs[size_t(i)];
        j.target.ip = sim.device(size_t(i))->ip();
        j.target.webPort = 80;
        SimHttpApi::OpenSession(j.target.ip, j.target.cookie, j.target.csrfToken);
        j.request.user = QStringLiteral("admin");
        j.request.password = QString::fromStdString(sim.device(size_t(i))->snapshot().password);
        j.request.newPassword = QStringLiteral("Bench%1x").arg(i);
        j.request.confirmPassword = j.request.newPassword;
        j.done = &done;
    }

    // One change's round trip: a few devices in turn, the median.
    const int probes = std::min(n, 15);
    std::vector<double> single;
    for (int i = 0; i < probes; ++i)
    {
        const auto t0 = Clock::now();
        RunJob(&jobs[size_t(i)]);
        single.push_back(Ms(Clock::now() - t0));
    }
    std::sort(single.begin(), single.end());
    const double roundTrip = single[single.size() / 2];
    // Put the probed devices back, so that the batch changes every device once from the start.
    for (int i = 0; i < probes; ++i)
    {
        jobs[size_t(i)].request.password = jobs[size_t(i)].request.newPassword;
        jobs[size_t(i)].request.newPassword += QStringLiteral("2");
    }

    // The program's own key work per change, alone.
    SecureFields::X25519KeyPair device;
    SecureFields::GenerateKeyPair(device);
    const std::string deviceKey = Base64Encode(device.pub.data(), device.pub.size());
    const std::string salt = Base64Encode(std::string(16, 's'));
    const int reps = 200;
    std::string cipher, own, enc;
    auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i)
        SecureFields::MakeSecondaryAuthCipher("Admin1234", salt, 1000, cipher);
    const double pbkdf2 = Ms(Clock::now() - t0) / reps;
    t0 = Clock::now();
    for (int i = 0; i < reps; ++i)
        SecureFields::EncryptForDevice("Bench123x", deviceKey, own, enc);
    const double encrypt = Ms(Clock::now() - t0) / reps;

    done = 0;
    WorkThreadPool pool(workers);
    t0 = Clock::now();
    for (Job& j : jobs)
        pool.AddTask(&RunJob, &j, true);
    while (done.load() < n)
        QThread::msleep(1);
    const double wall = Ms(Clock::now() - t0);
    pool.Stop();

    int changed = 0;
    for (int i = 0; i < n; ++i)
        changed +=
            jobs[size_t(i)].status == PasswordChange::kStatusChanged &&
            sim.device(size_t(i))->snapshot().password == jobs[size_t(i)].request.newPassword.toStdString();
    const double bound = 1.2 * (double(n) / workers) * roundTrip;
    std::printf("password change over HTTP: %d devices, %d workers\n", n, workers);
    std::printf("  one change's round trip (median of %d): %.2f ms (4 requests)\n", probes, roundTrip);
    std::printf("  batch wall time: %.1f ms; bound 1.2 x (N / workers) x round trip = %.1f ms; ratio %.2f\n",
                wall, bound, wall / bound);
    std::printf("  changed and applied: %d of %d\n", changed, n);
    std::printf(
        "  program's key work per change: PBKDF2 (1000 rounds) %.3f ms, X25519+HKDF+GCM %.3f ms = %.1f%% "
        "of the round trip\n",
        pbkdf2, encrypt, 100.0 * (pbkdf2 + encrypt) / roundTrip);
    sim.stop();
    HttpClient::GlobalCleanup();
    return changed == n ? 0 : 2;
}
