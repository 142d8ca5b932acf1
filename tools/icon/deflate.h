// A small deflate compressor (RFC 1951) for the icon's PNGs: matches found through a hash of
// three bytes, coded with the fixed Huffman codes. No library is needed, and the same input
// always gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

// A whole zlib stream (RFC 1950): header, one final fixed-code block, Adler-32.
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& raw);
