#pragma once

#include "DevLibRecords.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Collects the devices of a page's current search. The device libraries reach it only
// through a token, their callbacks' user pointer, that names one search of one collector:
// results and end markers of a search that has been replaced, that has ended already or
// whose page has gone find nothing and are dropped. Duplicates (same IP and MAC text) are
// found by hash. At the end the devices are sorted by IPv4 address, handed to their owner
// list and a SearchFinishedEvent is posted to the receiver.
class SearchCollector : public std::enable_shared_from_this<SearchCollector>
{
public:
    // Builds the device object of one answer; runs on the library's thread.
    using CreateDevice = std::function<QObject*(const SearchDevRsp& record, bool onvif)>;
    // Takes the sorted devices of a finished search; runs under the collector's lock on the
    // thread that ended the search, so it may take only innermost locks.
    using HandOff = std::function<void(const QList<QObject*>& devices)>;

    static std::shared_ptr<SearchCollector> Create(QObject* receiver, CreateDevice create, HandOff handOff);
    ~SearchCollector();

    SearchCollector(const SearchCollector&) = delete;
    SearchCollector& operator=(const SearchCollector&) = delete;

    // GUI thread. Starts a new search and returns the user pointer for the library call.
    // Earlier tokens stop working; devices of an earlier search that never ended (and so
    // were never handed off) are deleted.
    void* Begin(bool onvif);
    // GUI thread. Ends the current search with the devices found so far when its end
    // marker is overdue; false when that search ended already or has been replaced.
    bool EndOverdue(quint64 generation);
    // GUI thread, before the receiver goes: no token works any more, nothing more is
    // posted, devices not handed off are deleted.
    void Detach();

    quint64 Generation() const;
    bool IsRunning() const;
    bool IsOnvif() const;
    // The devices of the last finished search in their sorted order (borrowed from the
    // list they were handed to); empty while a search runs.
    QList<QObject*> Results() const;

    // Library callbacks (any thread).
    // Private-protocol and ONVIF search: a 452-byte SdkSearchRecord, null at the end.
    static int OnSdkRecord(void* record, void* user);
    // Multi-device search: one device's JSON object text, null at the end; a text that is
    // not a JSON object ends the search as well.
    static void OnJsonText(const char* text, void* user);

    // Whether a sorts before b by their IP texts: dotted IPv4 addresses numerically and
    // before anything else, other texts in locale order.
    static bool CompareDeviceIp(const QString& a, const QString& b);

private:
    struct SortKey
    {
        bool isAddress = false;
        quint32 address = 0;
        QString ip;
    };
    struct Entry
    {
        QObject* device;
        SortKey key;
    };

    SearchCollector(QObject* receiver, CreateDevice create, HandOff handOff);

    static SortKey MakeSortKey(const QString& ip);
    static bool Less(const SortKey& a, const SortKey& b);
    static std::shared_ptr<SearchCollector> Lookup(void* user);
    void AddRecord(void* token, const SearchDevRsp& record);
    bool End(void* token, int reason);
    bool IsCurrentLocked(void* token) const;
    void DropUnhandedLocked();

    QObject* m_pReceiver;
    CreateDevice m_create;
    HandOff m_handOff;

    mutable std::mutex m_mutex; // guards every member below
    void* m_pToken = nullptr;   // the current search's token, null when none
    quint64 m_nGeneration = 0;
    bool m_bOnvif = false;
    bool m_bRunning = false;
    bool m_bHanded = true; // the entries belong to the hand-off list, not to us
    QList<Entry> m_entries;
    QSet<QByteArray> m_keys;
    QList<QObject*> m_results;
};
