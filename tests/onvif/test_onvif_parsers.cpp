// The ONVIF library's readers of outside input and its UsernameToken digest.
#include <QtTest>

#include <cstring>

#include "OnvifCrypto.h"
#include "OnvifSearch.h"
#include "OnvifSession.h"
#include "OnvifSoap.h"
#include "WsDiscovery.h"

namespace
{

// Header and body are spliced in as they stand, with no escaping, so callers pass finished markup.
// The root binds the prefixes w and d, which lets fragments such as those from Match use them
// without declaring them again.
QByteArray Envelope(const QByteArray& header, const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:w=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><e:Header>" +
           header + "</e:Header><e:Body>" + body + "</e:Body></e:Envelope>";
}

// Builds one match entry that is only well-formed inside Envelope, where its prefixes are bound.
// Both arguments are lists separated by spaces, so a single entry can offer several addresses; the
// endpoint address is the same for each entry.
QByteArray Match(const QByteArray& xaddrs, const QByteArray& scopes = "")
{
    return "<d:ProbeMatch><w:EndpointReference><w:Address>urn:uuid:1</w:Address></w:EndpointReference>"
           "<d:Scopes>" +
           scopes + "</d:Scopes><d:XAddrs>" + xaddrs + "</d:XAddrs></d:ProbeMatch>";
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and reads the
// columns with QFETCH.
class TestOnvifParsers : public QObject
{
    Q_OBJECT
private slots:
    // Checked against the openssl command line, not against our own code.
    void passwordDigestKnownAnswer()
    {
        const QString openssl = QStandardPaths::findExecutable("openssl");
        // QSKIP leaves the function, so without openssl the Base64 checks at the end do not run
        // either.
        if (openssl.isEmpty())
            QSKIP("openssl command not installed");
        // The zero byte comes first so that code treating the nonce as a C string would hash
        // nothing of it. Eight bytes are not a multiple of three, so the Base64 form also needs
        // padding.
        const std::vector<uint8_t> nonce = {0x00, 0xff, 0x10, 0x80, 'a', 'b', 0x7f, 0x01};
        const std::string created = "2024-05-06T07:08:09Z";
        // Holds a two-byte UTF-8 character and XML markup characters: the digest has to cover
        // these raw bytes, not an escaped or re-encoded form.
        const std::string password = "p\xc3\xa4ss<&>";
        QProcess sha;
        QProcess b64;
        // The pipe must be set up before either process starts. It feeds the raw 20-byte SHA-1
        // result of the first straight into the Base64 encoder.
        sha.setStandardOutputProcess(&b64);
        sha.start(openssl, {"dgst", "-sha1", "-binary"});
        b64.start(openssl, {"base64", "-A"});
        QVERIFY(sha.waitForStarted() && b64.waitForStarted());
        QByteArray input(reinterpret_cast<const char*>(nonce.data()), int(nonce.size()));
        // The hash input is nonce, then created, then password, with no separators. Any other
        // order gives a different digest.
        input += QByteArray::fromStdString(created + password);
        sha.write(input);
        // openssl hashes until end of input, so without this close it would keep waiting and
        // waitForFinished would time out.
        sha.closeWriteChannel();
        QVERIFY(sha.waitForFinished() && b64.waitForFinished());
        const QByteArray expected = b64.readAllStandardOutput().trimmed();
        QCOMPARE(QByteArray::fromStdString(onvif::PasswordDigest(nonce, created, password)), expected);
        std::vector<uint8_t> back;
        QVERIFY(onvif::Base64Decode(onvif::Base64Encode(nonce), back));
        QVERIFY(back == nonce);
        // The decoder must refuse input rather than guess: "abc" is three characters with no
        // padding, and the next string has a line break in the middle.
        QVERIFY(!onvif::Base64Decode("abc", back));
        QVERIFY(!onvif::Base64Decode("ab\ncd==", back));
    }

    void envelopeEscapesUser()
    {
        onvif::UsernameToken t;
        // A user name that tries to close its own element and open another. If it went in
        // unescaped, the envelope would no longer nest properly and the parse below would not give
        // Ok.
        t.user = "a</wsse:Username><x>";
        t.password = "secret";
        t.nonce = {1, 2, 3};
        t.created = onvif::FormatUtc(0);
        const std::string e = onvif::BuildEnvelope("<tds:GetDeviceInformation/>", &t);
        onvif::SoapReply r;
        onvif::ParseSoapReply(e.data(), e.size(), r);
        QCOMPARE(int(r.kind), int(onvif::SoapReply::Ok));
        QVERIFY(e.find("a&lt;/wsse:Username&gt;") != std::string::npos);
        // The token carries a digest, so the plain password must not appear anywhere in the
        // envelope.
        QVERIFY(e.find("secret") == std::string::npos);
        QCOMPARE(t.created, std::string("1970-01-01T00:00:00Z"));
    }

    // accepted is the parser's return value and hosts is what it extracts. They are separate
    // because a valid reply may hold no address that can be used: it is then accepted with an
    // empty list.
    void probeMatches_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("hosts"); // host:port/path of each usable match
        // The id has to stay the same as the one probeMatches compares relatesTo with.
        const QByteArray rel = "<w:RelatesTo>urn:uuid:ours</w:RelatesTo>";
        // The URL names no port, so 80 is expected.
        QTest::newRow("camera") << Envelope(rel, "<d:ProbeMatches>" +
                                                     Match("http://10.0.0.5/onvif/device_service") +
                                                     "</d:ProbeMatches>")
                                << true << QStringList{"10.0.0.5:80/onvif/device_service"};
        // The IPv6 literal and the host name are passed over, and the third URL supplies host,
        // port 8080 and path.
        QTest::newRow("port and first IPv4 of several")
            << Envelope(rel, "<d:ProbeMatches>" +
                                 Match("http://[fe80::1]/a http://cam.local/b http://10.0.0.6:8080/x") +
                                 "</d:ProbeMatches>")
            << true << QStringList{"10.0.0.6:8080/x"};
        QTest::newRow("empty ProbeMatches") << Envelope(rel, "<d:ProbeMatches/>") << true << QStringList{};
        QTest::newRow("empty XAddrs")
            << Envelope(rel, "<d:ProbeMatches>" + Match("") + "</d:ProbeMatches>") << true << QStringList{};
        QTest::newRow("IPv6 only") << Envelope(rel, "<d:ProbeMatches>" + Match("http://[fe80::1]:80/onvif") +
                                                        "</d:ProbeMatches>")
                                   << true << QStringList{};
        // Each of the three URLs is unusable for its own reason: the https scheme, a user name
        // before the host, and port 0.
        QTest::newRow("https and credentials in URL")
            << Envelope(rel, "<d:ProbeMatches>" +
                                 Match("https://10.0.0.7/ http://u@10.0.0.8/ http://10.0.0.9:0/") +
                                 "</d:ProbeMatches>")
            << true << QStringList{};
        // The match itself is fine here; the missing RelatesTo alone makes the parser refuse the
        // datagram.
        QTest::newRow("no RelatesTo")
            << Envelope("", "<d:ProbeMatches>" + Match("http://10.0.0.5/") + "</d:ProbeMatches>") << false
            << QStringList{};
        QTest::newRow("a Probe, not matches") << Envelope(rel, "<d:Probe/>") << false << QStringList{};
        // The cut at 120 bytes falls inside the root start tag, in the middle of a namespace
        // declaration.
        QTest::newRow("truncated") << Envelope(rel, "<d:ProbeMatches>").left(120) << false << QStringList{};
        // The length is given explicitly because the data starts with a zero byte, and a plain C
        // string would come out empty.
        QTest::newRow("not XML") << QByteArray("\x00\x01garbage", 9) << false << QStringList{};
    }
    void probeMatches()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        QFETCH(QStringList, hosts);
        std::vector<onvif::ProbeMatch> out;
        std::string relatesTo;
        QCOMPARE(onvif::ParseProbeMatches(datagram.constData(), size_t(datagram.size()), relatesTo, out),
                 accepted);
        QStringList got;
        for (const auto& m : out)
            got << QString::fromStdString(m.xaddrHost + ":" + std::to_string(m.xaddrPort) + m.xaddrPath);
        // Compares the whole list, so an extra entry or a changed order fails as well as a missing
        // one.
        QCOMPARE(got, hosts);
        if (accepted)
            QCOMPARE(relatesTo, std::string("urn:uuid:ours"));
    }

