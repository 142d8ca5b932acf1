/*
 * Passes the command line through unchanged; the console hooks do nothing.
 */
#include "platform/core/process.h"

CommandLine utf8CommandLine(int argc, char** argv) {
    return CommandLine{argc, argv};
}

void prepareStandardStreams() {}

void leaveConsoleIfOwn() {}
