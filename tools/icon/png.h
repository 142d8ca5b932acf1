// PNG files of RGBA pictures, written without any library: the image data goes into stored
// (uncompressed) deflate blocks, which every PNG reader accepts.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height);
