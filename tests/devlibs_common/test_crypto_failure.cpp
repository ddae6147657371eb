// Crypto helpers when the crypto library cannot serve them: with only OpenSSL's "null" provider
// loaded every algorithm fetch fails, and every helper must say so instead of handing on zeros.
#include "Crypto.h"

#include <openssl/provider.h>

#include <QtTest>

#include <array>

#include "Channel.h"

class TestCryptoFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyHelperReportsFailure();
    void protocolProofsReportFailure();

private:
    // Stays null when the load fails, so cleanupTestCase knows whether there is anything to
    // unload.
    OSSL_PROVIDER* m_null = nullptr;
};

void TestCryptoFailure::initTestCase()
{
    // Loaded before any other use, the null provider keeps the default one from loading.
    m_null = OSSL_PROVIDER_load(nullptr, "null");
    QVERIFY(m_null);
    // Checks the premise of the other tests: with the default provider available the helpers could
    // succeed, and their refusals would prove nothing.
    QVERIFY(!OSSL_PROVIDER_available(nullptr, "default"));
}

void TestCryptoFailure::cleanupTestCase()
{
    if (m_null)
        OSSL_PROVIDER_unload(m_null);
}

void TestCryptoFailure::everyHelperReportsFailure()
{
    const uint8_t key[32] = {1, 2, 3};
    const uint8_t data[] = "data";
    std::array<uint8_t, 32> out;
    // Filled with a non-zero pattern so that the check for zeros proves the helper cleared the
    // buffer itself; an untouched buffer would still hold 0xAA.
    out.fill(0xAA);
    QVERIFY(!devlib::HmacSha256(key, sizeof key, data, sizeof data, out));
    QVERIFY((out == std::array<uint8_t, 32>{}));
    out.fill(0xAA);
    QVERIFY(!devlib::Sha256(data, sizeof data, out));
    QVERIFY((out == std::array<uint8_t, 32>{}));

    devlib::Sha256Stream s;
    // Both steps must fail, so a caller that looks only at the result of finish still learns that
    // there is no digest.
    QVERIFY(!s.update(data, sizeof data));
    QVERIFY(!s.finish(out));

    uint8_t dk[32];
    QVERIFY(!devlib::Pbkdf2Sha256("secret", key, 16, 1000, dk, sizeof dk));
    QVERIFY(!devlib::HkdfSha256(key, sizeof key, key, 16, "info", dk, sizeof dk));

    devlib::X25519KeyPair pair;
    QVERIFY(!devlib::X25519Generate(pair));
    std::array<uint8_t, 32> priv{}, secret{};
    priv[0] = 9;
    QVERIFY(!devlib::X25519Derive(priv, key, sizeof key, secret));

    const uint8_t iv[12] = {};
    devlib::Bytes sealed, plain;
    QVERIFY(!devlib::AesGcmSeal(key, iv, nullptr, 0, data, sizeof data, sealed));
    QVERIFY(sealed.empty());
    // Longer than a 16-byte GCM tag, so the input is not refused merely for being too short.
    const uint8_t box[32] = {};
    QVERIFY(!devlib::AesGcmOpen(key, iv, nullptr, 0, box, sizeof box, plain));
    QVERIFY(plain.empty());
}

void TestCryptoFailure::protocolProofsReportFailure()
{
    const uint8_t salt[16] = {7};
    std::array<uint8_t, 32> key{}, transcript{}, proof{};
    key[0] = 1;
    QVERIFY(!zovad::PasswordKey("secret", salt, sizeof salt, 1000, key));
    // Called whatever PasswordKey returned, so this proof has to report its own failure instead of
    // relying on an earlier check.
    QVERIFY(!zovad::LoginProof(key, transcript, "admin", proof));
    QVERIFY((proof == std::array<uint8_t, 32>{}));
    const uint8_t nonce[16] = {};
    QVERIFY(!zovad::SetNetProof(key, nonce, nonce, "00:11:22:33:44:55", "admin", proof));
}

QTEST_GUILESS_MAIN(TestCryptoFailure)
#include "test_crypto_failure.moc"
