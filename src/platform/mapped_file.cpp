/*
 * Owns one read-only memory mapping of a file and unmaps it on close, reopening or destruction.
 * Moving hands the mapping over, so one object at a time is responsible for releasing it.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

// The source is left empty, so its destructor has nothing to unmap.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool opened = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // mmap refuses a length of zero, so an empty file opens successfully with a null pointer and
  // size 0.
  if (opened && status.st_size > 0) {
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      opened = false;
    } else {
      bytes_ = static_cast<const std::uint8_t*>(mapped);
      size_ = static_cast<std::size_t>(status.st_size);
    }
  }
  ::close(fd);  // the mapping keeps the file
  return opened;
}

// Pointers obtained from data() are invalid afterwards; clearing the fields makes a repeated call
// harmless.
void MappedFile::Close() {
  if (bytes_ != nullptr) ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
  bytes_ = nullptr;
  size_ = 0;
}
