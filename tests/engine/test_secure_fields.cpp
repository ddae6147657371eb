// The secure fields against answers from outside this code: RFC 4648 (Base64), RFC 7914 (PBKDF2),
// RFC 5869 (HKDF), RFC 7748 (X25519), the published AES-256-GCM test vectors, the known answers of
// the reviewers' notes (an independent implementation), and the openssl command line for the
// composition itself. Then the refusals: nothing undefined is ever handed out.
#include "engine/SecureFields.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>

namespace
{
// fromHex skips characters that are not hex digits, so a typo in a vector gives a shorter array
// and not an error. A length mismatch in a test is then the first sign of it.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The length is passed along so that zero bytes survive. Built from the pointer alone, the 16 zero
// bytes of GCM case 14 would become an empty string.
std::string Bytes(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

// Lower-case hex without separators. The constants below are compared as text with this result, so
// they have to stay lower case too.
QByteArray ToHex(const uint8_t* p, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(p), int(n)).toHex();
}

// RFC 7748 section 6.1.
const char* const kAlicePriv = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const char* const kAlicePub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
// Bob's private key is not needed: Alice's private key and this public key are enough to reach
// kShared. encryptionKnownAnswer passes the same 32 bytes as Base64, beginning "3p7b" for de 9e
// db.
const char* const kBobPub = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
const char* const kShared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

// Fills the pair from the fixed private key, which makes every result built on it repeatable. A
// failed QVERIFY returns from this helper and not from the test that called it, so that test goes
// on with the pair as it stands.
void Alice(SecureFields::X25519KeyPair& pair)
{
    const QByteArray priv = Hex(kAlicePriv);
    QVERIFY(SecureFields::KeyPairFromPrivate(reinterpret_cast<const uint8_t*>(priv.constData()),
                                             size_t(priv.size()), pair));
}

// What a device does with the cipher: split cipher text, IV and tag, open with the key.
bool Open(const QByteArray& key, const QByteArray& blob, QByteArray& iv, QByteArray& plain)
{
    // 28 is the 12-byte IV plus the 16-byte tag. A blob of exactly 28 bytes is accepted and stands
    // for an empty plain text.
    if (blob.size() < 28)
        return false;
    const int n = blob.size() - 28;
    // The cipher text comes first, so the IV starts where it ends. A 38-byte blob gives n = 10:
    // cipher text in bytes 0 to 9, IV in 10 to 21, tag in 22 to 37.
    iv = blob.mid(n, 12);
    QByteArray tag = blob.right(16);
    // GCM output is as long as its input, so n bytes are enough and the final call adds nothing.
    // After a false result this buffer may hold text whose tag did not match.
    plain.resize(n);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    const auto* u = reinterpret_cast<const unsigned char*>(blob.constData());
    // The order matters: the cipher is chosen first, the IV length is set before the IV is given,
    // and the tag is set before the final call, which is the step that compares it. The && chain
    // stops at the first call that fails.
    bool ok =
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, u, n) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    // The chain above ends in a flag and not in an early return, so the context is freed after a
    // failure as well.
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}
} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The class has no fields, so each test
// builds its own keys and none depends on another having run.
class TestSecureFields : public QObject
{
    Q_OBJECT

private slots:
    void base64_data();
    void base64();
    void base64Decoding_data();
    void base64Decoding();
    void base64NullInput();
    void pbkdf2Rfc7914_data();
    void pbkdf2Rfc7914();
    void secondaryAuthKnownAnswer();
    void secondaryAuthRefusals_data();
    void secondaryAuthRefusals();
    void hkdfExpandRfc5869_data();
    void hkdfExpandRfc5869();
    void x25519Rfc7748();
    void aesGcmSpecCases_data();
    void aesGcmSpecCases();
    void encryptionKnownAnswer();
    void encryptionLayoutAndFreshKeys();
    void encryptionRefusals_data();
    void encryptionRefusals();
    void compositionAgainstOpensslCommandLine();
    void latin1Exact();
    void members();
    void saltReplies_data();
    void saltReplies();
};

