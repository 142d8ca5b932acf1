// Synthesizes every sound of the game into the directory given on the command line.
#include <cstdio>
#include <string>

#include "sound/bank.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound DIRECTORY\n");
        return 2;
    }
    std::string error;
    if (!writeSounds(argv[1], error)) {
        std::fprintf(stderr, "make_sound: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
