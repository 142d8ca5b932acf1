// Process ids for the tests of what a save clears: one certainly gone, one certainly running.
// test_processes_posix.cpp and test_processes_windows.cpp are the two sides.
#pragma once

#include <string>

// A process that has run and ended (and been reaped), in decimal.
std::string goneProcessId();
// A process that runs for as long as the test does, not this one, in decimal where the system
// has one (the parent on POSIX); on Windows this one.
std::string livingProcessId();
