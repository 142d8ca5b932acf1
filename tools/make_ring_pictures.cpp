// Writes the README's picture of each ring type into the directory given: ring-type-T.png for
// T from 0 to 5, each ring at size 3 as the game draws it (the spark, which has one size only,
// enlarged four times), on the black of the playfield.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "art/pictures.h"
#include "icon/png.h"
#include "write_file.h"

namespace {

constexpr int RingTypes = 6;
constexpr int SparkType = 5;
constexpr int ShownSize = 3;
constexpr int SparkZoom = 4;

std::vector<uint8_t> opaqueRgba(const Image& image, int zoom) {
    const int width = image.width() * zoom;
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * static_cast<size_t>(image.height() * zoom) * 4);
    for (int y = 0; y < image.height() * zoom; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel8 p = toPixel8(image.get(x / zoom, y / zoom));
            rgba.insert(rgba.end(), {p.r, p.g, p.b, 255});
        }
    }
    return rgba;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ring_pictures DIRECTORY\n");
        return 2;
    }
    for (int type = 0; type < RingTypes; ++type) {
        const bool spark = type == SparkType;
        const Image ring = paintRing(type, spark ? 1 : ShownSize);
        const int zoom = spark ? SparkZoom : 1;
        const std::vector<uint8_t> png =
            encodePng(opaqueRgba(ring, zoom), ring.width() * zoom, ring.height() * zoom);
        const std::string path =
            std::string(argv[1]) + "/ring-type-" + std::to_string(type) + ".png";
        if (!writeGeneratedFile(path, png.data(), png.size())) {
            std::fprintf(stderr, "make_ring_pictures: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