void TestSecureFields::base64_data()
{
    // RFC 4648 section 10, and a text long enough for several lines elsewhere.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // 256 bytes are 85 full groups of three and one byte over, so 86 groups of four, 344
    // characters ending in "==". That is well past the 76 characters where MIME encoders break a
    // line. Qt's own encoder supplies the expected text.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    QTest::newRow("every byte, no line breaks") << all << all.toBase64();
}

void TestSecureFields::base64()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    const std::string encoded = Base64Encode(bytes.constData(), size_t(bytes.size()));
    QCOMPARE(QByteArray::fromStdString(encoded), text);
    // The decoder gets the encoder's own output here, so this direction covers well-formed, padded
    // text. Malformed text is the subject of base64Decoding.
    QCOMPARE(QByteArray::fromStdString(Base64Decode(encoded)), bytes);
}

void TestSecureFields::base64Decoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Decoding ends at the first character outside the alphabet and keeps what came before. A
    // decoder that skipped it would give "foofoo" here.
    QTest::newRow("stops at a foreign character") << QByteArray("Zm9v!Zm9v") << QByteArray("foo");
    // "Zm8" holds 18 bits: two bytes for "fo" and two spare bits that are dropped. What follows
    // the "=" is not read as a second text.
    QTest::newRow("stops at the padding") << QByteArray("Zm8=Zm9v") << QByteArray("fo");
    // A line break counts as a foreign character, so of a wrapped text just the first line is
    // decoded. Callers have to join the lines first.
    QTest::newRow("stops at a line break") << QByteArray("Zm9v\nYmFy") << QByteArray("foo");
    // Padding is optional at the end: "Yg" holds 12 bits, giving the byte "b" and four bits that
    // are dropped.
    QTest::newRow("unpadded end") << QByteArray("Zm9vYg") << QByteArray("foob");
    QTest::newRow("nothing decodable") << QByteArray("*Zm9v") << QByteArray();
}

void TestSecureFields::base64Decoding()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    // This goes through the overload taking a pointer and a length, while base64 above uses the
    // one taking a string.
    QCOMPARE(QByteArray::fromStdString(Base64Decode(text.constData(), size_t(text.size()))), bytes);
}

void TestSecureFields::base64NullInput()
{
    // The length claims five bytes, so a null pointer has to be caught before the length is used.
    QVERIFY(Base64Encode(nullptr, 5).empty());
    QVERIFY(Base64Decode(nullptr, 5).empty());
    // A zero byte is data like any other. Code that measured the string with strlen would see
    // nothing and return an empty text.
    QCOMPARE(Base64Encode(std::string(1, '\x00')).size(), size_t(4)); // one byte: two "="
}

void TestSecureFields::pbkdf2Rfc7914_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("derived");
    // Both rows ask for 64 bytes, which is two SHA-256 blocks of 32, so the block counter is
    // tested beyond its first value.
    QTest::newRow("c=1") << QByteArray("passwd") << QByteArray("salt") << 1
                         << Hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    QTest::newRow("c=80000") << QByteArray("Password") << QByteArray("NaCl") << 80000
                             << Hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                    "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

void TestSecureFields::pbkdf2Rfc7914()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, derived);
    // The buffer's size is the length asked for, so the expected value in each row also decides
    // how much is derived.
    QByteArray out(derived.size(), '\0');
    QVERIFY(SecureFields::Pbkdf2Sha256(Bytes(password), reinterpret_cast<const uint8_t*>(salt.constData()),
                                       size_t(salt.size()), iterations,
                                       reinterpret_cast<uint8_t*>(out.data()), size_t(out.size())));
    // Comparing as hex makes a mismatch readable in the test log, where raw bytes would not be.
    QCOMPARE(out.toHex(), derived.toHex());
}

