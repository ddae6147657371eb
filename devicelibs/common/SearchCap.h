// One search keeps at most a fixed number of distinct answers, its seen-set included: a flood of
// spoofed answers (each with a new key) must not grow a search without bound. What is dropped is
// counted and said once, when the search ends.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_set>

namespace devlib
{

constexpr size_t kSearchCap = 65536;

// The cap a library's environment variable asks for: only lower than kSearchCap (tests), never
// higher; anything unreadable gives kSearchCap.
size_t SearchCapFromEnvironment(const char* variable);

// Writes "<library>: search <handle> ended with <kept> answers; <dropped> more dropped beyond
// the cap of <cap>" to stderr, once; nothing when none was dropped.
void ReportSearchDrops(const char* library, unsigned handle, size_t kept, size_t dropped, size_t cap);

template <class Key, class Hash = std::hash<Key>> class CappedSeenSet
{
public:
    enum class Result
    {
        New,     // first time: hand it over
        Seen,    // a repeat
        Dropped, // new, but the search is full
    };

    explicit CappedSeenSet(size_t cap = kSearchCap) : m_cap(cap) {}

    Result insert(const Key& key)
    {
        if (m_seen.count(key))
            return Result::Seen;
        if (m_seen.size() >= m_cap)
        {
            ++m_dropped;
            return Result::Dropped;
        }
        m_seen.insert(key);
        return Result::New;
    }
    size_t size() const { return m_seen.size(); }
    size_t dropped() const { return m_dropped; }
    size_t cap() const { return m_cap; }
    void report(const char* library, unsigned handle) const
    {
        ReportSearchDrops(library, handle, m_seen.size(), m_dropped, m_cap);
    }

private:
    size_t m_cap;
    size_t m_dropped = 0;
    std::unordered_set<Key, Hash> m_seen;
};

} // namespace devlib
