/*
 * Turns a string into pen strokes and paints them by distance to the nearest ink. The TextShape
 * constructor looks up each character's path and scales its grid points to pixels, and distance()
 * then measures any point against those strokes. drawText asks for that distance once per pixel
 * and derives halo, outline and fill from the one number, so all three follow the same contour.
 * textWidth, textHeight and the constructor rely on the same advance and stroke arithmetic and
 * must change together.
 */
#include "art/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Each glyph is a list of polylines through points "xy" of the grid (x 0..4, y 0..6), the
// polylines separated by '|'. A single point is a square dot.
struct Glyph {
    char c;
    const char* path;
};

// Coordinates are single digits and must come in pairs, since the parser reads two characters per
// point. Lower-case letters have no entry and come out as blanks.
constexpr Glyph Glyphs[] = {
    {'0', "10 30 41 45 36 16 05 01 10"},
    {'1', "11 20 26|16 36"},
    {'2', "01 10 30 41 42 06 46"},
    {'3', "01 10 30 41 42 33 44 45 36 16 05|13 33"},
    {'4', "36 30 04 44"},
    {'5', "40 00 03 33 44 45 36 16 05"},
    {'6', "30 10 01 05 16 36 45 44 33 03"},
    {'7', "00 40 41 22 26"},
    {'8', "10 30 41 42 33 13 02 01 10|13 04 05 16 36 45 44 33"},
    {'9', "16 36 45 41 30 10 01 02 13 43"},
    {'A', "06 01 10 30 41 46|03 43"},
    {'B', "00 30 41 42 33 03|33 44 45 36 06 00"},
    {'C', "41 30 10 01 05 16 36 45"},
    {'D', "00 30 41 45 36 06 00"},
    {'E', "40 00 06 46|03 33"},
    {'F', "40 00 06|03 33"},
    {'G', "41 30 10 01 05 16 36 45 43 23"},
    {'H', "00 06|40 46|03 43"},
    {'I', "10 30|20 26|16 36"},
    {'J', "20 40 45 36 16 05"},
    {'K', "00 06|40 13 03|13 46"},
    {'L', "00 06 46"},
    {'M', "06 00 22 40 46"},
    {'N', "06 00 46 40"},
    {'O', "10 30 41 45 36 16 05 01 10"},
    {'P', "06 00 30 41 42 33 03"},
    {'Q', "10 30 41 45 36 16 05 01 10|24 46"},
    {'R', "06 00 30 41 42 33 03|23 46"},
    {'S', "41 30 10 01 02 13 33 44 45 36 16 05"},
    {'T', "00 40|20 26"},
    {'U', "00 05 16 36 45 40"},
    {'V', "00 03 26 43 40"},
    {'W', "00 06 24 46 40"},
    {'X', "00 01 45 46|40 41 05 06"},
    {'Y', "00 01 23 41 40|23 26"},
    {'Z', "00 40 41 05 06 46"},
    {'!', "20 24|26"},
    {'(', "30 21 25 36"},
    {')', "10 21 25 16"},
    {':', "22|25"},
    {'/', "40 06"},
    {'-', "13 33"},
    {'+', "21 25|03 43"},
    {'.', "26"},
};

// The result is never null, because the caller passes it straight to strlen.
const char* glyphPath(char c) {
    for (const Glyph& g : Glyphs) {
        if (g.c == c) {
            return g.path;
        }
    }
    return ""; // a space, or a character the game never writes
}

float advance(const TextStyle& style) {
    return 4.0f * style.unitX + style.stroke + style.gap;
}

} // namespace

float textWidth(const std::string& text, const TextStyle& style) {
    if (text.empty()) {
        return 0.0f;
    }
    // The last glyph has no gap after it: three glyphs with all style values at 2 take 3 * 12 - 2
    // = 34 pixels.
    return static_cast<float>(text.size()) * advance(style) - style.gap;
}

float textHeight(const TextStyle& style) {
    // Seven rows span six units, and the pen adds half its width above and below.
    return 6.0f * style.unitY + style.stroke;
}

