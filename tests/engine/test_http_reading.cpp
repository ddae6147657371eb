// The HTTP client's pure parts: URL splitting, the request text and body of the helper, the
// typed reading of replies and the progress rule.
#include "engine/DeviceHttp.h"
#include "engine/EngineEvents.h"
#include "engine/HttpClient.h"
#include "engine/JsonReply.h"

#include <QtTest>

#include <functional>

namespace
{

// Records the upload progress events it receives.
class ProgressSink : public QObject
{
public:
    QVector<int> values;
    QVector<int> types;

protected:
    void customEvent(QEvent* e) override
    {
        auto* u = static_cast<QUpgradeEvent*>(e);
        if (u->Code() == UPGRADE_PROGRESS)
        {
            values << u->Value();
            types << int(e->type());
        }
    }
};

} // namespace

class TestHttpReading : public QObject
{
    Q_OBJECT

private slots:
    void splitUrl_data();
    void splitUrl();
    void requestText_data();
    void requestText();
    void envelopeIsOneCompactLine();
    void typedReads_data();
    void typedReads();
    void deepNestingIsUnreadableNotAThrow();
    void progress();
};

void TestHttpReading::splitUrl_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");

    QTest::newRow("port and path") << "http://10.0.0.5:8080/API/Web/Logout" << true << "10.0.0.5"
                                   << "8080"
                                   << "/API/Web/Logout"
                                   << "";
    QTest::newRow("body behind path")
        << "http://10.0.0.5:80/API/X/Get{\"version\":\"1.0\",\"data\":{}}" << true << "10.0.0.5"
        << "80"
        << "/API/X/Get"
        << "{\"version\":\"1.0\",\"data\":{}}";
    QTest::newRow("https default port") << "https://10.0.0.5/x" << true << "10.0.0.5"
                                        << "443"
                                        << "/x"
                                        << "";
    QTest::newRow("http default port") << "http://10.0.0.5/x" << true << "10.0.0.5"
                                       << "80"
                                       << "/x"
                                       << "";
    QTest::newRow("no path") << "http://10.0.0.5:81" << true << "10.0.0.5"
                             << "81"
                             << "/"
                             << "";
    QTest::newRow("no scheme") << "10.0.0.5:81/p" << true << "10.0.0.5"
                               << "81"
                               << "/p"
                               << "";
    // Text after the last "}" (a writer's newline) is not sent.
    QTest::newRow("trailing newline") << "http://1.2.3.4:80/p{\"a\":{\"b\":1}}\n"
                                      << true << "1.2.3.4"
                                      << "80"
                                      << "/p"
                                      << "{\"a\":{\"b\":1}}";
    QTest::newRow("brace without close") << "http://1.2.3.4:80/p{" << true << "1.2.3.4"
                                         << "80"
                                         << "/p"
                                         << "";
    QTest::newRow("empty host") << "http://:80/p" << false << ""
                                << "80"
                                << "/p"
                                << "";
    QTest::newRow("port zero") << "http://1.2.3.4:0/p" << false << "1.2.3.4"
                               << "0"
                               << "/p"
                               << "";
    QTest::newRow("port too big") << "http://1.2.3.4:65536/p" << false << "1.2.3.4"
                                  << "65536"
                                  << "/p"
                                  << "";
    QTest::newRow("port not a number") << "http://1.2.3.4:8o/p" << false << "1.2.3.4"
                                       << "8o"
                                       << "/p"
                                       << "";
    QTest::newRow("empty port") << "http://1.2.3.4:/p" << false << "1.2.3.4"
                                << ""
                                << "/p"
                                << "";
}

void TestHttpReading::splitUrl()
{
    QFETCH(QString, request);
    QFETCH(bool, ok);
    std::string host, port, path, body;
    QCOMPARE(HttpClient::SplitUrl(request.toStdString(), host, port, path, body), ok);
    QTEST(QString::fromStdString(host), "host");
    QTEST(QString::fromStdString(port), "port");
    QTEST(QString::fromStdString(path), "path");
    QTEST(QString::fromStdString(body), "body");
}

