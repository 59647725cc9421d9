#pragma once
// A file mapped read-only into memory: its pages are read when first touched, so opening even a
// large file costs next to nothing.

#include <cstddef>
#include <cstdint>
#include <string>

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  // Maps the whole file at path (a Linux path); false, with nothing mapped, when it cannot be
  // opened or mapped. An empty file maps as empty.
  bool Open(const std::string& path);
  void Close();

  const std::uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};
