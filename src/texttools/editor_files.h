#pragma once
// The paragraph editor's files: a draft or a block written as a text file (one paragraph per
// line, CR LF, whole or not at all), and a text file read as lines for a block.

#include <string>
#include <string_view>

#include "texttools/paragraph_text.h"

// Writes the paragraphs to the file named as the user typed it; false when it could not be
// written (an existing file is then unchanged).
bool EditorWriteParagraphs(std::string_view name, const TextLines& paragraphs);

enum class EditorReadResult { Read, Unreadable, TooLarge, NotText };
// Files above this size are not read into the text.
constexpr std::size_t EditorFileLimit = 4 * 1024 * 1024;
// Reads a text file's lines (line ends CR LF, LF or CR); a file with NUL bytes is no text.
EditorReadResult EditorReadLines(std::string_view name, TextLines& lines);
// The prompt (UTF-8) that tells the user why a file was not read.
std::string_view EditorReadFailureText(EditorReadResult result);
