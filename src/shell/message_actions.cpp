#include "shell/message_actions.h"

#include <cstdint>
#include <string>

#include "console/window.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/catalogue.h"
#include "shell/compose_spoken.h"
#include "shell/compose_text.h"
#include "shell/message_sound.h"
#include "speech/speech.h"
#include "store/message_file.h"
#include "widgets/line_editor.h"
#include "widgets/popup.h"

namespace {

constexpr std::string_view SoundExtension = ".MP3";

bool confirmed(std::string_view questionKey) {
  SayMessage(questionKey, 0);
  const std::uint8_t answer = MenuChooseKey("S|N");
  ConsoleWriteLn();
  return answer == 'S';
}

std::string withSoundExtension(std::string name) {
  const bool hasIt = name.size() >= SoundExtension.size() &&
                     EqualIgnoringCase(std::string_view(name).substr(name.size() - SoundExtension.size()),
                                       SoundExtension);
  if (!hasIt) name += SoundExtension;
  return name;
}

}  // namespace

void DeleteMessage(std::string_view fileName) {
  if (fileName.empty()) return;
  ConsoleWriteLn(fileName);
  if (!confirmed("FLCNFREM")) return;
  SayMessage(RemoveFile(fileName) ? "FLREMOVI" : "FLNREMOV", 0);
  SpeakWriteLn(fileName);
}

void SaveMessageSound(std::string_view fileName) {
  LoadedMessage message;
  if (!LoadMessage(fileName, message)) {
    SayMessage("FLERRLER", 1);
    return;
  }
  if (message.parts.audio < 0) {
    SayMessage("FLSEMAUD", 1);
    return;
  }
  SayMessage("FLQNOMEC", 1);
  std::string name(TrimBlanks(ReadLineSpoken()));
  if (name.empty()) {
    SayMessage("FLDESIST", 1);
    return;
  }
  name = withSoundExtension(std::move(name));
  if (FileExists(name) && !confirmed("FLJAEXIS")) {
    SayMessage("FLDESIST", 1);
    return;
  }
  SayMessage(DecodeMessageSound(fileName, message.sound, name) == SoundWrite::Written ? "FLOK" : "FLERRGRV", 1);
}

void ReplyToMessage(std::string_view fileName) {
  LoadedMessage message;
  if (!LoadMessage(fileName, message)) {
    SayMessage("FLERRLER", 1);
    return;
  }
  std::string address = HeaderValue(message.lines, "Reply-to:");
  if (address.empty()) address = HeaderValue(message.lines, "From:");
  SayMessage("FLRESPA", 1);
  SpeakWriteLn(address);
  ConsoleWriteLn();
  if (confirmed("FLFALGRV")) {
    ComposeSpoken(address);
  } else {
    ComposeText(address);
  }
}
