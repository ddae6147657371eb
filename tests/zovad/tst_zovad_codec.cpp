// Frames, TLV payloads, the secure channel, search replies and the crypto under them.
#include <QtTest>

#include <cstring>

#include "BoundedText.h"
#include "Channel.h"
#include "Crypto.h"
#include "Frame.h"
#include "Messages.h"
#include "Tlv.h"

using namespace zovad;

namespace
{

// Checks the wire codec from two sides: round trips show that encoder and decoder agree, and fixed
// byte strings or published vectors show that they agree on the right format. Test bytes are
// written as hex text, turned into binary for the decoders, and results are turned back into hex
// for comparison. The cases climb from frame headers and TLV elements to search replies and the
// encrypted channel, then go down to the crypto primitives, bounded text fields and record sizes.
// Each case builds its own inputs, so they can run in any order.
devlib::Bytes Hex(const char* h)
{
    devlib::Bytes b;
    devlib::FromHex(h, b);
    return b;
}

// Comparing hex text instead of raw bytes lets a failed QCOMPARE print both values in readable
// form.
QString HexOf(const uint8_t* p, size_t n)
{
    return QString::fromStdString(devlib::ToHex(p, n));
}

} // namespace

// Qt Test runs the private slots as separate tests, and the class has no fields that could carry
// state between them. A failed QVERIFY or QCOMPARE returns from its slot at once, so later steps
// may rely on what earlier ones established.
class TestZovadCodec : public QObject
{
    Q_OBJECT
private slots:
    // Good input comes first, then one defect at a time, so each refusal can be put down to that
    // defect alone.
    void frameRoundTripAndRefusals()
    {
        FrameHeader h;
        h.type = kQuery;
        h.flags = 0;
        h.seq = 77;
        h.status = 105;
        std::vector<uint8_t> payload{1, 2, 3, 4, 5};
        auto wire = EncodeFrame(h, payload);
        // A 20-byte header (magic 4, type 2, flags 2, sequence 4, status 4, length 4) plus 5
        // payload bytes. The caller never sets the length; EncodeFrame takes it from the payload.
        QCOMPARE(int(wire.size()), 25);
        FrameHeader back;
        std::vector<uint8_t> p2;
        QVERIFY(DecodeFrame(wire.data(), wire.size(), back, p2));
        QCOMPARE(int(back.type), int(kQuery));
        QCOMPARE(back.seq, 77u);
        QCOMPARE(back.status, 105u);
        QVERIFY(p2 == payload);
        // truncated, wrong magic, oversize length
        QVERIFY(!DecodeFrame(wire.data(), wire.size() - 1, back, p2));
        auto bad = wire;
        // Flipping the lowest bit turns the first magic byte from 0x5a into 0x5b and leaves the
        // rest of the frame valid.
        bad[0] ^= 1;
        QVERIFY(!DecodeFrame(bad.data(), bad.size(), back, p2));
        uint8_t huge[kHeaderSize];
        FrameHeader big;
        // One byte over the limit, the smallest length that must be refused. EncodeHeader writes
        // the length it is given, and DecodeHeader has to refuse it from the header alone, before
        // a receiver would wait for or allocate such a payload.
        big.length = kMaxPayload + 1;
        EncodeHeader(big, huge);
        QVERIFY(!DecodeHeader(huge, sizeof huge, big));
    }

