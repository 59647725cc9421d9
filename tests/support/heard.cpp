/*
 * Turns the speech trace back into what the user heard, giving catalogue recordings as their
 * texts.
 */
#include "support/heard.h"

#include <algorithm>

#include "shell/message_texts.h"
#include "speech/speech.h"

namespace {

bool isCatalogueKey(std::string_view key) {
  const std::vector<std::string_view> keys = MessageKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::vector<std::string> HeardTexts() {
  std::vector<std::string> texts;
  for (const std::string& entry : SpeechTrace()) {
    if (entry.starts_with("text ")) {
      texts.push_back(entry.substr(5));
    } else if (entry.starts_with("sound ") && isCatalogueKey(std::string_view(entry).substr(6))) {
      // 6 is the length of "sound ". Sounds that are not catalogue keys add nothing to the list.
      texts.push_back(MessageText(std::string_view(entry).substr(6)));
    }
  }
  return texts;
}

long TimesPromptPlayed(std::string_view key) {
  const std::vector<std::string> trace = SpeechTrace();
  // The whole entry must be equal, so a key that merely begins another key is not counted for it.
  return std::count(trace.begin(), trace.end(), "sound " + std::string(key));
}
