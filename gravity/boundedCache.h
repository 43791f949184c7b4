// boundedCache.h - values kept between calls under a key (a list of doubles that names the
// geometry they were made for), within a budget of bytes; the least recently used go first.
// Values are shared and immutable, so one dropped while a call still reads it stays alive
// until that call ends. Safe to use from several host threads.
#ifndef LSGRAV_BOUNDEDCACHE_H
#define LSGRAV_BOUNDEDCACHE_H

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lsgrav::gravity {

template <class Value>
class BoundedCache {
public:
    using Key = std::vector<double>;

    explicit BoundedCache(std::size_t byteBudget) : budget_(byteBudget) {}

    /// The value kept under key, or null.
    std::shared_ptr<const Value> find(const Key& key)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry)
            if (entry->key == key) {
                entries_.splice(entries_.begin(), entries_, entry);
                return entries_.front().value;
            }
        return nullptr;
    }

    /// The value kept under the first key for which matches(key) holds, or null: for keys
    /// too large to copy for every look-up.
    template <class Matches>
    std::shared_ptr<const Value> findWhere(const Matches& matches)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry)
            if (matches(entry->key)) {
                entries_.splice(entries_.begin(), entries_, entry);
                return entries_.front().value;
            }
        return nullptr;
    }

    /// Keeps value (of the given size) under key, dropping the least recently used values
    /// beyond the budget. A value larger than the whole budget is not kept.
    void insert(Key key, std::shared_ptr<const Value> value, std::size_t bytes)
    {
        if (bytes > budget_) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry)
            if (entry->key == key) {
                used_ -= entry->bytes;
                entries_.erase(entry);
                break;
            }
        while (!entries_.empty() && used_ + bytes > budget_) {
            used_ -= entries_.back().bytes;
            entries_.pop_back();
        }
        entries_.push_front({std::move(key), std::move(value), bytes});
        used_ += bytes;
    }

    /// Whether a value of this size can be kept at all.
    bool fits(std::size_t bytes) const { return bytes <= budget_; }

    void clear()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        used_ = 0;
    }

    std::size_t bytesKept() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return used_;
    }

private:
    struct Entry {
        Key key;
        std::shared_ptr<const Value> value;
        std::size_t bytes;
    };
    const std::size_t budget_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    std::size_t used_ = 0;
};

}  // namespace lsgrav::gravity

#endif
