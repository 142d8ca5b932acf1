// The script parser must take any text: it either parses or says which line is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputScript script;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (parseScript(text, "fuzz", script, error)) {
        for (const ScriptItem& item : script.items()) {
            if (item.kind == ScriptItemKind::Frame && (item.count < 1 || item.count > 1000000)) {
                std::abort();
            }
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::abort(); // every error is one line
    }
    return 0;
}
