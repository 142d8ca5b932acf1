/*
 * Joins the --version text at compile time from adjacent literals, so RINGS_VERSION must itself be
 * a string literal.
 */
#include "app/version.h"

std::string versionText() {
    return "rings " RINGS_VERSION "\n"
           "Copyright (C) 2026 The Rings developers\n"
           "License MIT: <https://opensource.org/license/mit>; the pictures and sounds too.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
