#pragma once
// The suite settings file "Tecora.ini": where it is, reading values with the folder shorthands
// ("@", "@\", "@@\") expanded, and writing them (also to the system copy in legacy mode).

#include <optional>
#include <string>
#include <string_view>

std::string SuiteIniFolder();  // without a trailing separator
// The settings file itself: "Tecora.ini" in that folder.
std::string SuiteIniPath();
std::string SuiteIniRead(std::string_view section, std::string_view key);
void SuiteIniWrite(std::string_view section, std::string_view key, std::string_view value);
// A setting that is a whole number (blanks around it allowed); empty when absent or not one.
std::optional<int> SuiteIniReadNumber(std::string_view section, std::string_view key);
void SuiteIniSetLegacyMode(bool on);  // set by the speech front-end from "LEGADO"

enum class RegistryRoot { CurrentUser, LocalMachine };
// Reads a string value ("key\path\ValueName"); false leaves value unchanged.
bool RegistryReadString(RegistryRoot root, std::string_view path, std::string& value);
