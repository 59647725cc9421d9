#pragma once
// Message files for the browse tests, written as the program writes and receives them.

#include <filesystem>
#include <string>
#include <vector>

// A message with a From and a To line, the note lines (quoted-printable as written) as its text
// part unless noteLines is empty, and the sound (base64 lines of 64) as its audio part unless
// sound is empty. received: a retrieved .REC file (no envelope, ends with "."); else a sent file
// (envelope first). Lines end in CR LF.
std::string MessageFileText(const std::string& from, const std::string& to,
                        const std::vector<std::string>& noteLines, const std::string& sound,
                        bool received);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& file);
// Every byte value, twice: a sound whose bytes are checked one by one.
std::string SampleSound();