void TestSecureFields::secondaryAuthKnownAnswer()
{
    // A 16-byte salt (00..0f), 1000 rounds: 16 derived bytes, 24 characters.
    std::string cipher;
    // The derived length equals the salt's length, 16 bytes here. The openssl test below shows the
    // same with a 32-byte salt and 32 derived bytes.
    QVERIFY(SecureFields::MakeSecondaryAuthCipher("admin123", "AAECAwQFBgcICQoLDA0ODw==", 1000, cipher));
    QCOMPARE(QByteArray::fromStdString(cipher), QByteArray("tzK2P1lIsJv8KKWG6Jtvkw=="));
}

void TestSecureFields::secondaryAuthRefusals_data()
{
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    // A valid salt, so that in the first three rows the round count alone is at fault.
    const QByteArray salt16 = QByteArray(16, 'x').toBase64();
    QTest::newRow("no rounds (a missing iter)") << salt16 << 0;
    QTest::newRow("negative rounds") << salt16 << -5;
    // The + binds tighter than <<, so the row receives the cap plus one, the first count to be
    // refused.
    QTest::newRow("rounds above the cap") << salt16 << SecureFields::kMaxIterations + 1;
    QTest::newRow("empty salt") << QByteArray() << 1000;
    // This text is not empty, so a check on the text alone would let it pass. It decodes to zero
    // bytes, and the check has to look at that result.
    QTest::newRow("salt decoding to nothing") << QByteArray("!!!!") << 1000;
    // The cap counts decoded bytes: the salt is one byte too long before it is encoded.
    QTest::newRow("salt above the cap")
        << QByteArray(int(SecureFields::kMaxSaltBytes) + 1, 's').toBase64() << 1000;
}

void TestSecureFields::secondaryAuthRefusals()
{
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    // Filled beforehand, so the check for an empty string proves that a refusal clears the output
    // and a caller cannot send an old value by mistake.
    std::string cipher = "left over";
    QVERIFY(!SecureFields::MakeSecondaryAuthCipher("admin123", Bytes(salt), iterations, cipher));
    QVERIFY(cipher.empty());
}

void TestSecureFields::hkdfExpandRfc5869_data()
{
    // The expand step of test cases 1 and 3 (their PRK given).
    QTest::addColumn<QByteArray>("prk");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("okm");
    // Both cases ask for 42 bytes: a full 32-byte block and the first 10 bytes of a second. This
    // covers the chaining of blocks and the cut at the end.
    QTest::newRow("case 1")
        << Hex("077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5")
        << Hex("f0f1f2f3f4f5f6f7f8f9")
        << Hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // An empty info is valid input and must not be refused.
    QTest::newRow("case 3, no info")
        << Hex("19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04") << QByteArray()
        << Hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"
               "9d201395faa4b61a96c8");
}

void TestSecureFields::hkdfExpandRfc5869()
{
    QFETCH(QByteArray, prk);
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, okm);
    QByteArray out(okm.size(), '\0');
    QVERIFY(SecureFields::HkdfExpandSha256(reinterpret_cast<const uint8_t*>(prk.constData()),
                                           size_t(prk.size()), Bytes(info),
                                           reinterpret_cast<uint8_t*>(out.data()), size_t(out.size())));
    QCOMPARE(out.toHex(), okm.toHex());
}

void TestSecureFields::x25519Rfc7748()
{
    SecureFields::X25519KeyPair alice;
    Alice(alice);
    // The public key is derived from the private one, so this checks KeyPairFromPrivate before the
    // exchange relies on it.
    QCOMPARE(ToHex(alice.pub.data(), alice.pub.size()), QByteArray(kAlicePub));
    const QByteArray bob = Hex(kBobPub);
    std::array<uint8_t, 32> shared{};
    QVERIFY(SecureFields::X25519Shared(alice, reinterpret_cast<const uint8_t*>(bob.constData()), 32, shared));
    QCOMPARE(ToHex(shared.data(), shared.size()), QByteArray(kShared));
    // A low-order key gives no secret; a short key is no key.
    const QByteArray zero(32, '\0');
    // An all-zero public key leads to the same all-zero secret whatever the private key is. The
    // call has to report failure, or the encryption key could be worked out by anyone.
    QVERIFY(
        !SecureFields::X25519Shared(alice, reinterpret_cast<const uint8_t*>(zero.constData()), 32, shared));
    // The bytes are Bob's valid key, so the length of 31 is the sole reason for the refusal.
    QVERIFY(
        !SecureFields::X25519Shared(alice, reinterpret_cast<const uint8_t*>(bob.constData()), 31, shared));
}

