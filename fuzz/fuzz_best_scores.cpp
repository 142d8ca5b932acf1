// The best-score reader must take any bytes: a table comes out whole or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/best_scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t scores[BestScoreCount] = {};
    if (decodeBestScores(data, size, scores)) {
        // What is read back is written back the same way.
        const std::vector<uint8_t> stored = encodeBestScores(scores);
        uint32_t again[BestScoreCount] = {};
        if (!decodeBestScores(stored.data(), stored.size(), again)) {
            std::abort();
        }
        for (int i = 0; i < BestScoreCount; ++i) {
            if (again[i] != scores[i]) {
                std::abort();
            }
        }
    }
    return 0;
}
