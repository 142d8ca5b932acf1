// The /board page: every stage's best entries as plain HTML, with a Watch link each.
#pragma once

#include <string>

#include "board/store.h"

constexpr int BoardPageEntries = 10;

// Text made safe to stand between tags or in a quoted attribute.
std::string escapeHtml(const std::string& text);
std::string boardPage(Store& store);
// The page's stylesheet, served from the same origin as the page.
const char* boardStyle();
// For the page: nothing but its own stylesheet, no script, no frame, no form.
constexpr const char* BoardPagePolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
