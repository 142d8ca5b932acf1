// Answers kept for a moment: a board page is the same for everyone who asks within a second, so
// the store is asked once a second per page rather than once per reader.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

template <typename Value> class ReplyCache {
  public:
    explicit ReplyCache(int64_t keepMicroseconds) : keep(keepMicroseconds) {}
    std::optional<Value> find(const std::string& key, int64_t now) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(key);
        if (found == entries.end() || found->second.until <= now) {
            return std::nullopt;
        }
        return found->second.value;
    }
    void keepFor(const std::string& key, int64_t now, const Value& value) {
        std::lock_guard<std::mutex> lock(mutex);
        if (entries.size() >= MaxEntries) {
            entries.clear(); // pages asked for with ever new offsets must not grow it forever
        }
        entries[key] = Entry{now + keep, value};
    }

  private:
    static constexpr size_t MaxEntries = 4096;
    struct Entry {
        int64_t until;
        Value value;
    };
    int64_t keep;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};
