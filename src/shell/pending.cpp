#include "shell/pending.h"

#include "mail/smtp.h"
#include "platform/paths.h"
#include "shell/send.h"
#include "shell/server_wait.h"
#include "shell/settings.h"
#include "store/message_dir.h"
#include "store/sent_journal.h"

int SendPendingMessages() {
  const SpokenServerWaits spoken;
  int sent = 0;
  for (const std::string& name : ListFiles("*." + std::string(PendingExtension))) {
    // Only normal files: no folders, no hidden files.
    if (name.starts_with('.') || !FileExists(name)) continue;
    const std::string sentName = name + "." + std::string(SentExtension);
    // Accepted before, but its file could not be marked then: only the mark is tried again.
    if (SentJournalHolds(name)) {
      const SentMark mark = SentJournalMarkSent(name, sentName);
      SaySentMark(mark);
      sent += mark == SentMark::Marked;
      continue;
    }
    // A file of an earlier version gets its Message-ID before its first try, the same for all.
    AddMissingMessageId(name, AccountSettings());
    SentMark mark = SentMark::Marked;
    const SmtpSendResult result =
        SendMessageFile(name, AccountSettings(), [&] { mark = SentJournalMarkSent(name, sentName); });
    SaySendFailure(result);
    // Esc stops the retry: the files not yet tried stay pending too.
    if (result == SmtpSendResult::Cut) break;
    if (result != SmtpSendResult::Sent) continue;
    SaySentMark(mark);
    ++sent;
  }
  return sent;
}