void TestHttpReading::requestText_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");

    QTest::newRow("https on 443") << true << "10.0.0.5" << 443 << "/API/Web/Logout"
                                  << "https://10.0.0.5:443/API/Web/Logout";
    QTest::newRow("http on 80") << false << "192.168.1.64" << 80 << "/API/SystemConfig/User/Get"
                                << "http://192.168.1.64:80/API/SystemConfig/User/Get";
    QTest::newRow("other port") << false << "10.0.0.5" << 8080 << "/API/X"
                                << "http://10.0.0.5:8080/API/X";
}

// The helper's text goes through the client's split unchanged: host, port and path come back.
void TestHttpReading::requestText()
{
    QFETCH(bool, https);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(QString, path);
    const std::string url = DeviceHttp::RequestUrl(https, ip.toStdString(), port, path.toStdString());
    QTEST(QString::fromStdString(url), "url");

    Json::Value data(Json::objectValue);
    data["n"] = 1;
    std::string h, p, pa, body;
    QVERIFY(HttpClient::SplitUrl(url + DeviceHttp::Envelope(data), h, p, pa, body));
    QCOMPARE(QString::fromStdString(h), ip);
    QCOMPARE(p, std::to_string(port));
    QCOMPARE(QString::fromStdString(pa), path);
    QCOMPARE(body, DeviceHttp::Envelope(data));
}

void TestHttpReading::envelopeIsOneCompactLine()
{
    QCOMPARE(DeviceHttp::Envelope(Json::Value(Json::objectValue)),
             std::string("{\"data\":{},\"version\":\"1.0\"}"));
    QCOMPARE(DeviceHttp::Envelope(Json::Value(Json::objectValue)).size(), size_t(27));
    Json::Value data(Json::objectValue);
    data["text"] = "a\nb";
    data["list"].append(1);
    data["list"].append(2);
    const std::string body = DeviceHttp::Envelope(data);
    QVERIFY(body.find('\n') == std::string::npos);
    QVERIFY(body.find(' ') == std::string::npos);
    JsonReply back(body);
    QCOMPARE(back["version"].Text(), std::string("1.0"));
    QCOMPARE(back["data"]["text"].Text(), std::string("a\nb"));
    QCOMPARE(back["data"]["list"][1].Int(), 2);
    QVERIFY(back.Readable());
}

using Read = std::function<QString(const JsonField&)>;
Q_DECLARE_METATYPE(Read)

