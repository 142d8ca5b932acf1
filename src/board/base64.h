// Strict base64 (the standard alphabet, padded), for the best-score table a run starts from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Nullopt for anything but canonical padded base64.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);
