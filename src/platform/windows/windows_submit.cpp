// --submit on Windows: the board's HTTP client is not built for Windows yet, so the request is
// refused as a command line the program cannot carry out, before anything is touched.
#include <cstdio>

#include "app/submit_run.h"

int submitProof(const SubmitRequest&) {
    std::fprintf(stderr, "rings: --submit: this Windows build cannot send to a board\n");
    return 2;
}
