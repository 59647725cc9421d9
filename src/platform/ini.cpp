#include "platform/ini.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

std::string_view trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // For " ab " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The file as lines without their line ends; the last line of a file that ends with a line end
// is not an extra empty line.
std::vector<std::string> readLines(const std::string& native, bool& found) {
  std::ifstream in(native, std::ios::binary);
  found = static_cast<bool>(in);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the LF in binary mode; dropping the CR here lets files with either line
    // end read alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" with blanks around; the name as written, or nothing when the line is no header.
bool sectionHeader(std::string_view line, std::string_view& name) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return false;
  std::size_t close = line.find(']');
  // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
  // name: "[ Main ] x" and "[Main" both give "Main".
  name = trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// "key=value": the key trimmed; comments and lines without "=" are no entries.
bool keyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view trimmed = trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c". A ";" later in
  // the line stays part of the value.
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = trim(line.substr(0, equals));
  value = trim(line.substr(equals + 1));
  return true;
}

// Line indexes count from 0; -1 means not found.
struct Location {
  int sectionLine = -1;     // header of the first matching section
  int keyLine = -1;         // the key's line in it
  int lastEntryLine = -1;   // last non-blank line of the section
};

// Only the first section with a matching name is searched, and the first matching key in it wins;
// later duplicates have no effect.
Location locate(const std::vector<std::string>& lines, std::string_view section,
                std::string_view key) {
  Location where;
  bool inside = false;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    std::string_view name, entryKey, entryValue;
    if (sectionHeader(lines[i], name)) {
      if (inside) break;
      inside = EqualIgnoringCase(name, section);
      if (inside) where.sectionLine = where.lastEntryLine = i;
      continue;
    }
    if (!inside) continue;
    if (!trim(lines[i]).empty()) where.lastEntryLine = i;
    if (keyLine(lines[i], entryKey, entryValue) && EqualIgnoringCase(entryKey, key)) {
      where.keyLine = i;
      break;
    }
  }
  return where;
}

// One pair of enclosing quotes, double or single, is not part of the value.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view fallback, std::size_t maxLength) {
  bool found = false;
  std::vector<std::string> lines = readLines(NativeReadPath(file), found);
  Location where = locate(lines, section, key);
  std::string value(fallback);
  if (where.keyLine >= 0) {
    std::string_view entryKey, entryValue;
    keyLine(lines[where.keyLine], entryKey, entryValue);
    value = unquoted(entryValue);
  }
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

bool IniHasKey(std::string_view file, std::string_view section, std::string_view key) {
  bool found = false;
  return locate(readLines(NativeReadPath(file), found), section, key).keyLine >= 0;
}

bool IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::string_view value, FileAccess access) {
  std::string native = NativePath(file);
  bool found = false;
  std::vector<std::string> lines = readLines(native, found);
  std::string entry = std::string(key) + "=" + std::string(value);
  Location where = locate(lines, section, key);
  // A value written again as it stands leaves the file alone: no rewrite, no wait for the disk.
  if (where.keyLine >= 0 && lines[where.keyLine] == entry) return true;
  if (where.keyLine >= 0) {
    lines[where.keyLine] = entry;
  } else if (where.sectionLine >= 0) {
    lines.insert(lines.begin() + where.lastEntryLine + 1, entry);
  } else {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  CreateNativeDirectories(native.substr(0, native.find_last_of('/')));
  return FileReplaceContents(native, content, access);
}

std::vector<IniSection> IniReadSections(std::string_view file) {
  bool found = false;
  std::vector<IniSection> sections;
  for (const std::string& line : readLines(NativeReadPath(file), found)) {
    std::string_view name, key, value;
    if (sectionHeader(line, name)) {
      sections.push_back(IniSection{std::string(name), {}});
    } else if (!sections.empty() && keyLine(line, key, value)) {
      sections.back().entries.emplace_back(std::string(key), std::string(unquoted(value)));
    }
  }
  return sections;
}
