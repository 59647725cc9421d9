#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/folder_index.h"
#include "platform/text.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool exists(const std::string& native) {
  struct stat info;
  return ::stat(native.c_str(), &info) == 0;
}

// The path as written by a module, split into where it is rooted and its relative part
// (Windows-1252, slashes). rootedInData: drive prefix or leading backslash.
struct SplitPath {
  enum class Base { Data, Absolute, Current } base;
  std::string relative;
};

SplitPath splitPath(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
    std::string rest = text.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return {SplitPath::Base::Data, rest};
  }
  if (!path.empty() && path.front() == '\\') {
    return {SplitPath::Base::Data, text.substr(1)};
  }
  if (!text.empty() && text.front() == '/') return {SplitPath::Base::Absolute, text};
  return {SplitPath::Base::Current, text};
}

std::string currentDirectoryNative() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// Joins base and the relative part component by component; where a component does not exist
// under exactly its name, an existing entry whose name differs only in case is taken (the
// folder's index answers, so that a new name costs no reading of a large folder).
std::string resolve(const std::string& base, std::string_view relative) {
  std::string result = base;
  std::size_t start = 0;
  bool missing = false;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view component = relative.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") {
      if (end == relative.size()) break;
      continue;
    }
    std::string native = Utf8FromCp1252(component);
    std::string candidate = (result == "/" ? "" : result) + "/" + native;
    if (!missing && !exists(candidate) && component != "..") {
      if (std::string found = FolderIndexFind(result, component); !found.empty()) {
        candidate = (result == "/" ? "" : result) + "/" + found;
      }
      missing = !exists(candidate);
    }
    result = candidate;
    if (end == relative.size()) break;
  }
  return result;
}

// The installed copy of a path that lies in the user's data root, if it does.
std::optional<std::string> installedCopy(const std::string& native) {
  const std::string root = DataRoot();
  if (native.compare(0, root.size(), root) != 0) return std::nullopt;
  if (native.size() > root.size() && native[root.size()] != '/') return std::nullopt;
  std::string relative = native.substr(root.size());
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  return resolve(InstalledDataRoot(), Cp1252FromUtf8(relative));
}

}  // namespace

std::string DataRoot() {
  if (std::string root = environment("TECORA_ROOT"); !root.empty()) return withoutTrailingSlash(root);
  if (std::string data = environment("XDG_DATA_HOME"); !data.empty()) {
    return withoutTrailingSlash(data) + "/tecora";
  }
  return withoutTrailingSlash(environment("HOME")) + "/.local/share/tecora";
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return currentDirectoryNative();
  std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

std::string InstalledDataRoot() {
  std::string folder = ExecutableFolder();
  std::string parent = folder.substr(0, folder.find_last_of('/'));
  return (parent.empty() ? "" : parent) + "/share/tecora";
}

std::string NativePath(std::string_view path) {
  SplitPath split = splitPath(path);
  switch (split.base) {
    case SplitPath::Base::Data:
      return resolve(DataRoot(), split.relative);
    case SplitPath::Base::Absolute:
      return resolve("/", split.relative);
    case SplitPath::Base::Current:
      break;
  }
  return resolve(currentDirectoryNative(), split.relative);
}

std::string NativeReadPath(std::string_view path) {
  std::string user = NativePath(path);
  if (exists(user)) return user;
  if (auto installed = installedCopy(user); installed && exists(*installed)) return *installed;
  // A bare relative name missing where the program stands is looked for in the installed data.
  if (splitPath(path).base == SplitPath::Base::Current) {
    std::string installed = resolve(InstalledDataRoot(), splitPath(path).relative);
    if (exists(installed)) return installed;
  }
  return user;
}

bool FileExists(std::string_view path) {
  struct stat info;
  return ::stat(NativeReadPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EntryExists(std::string_view path) { return exists(NativePath(path)); }

bool DirectoryExists(std::string_view path) {
  struct stat info;
  return ::stat(NativeReadPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectories(std::string_view path) { return CreateNativeDirectories(NativePath(path)); }

bool CreateNativeDirectories(const std::string& native) {
  for (std::size_t slash = native.find('/', 1); ; slash = native.find('/', slash + 1)) {
    std::string prefix = native.substr(0, slash);
    if (!prefix.empty()) ::mkdir(prefix.c_str(), 0777);
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreatePrivateDirectories(std::string_view path) {
  std::string native = NativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const std::size_t slash = native.rfind('/');
  if (slash != std::string::npos && slash > 0) CreateNativeDirectories(native.substr(0, slash));
  ::mkdir(native.c_str(), 0700);
  struct stat info;
  return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperCp1252(pattern[p]) == UpperCp1252(name[n]))) {
      ++p, ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> ListFiles(std::string_view pattern) {
  std::size_t cut = pattern.find_last_of("\\/");
  std::string_view folder = cut == std::string_view::npos ? "." : pattern.substr(0, cut + 1);
  std::string_view mask = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (mask.empty()) mask = "*";
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(NativeReadPath(folder).c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = Cp1252FromFileName(entry->d_name);
      if (name == "." || name == "..") continue;
      if (WildcardMatch(mask, name)) names.push_back(std::move(name));
    }
    ::closedir(dir);
  }
  return names;
}

bool ListDirectory(std::string_view folder, std::vector<DirectoryEntry>& entries, bool details) {
  entries.clear();
  DIR* dir = ::opendir(NativeReadPath(folder.empty() ? "." : folder).c_str());
  if (dir == nullptr) return false;
  const int fd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    DirectoryEntry listed;
    // Without details the kind comes from the folder itself when the file system gives it,
    // which spares one status call per entry.
    const bool kindKnown = entry->d_type == DT_DIR || entry->d_type == DT_REG;
    if (details || !kindKnown) {
      struct stat info;
      if (::fstatat(fd, entry->d_name, &info, 0) != 0) continue;
      listed.size = static_cast<std::uint64_t>(info.st_size);
      listed.modified = static_cast<std::int64_t>(info.st_mtime);
      listed.directory = S_ISDIR(info.st_mode);
      listed.regular = S_ISREG(info.st_mode);
      listed.readOnly = (info.st_mode & S_IWUSR) == 0;
    } else {
      listed.directory = entry->d_type == DT_DIR;
      listed.regular = entry->d_type == DT_REG;
    }
    listed.name = Cp1252FromFileName(entry->d_name);
    listed.hidden = raw.front() == '.';
    entries.push_back(std::move(listed));
  }
  ::closedir(dir);
  return true;
}

bool ChangeDirectory(std::string_view path) {
  return ::chdir(NativePath(path).c_str()) == 0;
}

std::string CurrentDirectory() {
  return Cp1252FromFileName(currentDirectoryNative().c_str());
}

std::string WithTrailingSeparator(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != '\\' && result.back() != '/') result += '\\';
  return result;
}

std::string NativeProgramPath(std::string_view program) {
  if (program.find_first_of("/\\:") == std::string_view::npos) return Utf8FromCp1252(program);
  return NativeReadPath(program);
}

bool RemoveFile(std::string_view path) { return !path.empty() && std::remove(NativePath(path).c_str()) == 0; }

bool RenameFile(std::string_view from, std::string_view to) {
  return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}
