// --list-proofs: each stage's best score as pref.dat holds it, beside what its kept proof says.
#pragma once

#include <string>

// The whole listing, one line per stage after a heading naming the directory.
std::string listProofs();
