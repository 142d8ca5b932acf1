/*
 * Builds the SVG as one string from iconTile and iconRings. The gradients go into the defs section
 * first, then the tile and the circles that use them. Both loops number the rings from 0 in the
 * same order, and this number in the id is the only link between a circle and its gradient.
 */
#include "icon/svg.h"

#include <cstdio>

#include "platform/core/icon.h"

namespace {

std::string hex(IconColour c) {
    // Room for the hash sign, six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string stop(float offset, IconColour colour) {
    return "      <stop offset=\"" + number(offset) + "\" stop-color=\"" + hex(colour) + "\"/>\n";
}

// Stops are fractions of the outer radius. With radii 30 and 50 they fall at 0.6, 0.8 and 1, so
// the gradient's visible part is exactly the band.
std::string ringGradient(const IconRing& ring, int index) {
    const float middle = 0.5f * (ring.innerRadius + ring.outerRadius);
    return "    <radialGradient id=\"ring" + std::to_string(index) +
           "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + number(ring.x) + "\" cy=\"" +
           number(ring.y) + "\" r=\"" + number(ring.outerRadius) + "\">\n" +
           stop(ring.innerRadius / ring.outerRadius, ring.edge) +
           stop(middle / ring.outerRadius, ring.middle) + stop(1, ring.edge) +
           "    </radialGradient>\n";
}

// A stroke spreads evenly to both sides of its path, so the circle runs midway through the band:
// radii 30 and 50 give radius 40 and width 20, which covers 30 to 50.
std::string ringCircle(const IconRing& ring, int index) {
    return "  <circle cx=\"" + number(ring.x) + "\" cy=\"" + number(ring.y) + "\" r=\"" +
           number(0.5f * (ring.innerRadius + ring.outerRadius)) +
           "\" fill=\"none\" stroke=\"url(#ring" + std::to_string(index) + ")\" stroke-width=\"" +
           number(ring.outerRadius - ring.innerRadius) + "\"/>\n";
}

} // namespace

std::string iconSvg() {
    const std::string size = std::to_string(IconCanvas);
    // The tile's gradient names no units, so its 0 to 1 runs over the height of the rect, while
    // the rings' gradients use canvas coordinates.
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size +
                      "\">\n  <defs>\n"
                      "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n" +
                      stop(0, iconTile.top) + stop(1, iconTile.bottom) + "    </linearGradient>\n";
    int index = 0;
    for (const IconRing& ring : iconRings) {
        svg += ringGradient(ring, index++);
    }
    svg += "  </defs>\n  <rect width=\"" + size + "\" height=\"" + size + "\" rx=\"" +
           number(iconTile.cornerRadius) + "\" fill=\"url(#tile)\"/>\n";
    // Starts again from 0 so that the circles meet the ids given to the gradients above.
    index = 0;
    for (const IconRing& ring : iconRings) {
        svg += ringCircle(ring, index++);
    }
    return svg + "</svg>\n";
}
