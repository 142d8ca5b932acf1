// The process around the game: its command line and its standard streams, the same on every
// system. posix_process.cpp and windows_process.cpp are the two sides.
#pragma once

// The command line as UTF-8 words, the program's name first; what main() was given where that
// already is UTF-8. The words live as long as the process.
struct CommandLine {
    int argc;
    char** argv;
};
CommandLine utf8CommandLine(int argc, char** argv);

// Standard output and error take the bytes as they are (no line-end translation), so every
// system prints the same.
void prepareStandardStreams();

// A game started from a desktop, not from a terminal, needs no text window of its own.
void leaveConsoleIfOwn();
