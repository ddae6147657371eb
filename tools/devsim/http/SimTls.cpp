/*
 * Makes two certificate authorities in memory and signs a server certificate for a device address
 * on demand. The constructor must complete both, the trusted and the rogue one, before it sets
 * m_ready; without that contextFor returns null. Contexts are cached by address and authority, so
 * repeated calls present the same certificate. Only the trusted authority's certificate is
 * exported as PEM.
 */
#include "SimTls.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace
{

EVP_PKEY* NewKey()
{
    return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

void SetSerial(X509* cert)
{
    unsigned char raw[16];
    RAND_bytes(raw, sizeof raw);
    // With the top bit clear the number needs no extra leading zero byte in DER and fits in 16
    // bytes.
    raw[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(raw, sizeof raw, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
}

bool AddExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The "hash" and "keyid" values are worked out from these certificates, so cert must already
    // have its public key and the issuer its key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so ext is freed whether or not it succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

// A null issuer makes the certificate self-signed with key. The caller owns the result, which is
// null on failure; ip matters only when ca is false.
X509* NewCert(const std::string& cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool ca,
              const std::string& ip)
{
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    SetSerial(cert);
    // Starting an hour back lets a client whose clock runs slightly behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    bool ok = true;
    if (ca)
    {
        ok = AddExt(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExt(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             AddExt(cert, signer, NID_subject_key_identifier, "hash");
    }
    else
    {
        ok = AddExt(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             AddExt(cert, signer, NID_ext_key_usage, "serverAuth") &&
             AddExt(cert, signer, NID_subject_alt_name, ("IP:" + ip).c_str()) &&
             AddExt(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers all the fields set above.
    if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) == 0)
    {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

} // namespace

struct SimTls::Ca
{
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    // Both free functions accept null, so a half-made Ca can be destroyed as well.
    ~Ca()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

SimTls::SimTls() : m_trusted(new Ca), m_rogue(new Ca)
{
    for (auto* ca : {m_trusted.get(), m_rogue.get()})
    {
        ca->key = NewKey();
        ca->cert = ca->key ? NewCert(ca == m_trusted.get() ? "devsim test CA" : "devsim untrusted CA",
                                     ca->key, nullptr, nullptr, true, std::string())
                           : nullptr;
        if (!ca->cert)
            return;
    }
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_trusted->cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the text is copied before the BIO is freed.
    m_caPem.assign(data, size_t(n));
    BIO_free(bio);
    m_ready = true;
}

SimTls::~SimTls() = default;

std::shared_ptr<asio::ssl::context> SimTls::contextFor(const std::string& ip, bool untrusted)
{
    if (!m_ready)
        return nullptr;
    const std::string key = ip + (untrusted ? "/rogue" : "/ca");
    // Held while the certificate is made, so two threads asking for the same new address do not
    // create two.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(key);
    if (it != m_contexts.end())
        return it->second;
    Ca& ca = untrusted ? *m_rogue : *m_trusted;
    EVP_PKEY* leafKey = NewKey();
    X509* leaf = leafKey ? NewCert(ip, leafKey, ca.cert, ca.key, false, ip) : nullptr;
    std::shared_ptr<asio::ssl::context> ctx;
    if (leaf)
    {
        ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
        SSL_CTX* native = ctx->native_handle();
        SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
        if (SSL_CTX_use_certificate(native, leaf) != 1 || SSL_CTX_use_PrivateKey(native, leafKey) != 1)
            ctx.reset();
    }
    // The context holds its own references, so these are released on success and failure alike;
    // null is accepted.
    X509_free(leaf);
    EVP_PKEY_free(leafKey);
    // A failure is not cached, so the next call tries again.
    if (ctx)
        m_contexts[key] = ctx;
    return ctx;
}
