// Answers kept for a moment: a board page is the same for everyone who asks within a second, so
// the store is asked once a second per page rather than once per reader. When a page runs out,
// the first reader asks the store again while the others are given the page it replaces, so a
// slow query delays one reader, not every reader who comes meanwhile.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

template <typename Value> class ReplyCache {
  public:
    explicit ReplyCache(int64_t keepMicroseconds) : keep(keepMicroseconds) {}
    // The value to answer with, or nullopt: then the caller asks the store and says keepFor,
    // or fetchFailed if it could not.
    std::optional<Value> find(const std::string& key, int64_t now) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(key);
        if (found == entries.end()) {
            return std::nullopt;
        }
        Entry& entry = found->second;
        if (entry.until > now) {
            return entry.value;
        }
        // An old page is given out only while another reader fetches the next one, and for at
        // most one more keep, so a fetch that hangs cannot keep an old page in use.
        if (now >= entry.until + keep) {
            return std::nullopt;
        }
        if (entry.fetching) {
            return entry.value;
        }
        entry.fetching = true;
        return std::nullopt;
    }
    void keepFor(const std::string& key, int64_t now, const Value& value) {
        std::lock_guard<std::mutex> lock(mutex);
        if (entries.size() >= MaxEntries) {
            entries.clear(); // pages asked for with ever new offsets must not grow it forever
        }
        entries[key] = Entry{now + keep, value, false};
    }
    // The fetch failed: the next reader tries again.
    void fetchFailed(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(key);
        if (found != entries.end()) {
            found->second.fetching = false;
        }
    }

  private:
    static constexpr size_t MaxEntries = 4096;
    struct Entry {
        int64_t until;
        Value value;
        bool fetching;
    };
    int64_t keep;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};