    // The bytes on the wire, written out by hand: the device side links the same codec, so a
    // change made to both ends would pass every round trip but break every device in the field.
    void frameFormatIsPinned()
    {
        // A probe: header "ZVP1", type 1, flags 0, seq 0, status 0, length 11; then the elements
        // search id (tag 1, u32 0x11223344) and kind (tag 2, u8 7), each tag u8 + length u16 LE.
        const auto probe = Hex("5a565031"
                               "0100"
                               "0000"
                               "00000000"
                               "00000000"
                               "0b000000"
                               "01"
                               "0400"
                               "44332211"
                               "02"
                               "0100"
                               "07");
        FrameHeader h;
        h.type = kProbe;
        TlvWriter w;
        // Elements are written in call order. The first takes 1 + 2 + 4 = 7 bytes and the second 1
        // + 2 + 1 = 4, which gives the length 11 (0x0b) in the header.
        w.u32(tSearchId, 0x11223344).u8(tKind, 7);
        QCOMPARE(HexOf(EncodeFrame(h, w.data()).data(), probe.size()), HexOf(probe.data(), probe.size()));
        // The hex comparison covers just the first 31 bytes, so the size is compared as well to
        // rule out anything appended after them.
        QCOMPARE(EncodeFrame(h, w.data()).size(), probe.size());
        FrameHeader back;
        std::vector<uint8_t> payload;
        QVERIFY(DecodeFrame(probe.data(), probe.size(), back, payload));
        TlvReader r;
        uint32_t id = 0;
        uint8_t kind = 0;
        // The order matters: parse has to index the payload before the typed getters can look up a
        // tag.
        QVERIFY(r.parse(payload) && r.u32(tSearchId, id) && r.u8(tKind, kind));
        QCOMPARE(id, 0x11223344u);
        QCOMPARE(int(kind), 7);

        // A sealed session header: type 0x12 (login), flags 1 (encrypted), seq 3, status 105,
        // length 0x01020304.
        FrameHeader s;
        s.type = kLogin;
        s.flags = kFlagEncrypted;
        s.seq = 3;
        s.status = 105;
        // EncodeHeader needs no payload, so an arbitrary length can be used. Its four bytes all
        // differ, which makes a wrong byte order visible: 0x01020304 must appear as 04 03 02 01.
        s.length = 0x01020304;
        uint8_t raw[kHeaderSize];
        EncodeHeader(s, raw);
        QCOMPARE(HexOf(raw, sizeof raw), QString("5a56503112000100030000006900000004030201"));
        // Message numbers of the session and search frames.
        QCOMPARE(int(kHello), 0x10);
        QCOMPARE(int(kLoginReply), 0x13);
        QCOMPARE(int(kHeartbeat), 0x20);
        QCOMPARE(int(kQuery), 0x30);
        QCOMPARE(int(kUpgradeEnd), 0x44);
    }

