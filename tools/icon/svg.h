// The icon's shapes as an SVG document: the tile, then each ring as a stroked circle whose
// radial gradient runs edge, middle, edge across the band.
#pragma once

#include <string>

std::string iconSvg();
