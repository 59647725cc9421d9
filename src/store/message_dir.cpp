#include "store/message_dir.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Linux allows 255 bytes per name; a Windows-1252 character may take 3 bytes in UTF-8, and
// " (99).CPR.ENV" and the hidden ".part" form of a name being received must still fit.
constexpr std::size_t MaxStemBytes = 200;

}  // namespace

bool EnterMessageDirectory(std::string_view folder) {
  return !folder.empty() && ChangeDirectory(folder);
}

bool CreateMessageDirectory(std::string_view folder) {
  return !folder.empty() && !DirectoryExists(folder) && CreatePrivateDirectories(folder);
}

// The kind of each entry comes from the directory listing itself (no status call per file where
// the file system records it): a folder of 10 000 messages lists in a few milliseconds.
std::vector<std::string> MessageFileNames(std::string_view extension) {
  const std::string pattern = extension == "*" ? std::string("*") : "*." + std::string(extension);
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> names;
  if (!ListDirectory(".", entries, false)) return names;
  for (DirectoryEntry& entry : entries) {
    if (!entry.hidden && entry.regular && WildcardMatch(pattern, entry.name)) {
      names.push_back(std::move(entry.name));
    }
  }
  return names;
}

int CountFiles(std::string_view extension) { return static_cast<int>(MessageFileNames(extension).size()); }

std::string SafeFileStem(std::string_view text) {
  std::string stem;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') {
      stem += '-';
    } else if (byte < 32 || byte == 127) {
      stem += '_';
    } else {
      stem += c;
    }
  }
  while (Utf8FromCp1252(stem).size() > MaxStemBytes) stem.pop_back();
  if (stem.empty()) stem = "_";
  if (stem.front() == '.') stem.front() = '_';
  return stem;
}

std::string FreeFileStem(std::string_view stem, std::initializer_list<std::string_view> extensions) {
  for (int number = 1;; ++number) {
    std::string candidate(stem);
    if (number > 1) candidate += " (" + std::to_string(number) + ")";
    bool taken = false;
    for (std::string_view extension : extensions) {
      taken = taken || FileExists(candidate + "." + std::string(extension));
    }
    if (!taken) return candidate;
  }
}
