#pragma once
// A stand-in for an external program: a script that records where it ran and its arguments.

#include <filesystem>
#include <string>

// Writes the script at file (creating its folder) and makes it executable; returns file.
std::filesystem::path WriteEchoProgram(const std::filesystem::path& file);

// What a file holds once it exists: the script writes "<its path>.out" whole, by rename, with
// its working folder on the first line and an argument a line. Empty when nothing came in 5 s.
std::string WaitForFile(const std::filesystem::path& file);
