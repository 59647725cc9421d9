#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool FileReplaceContents(const std::string& native, std::string_view content) {
  std::string temporary = native + ".tmp-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  struct stat old;
  ::fchmod(fd, ::stat(native.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool written = true;
  for (std::size_t done = 0; written && done < content.size();) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<std::size_t>(wrote);
  }
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), native.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

FileReadResult FileReadContents(const std::string& native, std::size_t maxBytes, std::string& content) {
  content.clear();
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Unreadable;
  struct stat info;
  FileReadResult result = FileReadResult::Read;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = FileReadResult::Unreadable;
  } else if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    result = FileReadResult::TooLarge;
  } else {
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // A file that shrank while it was read is taken as it was found.
    content.resize(done);
    if (done == 0 && info.st_size > 0) result = FileReadResult::Unreadable;
  }
  ::close(fd);
  if (result != FileReadResult::Read) content.clear();
  return result;
}
