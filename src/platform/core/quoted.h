// Values and file names as messages show them: in single quotes, each byte outside printable
// ASCII as \xNN, so that a message stays one line whatever it names.
#pragma once

#include <string>
#include <string_view>

// 'text', escaped.
std::string quoted(std::string_view text);
// The same escaping without the quotes, for names in the compiler form "FILE:LINE: ...".
std::string escaped(std::string_view text);