void TestSecureFields::aesGcmSpecCases_data()
{
    // Published AES-256-GCM test vectors, cases 13 to 15 (256-bit keys, no additional data).
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::addColumn<QByteArray>("tag");
    // With no plain text there is no cipher text either, and the tag is the whole result.
    QTest::newRow("13") << QByteArray(32, '\0') << QByteArray(12, '\0') << QByteArray() << QByteArray()
                        << Hex("530f8afbc74536b9a963b4f1c4cb738b");
    QTest::newRow("14") << QByteArray(32, '\0') << QByteArray(12, '\0') << QByteArray(16, '\0')
                        << Hex("cea7403d4d606b6e074ec5d3baf39d18") << Hex("d0d1c8a799996bf0265b98b5d48ab919");
    // 64 bytes are four AES blocks, so the counter has to advance correctly from block to block.
    QTest::newRow("15") << Hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
                        << Hex("cafebabefacedbaddecaf888")
                        << Hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                               "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255")
                        << Hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                               "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad")
                        << Hex("b094dac5d93471bdec1a502270e3cc6c");
}

void TestSecureFields::aesGcmSpecCases()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    QFETCH(QByteArray, tag);
    std::string out;
    // Cipher text and tag come back apart at this level. EncryptWithKeyPair is what joins them
    // with the IV into one blob.
    std::array<uint8_t, 16> outTag{};
    QVERIFY(SecureFields::AesGcmSeal(reinterpret_cast<const uint8_t*>(key.constData()),
                                     reinterpret_cast<const uint8_t*>(iv.constData()), Bytes(plain), out,
                                     outTag));
    QCOMPARE(QByteArray::fromStdString(out).toHex(), cipher.toHex());
    QCOMPARE(ToHex(outTag.data(), outTag.size()), tag.toHex());
}

void TestSecureFields::encryptionKnownAnswer()
{
    // Our key pair is RFC 7748's Alice, the device's is Bob.
    SecureFields::X25519KeyPair alice;
    Alice(alice);
    std::string own, cipher;
    // A fixed key pair fixes the shared secret, and with it the AES key and the IV, so the result
    // can be compared in full. EncryptForDevice makes a new pair for each call and has no such
    // fixed answer.
    QVERIFY(SecureFields::EncryptWithKeyPair(alice, "NewPass12",
                                             "3p7bfXt9wbTTW2HC7OQ1Nz+DQ8hbeGdNrfx+FG+IK08=", own, cipher));
    // The sequence number comes first here, while SecondaryAuthMember takes it last.
    const Json::Value member = SecureFields::EncPasswordMember(7, cipher, own);
    // The member puts a "0" in front of the Base64 text. The 9-byte password gives 9 + 12 + 16 =
    // 37 bytes, so 52 characters, and 53 with the "0".
    QCOMPARE(QString::fromStdString(member["cipher"].asString()),
             QStringLiteral("0qkYZGak571NUESHi1st1Fnd7fcrcfslcqW2E2fntQ471ZLkPog=="));
    QCOMPARE(QString::fromStdString(member["peer_key"].asString()),
             QStringLiteral("0hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo="));
    QVERIFY(member["seq"].isInt64());
    // The IV inside is the one the notes derived from the RFC's shared secret.
    const QByteArray blob = QByteArray::fromBase64(QByteArray::fromStdString(cipher));
    // For the 37-byte blob this reads bytes 9 to 20, the part between cipher text and tag.
    QCOMPARE(blob.mid(blob.size() - 28, 12).toHex(), QByteArray("1121e2d6cb7516777b7dcadc"));
}

