/*
 * Measures how far a point lies from a segment, box, polygon or ellipse, and turns such a distance
 * into pixel coverage.
 */
#include "art/shapes.h"

#include <algorithm>
#include <cmath>

float segmentDistance(Point p, Point a, Point b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = 0.0f;
    // A segment of zero length keeps t at 0 and is measured as a point.
    if (lengthSquared > 0.0f) {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0f, 1.0f);
    }
    const float ex = p.x - (a.x + dx * t);
    const float ey = p.y - (a.y + dy * t);
    return std::sqrt(ex * ex + ey * ey);
}

float boxDistance(Point p, float left, float top, float right, float bottom) {
    const float cx = (left + right) * 0.5f;
    const float cy = (top + bottom) * 0.5f;
    const float qx = std::fabs(p.x - cx) - (right - left) * 0.5f;
    const float qy = std::fabs(p.y - cy) - (bottom - top) * 0.5f;
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    // Outside, the first term is the distance to the nearest side or corner; inside it is 0 and
    // the second gives the negative depth.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f);
}

float polygonDistance(Point p, const std::vector<Point>& polygon) {
    float best = 1e9f;
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = polygon[i];
        const Point b = polygon[j];
        best = std::min(best, segmentDistance(p, a, b));
        // Each edge crossed by a ray toward +x flips the flag. The unequal y tests skip horizontal
        // edges, so the division is never by zero, and count a shared corner once.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside ? -best : best;
}

float ellipseDistance(Point p, Point centre, float rx, float ry) {
    // Scaled distance: exact on a circle, close enough on the mild ellipses drawn here.
    const float dx = (p.x - centre.x) / rx;
    const float dy = (p.y - centre.y) / ry;
    const float k = std::sqrt(dx * dx + dy * dy);
    // Both radii must be nonzero; at the centre this gives minus the smaller one.
    return (k - 1.0f) * std::min(rx, ry);
}

float coverage(float d) {
    // The edge is a ramp one pixel wide: d = -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}
