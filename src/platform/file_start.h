#pragma once
// Reading only the beginning of a file, for callers that stop early (a message's header among
// thousands of messages): one open, as few reads as the caller needs, no status call.

#include <cstddef>
#include <functional>
#include <string>

// Appends the file native (a Linux path; a relative one from the current directory) to bytes
// block by block, at most blockBytes at a time, asking enough(bytes) after each block whether
// to stop; reading also stops at the end of the file. False when it cannot be opened or a read
// fails (bytes then holds what was read before).
bool FileReadStart(const std::string& native, std::size_t blockBytes, std::string& bytes,
                   const std::function<bool(const std::string&)>& enough);
