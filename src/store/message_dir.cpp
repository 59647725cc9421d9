#include "store/message_dir.h"

#include <unordered_map>

#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Linux allows 255 bytes per name; a Windows-1252 character may take 3 bytes in UTF-8, and
// "_", " (99999).CPR.ENV" and the hidden ".part" form of a name being received must still fit.
constexpr std::size_t MaxStemBytes = 200;

// Names that the file systems of another system (a memory card, a shared folder) take for
// devices, whatever follows their first dot.
constexpr std::string_view DeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",
                                            "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1",
                                            "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",
                                            "LPT9"};

// What a character of outside text becomes in a file name. A path separator, or a drive's colon
// (the path mapping reads "x:" as a drive), would lead out of the folder; the characters that
// other file systems refuse would make a name that cannot be created there; control characters
// (the code page's unassigned bytes among them) make names no one can type or hear.
char nameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == '/' || c == '\\') return '-';
  if (c == ':') return '.';  // "hh:mm" reads "hh.mm", as in the names of received messages
  if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) return '_';
  if (byte < 32 || byte == 127 || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
    return '_';
  }
  return c;
}

bool isDeviceName(std::string_view stem) {
  std::string_view base = stem.substr(0, stem.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : DeviceNames) {
    if (EqualIgnoringCase(base, device)) return true;
  }
  return false;
}

// The last number handed out for a stem in a folder: while that name is taken, the next one is
// looked for after it. Only a hint: every name is still checked, and one taken since by anyone is
// passed over.
std::unordered_map<std::string, int> lastNumbers;
constexpr std::size_t MaxRemembered = 4096;

bool isFree(const std::string& candidate, std::initializer_list<std::string_view> extensions) {
  for (std::string_view extension : extensions) {
    if (EntryExists(candidate + "." + std::string(extension))) return false;
  }
  return true;
}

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

// Only as many characters as can fit are looked at: each takes at least one byte on the disk, so
// a subject of any length costs no more than a short one.
std::string SafeFileStem(std::string_view text) {
  std::string stem;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size() && i < MaxStemBytes; ++i) {
    const char c = nameCharacter(text[i]);
    bytes += Utf8FromCp1252(std::string_view(&c, 1)).size();
    if (bytes > MaxStemBytes) break;
    stem += c;
  }
  // Trailing dots and blanks are dropped where the name would be used elsewhere: it would
  // become another name there.
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  if (stem.empty()) stem = "_";
  if (stem.front() == '.') stem.front() = '_';
  if (isDeviceName(stem)) stem.insert(0, "_");
  return stem;
}

std::string FreeFileStem(std::string_view stem, std::initializer_list<std::string_view> extensions) {
  if (isFree(std::string(stem), extensions)) return std::string(stem);
  std::string key = CurrentDirectory() + '/' + std::string(stem);
  for (std::string_view extension : extensions) key += "/" + std::string(extension);
  const auto numbered = [&](int number) { return std::string(stem) + " (" + std::to_string(number) + ")"; };
  const auto taken = [&](int number) { return !isFree(numbered(number), extensions); };
  // taken: a number known to be taken (1 stands for the stem itself); free: one known to be free.
  // Steps that double find a free one, halving then finds where the taken ones end: a few tries
  // however many names the stem has.
  const auto remembered = lastNumbers.find(key);
  int known = remembered != lastNumbers.end() && taken(remembered->second) ? remembered->second : 1;
  int free = known + 1;
  for (int step = 1; taken(free); step *= 2) {
    known = free;
    free = known + step;
  }
  while (free - known > 1) {
    const int middle = known + (free - known) / 2;
    (taken(middle) ? known : free) = middle;
  }
  if (lastNumbers.size() >= MaxRemembered) lastNumbers.clear();
  lastNumbers[key] = free;
  return numbered(free);
}
