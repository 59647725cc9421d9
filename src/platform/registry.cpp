/*
 * Answers settings lookups from environment variables: one key and value pair is recognised, and
 * folder paths leave converted to Windows-1252.
 */
#include "platform/registry.h"

#include <cstdlib>

#include "platform/text.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::string> RegistryLookup(bool currentUser, std::string_view keyPath,
                                          std::string_view valueName) {
  if (currentUser &&
      EqualIgnoringCase(keyPath, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders") &&
      EqualIgnoringCase(valueName, "AppData")) {
    std::string config = environment("XDG_CONFIG_HOME");
    // An empty variable counts as unset, so a HOME of "/home/x" gives "/home/x/.config".
    if (config.empty()) config = environment("HOME") + "/.config";
    return Cp1252FromUtf8(config);
  }
  return std::nullopt;
}

std::string SystemFolder() {
  std::string folder = environment("TECORA_SYSDIR");
  return Cp1252FromUtf8(folder.empty() ? "/etc/tecora" : folder);
}
