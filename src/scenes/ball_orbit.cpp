#include "scenes/select_scene.h"

void drawBallOrbit(int16_t left, int16_t top, int16_t halfWidth, int16_t halfHeight, int16_t phase,
                   Surface sprite) {
    const int w = 2 * halfWidth;
    const int h = 2 * halfHeight;
    // Each ball covers just under half an edge per turn, then jumps back.
    const int a = halfWidth * phase / OrbitFrames;
    const int b = halfHeight * phase / OrbitFrames;
    // Clockwise, two balls per edge, half an edge apart.
    drawSprite(left + a, top, sprite, true);
    drawSprite(left + w - a, top + h, sprite, true);
    drawSprite(left, top + h - b, sprite, true);
    drawSprite(left + w, top + b, sprite, true);
    drawSprite(left + halfWidth + a, top, sprite, true);
    drawSprite(left + halfWidth - a, top + h, sprite, true);
    drawSprite(left, top + halfHeight - b, sprite, true);
    drawSprite(left + w, top + halfHeight + b, sprite, true);
}
