// The README's "Trying it without cameras" as a user runs it: the devsim command line and the
// environment it gives, on a loopback as it comes (no multicast flag), and every search path of the
// program's libraries finds every device.
#include <QtTest>

#include <fstream>
#include <set>
#include <sstream>

#include "DevsimHarness.h"
#include "OnvifTestSupport.h"
#include "PrivateNetns.h"
#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

namespace
{

// Takes the commands out of the README, runs devsim with them, and checks that three library
// searches each find the whole fleet. ReadCommands splits the section into devsim's arguments and
// environment settings. The settings are put into this process before the libraries start. Each
// search then fills an IpSet through its callback until a null record or text marks the end, and
// the sets are compared with each other and with the device count.
bool g_netns = false;
std::string g_netnsWhy;

struct Commands
{
    std::vector<std::string> devsimArgs;
    std::vector<std::pair<std::string, std::string>> env;
};

// The indented lines of the README section, continuation lines joined.
bool ReadCommands(Commands& out, std::string& error)
{
    // A README that can't be opened yields no lines and ends in the "no command lines" error
    // below.
    std::ifstream in(TELVO_SOURCE_DIR "/README.md");
    std::string line;
    bool inSection = false;
    std::vector<std::string> commands;
    std::string pending;
    while (std::getline(in, line))
    {
        // A "### " heading doesn't match, as its third character is not a space, so subsections
        // still belong to the section.
        if (line.rfind("## ", 0) == 0)
        {
            if (inSection)
                break;
            inSection = line == "## Trying it without cameras";
            continue;
        }
        if (!inSection || line.rfind("    ", 0) != 0)
            continue;
        // A line ending in a backslash loses it and stays in pending until a line without one
        // closes the command: "a \" followed by "b" becomes one command with the words a and b.
        std::string text = line.substr(4);
        const bool continued = !text.empty() && text.back() == '\\';
        if (continued)
            text.pop_back();
        pending += text + " ";
        if (!continued)
        {
            commands.push_back(pending);
            pending.clear();
        }
    }
    for (const std::string& c : commands)
    {
        // Splits on whitespace with no shell quoting, so the values in the README have to be plain
        // words.
        std::istringstream words(c);
        std::vector<std::string> w;
        std::string word;
        while (words >> word)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "build/bin/devsim")
        {
            // The "&" is for the shell and must not reach devsim as an argument.
            for (size_t i = 1; i < w.size(); ++i)
                if (w[i] != "&")
                    out.devsimArgs.push_back(w[i]);
            continue;
        }
        for (const std::string& x : w)
        {
            // Splits at the first "=", so A=b=c gives the name A and the value b=c. Words without
            // a name before "=" are passed over.
            const size_t eq = x.find('=');
            if (eq != std::string::npos && eq > 0)
                out.env.emplace_back(x.substr(0, eq), x.substr(eq + 1));
        }
    }
    if (commands.empty())
        error = "no command lines in the README's section";
    else if (out.env.empty())
        error = "no environment in the README's section";
    // The result rests on error alone, so the caller must pass in an empty string.
    return error.empty();
}

int Count(const std::vector<std::string>& args)
{
    // Comparing i + 1 keeps args[i + 1] in range when "--count" is the last word, and avoids
    // wrapping below zero when args is empty.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--count")
            return std::atoi(args[i + 1].c_str());
    return 10; // devsim's default
}

// Collects the addresses one search reports. A device reported twice counts once, and the mutex
// covers callbacks that come on library threads.
struct IpSet
{
    std::mutex mutex;
    std::condition_variable cond;
    std::set<std::string> ips;
    bool ended = false;

    void add(const char* ip, size_t width)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // strnlen stops at the field's width, so an address that fills the field without a
        // terminator is still read within bounds.
        ips.emplace(ip, strnlen(ip, width));
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        cond.notify_all();
    }
    bool waitEnd(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended; });
    }
    static int Record(void* record, void* user)
    {
        auto* s = static_cast<IpSet*>(user);
        if (!record)
            s->end();
        else
            s->add(static_cast<SdkSearchRecord*>(record)->ip, sizeof(SdkSearchRecord::ip));
        return 1;
    }
    // An object without "wired ip" adds an empty string to the set, which then shows up as an
    // extra entry in the comparison.
    static void Json(const char* json, void* user)
    {
        auto* s = static_cast<IpSet*>(user);
        if (!json)
        {
            s->end();
            return;
        }
        const QJsonObject o = QJsonDocument::fromJson(QByteArray(json)).object();
        const QByteArray ip = o.value(QStringLiteral("wired ip")).toString().toLatin1();
        s->add(ip.constData(), size_t(ip.size()));
    }
};

} // namespace

class TestTryWithoutCameras : public QObject
{
    Q_OBJECT

private slots:
    void everyPathFindsEveryDevice()
    {
        if (!g_netns)
            QSKIP(("needs a private network namespace: " + g_netnsWhy).c_str());
        Commands commands;
        std::string error;
        QVERIFY2(ReadCommands(commands, error), error.c_str());
        DevsimProcess devsim;
        QVERIFY2(devsim.start(DEVSIM_PROGRAM, commands.devsimArgs, error), error.c_str());
        // Set before the libraries are initialised below, so they find the values when they start.
        for (const auto& e : commands.env)
            qputenv(e.first.c_str(), QByteArray::fromStdString(e.second));
        const size_t devices = size_t(Count(commands.devsimArgs));

        // As the program starts the libraries.
        ZOVadInit();
        ZOVadSetEncription(1);
        LKOnvifInit();
        QVERIFY(VODuzavOetSearchTimeout(2, 2, 2));

        // The callbacks write to these sets through pointers, so the searches are stopped before
        // the function ends.
        IpSet zovad, onvif, multi;
        SearchDevParam zp{};
        zp.callback = &IpSet::Record;
        zp.user = &zovad;
        QVERIFY(ZOVadSearchDev(&zp) != 0);
        SearchDevParam op{};
        op.callback = &IpSet::Record;
        op.user = &onvif;
        int onvifHandle = VODuzavOearchDevStart(&op);
        QVERIFY(onvifHandle != 0);
        const int multiHandle =
            lk_start_multi_search("{\"delay\":200,\"timeout\":3000}", &IpSet::Json, &multi);
        QVERIFY(multiHandle != 0);
        // All three searches are started before the first wait, so they run side by side. The sets
        // are read after each search has reported its end.
        QVERIFY(zovad.waitEnd(15000));
        QVERIFY(onvif.waitEnd(15000));
        QVERIFY(multi.waitEnd(15000));
        QCOMPARE(zovad.ips.size(), devices);
        QCOMPARE(onvif.ips.size(), devices);
        QCOMPARE(multi.ips.size(), devices);
        // Equal sizes alone could hide different addresses, so the sets themselves are compared as
        // well.
        QVERIFY(zovad.ips == onvif.ips && onvif.ips == multi.ips);
        VODuzavOearchDevStop(&onvifHandle);
        lk_stop_multi_search(multiHandle);
        LKOnvifRelease();
        ZOVadRelease();
    }
};

int main(int argc, char** argv)
{
    g_netns = EnterPlainNetns(g_netnsWhy);
    QCoreApplication app(argc, argv);
    TestTryWithoutCameras t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_try_without_cameras.moc"
