#pragma once
// Private-profile (INI) files with the rules the settings were made for: section and key names
// compared case-insensitively, values kept as bytes, CR LF line ends, ";" comments, and a write
// changing only the line of its key. Paths follow NativeReadPath / NativePath.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

// The value of the key, trimmed, one pair of enclosing quotes removed, cut to maxLength bytes;
// fallback when the file, the section or the key is missing.
std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view fallback = {}, std::size_t maxLength = 254);
// True when the key is present in the section (even with an empty value).
bool IniHasKey(std::string_view file, std::string_view section, std::string_view key);
// Sets the key, creating the file, the section or the key as needed; every other line stays as
// it was. The file is replaced atomically; a key line that already reads key=value leaves the
// file untouched. A new file is its owner's alone, an old one keeps its permissions or loses
// those of group and others as access says. False when it cannot be written.
bool IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::string_view value, FileAccess access = FileAccess::Kept);

// Every section of the file in file order, each with its entries in order (keys trimmed, values
// as IniReadString gives them, uncut); empty when the file is missing. For data files read
// whole, such as a table with one section per entry.
struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
};
std::vector<IniSection> IniReadSections(std::string_view file);
