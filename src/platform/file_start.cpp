#include "platform/file_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool FileReadStart(const std::string& native, std::size_t blockBytes, std::string& bytes,
                   const std::function<bool(const std::string&)>& enough) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool read = true;
  for (;;) {
    const std::size_t before = bytes.size();
    bytes.resize(before + blockBytes);
    const ssize_t got = ::read(fd, bytes.data() + before, blockBytes);
    if (got < 0 && errno == EINTR) {
      bytes.resize(before);
      continue;
    }
    bytes.resize(before + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) {
      read = got == 0;
      break;
    }
    if (enough(bytes)) break;
  }
  ::close(fd);
  return read;
}
