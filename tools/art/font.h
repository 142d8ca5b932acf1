// The game's own lettering: glyphs drawn as strokes on a 5 x 7 grid of points, scaled freely.
#pragma once

#include <string>
#include <vector>

#include "art/image.h"
#include "art/shapes.h"

// unitX, unitY: pixels between grid points; stroke: the pen's width; gap: space between glyphs.
// With unitX = unitY = stroke = gap = k the letters look like a 5 x 7 pixel font at k times.
struct TextStyle {
    float unitX;
    float unitY;
    float stroke;
    float gap;
};

inline TextStyle pixelStyle(float k) {
    return {k, k, k, k};
}

float textWidth(const std::string& text, const TextStyle& style);
float textHeight(const TextStyle& style);

// The outline of a text as one signed distance field; (left, top) is the corner of the ink.
class TextShape {
  public:
    TextShape(const std::string& text, const TextStyle& style, float left, float top);
    float distance(Point p) const;
    float left() const { return left_; }
    float top() const { return top_; }
    float right() const { return right_; }
    float bottom() const { return bottom_; }

  private:
    struct Stroke {
        Point a;
        Point b;
        bool straight; // horizontal or vertical: square ends
    };
    std::vector<Stroke> strokes_;
    float half_ = 0;
    float left_ = 0;
    float top_ = 0;
    float right_ = 0;
    float bottom_ = 0;
};

struct TextLook {
    Rgb top;     // fill at the top of the ink
    Rgb bottom;  // fill at the bottom of the ink
    Rgb outline; // a dark edge that keeps the letters readable on any background
    float outlineWidth = 0;
    Rgb glow; // a soft halo fading toward black
    float glowRadius = 0;
    float glowStrength = 0;
    float shine = 0; // a brighter band across the upper third, 0 for none
};

void drawText(Image& image, const TextShape& shape, const TextLook& look);

enum class Align { Left, Centre, Right };

// Places the text by x (its left, centre or right edge, by align) and the top of the ink.
void drawText(Image& image, const std::string& text, const TextStyle& style, const TextLook& look,
              float x, float top, Align align);
