#pragma once
// Whole files read and written at once: a text the user wrote is replaced whole or not at all.
// Paths here are native (Linux) paths.

#include <cstddef>
#include <string>
#include <string_view>

// Writes content next to the file and moves it into place, so that a reader never finds half a
// file and a failed write leaves the old one untouched. A file replaced keeps its permissions; a
// new one gets 0644. False when anything failed (nothing was changed then).
bool FileReplaceContents(const std::string& native, std::string_view content);

enum class FileReadResult { Read, Missing, Unreadable, TooLarge };
// Reads the whole regular file into content when it holds at most maxBytes bytes.
FileReadResult FileReadContents(const std::string& native, std::size_t maxBytes, std::string& content);
