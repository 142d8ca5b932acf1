// The icon as a Windows .ico file: one PNG image for each size Windows asks for, from the
// window's small one to the 256 pixels Explorer shows.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> encodeIco();
