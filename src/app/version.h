// What --version prints, in the GNU form: name and version, copyright, licence.
#pragma once

#include <string>

std::string versionText();
