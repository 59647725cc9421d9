#pragma once
// Random bytes from the system's generator (libsodium), for names that must never repeat and
// never be guessed, such as the unique part of a message's Message-ID.

#include <cstddef>
#include <string>

// count random bytes as 2 * count lower-case hexadecimal digits; empty when the generator
// cannot be started.
std::string RandomHex(std::size_t count);
