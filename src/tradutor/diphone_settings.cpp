/*
 * Reads the two folder settings, cut to their maximum or replaced by defaults, and opens the voice
 * with them; the letters folder can also be asked for while no voice is open.
 */
#include "tradutor/diphone_settings.h"

#include "console/suite_ini.h"
#include "platform/paths.h"
#include "tradutor/diphone.h"

namespace {

constexpr std::size_t FolderMax = 80;
constexpr const char* DefaultLetters = "c:\\kalimu\\som\\letras";
constexpr const char* DefaultDiphones = "c:\\kalimu\\som\\difones";

std::string folderSetting(const char* key, const char* fallback) {
  std::string folder = SuiteIniRead("TRADUTOR", key);
  if (folder.size() > FolderMax) folder.resize(FolderMax);
  return folder.empty() ? fallback : folder;
}

}  // namespace

int DiphoneInit() {
  return DiphoneOpen(folderSetting("DIRLETRAS", DefaultLetters), folderSetting("DIRDIFONES", DefaultDiphones));
}

std::string DiphoneLettersFolder() {
  std::string open = DiphoneOpenLettersFolder();
  // The open voice's folder goes first, since the setting may have changed meanwhile.
  return open.empty() ? WithTrailingSeparator(folderSetting("DIRLETRAS", DefaultLetters)) : open;
}
