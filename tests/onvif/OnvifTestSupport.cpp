/*
 * Turns the library's callbacks into state a test can wait on. Each Callback finds its collector
 * through the user pointer, records the event under the mutex and notifies; the wait methods sleep
 * on the same condition until their predicate holds or the time-out passes. A null record counts
 * as the end marker, and a record that comes after it is stored all the same but also counted.
 */
#include "OnvifTestSupport.h"

#include <algorithm>
#include <cstring>

int SearchCollector::Callback(void* record, void* user)
{
    auto* c = static_cast<SearchCollector*>(user);
    if (!c)
        return 0;
    ++c->calls;
    std::lock_guard<std::mutex> lock(c->mutex);
    if (record)
    {
        if (c->ends)
            ++c->afterEnd;
        c->records.push_back(*static_cast<SdkSearchRecord*>(record));
    }
    else
    {
        ++c->ends;
    }
    c->cond.notify_all();
    return 1;
}

bool SearchCollector::waitEnd(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ends > 0; });
}

bool SearchCollector::waitRecords(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return records.size() >= n; });
}

std::vector<std::string> SearchCollector::ips()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    // strnlen stops at the field's width, so an unterminated address can't run into the next
    // field.
    for (const auto& r : records)
        out.emplace_back(r.ip, strnlen(r.ip, sizeof r.ip));
    std::sort(out.begin(), out.end());
    return out;
}

void StatusCollector::Callback(int code, void* user)
{
    auto* c = static_cast<StatusCollector*>(user);
    std::lock_guard<std::mutex> lock(c->mutex);
    c->codes.push_back(code);
    c->cond.notify_all();
}

int StatusCollector::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !codes.empty(); }))
        return -1;
    return codes.front();
}

bool Terminated(const char* field, size_t width)
{
    return std::memchr(field, 0, width) != nullptr;
}