void TestHttpReading::typedReads_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("readable");

    const Read text = [](const JsonField& f) { return QString::fromStdString(f["v"].Text()); };
    const Read integer = [](const JsonField& f) { return QString::number(f["v"].Int()); };
    const Read int64 = [](const JsonField& f) { return QString::number(f["v"].Int64()); };
    const Read boolean = [](const JsonField& f)
    { return f["v"].Bool() ? QString("true") : QString("false"); };
    const Read object = [](const JsonField& f) { return QString::number(f["v"].Object().size()); };
    const Read size = [](const JsonField& f) { return QString::number(f["v"].Size()); };
    const Read deep = [](const JsonField& f) { return QString::number(f["v"]["a"][0]["b"].Int()); };

    // missing and null read as empty values
    QTest::newRow("missing text") << "{}" << text << "" << true;
    QTest::newRow("missing int") << "{}" << integer << "0" << true;
    QTest::newRow("missing bool") << "{}" << boolean << "false" << true;
    QTest::newRow("missing object") << "{}" << object << "0" << true;
    QTest::newRow("missing array") << "{}" << size << "0" << true;
    QTest::newRow("missing path") << "{}" << deep << "0" << true;
    QTest::newRow("null int") << "{\"v\":null}" << integer << "0" << true;
    QTest::newRow("index past end") << "{\"v\":{\"a\":[]}}" << deep << "0" << true;
    // the kind read
    QTest::newRow("text") << "{\"v\":\"abc\"}" << text << "abc" << true;
    QTest::newRow("int") << "{\"v\":-7}" << integer << "-7" << true;
    QTest::newRow("int64") << "{\"v\":9007199254740993}" << int64 << "9007199254740993" << true;
    QTest::newRow("bool") << "{\"v\":true}" << boolean << "true" << true;
    QTest::newRow("object") << "{\"v\":{\"a\":1,\"b\":2}}" << object << "2" << true;
    QTest::newRow("array") << "{\"v\":[1,2,3]}" << size << "3" << true;
    QTest::newRow("nested") << "{\"v\":{\"a\":[{\"b\":5}]}}" << deep << "5" << true;
    // conversions the reading rule allows
    QTest::newRow("bool as text") << "{\"v\":false}" << text << "false" << true;
    QTest::newRow("number as text") << "{\"v\":12}" << text << "12" << true;
    QTest::newRow("integral real as int") << "{\"v\":3.0}" << integer << "3" << true;
    QTest::newRow("bool as int") << "{\"v\":true}" << integer << "1" << true;
    QTest::newRow("number as bool") << "{\"v\":2}" << boolean << "true" << true;
    // another kind: the whole reply is unreadable
    QTest::newRow("text as int") << "{\"v\":\"12\"}" << integer << "0" << false;
    QTest::newRow("text as int64") << "{\"v\":\"12\"}" << int64 << "0" << false;
    QTest::newRow("text as bool") << "{\"v\":\"true\"}" << boolean << "false" << false;
    QTest::newRow("object as text") << "{\"v\":{}}" << text << "" << false;
    QTest::newRow("array as int") << "{\"v\":[1]}" << integer << "0" << false;
    QTest::newRow("fraction as int") << "{\"v\":2.5}" << integer << "0" << false;
    QTest::newRow("int beyond range") << "{\"v\":4294967296}" << integer << "0" << false;
    QTest::newRow("text as object") << "{\"v\":\"x\"}" << object << "0" << false;
    QTest::newRow("object as array") << "{\"v\":{}}" << size << "0" << false;
    QTest::newRow("member of text") << "{\"v\":\"x\"}" << deep << "0" << false;
    QTest::newRow("element of object") << "{\"v\":{\"a\":{}}}" << deep << "0" << false;
    QTest::newRow("member of array") << "{\"v\":{\"a\":[[1]]}}" << deep << "0" << false;
    QTest::newRow("member of a number root") << "5" << integer << "0" << false;
    // not JSON at all
    QTest::newRow("time-out text") << "Connection timed out" << text << "" << false;
    QTest::newRow("trailing junk") << "{\"v\":1} x" << integer << "0" << false;
    QTest::newRow("empty") << "" << text << "" << false;
    QTest::newRow("html") << "<html>" << text << "" << false;
}

void TestHttpReading::typedReads()
{
    QFETCH(QString, json);
    QFETCH(Read, read);
    JsonReply reply(json.toStdString());
    QTEST(read(reply.Root()), "value");
    QTEST(reply.Readable(), "readable");
    // Once unreadable, it stays so whatever is read next.
    (void)reply["other"].Text();
    QTEST(reply.Readable(), "readable");
}

void TestHttpReading::deepNestingIsUnreadableNotAThrow()
{
    const std::string deep(5000, '[');
    JsonReply reply(deep);
    QVERIFY(!reply.Parsed());
    QVERIFY(!reply.Readable());
    Json::Value v;
    std::string errors;
    QVERIFY(!ParseJsonString(Json::CharReaderBuilder(), deep + std::string(5000, ']'), v, errors));
    QVERIFY(!errors.empty());
}

void TestHttpReading::progress()
{
    ProgressSink sink;
    HttpClient client;
    client.SetProgressReceiver(&sink);
    client.OnUploadProgress(1000, 250);  // 25
    client.OnUploadProgress(1000, 251);  // still 25: not posted again
    client.OnUploadProgress(1000, 1500); // beyond the total: nothing
    client.OnUploadProgress(0, 0);       // no total yet: nothing
    client.OnUploadProgress(1000, 1000); // 100
    client.SetAutoUpgrade(true);
    client.OnUploadProgress(3, 1); // 33, as an automatic upgrade's event
    QCoreApplication::sendPostedEvents(&sink);
    QCOMPARE(sink.values, (QVector<int>{25, 100, 33}));
    QCOMPARE(sink.types,
             (QVector<int>{EVENT_UPGRADE_STATUS, EVENT_UPGRADE_STATUS, EVENT_AUTO_UPGRADE_STATUS}));
}

QTEST_GUILESS_MAIN(TestHttpReading)
#include "test_http_reading.moc"