void TestSecureFields::encryptionLayoutAndFreshKeys()
{
    SecureFields::X25519KeyPair device;
    QVERIFY(SecureFields::GenerateKeyPair(device));
    const std::string deviceKey = Base64Encode(device.pub.data(), device.pub.size());
    std::string own1, cipher1, own2, cipher2;
    QVERIFY(SecureFields::EncryptForDevice("0123456789", deviceKey, own1, cipher1));
    QVERIFY(SecureFields::EncryptForDevice("0123456789", deviceKey, own2, cipher2));
    // A 10-byte password: 10 + 12 + 16 bytes; a fresh key pair each time.
    QCOMPARE(Base64Decode(cipher1).size(), size_t(38));
    // 32 bytes of public key encode to 44 characters. The "0" is not part of this value.
    QCOMPARE(own1.size(), size_t(44));
    // AES key and IV both follow from the shared secret, so reusing a pair with the same device
    // would repeat them, which GCM does not tolerate. Two calls with equal input must therefore
    // differ in both outputs.
    QVERIFY(own1 != own2);
    QVERIFY(cipher1 != cipher2);
}

void TestSecureFields::encryptionRefusals_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("deviceKey");
    // A valid key for the last two rows, so that the password is what gets refused there.
    const QByteArray good = Hex(kBobPub).toBase64();
    QTest::newRow("20-byte device key") << QByteArray("NewPass12") << QByteArray(20, 'k').toBase64();
    // The first 32 bytes are a valid key. Code that cut the key to size would accept it.
    QTest::newRow("33-byte device key") << QByteArray("NewPass12") << (Hex(kBobPub) + 'x').toBase64();
    QTest::newRow("no device key") << QByteArray("NewPass12") << QByteArray();
    // This one has the right length and passes a size check. It is refused later, when the
    // exchange yields no secret.
    QTest::newRow("low-order device key") << QByteArray("NewPass12") << QByteArray(32, '\0').toBase64();
    QTest::newRow("empty password") << QByteArray() << good;
    // One byte more than the 127 accepted at the end of the test.
    QTest::newRow("128 bytes") << QByteArray(128, 'a') << good;
}

void TestSecureFields::encryptionRefusals()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, deviceKey);
    SecureFields::X25519KeyPair alice;
    Alice(alice);
    // Both outputs start non-empty, so the checks below show that a refusal clears the two of them
    // and leaves no key without its cipher.
    std::string own = "x", cipher = "x";
    QVERIFY(!SecureFields::EncryptWithKeyPair(alice, Bytes(plain), Bytes(deviceKey), own, cipher));
    QVERIFY(own.empty());
    QVERIFY(cipher.empty());
    // 127 bytes is the most a device takes.
    QVERIFY(SecureFields::EncryptWithKeyPair(alice, std::string(127, 'a'), Bytes(Hex(kBobPub).toBase64()),
                                             own, cipher));
}

