#pragma once
// The property of every file name made from outside text (a subject, a destination, a sender).

#include <string_view>

// The stem, with any of the message extensions, names a file directly inside the current
// directory: no separator, no leading "." (neither hidden nor "." / ".."), no drive prefix that
// the path mapping would root elsewhere, no control byte, within the file system's name limit.
// The current directory is the scratch folder once this has been called.
void FuzzCheckStem(std::string_view stem);