    void scopesToRecord()
    {
        // The decoded name is 39 bytes long, which forces a cut. The hardware scope decodes to a
        // zero byte after "HW", which would end the C string there if it were copied unchanged.
        const QByteArray scopes =
            "onvif://www.onvif.org/name/Front%20Door%20Camera%20With%20A%20Very%20Long%20Name "
            "onvif://www.onvif.org/hardware/HW%00X onvif://www.onvif.org/type/video_encoder";
        const QByteArray d =
            Envelope("<w:RelatesTo>r</w:RelatesTo>",
                     "<d:ProbeMatches>" + Match("http://192.168.1.64/onvif/device_service", scopes) +
                         "</d:ProbeMatches>");
        std::vector<onvif::ProbeMatch> out;
        std::string rel;
        QVERIFY(onvif::ParseProbeMatches(d.constData(), size_t(d.size()), rel, out));
        QCOMPARE(int(out.size()), 1);
        SdkSearchRecord rec;
        // Fills the record with a non-zero pattern first, so a field that FillRecord leaves alone
        // shows up as 0x5A bytes instead of passing as zero.
        std::memset(&rec, 0x5A, sizeof rec);
        onvif::OnvifSearch::FillRecord(out[0], rec);
        QCOMPARE(QByteArray(rec.ip), QByteArray("192.168.1.64"));
        QCOMPARE(rec.webPort, 80);
        // 39 bytes cut to 35 drops "Name" and keeps the space before it.
        QCOMPARE(QByteArray(rec.devName), QByteArray("Front Door Camera With A Very Long ")); // 35 bytes
        QCOMPARE(QByteArray(rec.devType), QByteArray("HW?X"));
        QCOMPARE(rec.mediaPort, 0);
        QCOMPARE(int(rec.libReserved444[7]), 0); // the whole record starts zeroed
    }

