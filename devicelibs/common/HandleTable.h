// Handles of the libraries: never 0, never reused (a counter that outlives the table, so not
// even across a release and a new init), and every lookup, take and close under one lock.
#pragma once

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace devlib
{

// Hands out rising handles from first on; 0 once the range is used up.
class HandleCounter
{
public:
    explicit HandleCounter(int first) : m_next(first) {}
    int Next()
    {
        int h = m_next.load();
        while (h > 0 && !m_next.compare_exchange_weak(h, h < INT_MAX ? h + 1 : 0))
        {
        }
        return h > 0 ? h : 0;
    }

private:
    std::atomic<int> m_next;
};

template <class T> class HandleTable
{
public:
    explicit HandleTable(HandleCounter& counter) : m_counter(counter) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // A fresh handle for an item that must know its handle before it is added.
    int Reserve() { return m_counter.Next(); }

    // False for handle 0 or once the table is closed: the caller must not start the item.
    bool Insert(int handle, std::shared_ptr<T> item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || handle == 0 || !item)
            return false;
        m_items[handle] = std::move(item);
        return true;
    }

    // Reserves and inserts; 0 when refused.
    int Add(std::shared_ptr<T> item)
    {
        const int handle = Reserve();
        return Insert(handle, std::move(item)) ? handle : 0;
    }

    // Inserts and runs start(item) under the table's lock, so that a Close() sees either the
    // started item or nothing. If start throws, the item is removed again and the exception goes
    // on. start must not call back into this table.
    template <class Start> bool InsertStarted(int handle, std::shared_ptr<T> item, Start&& start)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || handle == 0 || !item)
            return false;
        auto it = m_items.emplace(handle, item).first;
        try
        {
            start(*item);
        }
        catch (...)
        {
            m_items.erase(it);
            throw;
        }
        return true;
    }

    std::shared_ptr<T> Find(int handle) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(handle);
        return it == m_items.end() ? nullptr : it->second;
    }

    template <class K> std::shared_ptr<K> FindAs(int handle) const
    {
        return std::dynamic_pointer_cast<K>(Find(handle));
    }

    std::shared_ptr<T> Take(int handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(handle);
        if (it == m_items.end())
            return nullptr;
        auto item = std::move(it->second);
        m_items.erase(it);
        return item;
    }

    // Takes the item only when it is of kind K; an item of another kind stays where it is, and
    // no other thread ever sees it missing.
    template <class K> std::shared_ptr<K> TakeIf(int handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(handle);
        if (it == m_items.end())
            return nullptr;
        auto item = std::dynamic_pointer_cast<K>(it->second);
        if (item)
            m_items.erase(it);
        return item;
    }

    // Same with a test of the item instead of its type.
    template <class Pred> std::shared_ptr<T> TakeIfMatch(int handle, Pred&& pred)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(handle);
        if (it == m_items.end() || !pred(*it->second))
            return nullptr;
        auto item = std::move(it->second);
        m_items.erase(it);
        return item;
    }

    // Refuses every later insert and hands over what is still in the table (a release stops it).
    std::vector<std::shared_ptr<T>> Close()
    {
        std::map<int, std::shared_ptr<T>> items;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            items.swap(m_items);
        }
        std::vector<std::shared_ptr<T>> out;
        out.reserve(items.size());
        for (auto& i : items)
            out.push_back(std::move(i.second));
        return out;
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

private:
    HandleCounter& m_counter;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    std::map<int, std::shared_ptr<T>> m_items;
};

} // namespace devlib
