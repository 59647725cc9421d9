#include "platform/tempfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr std::string_view FolderName = "tecora";
constexpr std::string_view NamePrefix = "fol";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A real folder (a link is not followed), this user's, that group and others may not enter.
bool isPrivateFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                    (info.st_mode & 077) == 0;
  ::close(fd);
  return ours;
}

}  // namespace

std::string TempFileFolder() {
  // The session's runtime folder counts only when it is what it must be: after "su" the
  // variable still names the other user's.
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  std::string folder;
  if (runtime.starts_with('/') && isPrivateFolder(runtime)) {
    folder = runtime + "/" + std::string(FolderName);
  } else {
    const std::string shared = variable("TMPDIR");
    folder = (shared.empty() ? std::string("/tmp") : shared) + "/" + std::string(FolderName) + "-" +
             std::to_string(::geteuid());
  }
  // In a shared folder anyone may have made the name first: what is found there is used only
  // when it is private, and never mended (whatever was put inside meanwhile would stay).
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return isPrivateFolder(folder) ? folder : std::string();
}

std::string MakeTempName(std::string_view extension) {
  const std::string folder = TempFileFolder();
  if (folder.empty()) return {};
  const std::string suffix = "." + std::string(extension);
  std::string name = folder + "/" + std::string(NamePrefix) + "XXXXXX" + suffix;
  // The file stays: the name is reserved until its user removes it.
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

TempFile::~TempFile() {
  if (!name.empty()) ::unlink(name.c_str());
}
