// Signed distances of simple shapes, in pixels, for anti-aliased painting: negative inside.
#pragma once

#include <vector>

struct Point {
    float x;
    float y;
};

float segmentDistance(Point p, Point a, Point b);
float boxDistance(Point p, float left, float top, float right, float bottom);
float polygonDistance(Point p, const std::vector<Point>& polygon);
float ellipseDistance(Point p, Point centre, float rx, float ry);

// Coverage of a pixel by a shape whose signed distance at the pixel centre is d.
float coverage(float d);

// The centre of pixel (x, y).
inline Point pixelCentre(int x, int y) {
    return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
}
