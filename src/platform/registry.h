#pragma once
// The registry values the program reads, answered from the Linux desktop's conventions.

#include <optional>
#include <string>
#include <string_view>

// The value at keyPath\valueName under the current user, or nothing. Answers the
// application-data folder (the XDG config folder, as Windows-1252 text); every other value is
// "not found".
std::optional<std::string> RegistryLookup(bool currentUser, std::string_view keyPath,
                                          std::string_view valueName);
// The folder that holds the system-wide copy of the suite settings ($TECORA_SYSDIR, default
// /etc/tecora), as Windows-1252 text.
std::string SystemFolder();
