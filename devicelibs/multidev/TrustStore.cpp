#include "TrustStore.h"

#include <curl/curl.h>
#include <dirent.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdlib>

namespace multidev
{
namespace
{

constexpr int kMaxFiles = 256;
constexpr off_t kMaxFileSize = 1024 * 1024;

bool IsCertificateName(const std::string& name)
{
    for (const char* ext : {".pem", ".crt", ".cer"}) {
        const std::string e(ext);
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

} // namespace

// An empty variable counts as unset, and a relative XDG_CONFIG_HOME is passed over in favour of
// HOME. With none usable the result is empty and FolderState lists no files.
std::string TrustStore::Folder()
{
    if (const char* dir = std::getenv("TELVO_TRUST_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/Telvo/trust";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/Telvo/trust";
    return std::string();
}

int TrustStore::AddToSslContext(void*, void* sslCtx, void*)
{
    const std::string folder = Folder();
    if (folder.empty())
        return CURLE_OK;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    int files = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsCertificateName(name) || ++files > kMaxFiles)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize)
            continue;
        BIO* bio = BIO_new_file(path.c_str(), "r");
        if (!bio)
            continue;
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, cert); // a duplicate is refused harmlessly
            X509_free(cert);
        }
        BIO_free(bio);
    }
    closedir(dir);
    return CURLE_OK;
}

} // namespace multidev
