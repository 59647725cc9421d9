#include "platform/folder_index.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/text.h"

namespace {

// Folders indexed at once: the message folder and the few data folders a run looks into. The one
// asked about longest ago makes room.
constexpr std::size_t MaxFolders = 16;
constexpr std::uint32_t ChangeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// One entry: the hash of its name's upper-case Windows-1252 form (what a question looks for) and
// the hash of its exact name (so that a notice told twice, or of an entry the reading saw already,
// changes nothing). The spellings themselves are kept only once a question matched an entry of
// another spelling, which is rare (names are asked for as they were made), so that a folder of
// 100 000 names costs a few megabytes.
struct Entry {
  std::uint64_t folded, exact;
  bool operator==(const Entry&) const = default;
};
struct ByFolded {
  using is_transparent = void;
  std::size_t operator()(const Entry& entry) const { return entry.folded; }
  std::size_t operator()(std::uint64_t folded) const { return folded; }
};
struct SameEntry {
  using is_transparent = void;
  bool operator()(const Entry& a, const Entry& b) const { return a == b; }
  bool operator()(std::uint64_t folded, const Entry& entry) const { return folded == entry.folded; }
  bool operator()(const Entry& entry, std::uint64_t folded) const { return folded == entry.folded; }
};

// What tells one state of a folder from another as far as its status shows: the times to the
// nanosecond, and the size, which changes where the time does not.
struct Status {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
  off_t size = 0;
};

bool same(const Status& a, const Status& b) {
  return a.device == b.device && a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
         a.changed.tv_nsec == b.changed.tv_nsec && a.size == b.size;
}

Status statusOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, info.st_size};
}

struct Folder {
  int watch = -1;
  Status status;          // when last asked about or read
  bool noticed = false;   // a notice came since status was taken
  bool stale = false;     // notices were lost: read again
  std::uint64_t lastUse = 0;
  std::unordered_set<Entry, ByFolded, SameEntry> entries;
  // Every name as spelled on disk, by its folded hash: kept from the first question that an
  // entry of another spelling answers, so that a folder whose names differ in case from the ones
  // asked for is read once, not at every question.
  bool spelled = false;
  std::unordered_multimap<std::uint64_t, std::string> spellings;
};

void addSpelling(Folder& folder, std::uint64_t key, std::string_view diskName) {
  for (auto [at, end] = folder.spellings.equal_range(key); at != end; ++at) {
    if (at->second == diskName) return;
  }
  folder.spellings.emplace(key, diskName);
}

void removeSpelling(Folder& folder, std::uint64_t key, std::string_view diskName) {
  for (auto [at, end] = folder.spellings.equal_range(key); at != end; ++at) {
    if (at->second == diskName) {
      folder.spellings.erase(at);
      return;
    }
  }
}

std::mutex guard;
bool started = false;
int notices = -1;          // the inotify descriptor
bool unavailable = false;  // no inotify here: every question reads its folder
std::map<std::pair<dev_t, ino_t>, Folder> folders;
std::uint64_t uses = 0;

std::uint64_t folded(std::string_view cp1252) {
  std::string upper(cp1252);
  for (char& c : upper) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return std::hash<std::string>{}(upper);
}

Entry entryOf(std::string_view diskName) {
  return {folded(Cp1252FromFileName(diskName)), std::hash<std::string_view>{}(diskName)};
}

bool ready() {
  if (started && notices < 0 && !unavailable) {
    notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    unavailable = notices < 0;
  }
  return notices >= 0;
}

std::map<std::pair<dev_t, ino_t>, Folder>::iterator folderOfWatch(int watch) {
  for (auto at = folders.begin(); at != folders.end(); ++at) {
    if (at->second.watch == watch) return at;
  }
  return folders.end();
}

void apply(const inotify_event& event) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) {
    for (auto& [key, folder] : folders) folder.stale = true;
    return;
  }
  const auto found = folderOfWatch(event.wd);
  if (found == folders.end()) return;
  if ((event.mask & IN_IGNORED) != 0) {  // the watch is gone: the folder was removed or unmounted
    folders.erase(found);
    return;
  }
  Folder& folder = found->second;
  folder.noticed = true;
  if (event.len == 0) return;
  const Entry entry = entryOf(event.name);
  if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
    folder.entries.insert(entry);
    if (folder.spelled) addSpelling(folder, entry.folded, event.name);
  }
  if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
    folder.entries.erase(entry);
    if (folder.spelled) removeSpelling(folder, entry.folded, event.name);
  }
}