TextShape::TextShape(const std::string& text, const TextStyle& style, float left, float top)
    : half_(style.stroke * 0.5f), left_(left), top_(top), right_(left + textWidth(text, style)),
      bottom_(top + textHeight(style)) {
    float glyphLeft = left;
    for (char c : text) {
        const char* path = glyphPath(c);
        const size_t length = std::strlen(path);
        bool havePrevious = false;
        Point previous{0, 0};
        for (size_t i = 0; i < length; ++i) {
            const char ch = path[i];
            if (ch == '|') {
                havePrevious = false;
                continue;
            }
            if (ch == ' ') {
                continue;
            }
            // Points are pen centres, so the half-stroke inset puts the edge of the ink on left
            // and top. With left 4, unitX 2 and stroke 2, column 4 lies at 13 and its ink ends at
            // 14.
            const Point p{glyphLeft + half_ + static_cast<float>(ch - '0') * style.unitX,
                          top + half_ + static_cast<float>(path[i + 1] - '0') * style.unitY};
            ++i;
            // A point that both starts and ends its polyline has no partner to form a segment, so
            // it is stored as a stroke of zero length.
            const bool lone = !havePrevious && (i + 1 >= length || path[i + 1] == '|');
            if (lone) {
                strokes_.push_back({p, p, true});
            } else if (havePrevious) {
                // Equal digits within a glyph give equal floats, so the exact comparison finds
                // every horizontal and vertical stroke.
                strokes_.push_back({previous, p, previous.x == p.x || previous.y == p.y});
            }
            previous = p;
            havePrevious = true;
        }
        // Characters without a path advance too, which is how a space gets its width.
        glyphLeft += advance(style);
    }
}

float TextShape::distance(Point p) const {
    // Text without strokes keeps this huge distance, which gives zero coverage and no visible
    // halo.
    float best = 1e9f;
    for (const Stroke& s : strokes_) {
        float d = 0;
        if (s.straight) {
            // Growing the box by half the pen gives square corners where straight strokes meet;
            // diagonals get round ends from the segment distance.
            d = boxDistance(p, std::min(s.a.x, s.b.x) - half_, std::min(s.a.y, s.b.y) - half_,
                            std::max(s.a.x, s.b.x) + half_, std::max(s.a.y, s.b.y) + half_);
        } else {
            d = segmentDistance(p, s.a, s.b) - half_;
        }
        best = std::min(best, d);
    }
    return best;
}

void drawText(Image& image, const TextShape& shape, const TextLook& look) {
    // At four glow radii the halo is down to exp(-4), about 2% of its strength, so cutting it off
    // there hardly shows.
    const float margin = look.outlineWidth + look.glowRadius * 4.0f + 2.0f;
    const int x0 = static_cast<int>(std::floor(shape.left() - margin));
    const int x1 = static_cast<int>(std::ceil(shape.right() + margin));
    const int y0 = static_cast<int>(std::floor(shape.top() - margin));
    const int y1 = static_cast<int>(std::ceil(shape.bottom() + margin));
    const float inkHeight = std::max(shape.bottom() - shape.top(), 1.0f);
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            const Point p = pixelCentre(x, y);
            const float d = shape.distance(p);
            if (look.glowRadius > 0.0f) {
                // Zero everywhere inside the outline, so the halo has full strength under the
                // letters and fades only beyond their edge.
                const float outside = std::max(d - look.outlineWidth, 0.0f);
                const float halo = look.glowStrength * std::exp(-outside / look.glowRadius);
                image.over(x, y, look.glow, halo);
            }
            if (look.outlineWidth > 0.0f) {
                // The outline is the whole letter grown by outlineWidth, so it must be painted
                // before the fill, which leaves only the rim showing.
                image.over(x, y, look.outline, coverage(d - look.outlineWidth));
            }
            const float t = clamp01((p.y - shape.top()) / inkHeight);
            Rgb fill = mix(look.top, look.bottom, t);
            if (look.shine > 0.0f) {
                // The band peaks at 28% of the ink height and falls to 1/e of that at 16% and 40%.
                const float band = std::exp(-std::pow((t - 0.28f) / 0.12f, 2.0f));
                fill = mix(fill, rgb255(255, 255, 255), look.shine * band);
            }
            image.over(x, y, fill, coverage(d));
        }
    }
}

void drawText(Image& image, const std::string& text, const TextStyle& style, const TextLook& look,
              float x, float top, Align align) {
    const float width = textWidth(text, style);
    float left = x;
    if (align == Align::Centre) {
        left = x - width * 0.5f;
    } else if (align == Align::Right) {
        left = x - width;
    }
    drawText(image, TextShape(text, style, left, top), look);
}
