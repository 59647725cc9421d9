#include "shell/monitor.h"

#include "console/keyboard.h"
#include "console/window.h"
#include "mail/channel.h"
#include "mail/pop3.h"
#include "shell/catalogue.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"

int MonitorIntervalMs = 60000;

namespace {

constexpr unsigned PauseStepMs = 200;

void writeCount(long count) { ConsoleWriteLn(std::to_string(count)); }

void announceStored() { SpeechBeeps(3); }

// A failed start: the connection goes, the reason is said and Enter awaited.
void giveUp(std::string_view key) {
  PopHangUp();
  SayMessage(key, 2);
  WaitForEnter(1);
}

}  // namespace

void ReportPopRefusal(std::string_view command, std::string_view statusLine) {
  ShowServerText("FLERRPOP", {command, statusLine});
}

void MonitorMailbox() {
  const Account& account = AccountSettings();
  if (!EnterMessageDirectory(account.messageDir)) {
    SayMessage("FLDIRNAO", 2);
    return;
  }
  PopSetRefusalHandler(ReportPopRefusal);
  PopSetCountHandler(writeCount);
  SayMessage("FLMONIT", 2);
  while (!ConsoleKeyPressed()) {
    // A server reached whose TLS failed (its certificate) is told apart from one not reached.
    if (!PopConnect(account)) return giveUp(NetLastFailure() == NetFailure::Tls ? "FLERRTLS" : "FLSRVNAO");
    if (!PopLogin(account)) return giveUp("FLERRCNT");
    if (!ConsoleKeyPressed()) ScanMailbox(announceStored);
    PopQuit();
    for (int waited = 0; waited < MonitorIntervalMs; waited += PauseStepMs) {
      ConsoleDelay(PauseStepMs);
      if (ConsoleKeyPressed()) return;
    }
  }
}