void drainNotices() {
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(notices, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      apply(*event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The folder read afresh, watched from before the reading so that no change between the two is
// missed (a change the reading saw already and is then told of changes nothing). Null when the
// folder cannot be watched or read, or another folder took its name meanwhile.
Folder* reread(const std::string& folderNative, const struct stat& asked) {
  const int watch = ::inotify_add_watch(notices, folderNative.c_str(), ChangeMask);
  if (watch < 0) return nullptr;
  drainNotices();
  DIR* dir = ::opendir(folderNative.c_str());
  struct stat info;
  if (dir == nullptr || ::fstat(::dirfd(dir), &info) != 0 || info.st_dev != asked.st_dev ||
      info.st_ino != asked.st_ino) {
    if (dir != nullptr) ::closedir(dir);
    if (folderOfWatch(watch) == folders.end()) ::inotify_rm_watch(notices, watch);
    return nullptr;
  }
  const std::pair key{info.st_dev, info.st_ino};
  if (!folders.contains(key) && folders.size() >= MaxFolders) {
    auto oldest = folders.begin();
    for (auto at = folders.begin(); at != folders.end(); ++at) {
      if (at->second.lastUse < oldest->second.lastUse) oldest = at;
    }
    ::inotify_rm_watch(notices, oldest->second.watch);
    folders.erase(oldest);
  }
  Folder& folder = folders[key];
  folder = Folder{};
  folder.watch = watch;
  folder.status = statusOf(info);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") folder.entries.insert(entryOf(name));
  }
  ::closedir(dir);
  return &folder;
}

// Reads every spelling into the folder's index; false when the folder under that name is no
// longer the one indexed.
bool spell(Folder& folder, const std::string& folderNative, const Status& indexed) {
  DIR* dir = ::opendir(folderNative.c_str());
  if (dir == nullptr) return false;
  struct stat info;
  const bool indexedOne =
      ::fstat(::dirfd(dir), &info) == 0 && info.st_dev == indexed.device && info.st_ino == indexed.inode;
  while (indexedOne) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") addSpelling(folder, entryOf(name).folded, name);
  }
  ::closedir(dir);
  folder.spelled = indexedOne;
  return indexedOne;
}

std::string scan(const std::string& folderNative, std::string_view name) {
  std::string found;
  if (DIR* dir = ::opendir(folderNative.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (EqualIgnoringCase(Cp1252FromFileName(entry->d_name), name)) {
        found = entry->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

std::string FolderIndexFind(const std::string& folderNative, std::string_view name) {
  const std::lock_guard lock(guard);
  if (!ready()) return scan(folderNative, name);
  // Notices first, then the status: a change between the two shows as a status that no notice
  // explains, and the folder is read again.
  drainNotices();
  struct stat info;
  if (::stat(folderNative.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  const auto found = folders.find({info.st_dev, info.st_ino});
  Folder* folder = found == folders.end() ? nullptr : &found->second;
  if (folder != nullptr && (folder->stale || (!folder->noticed && !same(folder->status, statusOf(info))))) {
    folder = nullptr;
  }
  if (folder == nullptr) {
    folder = reread(folderNative, info);
    if (folder == nullptr) return scan(folderNative, name);
  } else {
    folder->status = statusOf(info);
    folder->noticed = false;
  }
  folder->lastUse = ++uses;
  const std::uint64_t key = folded(name);
  if (!folder->entries.contains(key)) return {};
  if (!folder->spelled && !spell(*folder, folderNative, folder->status)) return scan(folderNative, name);
  for (auto [at, end] = folder->spellings.equal_range(key); at != end; ++at) {
    if (EqualIgnoringCase(Cp1252FromFileName(at->second), name)) return at->second;
  }
  return {};
}

void FolderIndexStart() {
  const std::lock_guard lock(guard);
  started = true;
}

void FolderIndexFinish() {
  const std::lock_guard lock(guard);
  if (notices >= 0) ::close(notices);
  notices = -1;
  started = unavailable = false;
  folders.clear();
}
