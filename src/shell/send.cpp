#include "shell/send.h"

#include <string>

#include "console/window.h"
#include "mail/smtp.h"
#include "platform/paths.h"
#include "shell/catalogue.h"
#include "shell/server_wait.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "store/sent_journal.h"
#include "widgets/popup.h"

namespace {

// What the server answered, when it answered: said before the failure it caused.
void sayServerReply() {
  if (!LastSmtpReply().empty()) ShowServerText("LPSRVNGO", {LastSmtpReply()});
}

}  // namespace

void SaySendFailure(SmtpSendResult result) {
  switch (result) {
    case SmtpSendResult::Sent:
      return;
    case SmtpSendResult::NoConnection:
      SayMessage("FLERRCON", 1);
      break;
    case SmtpSendResult::TlsFailed:
      sayServerReply();
      SayMessage("FLERRTLS", 1);
      break;
    case SmtpSendResult::LoginRefused:
      sayServerReply();
      SayMessage("FLERRLGN", 1);
      break;
    case SmtpSendResult::SenderRefused:
      sayServerReply();
      SayMessage("FLRECREM", 1);
      break;
    case SmtpSendResult::RecipientRefused:
      sayServerReply();
      SayMessage("FLRECDST", 0);
      SpeakWriteLn(" " + SmtpRefusedRecipient());
      break;
    case SmtpSendResult::MessageRefused:
      sayServerReply();
      SayMessage("FLRECFOL", 1);
      break;
    case SmtpSendResult::ReplyLost:
      // The server may hold the message: it stays pending, and its retry carries the same
      // Message-ID, so that the recipient can tell the copies for one message.
      SayMessage("FLNAOCNF", 1);
      break;
    case SmtpSendResult::Unreadable:
      SayMessage("FLERRLER", 1);
      break;
    case SmtpSendResult::Cut:
      SayMessage("FLINTERR", 1);
      break;
  }
  SayMessage("FLCONTPE", 1);
}

bool SendMessage(std::string_view noteFile, std::string_view soundFile, std::string_view destination) {
  SetHeloName("ZORP");
  SayMessage("FLCNFENV", 0);
  std::uint8_t answer = MenuChooseKey("SN");
  ConsoleWriteLn();
  if (answer != 'S' && answer != 's') {
    SayMessage("FLDESIST", 1);
    return false;
  }
  SayMessage("FLENVIAN", 1);
  const Account& account = AccountSettings();
  std::string pending = ComposeMessageFile(noteFile, soundFile, destination, account);
  if (pending.empty()) {
    // The note and the sound stay where they are: nothing else holds them yet.
    SayMessage("FLERRGRV", 1);
    return false;
  }
  SentMark mark = SentMark::Marked;
  const SmtpSendResult result = [&] {
    const SpokenServerWaits spoken;
    return SendMessageFile(pending, account, [&] {
      std::string stem = pending.substr(0, pending.size() - PendingExtension.size() - 1);
      mark = SentJournalMarkSent(pending, FreeFileStem(stem, {SentExtension}) + "." + std::string(SentExtension));
    });
  }();
  SaySendFailure(result);
  const bool sent = result == SmtpSendResult::Sent;
  if (sent) SaySentMark(mark);
  if (!sent) WaitForEnter(1);
  RemoveFile(noteFile);
  RemoveFile(soundFile);
  return sent;
}

void SaySentMark(SentMark mark) {
  if (mark != SentMark::Marked) SayMessage("FLNMARCA", 1);
}