    // Names reach the table as UTF-8: ill-formed sequences become U+FFFD, and a cut never splits a
    // character.
    void namesStayValidUtf8_data()
    {
        QTest::addColumn<QByteArray>("scope");
        QTest::addColumn<QByteArray>("name");
        // The expected literal is split before the "1" because a hex escape takes in every hex
        // digit that follows; \xBD1 would be read as one escape. The "b" in the overlong row is
        // split off for the same reason.
        QTest::newRow("decoded %ff") << QByteArray("Cam%ff1")
                                     << QByteArray("Cam\xEF\xBF\xBD"
                                                   "1");
        // E2 82 begins a three-byte character whose last byte is missing. Each of the two bytes
        // gets its own U+FFFD; the ill-formed rows below also expect one replacement per byte.
        QTest::newRow("truncated sequence")
            << QByteArray("Cam%E2%82") << QByteArray("Cam\xEF\xBF\xBD\xEF\xBF\xBD");
        // C0 AF is a two-byte spelling of "/", which UTF-8 forbids because the character fits in
        // one byte.
        QTest::newRow("overlong slash") << QByteArray("a%C0%AFb")
                                        << QByteArray("a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                      "b");
        // These bytes would decode to U+D800, a surrogate, which is not allowed in UTF-8.
        QTest::newRow("surrogate") << QByteArray("%ED%A0%80")
                                   << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
        // Would decode to U+110000, one past the last code point.
        QTest::newRow("above U+10FFFF")
            << QByteArray("%F4%90%80%80") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("valid multi-byte kept") << QByteArray("Caf%C3%A9%20%E2%82%AC%F0%9F%93%B7")
                                               << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x93\xB7");
        // 34 ASCII bytes and then a 2-byte character: it does not fit in the 35 bytes left.
        QTest::newRow("cut before a 2-byte character")
            << QByteArray("0123456789012345678901234567890123%C3%A9xyz")
            << QByteArray("0123456789012345678901234567890123");
        // 33 bytes and a 4-byte character: left out whole.
        QTest::newRow("cut before a 4-byte character")
            << QByteArray("012345678901234567890123456789012%F0%9F%93%B7")
            << QByteArray("012345678901234567890123456789012");
        // 32 digits and 3 bytes make exactly 35, so the last character must stay: the limit is
        // inclusive.
        QTest::newRow("exactly 35 with a 3-byte end")
            << QByteArray("01234567890123456789012345678901%E2%82%AC")
            << QByteArray("01234567890123456789012345678901\xE2\x82\xAC");
    }
    void namesStayValidUtf8()
    {
        QFETCH(QByteArray, scope);
        QFETCH(QByteArray, name);
        // The same text goes in as name and as hardware, so one row tests the cut at both field
        // lengths.
        const QByteArray d =
            Envelope("<w:RelatesTo>r</w:RelatesTo>",
                     "<d:ProbeMatches>" +
                         Match("http://192.168.1.64/", "onvif://www.onvif.org/name/" + scope +
                                                           " onvif://www.onvif.org/hardware/" + scope) +
                         "</d:ProbeMatches>");
        std::vector<onvif::ProbeMatch> out;
        std::string rel;
        QVERIFY(onvif::ParseProbeMatches(d.constData(), size_t(d.size()), rel, out));
        QCOMPARE(int(out.size()), 1);
        SdkSearchRecord rec;
        onvif::OnvifSearch::FillRecord(out[0], rec);
        QCOMPARE(QByteArray(rec.devName), name);
        // fromUtf8 replaces ill-formed bytes, so converting back gives the same bytes only if they
        // were valid to begin with.
        QVERIFY(QString::fromUtf8(rec.devName).toUtf8() == QByteArray(rec.devName)); // round-trips: valid
        const QByteArray type(rec.devType);
        QVERIFY(name.startsWith(type) && QString::fromUtf8(type).toUtf8() == type); // 27 bytes, cut alike
    }

    // SetDNS changes the first IPv4 server and writes everything else back as the device gave it.
    void dnsWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("setBody");
        // Leaves the address element open: each use adds the address and the closing tag.
        const QByteArray v4 = "<tt:Type>IPv4</tt:Type><tt:IPv4Address>";
        QTest::newRow("manual servers and domains")
            << QByteArray("<tt:FromDHCP>false</tt:FromDHCP><tt:SearchDomain>lab.example</tt:SearchDomain>"
                          "<tt:SearchDomain>b.example</tt:SearchDomain><tt:DNSManual>" +
                          v4 +
                          "10.0.0.1</tt:IPv4Address>"
                          "</tt:DNSManual><tt:DNSManual>" +
                          v4 +
                          "10.0.0.2</tt:IPv4Address></tt:DNSManual><tt:DNSManual>"
                          "<tt:Type>IPv6</tt:Type><tt:IPv6Address>FD00::53</tt:IPv6Address></tt:DNSManual>")
            << QByteArray("<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP><tds:SearchDomain>lab.example</"
                          "tds:SearchDomain>"
                          "<tds:SearchDomain>b.example</tds:SearchDomain><tds:DNSManual>" +
                          v4 +
                          "10.0.0.9</tt:IPv4Address>"
                          "</tds:DNSManual><tds:DNSManual>" +
                          v4 +
                          "10.0.0.2</tt:IPv4Address></tds:DNSManual><tds:DNSManual>"
                          "<tt:Type>IPv6</tt:Type><tt:IPv6Address>fd00::53</tt:IPv6Address></tds:DNSManual></"
                          "tds:SetDNS>");
        QTest::newRow("only IPv6 manual: the new server goes first")
            << QByteArray("<tt:FromDHCP>false</tt:FromDHCP><tt:DNSManual><tt:Type>IPv6</"
                          "tt:Type><tt:IPv6Address>fd00::1"
                          "</tt:IPv6Address></tt:DNSManual>")
            << QByteArray("<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP><tds:DNSManual>" + v4 +
                          "10.0.0.9</tt:IPv4Address>"
                          "</tds:DNSManual><tds:DNSManual><tt:Type>IPv6</tt:Type><tt:IPv6Address>fd00::1</"
                          "tt:IPv6Address>"
                          "</tds:DNSManual></tds:SetDNS>");
        QTest::newRow("from DHCP: the servers in effect become manual")
            << QByteArray("<tt:FromDHCP>true</tt:FromDHCP><tt:DNSFromDHCP>" + v4 +
                          "10.1.1.1</tt:IPv4Address></tt:DNSFromDHCP>"
                          "<tt:DNSFromDHCP>" +
                          v4 + "10.1.1.2</tt:IPv4Address></tt:DNSFromDHCP>")
            << QByteArray("<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP><tds:DNSManual>" + v4 +
                          "10.0.0.9</tt:IPv4Address>"
                          "</tds:DNSManual><tds:DNSManual>" +
                          v4 + "10.1.1.2</tt:IPv4Address></tds:DNSManual></tds:SetDNS>");
        // The domain unescapes to "a<b", the address has an octet of 300, and the last entry has
        // an unknown type and no address. All three are dropped, so the new server stands alone.
        QTest::newRow("malformed entries are not echoed")
            << QByteArray(
                   "<tt:FromDHCP>false</tt:FromDHCP><tt:SearchDomain>a&lt;b</tt:SearchDomain><tt:DNSManual>" +
                   v4 +
                   "10.0.0.300</tt:IPv4Address></tt:DNSManual><tt:DNSManual><tt:Type>X</tt:Type></"
                   "tt:DNSManual>")
            << QByteArray("<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP><tds:DNSManual>" + v4 +
                          "10.0.0.9</tt:IPv4Address>"
                          "</tds:DNSManual></tds:SetDNS>");
    }
    void dnsWrittenBack()
    {
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, setBody);
        const QByteArray reply =
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
            "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body><tds:GetDNSResponse>"
            "<tds:DNSInformation>" +
            info + "</tds:DNSInformation></tds:GetDNSResponse></s:Body></s:Envelope>";
        onvif::SoapReply r;
        onvif::ParseSoapReply(reply.constData(), size_t(reply.size()), r);
        onvif::DnsInfo dns;
        QVERIFY(onvif::ReadDnsInfo(r, dns));
        const uint8_t wanted[4] = {10, 0, 0, 9};
        QCOMPARE(QByteArray::fromStdString(onvif::BuildSetDns(dns, wanted)), setBody);
    }

    void searchTargets()
    {
        // Commas, semicolons and spaces all separate entries. Only the first two survive: the
        // others are not an address, have port 0, have an octet over 255, or have a colon with no
        // port after it.
        auto t = onvif::OnvifSearch::ParseTargets(
            "127.0.0.2, 127.0.0.3:4000;nonsense 1.2.3.4:0 300.1.1.1 5.6.7.8:");
        QCOMPARE(int(t.size()), 2);
        // An entry without a port gets 3702, the WS-Discovery port.
        QCOMPARE(t[0].port(), uint16_t(3702));
        QCOMPARE(t[1].address().to_string(), std::string("127.0.0.3"));
        QCOMPARE(t[1].port(), uint16_t(4000));
        QVERIFY(onvif::OnvifSearch::ParseTargets(nullptr).empty());
    }

    void soapReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("auth");
        const QByteArray env = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
        // The top-level code only says Sender; the authorization failure is in the subcode, so
        // IsAuthFault has to look there.
        QTest::newRow("1.2 NotAuthorized")
            << env + "<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>"
                     "ter:NotAuthorized</s:Value></s:Subcode></s:Code></s:Fault></s:Body></s:Envelope>"
            << int(onvif::SoapReply::Fault) << true;
        QTest::newRow("1.2 other fault")
            << env + "<s:Fault><s:Code><s:Value>s:Receiver</s:Value><s:Subcode><s:Value>"
                     "ter:ActionNotSupported</s:Value></s:Subcode></s:Code></s:Fault></s:Body></s:Envelope>"
            << int(onvif::SoapReply::Fault) << false;
        // SOAP 1.1 puts the reason in faultcode, without a subcode, and it must be recognised even
        // inside this 1.2 envelope.
        QTest::newRow("1.1 fault")
            << env + "<s:Fault><faultcode>wsse:FailedAuthentication</faultcode><faultstring>x"
                     "</faultstring></s:Fault></s:Body></s:Envelope>"
            << int(onvif::SoapReply::Fault) << true;
        QTest::newRow("response")
            << env + "<r:GetDeviceInformationResponse xmlns:r=\"u\"/></s:Body></s:Envelope>"
            << int(onvif::SoapReply::Ok) << false;
        QTest::newRow("empty body") << env + "</s:Body></s:Envelope>" << int(onvif::SoapReply::NotSoap)
                                    << false;
        // The 401 is mere page text: a page that is not SOAP must not count as an authentication
        // fault.
        QTest::newRow("HTML") << QByteArray("<html><body>401</body></html>") << int(onvif::SoapReply::NotSoap)
                              << false;
        QTest::newRow("empty") << QByteArray() << int(onvif::SoapReply::NotSoap) << false;
    }
    void soapReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QFETCH(bool, auth);
        onvif::SoapReply r;
        onvif::ParseSoapReply(reply.constData(), size_t(reply.size()), r);
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(onvif::IsAuthFault(r), auth);
    }

    void deviceClock()
    {
        // Time of day is fixed at 23:59:58 and only the date varies. The envelope namespace is
        // just "x", so the test passes only while the parser does not insist on the SOAP one.
        auto reply = [](const QByteArray& date)
        {
            return "<s:Envelope "
                   "xmlns:s=\"x\"><s:Body><GetSystemDateAndTimeResponse><SystemDateAndTime><UTCDateTime>"
                   "<Time><Hour>23</Hour><Minute>59</Minute><Second>58</Second></Time>" +
                   date +
                   "</UTCDateTime></SystemDateAndTime></GetSystemDateAndTimeResponse></s:Body></s:Envelope>";
        };
        onvif::SoapReply r;
        QByteArray ok = reply("<Date><Year>2030</Year><Month>2</Month><Day>28</Day></Date>");
        onvif::ParseSoapReply(ok.constData(), size_t(ok.size()), r);
        time_t t = 0;
        QVERIFY(onvif::ReadSystemDateAndTime(r, t));
        QCOMPARE(onvif::FormatUtc(t), std::string("2030-02-28T23:59:58Z"));
        QByteArray bad = reply("<Date><Year>2030</Year><Month>13</Month><Day>1</Day></Date>");
        // Reuses r, so the parse must replace the earlier reply; leftovers would still yield the
        // valid 2030 date.
        onvif::ParseSoapReply(bad.constData(), size_t(bad.size()), r);
        // A marker value: when month 13 is refused, the output argument must keep what the caller
        // had in it.
        time_t untouched = 42;
        QVERIFY(!onvif::ReadSystemDateAndTime(r, untouched));
        QCOMPARE(untouched, time_t(42));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOnvifParsers)
#include "test_onvif_parsers.moc"
