#include "shell/server_wait.h"

#include <cstdint>

#include "console/keyboard.h"
#include "mail/channel.h"
#include "mail/smtp.h"
#include "shell/catalogue.h"

namespace {

// Takes every key typed during the wait; true when Esc was among them.
bool escapeTyped() {
  bool escape = false;
  while (ConsoleKeyPressed()) {
    const std::uint8_t key = ConsoleReadKey();
    if (key == 0 && ConsoleKeyPressed()) {
      ConsoleReadKey();  // the extended code: no extended key cuts the wait
    } else {
      escape = escape || key == KeyByteEscape;
    }
  }
  return escape;
}

bool answerWait(NetWaitNews news) {
  if (news == NetWaitNews::Keys && escapeTyped()) return true;
  SayMessage(SmtpWaitingFor() == SmtpWait::Confirmation ? "FLAGCONF" : "FLAGUSRV", 1);
  return false;
}

}  // namespace

SpokenServerWaits::SpokenServerWaits() { NetSetWaitSlot(answerWait); }

SpokenServerWaits::~SpokenServerWaits() { NetSetWaitSlot(nullptr); }
