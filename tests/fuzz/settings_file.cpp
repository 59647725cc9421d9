// Settings files: whatever a file holds, a value read keeps to its length; a value written is
// read back, and every other line of the file stays as it was.

#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

constexpr std::string_view Fallback = "\x01missing";

// The lines as the settings files keep them: split at LF, one CR before it dropped.
std::vector<std::string> fileLines(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool oneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// A name and value that the file's line syntax can carry as they are.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return oneLine(section) && oneLine(key) && oneLine(value) && section.find(']') == std::string_view::npos &&
         TrimBlanks(section) == section && !key.empty() && TrimBlanks(key) == key &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
         TrimBlanks(value) == value && !quoted;
}

// Lines that the write kept: the common start and end of before and after.
std::size_t keptLines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::size_t start = 0, end = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (start < shorter && before[start] == after[start]) ++start;
  while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end]) ++end;
  return start + end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = FuzzText(data, size);
  const std::string_view section = FuzzTakeField(input);
  const std::string_view key = FuzzTakeField(input);
  const std::string_view value = FuzzTakeField(input);
  const std::string file = FuzzScratchFolder() + "/Tecora.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(input.size()));

  const std::string read = IniReadString(file, section, key, Fallback, 16);
  FuzzCheck(read.size() <= 16, "a value read keeps to its length");
  FuzzCheck(IniHasKey(file, section, key) || read == Fallback.substr(0, 16), "a missing key reads as the fallback");

  if (!writable(section, key, value)) return 0;
  const std::vector<std::string> before = fileLines(file);
  FuzzCheck(IniWriteString(file, section, key, value), "a value is written");
  FuzzCheck(IniReadString(file, section, key, Fallback, value.size() + 1) == value, "a value written is read back");
  const std::vector<std::string> after = fileLines(file);
  const std::size_t added = after.size() - before.size();
  FuzzCheck(after.size() >= before.size() && added <= 2, "a write adds at most a section and its key");
  FuzzCheck(keptLines(before, after) + (added == 0 ? 1 : 0) >= before.size(), "a write changes only its key's line");
  return 0;
}
