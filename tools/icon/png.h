// PNG files of RGBA pictures, written without any library: each row under the filter that suits
// it best, compressed by our own deflate (icon/deflate.h).
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height);
