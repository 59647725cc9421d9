#pragma once
// A digest of a file's bytes (BLAKE2b, 256 bits): names one exact content, such as a pending
// message, without keeping it.

#include <string>

// The digest as 64 lower-case hexadecimal digits; empty when the file cannot be read to its end.
std::string DigestOfFile(const std::string& native);
