// What every timing program here shares: a figure is only worth its ratio to a baseline measured
// in the same run, in turns with it, because on a shared machine the absolute times move by an
// order of magnitude between rounds. Header only; the programs are one file each.
#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The middle of a set of samples and how far they spread.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// "1.23 (1.10-1.40)": the median, then the range.
inline std::string shown(const Spread& s, int decimals = 2) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.low,
                  decimals, s.high);
    return text;
}

// The median time of one call over a batch, each call timed on its own, so that a batch that
// loses the processor for a moment keeps its figure.
template <typename Work> double medianMicroseconds(int batch, Work&& work) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(batch));
    for (int i = 0; i < batch; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(microseconds(Clock::now() - start));
    }
    return spreadOf(std::move(times)).median;
}

// A figure and its baseline, a batch of each in turn per round, so that a slow spell of the
// machine hits both alike; each round's own ratio is one sample.
struct Paired {
    std::vector<double> figure, baseline, ratio;
};

template <typename Figure, typename Baseline>
Paired measurePaired(int rounds, int batch, Figure&& figure, Baseline&& baseline) {
    Paired paired;
    for (int r = 0; r < rounds; ++r) {
        paired.figure.push_back(medianMicroseconds(batch, figure));
        paired.baseline.push_back(medianMicroseconds(batch, baseline));
        paired.ratio.push_back(paired.figure.back() / paired.baseline.back());
    }
    return paired;
}

// Whether the command line asks for Google Benchmark's own runs (--benchmark_...), which the
// programs keep for profiling one case, instead of the paired rounds.
inline bool asksForBenchmarks(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0) {
            return true;
        }
    }
    return false;
}

// Reads --rounds N and --batch N; false on anything else.
inline bool parseRounds(int argc, char** argv, int& rounds, int& batch) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--batch") == 0 && hasValue) {
            batch = std::max(1, std::atoi(argv[++i]));
        } else {
            return false;
        }
    }
    return true;
}

// glibc's memcpy, called through a pointer the compiler cannot see through: a copy it could
// inline becomes `rep movsq` or its own loop, which is not the copy the baseline means.
using CopyFunction = void* (*)(void*, const void*, size_t);
inline CopyFunction volatile glibcCopy = &std::memcpy;

// A buffer at the start of a page, so that the baseline's source and target sit at the same
// offset and no copy pays for 4K aliasing between them.
struct PageBuffer {
    explicit PageBuffer(size_t bytes)
        : bytes((bytes + 4095) / 4096 * 4096),
          data(static_cast<uint8_t*>(std::aligned_alloc(4096, this->bytes))) {
        if (data == nullptr) {
            std::fprintf(stderr, "out of memory\n");
            std::exit(1);
        }
        std::memset(data, 0x5A, this->bytes);
    }
    ~PageBuffer() { std::free(data); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    size_t offset() const { return reinterpret_cast<uintptr_t>(data) % 4096; }

    size_t bytes;
    uint8_t* data;
};

// The host's processor time as /proc/stat counts it, for one line ("cpu" for all, "cpu3").
struct CpuTicks {
    uint64_t steal = 0;
    uint64_t total = 0;
};

inline CpuTicks readTicks(const std::string& line) {
    std::ifstream stat("/proc/stat");
    std::string text;
    while (std::getline(stat, text)) {
        std::istringstream fields(text);
        std::string name;
        fields >> name;
        if (name != line) {
            continue;
        }
        // user nice system idle iowait irq softirq steal (guest time is inside user already).
        uint64_t value = 0;
        CpuTicks ticks;
        for (int i = 0; i < 8 && fields >> value; ++i) {
            ticks.total += value;
            if (i == 7) {
                ticks.steal = value;
            }
        }
        return ticks;
    }
    return {};
}

// The share of processor time the hypervisor took from this guest between two readings.
class StealMeter {
  public:
    explicit StealMeter(std::vector<std::string> lines) : lines(std::move(lines)) {
        for (const std::string& line : this->lines) {
            start.push_back(readTicks(line));
        }
    }
    // Percent over the lines together; negative when /proc/stat could not be read.
    double percentSinceStart() const {
        uint64_t steal = 0;
        uint64_t total = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const CpuTicks now = readTicks(lines[i]);
            steal += now.steal - start[i].steal;
            total += now.total - start[i].total;
        }
        return total == 0 ? -1.0 : 100.0 * static_cast<double>(steal) / static_cast<double>(total);
    }

  private:
    std::vector<std::string> lines;
    std::vector<CpuTicks> start;
};

inline std::vector<std::string> cpuLines(const std::vector<int>& cores) {
    std::vector<std::string> lines;
    for (int core : cores) {
        lines.push_back("cpu" + std::to_string(core));
    }
    return lines;
}

inline void printSteal(const StealMeter& host, const StealMeter* cores) {
    std::printf("host steal time over the run: %.1f %%", host.percentSinceStart());
    if (cores != nullptr) {
        std::printf(" (on the measured cores: %.1f %%)", cores->percentSinceStart());
    }
    std::printf("\n");
}

// The cores this process may run on, from its affinity.
inline std::vector<int> allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return cores;
    }
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &set)) {
            cores.push_back(core);
        }
    }
    return cores;
}

} // namespace bench