    // A search reply as a device sends it, byte by byte; every element lands in its field.
    void searchReplyBytesArePinned()
    {
        // Elements are not in tag order (0x1c comes before 0x1b), so decoding must go by tag and
        // not by position. Numbers are little-endian: 28 23 00 00 is 0x2328, or 9000, and the date
        // e8 07 0b 1e is year 0x07e8 = 2024, month 11, day 30.
        const auto payload = Hex("01"
                                 "0400"
                                 "efbeadde" // search id 0xdeadbeef
                                 "04"
                                 "0900"
                                 "3132372e302e302e39" // ip "127.0.0.9"
                                 "03"
                                 "1100"
                                 "30323a35613a30303a30303a30303a3039" // mac
                                 "09"
                                 "0400"
                                 "28230000" // media port 9000
                                 "0b"
                                 "0100"
                                 "02" // net mode 2
                                 "0d"
                                 "0800"
                                 "0102030405060708" // device type code
                                 "14"
                                 "0100"
                                 "00" // not activated
                                 "1c"
                                 "0400"
                                 "e8070b1e" // production date 2024-11-30
                                 "1b"
                                 "1000"
                                 "fd00005a000000000000000000000009" // raw IPv6
                                 "1d"
                                 "0100"
                                 "04" // alarm inputs
                                 "1e"
                                 "0100"
                                 "02" // alarm outputs
                                 "1f"
                                 "0100"
                                 "01"); // two-way talk
        uint32_t id = 0;
        SdkSearchRecord rec;
        QVERIFY(DecodeSearchReply(payload.data(), payload.size(), id, rec));
        QCOMPARE(id, 0xdeadbeefu);
        QCOMPARE(QString(rec.ip), QString("127.0.0.9"));
        QCOMPARE(QString(rec.mac), QString("02:5a:00:00:00:09"));
        QCOMPARE(rec.mediaPort, 9000);
        QCOMPARE(rec.netMode, 2);
        QCOMPARE(int64_t(rec.devTypeCode), int64_t(0x0807060504030201)); // packed: no reference
        // The meaning is inverted on the way in: the wire says whether the device is activated,
        // the record says whether a first login is still due. Activated 0 therefore becomes
        // firstLogin 1.
        QCOMPARE(int(rec.firstLogin), 1);
        QCOMPARE(int(rec.prodYear), 2024);
        QCOMPARE(int(rec.prodMonth), 11);
        QCOMPARE(int(rec.prodDay), 30);
        QCOMPARE(HexOf(rec.ipv6Raw, 16), QString("fd00005a000000000000000000000009"));
        QCOMPARE(int(rec.alarmInNum), 4);
        QCOMPARE(int(rec.alarmOutNum), 2);
        QCOMPARE(int(rec.twoWayTalk), 1);

        // The encoder writes the same elements with the same bytes.
        DeviceAnnounce a;
        a.ip = "127.0.0.9";
        a.prodYear = 2024;
        a.prodMonth = 11;
        a.prodDay = 30;
        auto enc = EncodeSearchReply(0xdeadbeef, a);
        const std::string text = devlib::ToHex(enc.data(), enc.size());
        // Searching from position 0 for a match at 0 is a starts-with test: the search id must be
        // the first element. The other elements are looked up anywhere in the text, so their order
        // is not fixed here.
        QVERIFY(text.rfind("010400efbeadde", 0) == 0);
        QVERIFY(text.find("0409003132372e302e302e39") != std::string::npos);
        QVERIFY(text.find("1c0400e8070b1e") != std::string::npos);

        // A production date that is no calendar date is left out whole.
        auto bad = payload;
        const std::string hex = devlib::ToHex(bad.data(), bad.size());
        // Two hex digits stand for one byte, so halving the text position gives the byte offset of
        // the date element.
        const size_t at = hex.find("1c0400e8070b1e") / 2;
        // Offset 0 is the tag, 1 and 2 the length, 3 and 4 the year, 5 the month and 6 the day.
        bad[at + 5] = 13; // month 13
        // The reply as a whole is still accepted. The record is reused and held 2024 from the
        // first decode, so the zeros below also show that old values do not survive a new decode.
        QVERIFY(DecodeSearchReply(bad.data(), bad.size(), id, rec));
        QCOMPARE(int(rec.prodYear), 0);
        QCOMPARE(int(rec.prodMonth), 0);
    }

    void tlvRejectsTruncationAndWrongWidths()
    {
        TlvWriter w;
        w.u32(tSearchId, 0xA1B2C3D4).str(tIp, "127.0.0.1").u8(tKind, 3);
        auto data = w.take();
        TlvReader r;
        QVERIFY(r.parse(data));
        uint32_t id = 0;
        QVERIFY(r.u32(tSearchId, id));
        QCOMPARE(id, 0xA1B2C3D4u);
        uint16_t wrongWidth = 0;
        // A four-byte value asked for as two bytes is refused, not cut down to its low half.
        QVERIFY(!r.u16(tSearchId, wrongWidth));
        std::string ip;
        // Text is treated differently from numbers: a string longer than the given limit is
        // shortened to it and the read still succeeds.
        QVERIFY(r.str(tIp, ip, 4));
        QCOMPARE(QString::fromStdString(ip), QString("127."));
        // The elements take 7, 12 and 4 bytes, 23 in all, so the boundaries inside the data lie at
        // 7 and 19. Every shorter, non-empty prefix is tried; at any other length an element is
        // cut in its tag, length or value and parse must fail.
        for (size_t cut = 1; cut < data.size(); ++cut)
        {
            TlvReader t;
            bool ok = t.parse(data.data(), data.size() - cut);
            // Only cuts on an element boundary parse.
            QVERIFY(!ok || data.size() - cut == 7 || data.size() - cut == 19);
        }
    }

