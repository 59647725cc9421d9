#pragma once
// Temporary files in the user's temporary folder ($TMPDIR, default /tmp).

#include <string>
#include <string_view>

// Creates a new empty file named prefix + six unique characters + suffix and returns its
// native path; empty when no file could be created.
std::string TempFileCreate(std::string_view prefix, std::string_view suffix);
