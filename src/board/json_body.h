// Request bodies are read with limits: a size checked before parsing and a nesting depth, so
// that no body can make the parser recurse or allocate without bound.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

constexpr int MaxJsonDepth = 8;

// Nullopt for text that is not JSON or nests deeper than MaxJsonDepth.
std::optional<nlohmann::json> parseJsonBody(std::string_view body);