    // Overlong names are shortened and the reply kept, while a malformed IP address makes the
    // whole reply fail.
    void searchReplyTextsAreBounded()
    {
        DeviceAnnounce a;
        a.ip = "127.0.1.7";
        a.mac = "02:5A:00:00:00:07";
        a.devName = std::string(80, 'N'); // wider than its field
        a.devType = std::string(40, 'T');
        a.software = "V9";
        a.mediaPort = 9000;
        a.activated = 0;
        auto payload = EncodeSearchReply(42, a);
        SdkSearchRecord rec;
        uint32_t id = 0;
        QVERIFY(DecodeSearchReply(payload.data(), payload.size(), id, rec));
        QCOMPARE(id, 42u);
        // 80 characters went in and 35 are left, with a terminator behind them; the 40-character
        // type is likewise cut to 27. Changing either field's width changes these numbers.
        QCOMPARE(int(std::strlen(rec.devName)), 35);
        QCOMPARE(int(std::strlen(rec.devType)), 27);
        QCOMPARE(QString(rec.ip), QString("127.0.1.7"));
        QCOMPARE(int(rec.firstLogin), 1);
        QCOMPARE(rec.mediaPort, 9000);
        // No IP text, or an IP that is not one: refused.
        a.ip = "127.0.1";
        payload = EncodeSearchReply(42, a);
        QVERIFY(!DecodeSearchReply(payload.data(), payload.size(), id, rec));
    }

