#include "platform/random.h"

#include <sodium.h>

#include <vector>

std::string RandomHex(std::size_t count) {
  if (sodium_init() < 0) return {};
  std::vector<unsigned char> bytes(count);
  randombytes_buf(bytes.data(), bytes.size());
  std::string hex(2 * count + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();  // the terminating NUL
  return hex;
}
