/*
 * Prints the wall-clock time of a named start-up moment to stderr, looking the environment
 * variable up on each call and staying silent unless it is exactly "1".
 */
#include "platform/core/startup_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

void reportStartupMoment(const char* what) {
    const char* report = std::getenv("RINGS_REPORT_FIRST_FRAME");
    if (report != nullptr && std::strcmp(report, "1") == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "rings: %s at %lld.%09ld\n", what, static_cast<long long>(now.tv_sec),
                     now.tv_nsec);
    }
}