    void parseIpv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "192.168.1.10" << true;
        QTest::newRow("leading zero") << "192.168.01.10" << false;
        QTest::newRow("three parts") << "192.168.1" << false;
        QTest::newRow("256") << "192.168.1.256" << false;
        QTest::newRow("five parts") << "192.168.1.10.5" << false;
        QTest::newRow("empty part") << "1..2.3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero") << "0.0.0.0" << true;
    }
    void parseIpv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QByteArray t = text.toLatin1();
        // Filled with a marker so that a write during a failed parse shows up: on refusal the
        // caller's buffer must keep its old content.
        uint8_t out[4] = {9, 9, 9, 9};
        QCOMPARE(ParseIpv4(t.constData(), size_t(t.size()), out), ok);
        if (!ok)
            QCOMPARE(int(out[0]), 9); // untouched
    }

    // Both ends run in one process, and the steps build on each other because a channel remembers
    // which frames it has accepted.
    void channelSealsAndRefusesTamperingAndReplay()
    {
        devlib::X25519KeyPair c, d;
        QVERIFY(devlib::X25519Generate(c) && devlib::X25519Generate(d));
        uint8_t nc[16] = {1}, nd[16] = {2};
        std::vector<uint8_t> hello{1, 2, 3}, reply{4, 5};
        Channel client, device;
        // Each side combines its own private key with the other's public key, and the first
        // argument tells the client from the device. Nonces and handshake messages go in the same
        // order on both sides; otherwise the transcripts compared below would differ.
        QVERIFY(client.derive(true, c.priv, d.pub.data(), 32, nc, nd, hello, reply));
        QVERIFY(device.derive(false, d.priv, c.pub.data(), 32, nc, nd, hello, reply));
        QVERIFY(client.transcript() == device.transcript());
        std::vector<uint8_t> secret{'p', 'a', 's', 's'};
        auto frame = client.seal(kSet, 0, secret);
        // The plaintext must not appear anywhere in the sealed frame.
        QVERIFY(std::search(frame.begin(), frame.end(), secret.begin(), secret.end()) == frame.end());
        FrameHeader h;
        QVERIFY(DecodeHeader(frame.data(), frame.size(), h));
        std::vector<uint8_t> body(frame.begin() + kHeaderSize, frame.end()), out;
        auto tampered = body;
        tampered[0] ^= 1;
        // The damaged copy is tried before the genuine frame on purpose: a failed open must not
        // use up the sequence number, or one corrupted frame would make the real one below be
        // refused.
        QVERIFY(!device.open(h, frame.data(), tampered, out));
        QVERIFY(device.open(h, frame.data(), body, out));
        QVERIFY(out == secret);
        QVERIFY(!device.open(h, frame.data(), body, out)); // replay
        // The header is authenticated too.
        auto f2 = client.seal(kSet, 0, secret);
        f2[12] ^= 1; // status word
        FrameHeader h2;
        // The header is decoded again after the change, so the parsed fields and the raw bytes
        // agree with each other. What is left to give the change away is the authentication over
        // the header.
        DecodeHeader(f2.data(), f2.size(), h2);
        std::vector<uint8_t> b2(f2.begin() + kHeaderSize, f2.end());
        QVERIFY(!device.open(h2, f2.data(), b2, out));
    }

    void knownAnswers()
    {
        // RFC 7748 section 6.1
        std::array<uint8_t, 32> alice{};
        auto a = Hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
        std::copy(a.begin(), a.end(), alice.begin());
        auto bobPub = Hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
        std::array<uint8_t, 32> shared{};
        QVERIFY(devlib::X25519Derive(alice, bobPub.data(), 32, shared));
        QCOMPARE(HexOf(shared.data(), 32),
                 QString("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
        // RFC 5869 test case 1
        std::vector<uint8_t> ikm(22, 0x0b);
        auto salt = Hex("000102030405060708090a0b0c");
        uint8_t okm[42];
        // The 42 bytes asked for exceed one 32-byte SHA-256 block, so the expand step has to chain
        // a second one. The salt starts with a zero byte and goes in with an explicit size; the
        // info text has no zero byte and can be built from a plain literal.
        QVERIFY(devlib::HkdfSha256(ikm.data(), ikm.size(), salt.data(), salt.size(),
                                   std::string("\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9"), okm, sizeof okm));
        QCOMPARE(
            HexOf(okm, 42),
            QString("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
        // RFC 7914 section 11 (PBKDF2-HMAC-SHA256, c = 1)
        uint8_t dk[64];
        const uint8_t s[] = {'s', 'a', 'l', 't'};
        // 64 bytes are two SHA-256 blocks, so the block counter is covered as well. The salt array
        // has no terminator, which is why its length 4 is passed.
        QVERIFY(devlib::Pbkdf2Sha256("passwd", s, 4, 1, dk, 64));
        QCOMPARE(HexOf(dk, 64), QString("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                        "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
        // A low-order peer key is refused.
        std::array<uint8_t, 32> zero{};
        QVERIFY(!devlib::X25519Derive(alice, zero.data(), 32, shared));
    }

    void boundedCopy()
    {
        char field[8];
        // Without zeros left in the buffer, the terminator found below must have been written by
        // the copy.
        std::memset(field, 'x', sizeof field);
        // The result is the number of characters kept: 8 bytes of room less one for the terminator
        // is 7, so "0123456" remains.
        QCOMPARE(int(devlib::CopyBounded(field, sizeof field, std::string("0123456789"))), 7);
        QCOMPARE(QString(field), QString("0123456"));
        // A field filled to its last byte has no terminator inside its width, and reading must
        // stop at the width.
        QCOMPARE(devlib::ReadField("ABCDEFGH", 8), std::string("ABCDEFGH"));
    }

    // The table states record sizes as numbers, so a struct that gains or loses a field without a
    // matching table change fails here. Single records are checked by their whole size, lists by
    // the size of one item and, for 505, of the header before the items.
    void parameterTableMatchesRecords()
    {
        QCOMPARE(FindParam(502)->single, int(sizeof(VersionRecord)));
        QCOMPARE(FindParam(505)->header, int(sizeof(UserParamHeader)));
        QCOMPARE(FindParam(505)->item, int(sizeof(UserRecord)));
        QCOMPARE(FindParam(521)->single, int(sizeof(ResetRangeRecord)));
        QCOMPARE(FindParam(524)->single, int(sizeof(DateTimeRecord)));
        QCOMPARE(FindParam(570)->item, int(sizeof(StreamParamItem)));
        QCOMPARE(FindParam(571)->item, int(sizeof(StreamParamItem)));
        QCOMPARE(FindParam(573)->item, int(sizeof(OsdParamItem)));
        QCOMPARE(FindParam(582)->single, int(sizeof(KeyIdRecord)));
        QCOMPARE(FindParam(700)->single, int(sizeof(DeviceIdentityRecord)));
        // An unknown id gives a null pointer, so callers must check the result before using it.
        QVERIFY(!FindParam(511)); // the ONVIF library's, not ours
    }
};

// Supplies a main with a QCoreApplication, so the tests run without a display. The .moc include
// that follows is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestZovadCodec)
#include "tst_zovad_codec.moc"
