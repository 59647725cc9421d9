#include "shell/counts.h"

#include <utility>

#include "console/window.h"
#include "shell/catalogue.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"

void ShowMessageCounts() {
  if (!EnterMessageDirectory(AccountSettings().messageDir)) {
    SayMessage("FLDIRNAO", 2);
    return;
  }
  int unread = CountFiles(UnreadExtension);
  int pending = CountFiles(PendingExtension);
  int read = CountFiles(ReadExtension);
  int sent = CountFiles(SentExtension);
  int all = CountFiles("*");
  ConsoleWriteLn();
  SayMessage("FLEXISTM", 0);
  ConsoleWriteLn();
  const std::pair<int, std::string_view> lines[] = {
      {unread, "FLNAOLID"}, {pending, "FLPENDEN"}, {sent, "FLENVIDO"}, {read, "FLLIDOS"}};
  for (const auto& [count, key] : lines) {
    SpeakNumber(count);
    SayMessage(key, 0);
    ConsoleWriteLn();
  }
  SpeakNumber(all);
  SayMessage("FLMSGTOT", 2);
  WaitForEnter(0);
}
