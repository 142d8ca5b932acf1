// A fixed queue between two threads, one that only pushes and one that only pops, with no lock:
// the frame loop hands the audio device's thread its cues this way. Positions only ever grow,
// so neither side can mistake a full queue for an empty one. Nothing is allocated.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

template <typename T, size_t Capacity> class SpscQueue {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");

  public:
    // The pushing side: false, and nothing kept, when the queue is full.
    bool push(const T& item) {
        const uint64_t at = head.load(std::memory_order_relaxed);
        if (at - tail.load(std::memory_order_acquire) == Capacity) {
            return false;
        }
        items[at & (Capacity - 1)] = item;
        head.store(at + 1, std::memory_order_release);
        return true;
    }

    // The popping side: false when nothing is waiting.
    bool pop(T& item) {
        const uint64_t at = tail.load(std::memory_order_relaxed);
        if (head.load(std::memory_order_acquire) == at) {
            return false;
        }
        item = items[at & (Capacity - 1)];
        tail.store(at + 1, std::memory_order_release);
        return true;
    }

  private:
    T items[Capacity] = {};
    std::atomic<uint64_t> head{0}; // items pushed
    std::atomic<uint64_t> tail{0}; // items popped
};
