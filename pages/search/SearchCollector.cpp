#include "pages/search/SearchCollector.h"

#include "devicetable/core/CellOrder.h"
#include "pages/search/SearchFinishedEvent.h"
#include "pages/search/SearchJsonRecord.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace
{

// Tokens name one search each and are never reused, so a callback of a search that has
// gone can never be mistaken for a newer one.
std::mutex g_registryMutex;
QHash<quintptr, std::weak_ptr<SearchCollector>> g_registry;
quintptr g_nextToken = 1;

void* RegisterToken(const std::weak_ptr<SearchCollector>& collector)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    const quintptr token = g_nextToken++;
    if (g_nextToken == 0)
        g_nextToken = 1;
    g_registry.insert(token, collector);
    return reinterpret_cast<void*>(token);
}

void UnregisterToken(void* token)
{
    if (!token)
        return;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry.remove(reinterpret_cast<quintptr>(token));
}

size_t BoundedLength(const char* field, size_t width)
{
    const void* end = std::memchr(field, 0, width);
    return end ? size_t(static_cast<const char*>(end) - field) : width;
}

// Text fields from the wire are read only within their width.
template <size_t N> void Terminate(char (&field)[N])
{
    field[N - 1] = '\0';
}

void TerminateTexts(SearchDevRsp& r)
{
    Terminate(r.ip);
    Terminate(r.hostName);
    Terminate(r.netmask);
    Terminate(r.gateway);
    Terminate(r.dns1);
    Terminate(r.dns2);
    Terminate(r.devType);
    Terminate(r.softwareVersion);
    Terminate(r.devName);
    Terminate(r.mac);
    Terminate(r.p2pId);
    Terminate(r.manufacturer);
    Terminate(r.devId);
    Terminate(r.devKey);
    Terminate(r.ipv6);
}

QByteArray DuplicateKey(const SearchDevRsp& r)
{
    QByteArray key(r.ip, int(BoundedLength(r.ip, sizeof(r.ip))));
    key.append('\n');
    key.append(r.mac, int(BoundedLength(r.mac, sizeof(r.mac))));
    return key;
}

} // namespace

std::shared_ptr<SearchCollector> SearchCollector::Create(QObject* receiver, CreateDevice create,
                                                         HandOff handOff)
{
    return std::shared_ptr<SearchCollector>(
        new SearchCollector(receiver, std::move(create), std::move(handOff)));
}

SearchCollector::SearchCollector(QObject* receiver, CreateDevice create, HandOff handOff)
    : m_pReceiver(receiver), m_create(std::move(create)), m_handOff(std::move(handOff))
{
}

SearchCollector::~SearchCollector()
{
    UnregisterToken(m_pToken);
    DropUnhandedLocked();
}

void* SearchCollector::Begin(bool onvif)
{
    void* token = RegisterToken(weak_from_this());
    void* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        DropUnhandedLocked();
        m_keys.clear();
        m_results.clear();
        m_bHanded = false;
        ++m_nGeneration;
        old = m_pToken;
        m_pToken = token;
        m_bOnvif = onvif;
        m_bRunning = true;
    }
    UnregisterToken(old);
    return token;
}

bool SearchCollector::EndOverdue(quint64 generation)
{
    void* token = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_nGeneration)
            return false;
        token = m_pToken;
    }
    return End(token, SearchFinishedEvent::REASON_OVERDUE);
}

void SearchCollector::Detach()
{
    void* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pReceiver = nullptr;
        DropUnhandedLocked();
        m_keys.clear();
        m_results.clear();
        m_bRunning = false;
        old = m_pToken;
        m_pToken = nullptr;
    }
    UnregisterToken(old);
}

quint64 SearchCollector::Generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nGeneration;
}

bool SearchCollector::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRunning;
}

bool SearchCollector::IsOnvif() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOnvif;
}

QList<QObject*> SearchCollector::Results() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_results;
}

int SearchCollector::OnSdkRecord(void* record, void* user)
{
    if (!user)
        return 0;
    const std::shared_ptr<SearchCollector> collector = Lookup(user);
    if (!collector)
        return 1;
    if (!record)
    {
        collector->End(user, SearchFinishedEvent::REASON_END_MARKER);
        return 1;
    }
    // Both libraries deliver the 452-byte record; the rest of ours stays zero.
    SearchDevRsp full;
    std::memset(&full, 0, sizeof(full));
    std::memcpy(&full, record, sizeof(SdkSearchRecord));
    collector->AddRecord(user, full);
    return 1;
}

void SearchCollector::OnJsonText(const char* text, void* user)
{
    if (!user)
        return;
    const std::shared_ptr<SearchCollector> collector = Lookup(user);
    if (!collector)
        return;
    SearchDevRsp record;
    if (text && SearchJsonRecord::Fill(text, &record))
        collector->AddRecord(user, record);
    else
        collector->End(user, SearchFinishedEvent::REASON_END_MARKER);
}

bool SearchCollector::CompareDeviceIp(const QString& a, const QString& b)
{
    return Less(MakeSortKey(a), MakeSortKey(b));
}

SearchCollector::SortKey SearchCollector::MakeSortKey(const QString& ip)
{
    SortKey key;
    key.ip = ip;
    key.isAddress = CellOrder::ParseAddress(ip, key.address);
    return key;
}

bool SearchCollector::Less(const SortKey& a, const SortKey& b)
{
    if (a.isAddress && b.isAddress)
        return a.address < b.address;
    if (a.isAddress != b.isAddress)
        return a.isAddress;
    return QString::localeAwareCompare(a.ip, b.ip) < 0;
}

std::shared_ptr<SearchCollector> SearchCollector::Lookup(void* user)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return g_registry.value(reinterpret_cast<quintptr>(user)).lock();
}

bool SearchCollector::IsCurrentLocked(void* token) const
{
    return m_bRunning && token && token == m_pToken;
}

void SearchCollector::AddRecord(void* token, const SearchDevRsp& source)
{
    SearchDevRsp record = source;
    TerminateTexts(record);
    const QByteArray key = DuplicateKey(record);
    bool onvif = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsCurrentLocked(token) || m_keys.contains(key))
            return;
        onvif = m_bOnvif;
    }

    QObject* device = m_create ? m_create(record, onvif) : nullptr;
    if (!device)
        return;
    const Entry entry{device, MakeSortKey(QString::fromLatin1(record.ip))};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (IsCurrentLocked(token) && !m_keys.contains(key))
        {
            // Published only once it lives on the GUI thread.
            if (QCoreApplication* app = QCoreApplication::instance())
                device->moveToThread(app->thread());
            m_keys.insert(key);
            m_entries.append(entry);
            return;
        }
    }
    // A duplicate, or its search has gone meanwhile: still ours, on this thread.
    delete device;
}

bool SearchCollector::End(void* token, int reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsCurrentLocked(token))
        return false;
    m_bRunning = false;
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return Less(a.key, b.key); });
    m_results.clear();
    m_results.reserve(m_entries.size());
    for (const Entry& e : qAsConst(m_entries))
        m_results.append(e.device);
    m_entries.clear();
    m_keys.clear();
    m_bHanded = true;
    if (m_handOff)
        m_handOff(m_results);
    if (m_pReceiver)
        QCoreApplication::postEvent(
            m_pReceiver, new SearchFinishedEvent(m_nGeneration, SearchFinishedEvent::Reason(reason)));
    return true;
}

void SearchCollector::DropUnhandedLocked()
{
    if (!m_bHanded)
    {
        for (const Entry& e : qAsConst(m_entries))
            delete e.device;
    }
    m_entries.clear();
    m_bHanded = true;
}