// Random keys and inputs: the shared secret, the key, the IV and the PBKDF2 value from the openssl
// program; the cipher must open with them and carry that IV.
void TestSecureFields::compositionAgainstOpensslCommandLine()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("no openssl program on this machine");
    // The directory holds a private key file for a while. Its destructor removes it, also when a
    // failed check leaves the test early.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The lambda below returns a value, so QVERIFY, which expands to a plain return, cannot be
    // used in it. It reports failure through this flag instead.
    bool ran = true;
    auto run = [&](const QStringList& args) -> QByteArray
    {
        QProcess p;
        p.start(openssl, args);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        {
            ran = false;
            // The empty answer makes a failed run visible later on as well: the size checks on
            // key, iv and expected do not pass with it.
            return QByteArray();
        }
        return p.readAllStandardOutput();
    };
    // Turns output such as "AB:CD" with a line end into "abcd", the form toHex gives.
    auto colonHex = [](QByteArray out) { return out.trimmed().replace(':', "").toLower(); };

    SecureFields::X25519KeyPair own, device;
    QVERIFY(SecureFields::GenerateKeyPair(own));
    QVERIFY(SecureFields::GenerateKeyPair(device));
    // PKCS#8 and SubjectPublicKeyInfo wrappers of raw X25519 keys.
    QFile priv(dir.filePath("own.der")), pub(dir.filePath("device.der"));
    QVERIFY(priv.open(QIODevice::WriteOnly) && pub.open(QIODevice::WriteOnly));
    // A fixed 16-byte header and the 32 raw key bytes, 48 bytes in all. The public key file has a
    // 12-byte header and comes to 44.
    priv.write(Hex("302e020100300506032b656e04220420") +
               QByteArray(reinterpret_cast<const char*>(own.priv.data()), 32));
    pub.write(Hex("302a300506032b656e032100") +
              QByteArray(reinterpret_cast<const char*>(device.pub.data()), 32));
    // Closing writes out what QFile still buffers. Without it openssl could read empty or partial
    // files.
    priv.close();
    pub.close();
    run({"pkeyutl", "-derive", "-keyform", "DER", "-inkey", priv.fileName(), "-peerform", "DER", "-peerkey",
         pub.fileName(), "-out", dir.filePath("z.bin")});
    // Checked before z.bin is opened, so a failed derivation is reported as such and not as a
    // missing file.
    QVERIFY(ran);
    QFile z(dir.filePath("z.bin"));
    QVERIFY(z.open(QIODevice::ReadOnly));
    const QByteArray shared = z.readAll();
    QCOMPARE(shared.size(), 32);
    // The shared secret goes in directly as the key of the expand step, with no extract step
    // before it. Any change to the derivation in SecureFields has to be repeated here.
    auto hkdf = [&](int length, const char* info)
    {
        return colonHex(run({"kdf", "-keylen", QString::number(length), "-kdfopt", "digest:SHA256", "-kdfopt",
                             "mode:EXPAND_ONLY", "-kdfopt", "hexkey:" + QString::fromLatin1(shared.toHex()),
                             "-kdfopt", QStringLiteral("info:") + info, "HKDF"}));
    };
    const QByteArray key = hkdf(32, "expand key");
    // The info of the IV is the info of the key followed by "expand iv". Both texts have to match
    // byte for byte.
    const QByteArray iv = hkdf(12, "expand keyexpand iv");
    // Two hex digits for each byte: 64 for a 32-byte key, and 24 for a 12-byte IV.
    QCOMPARE(key.size(), 64);
    QCOMPARE(iv.size(), 24);

    std::string ownKey, cipher;
    // The password ends in a byte above 0x7f that is not valid UTF-8 by itself, to show that it is
    // encrypted as raw bytes without conversion.
    QVERIFY(SecureFields::EncryptWithKeyPair(own, "p@ss W0rd \xe9", Base64Encode(device.pub.data(), 32),
                                             ownKey, cipher));
    QCOMPARE(QByteArray::fromStdString(ownKey),
             QByteArray(reinterpret_cast<const char*>(own.pub.data()), 32).toBase64());
    QByteArray sentIv, plain;
    QVERIFY(Open(QByteArray::fromHex(key), QByteArray::fromBase64(QByteArray::fromStdString(cipher)), sentIv,
                 plain));
    // Open uses whatever IV the blob carries, so opening alone does not show where the IV came
    // from. This comparison ties it to the derived one.
    QCOMPARE(sentIv.toHex(), iv);
    QCOMPARE(plain, QByteArray("p@ss W0rd \xe9"));

    // The secondary authentication: a 32-byte salt, a password with bytes above 0x7f.
    const QByteArray salt = QByteArray::fromStdString(Base64Decode(Base64Encode(device.pub.data(), 32)));
    // The random public key of the device serves as a salt here. The length asked for, 32, is that
    // of the salt.
    const QByteArray expected = colonHex(
        run({"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:adm\xc3\xa9n-1", "-kdfopt",
             "hexsalt:" + QString::fromLatin1(salt.toHex()), "-kdfopt", "iter:4096", "PBKDF2"}));
    QCOMPARE(expected.size(), 64);
    std::string auth;
    QVERIFY(SecureFields::MakeSecondaryAuthCipher("adm\xc3\xa9n-1", Base64Encode(device.pub.data(), 32), 4096,
                                                  auth));
    QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(auth)).toHex(), expected);
}

