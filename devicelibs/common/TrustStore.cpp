#include "TrustStore.h"

#include "Crypto.h"

#include <curl/curl.h>
#include <dirent.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace devlib
{
namespace
{

constexpr size_t kMaxFiles = 256;
constexpr off_t kMaxFileSize = 1024 * 1024;

bool IsCertificateName(const std::string& name)
{
    for (const char* ext : {".pem", ".crt", ".cer"})
    {
        const std::string e(ext);
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

// The certificate files of the folder with their sizes and times: the store's freshness key.
std::vector<std::string> FolderState(const std::string& folder, std::string& signature)
{
    std::vector<std::string> files;
    signature = folder + '\n';
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return files;
    while (dirent* e = readdir(dir))
    {
        const std::string name = e->d_name;
        if (IsCertificateName(name))
            files.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxFiles)
        files.resize(kMaxFiles);
    for (const auto& path : files)
    {
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            signature += path + ' ' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) +
                         '.' + std::to_string(st.st_mtim.tv_nsec) + '\n';
    }
    return files;
}

devlib::OpenSslPtr<X509_STORE> BuildStore(const std::vector<std::string>& files)
{
    devlib::OpenSslPtr<X509_STORE> store(X509_STORE_new());
    if (!store)
        return nullptr;
    X509_STORE_set_default_paths(store.get());
    for (const auto& path : files)
    {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize)
            continue;
        devlib::OpenSslPtr<BIO> bio(BIO_new_file(path.c_str(), "r"));
        if (!bio)
            continue;
        while (devlib::OpenSslPtr<X509> cert{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)})
            X509_STORE_add_cert(store.get(), cert.get()); // a duplicate is refused harmlessly
    }
    return store;
}

std::mutex g_mutex;
// Kept for the life of the process, like the library's threads that use it.
devlib::OpenSslPtr<X509_STORE>& g_store = *new devlib::OpenSslPtr<X509_STORE>();
std::string g_signature;

} // namespace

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

void TrustStore::Apply(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The shared store holds the system certificates too; curl loads none of its own.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &TrustStore::AddToSslContext);
}

int TrustStore::AddToSslContext(void*, void* sslCtx, void*)
{
    std::string signature;
    const std::vector<std::string> files = FolderState(Folder(), signature);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_store || signature != g_signature)
    {
        auto fresh = BuildStore(files);
        if (!fresh)
            return CURLE_OUT_OF_MEMORY;
        g_store = std::move(fresh);
        g_signature = signature;
    }
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslCtx), g_store.get());
    return CURLE_OK;
}

} // namespace devlib
