#pragma once
// Handles of one kind: never 0, never reused, each range apart from the others so a handle of
// another kind is simply unknown.

#include <map>
#include <memory>
#include <mutex>

namespace multidev
{

template <class T> class HandleTable
{
public:
    explicit HandleTable(int first) : m_next(first) {}

    int Add(std::shared_ptr<T> item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_next <= 0)
            return 0; // the range is used up; handles are never reused
        const int handle = m_next++;
        m_items.emplace(handle, std::move(item));
        return handle;
    }
    std::shared_ptr<T> Find(int handle) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(handle);
        return it == m_items.end() ? nullptr : it->second;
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

private:
    mutable std::mutex m_mutex;
    int m_next;
    std::map<int, std::shared_ptr<T>> m_items;
};

} // namespace multidev
