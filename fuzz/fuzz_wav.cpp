// The sound-file decoder must refuse anything it cannot read without overreading or
// overallocating: a player can drop any file into the data folder's sound/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> samples;
    std::string error;
    if (decodeWav(data, size, samples, error)) {
        // Never more samples than the file holds bytes for, two each.
        if (samples.size() * 2 > size) {
            std::abort();
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::abort(); // a refusal is one line that says why
    }
    return 0;
}
