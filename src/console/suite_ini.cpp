#include "console/suite_ini.h"

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr std::string_view IniName = "Tecora.ini";
// Enough for any honest chain of shorthands; a "PGMTECORA" that names itself stops here.
constexpr int MaxExpansions = 16;

bool legacyMode = true;
int pgmTecoraDepth = 0;

std::string systemIniPath() { return SystemFolder() + "\\" + std::string(IniName); }

std::string programFolder() { return Cp1252FromUtf8(ExecutableFolder()); }

// The folder that "@\" stands for: "PGMTECORA" as written, or the program's folder when that is
// empty or itself begins with "@". Read unexpanded, so a value that names itself cannot recurse.
std::string suiteProgramFolder() {
  std::string folder;
  if (pgmTecoraDepth == 0) {
    ++pgmTecoraDepth;
    folder = SuiteIniRead("TECORA", "PGMTECORA");
    --pgmTecoraDepth;
  }
  if (folder.empty() || folder.front() == '@') return programFolder();
  return folder;
}

}  // namespace

std::string SuiteIniFolder() {
  std::string appData;
  RegistryReadString(RegistryRoot::CurrentUser,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData",
                     appData);
  std::string folder = appData + "\\Tecora";
  if (!FileExists(folder + "\\" + std::string(IniName)) && FileExists(systemIniPath())) {
    return SystemFolder();
  }
  return folder;
}

std::string SuiteIniPath() { return SuiteIniFolder() + "\\" + std::string(IniName); }

std::string SuiteIniRead(std::string_view section, std::string_view key) {
  std::string value = IniReadString(SuiteIniPath(), section, key);
  if (value.empty() && legacyMode) value = IniReadString(systemIniPath(), section, key);
  if (pgmTecoraDepth > 0) return value;
  for (int expansions = 0; expansions < MaxExpansions; ++expansions) {
    if (value == "@") return programFolder();
    if (std::size_t at = value.find("@@\\"); at != std::string::npos) {
      value.replace(at, 2, SuiteIniFolder());
    }
    std::size_t at = value.find("@\\");
    if (at == std::string::npos) break;
    value.replace(at, 1, suiteProgramFolder());
  }
  return value;
}

void SuiteIniWrite(std::string_view section, std::string_view key, std::string_view value) {
  // The user's copy holds the password: the user's alone, even when an older one was not. The
  // system copy is there for every user and keeps its permissions.
  const std::string path = SuiteIniPath();
  IniWriteString(path, section, key, value, path == systemIniPath() ? FileAccess::Kept : FileAccess::Private);
  if (legacyMode && FileExists(systemIniPath())) {
    IniWriteString(systemIniPath(), section, key, value);
  }
}

void SuiteIniSetLegacyMode(bool on) { legacyMode = on; }

bool RegistryReadString(RegistryRoot root, std::string_view path, std::string& value) {
  std::size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos) return false;
  auto found = RegistryLookup(root == RegistryRoot::CurrentUser, path.substr(0, cut),
                              path.substr(cut + 1));
  if (!found) return false;
  value = *found;
  return true;
}

std::optional<int> SuiteIniReadNumber(std::string_view section, std::string_view key) {
  return ParseWholeNumber(SuiteIniRead(section, key));
}
