// The cause of a failed file operation in the words the program shows its users.
#pragma once

#include <string>

namespace platform {

// A short Romanian phrase for an errno value ("nu mai este loc pe disc"); an
// unusual error is named by its number.
std::string systemErrorText(int error);

} // namespace platform
