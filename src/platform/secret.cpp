#include "platform/secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/registry.h"
#include "platform/text.h"

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::filesystem::path keyFolder() {
  std::string appData = RegistryLookup(true, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                       "AppData")
                            .value_or("");
  return std::filesystem::path(Utf8FromCp1252(appData)) / "Tecora";
}

bool readKey(const std::filesystem::path& file, Key& key) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t got = ::read(fd, key.data(), key.size());
  char extra;
  bool exact = got == static_cast<ssize_t>(key.size()) && ::read(fd, &extra, 1) == 0;
  ::close(fd);
  return exact;
}

// Writes a fresh key next to the final name and moves it into place, so that no reader ever
// sees half a key and the file is never readable by others, not even for a moment.
bool createKey(const std::filesystem::path& file, Key& key) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  crypto_secretbox_keygen(key.data());
  std::filesystem::path part = file;
  part += ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                 ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(part.c_str(), file.c_str()) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

bool userKey(bool create, Key& key) {
  if (sodium_init() < 0) return false;
  std::filesystem::path file = keyFolder() / "secret.key";
  if (readKey(file, key)) return true;
  // A file of the wrong size is no key this module made: nothing it sealed can be opened.
  return create && createKey(file, key);
}

}  // namespace

bool SecretProtect(std::string_view secret, std::string& sealed) {
  sealed.clear();
  Key key;
  if (!userKey(true, key)) return false;
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), bytes,
                        key.data());
  sodium_memzero(key.data(), key.size());
  sealed = std::move(box);
  return true;
}

bool SecretUnprotect(std::string_view sealed, std::string& secret) {
  secret.clear();
  constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  Key key;
  if (sealed.size() < overhead || !userKey(false, key)) return false;
  std::string plain(sealed.size() - overhead, '\0');
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                           bytes + crypto_secretbox_NONCEBYTES,
                                           sealed.size() - crypto_secretbox_NONCEBYTES, bytes,
                                           key.data()) == 0;
  sodium_memzero(key.data(), key.size());
  if (opened) secret = std::move(plain);
  return opened;
}
