// Players have no password: the server gives each a random token once and keeps only its hash.
#pragma once

#include <string>

// 32 random bytes from the kernel, as 64 lower-case hex digits.
std::string newToken();
// SHA-256 of the token, as hex. The token is random and long, so a plain hash is enough.
std::string tokenHash(const std::string& token);
// Compares two hashes in time that does not depend on where they differ.
bool sameHash(const std::string& a, const std::string& b);
