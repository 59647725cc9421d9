#pragma once
// Helpers for the Portuguese voice's tests: Windows-1252 texts from UTF-8 literals, data files
// written into a folder of the test's own, and the voice's real data loaded from the source tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 -> Windows-1252 (the voice's encoding) and back, for readable expectations.
std::string Cp(std::string_view utf8);
std::string Utf(std::string_view cp1252);
std::vector<std::string> Utf(const std::vector<std::string>& lines);

// A fresh folder for this test process (removed at exit).
std::filesystem::path ScratchFolder();
// Writes utf8 text converted to Windows-1252 into the scratch folder; returns the path.
std::string WriteCp1252File(std::string_view name, std::string_view utf8);

// The voice's data folder in the source tree (data/portug/).
std::string SourceDataFolder();
// Loads the four real data files and a diphone list holding every pair of the inventory.
void LoadRealVoice();
// Every name of the inventory, "_" last.
const std::vector<std::string>& InventoryNames();
