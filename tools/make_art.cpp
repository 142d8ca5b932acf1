// Paints every bitmap of the game into the directory given on the command line.
#include <cstdio>
#include <string>

#include "art/art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art DIRECTORY\n");
        return 2;
    }
    std::string error;
    if (!writeArt(argv[1], error)) {
        std::fprintf(stderr, "make_art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