void TestSecureFields::latin1Exact()
{
    std::string out;
    // The character U+00E9 must become the single byte e9 and not the UTF-8 pair c3 a9.
    QVERIFY(SecureFields::ToLatin1Exact(QStringLiteral("caf\u00e9"), out));
    QCOMPARE(out, std::string("caf\xe9"));
    // The euro sign has no place in Latin-1. It has to be refused, since a substitute such as "?"
    // would silently change the password.
    QVERIFY(!SecureFields::ToLatin1Exact(QStringLiteral("\u20acuro"), out));
    // The string still held the result of the first call, so this shows that a refusal clears it.
    QVERIFY(out.empty());
}

void TestSecureFields::members()
{
    const Json::Value auth = SecureFields::SecondaryAuthMember("abc=", 12);
    QCOMPARE(QString::fromStdString(auth["cipher"].asString()), QStringLiteral("abc=")); // no "0" in front
    QVERIFY(auth["seq"].isInt64() && !auth["seq"].isString());
    QCOMPARE(auth["seq"].asInt64(), Json::Int64(12));
}

void TestSecureFields::saltReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<bool>("ok");
    // The withKey column says whether the caller also needs the second element, the device key.
    // This row does without it and has to succeed.
    QTest::newRow("salt") << QByteArray(R"({"data":{"Key_lists":[{"key":"c2FsdA==","iter":1000,"seq":4}]}})")
                          << false << true;
    QTest::newRow("salt and key") << QByteArray(
                                         R"({"data":{"Key_lists":[{"key":"c2FsdA==","iter":1000,"seq":4},)"
                                         R"({"key":"a2V5","seq":5}]}})")
                                  << true << true;
    // A number sent as text is not converted: the whole reply is refused.
    QTest::newRow("seq as a text")
        << QByteArray(R"({"data":{"Key_lists":[{"key":"c2FsdA==","iter":1000,"seq":"4"}]}})") << false
        << false;
    QTest::newRow("iter as a text")
        << QByteArray(R"({"data":{"Key_lists":[{"key":"c2FsdA==","iter":"1000","seq":4}]}})") << false
        << false;
    // The salt element is valid here, yet the reply is refused because the key was asked for and
    // its seq has the wrong kind.
    QTest::newRow("key seq as a text")
        << QByteArray(R"({"data":{"Key_lists":[{"key":"c2FsdA==","iter":1000,"seq":4},)"
                      R"({"key":"a2V5","seq":"5"}]}})")
        << true << false;
    QTest::newRow("Key_lists an object")
        << QByteArray(R"({"data":{"Key_lists":{"key":"c2FsdA=="}}})") << false << false;
    // The same reply as in the first row, refused because this caller asks for the key.
    QTest::newRow("no key element")
        << QByteArray(R"({"data":{"Key_lists":[{"key":"c2FsdA==","iter":1000,"seq":4}]}})") << true << false;
}

void TestSecureFields::saltReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, withKey);
    QFETCH(bool, ok);
    const JsonReply parsed(reply.toStdString());
    // All rows are well-formed JSON, so a refusal comes from the shape of the reply and not from
    // the parser.
    QVERIFY(parsed.Parsed());
    SecureFields::SaltReply salt;
    QCOMPARE(SecureFields::ReadSaltReply(parsed, withKey, salt), ok);
    if (ok)
    {
        QCOMPARE(salt.salt, std::string("c2FsdA=="));
        QCOMPARE(salt.iterations, 1000);
        QCOMPARE(salt.seq, int64_t(4));
        // The key's own number, 5 in the row with a key. It stays 0 when no key was asked for.
        QCOMPARE(salt.keySeq, int64_t(withKey ? 5 : 0));
    }
    else
    {
        // A refused reply leaves nothing half read, even where the salt element was good.
        QVERIFY(salt.salt.empty() && salt.seq == 0);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the moc output that a Q_OBJECT class in a .cpp file requires.
QTEST_GUILESS_MAIN(TestSecureFields)
#include "test_secure_fields.moc"
