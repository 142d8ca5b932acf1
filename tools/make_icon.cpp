// Writes the game's icon into the directory given: rings.svg, rings.png at every size of the
// desktop's icon theme as SIZExSIZE/rings.png, and rings.ico for Windows; or, with --page, the
// browser page's icon-192.png and icon-512.png, the sizes an installed web app is shown at.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "icon/ico.h"
#include "icon/png.h"
#include "icon/svg.h"
#include "platform/core/icon.h"
#include "write_file.h"

namespace {

constexpr int PngSizes[] = {48, 256};
constexpr int PageSizes[] = {192, 512};

// errno is read right after the failed write, since another library call in between could change
// it.
bool writeFile(const std::string& path, const void* data, size_t size) {
    if (!writeGeneratedFile(path, data, size)) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Creates missing parents too. A directory that already exists is no error, so the tool can be run
// again over its own output.
bool makeDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        std::fprintf(stderr, "make_icon: %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool writePng(const std::string& path, int size) {
    const std::vector<uint8_t> png = encodePng(paintIcon(size), size, size);
    return writeFile(path, png.data(), png.size());
}

// Returns the exit status for main. The first failure ends the loop and leaves the icons already
// written in place.
int writePageIcons(const std::string& directory) {
    for (int size : PageSizes) {
        if (!writePng(directory + "/icon-" + std::to_string(size) + ".png", size)) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The option counts only as the first of exactly two arguments. A wrong command line exits
    // with 2, a failed write with 1.
    const bool page = argc == 3 && std::strcmp(argv[1], "--page") == 0;
    if (argc != 2 && !page) {
        std::fprintf(stderr, "usage: make_icon [--page] DIRECTORY\n");
        return 2;
    }
    // The directory is the last argument in both forms.
    const std::string directory = argv[argc - 1];
    if (!makeDirectory(directory)) {
        return 1;
    }
    if (page) {
        return writePageIcons(directory);
    }
    const std::string svg = iconSvg();
    if (!writeFile(directory + "/rings.svg", svg.data(), svg.size())) {
        return 1;
    }
    for (int size : PngSizes) {
        const std::string sized =
            directory + "/" + std::to_string(size) + "x" + std::to_string(size);
        // The directory has to exist before the picture is written; if it can't be made, the write
        // isn't tried. For 48 the path ends in 48x48/rings.png.
        if (!makeDirectory(sized) || !writePng(sized + "/rings.png", size)) {
            return 1;
        }
    }
    // Encoded only once the SVG and the PNGs are written, so an earlier failure leaves no new
    // rings.ico.
    const std::vector<uint8_t> ico = encodeIco();
    return writeFile(directory + "/rings.ico", ico.data(), ico.size()) ? 0 : 1;
}
