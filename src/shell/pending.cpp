/*
 * Gives the pending files one more sending attempt, speaking failures through the same function as
 * the compose flow.
 */
#include "shell/pending.h"

#include "mail/smtp.h"
#include "platform/paths.h"
#include "shell/send.h"
#include "shell/settings.h"
#include "store/message_dir.h"

int SendPendingMessages() {
  int sent = 0;
  for (const std::string& name : ListFiles("*." + std::string(PendingExtension))) {
    // Only normal files: no folders, no hidden files.
    if (name.starts_with('.') || !FileExists(name)) continue;
    const SmtpSendResult result = SendMessageFile(name, AccountSettings());
    SaySendFailure(result);
    if (result != SmtpSendResult::Sent) continue;
    // A sent a.CPR becomes a.CPR.ENV, which the listing pattern no longer matches, so it is not
    // sent again.
    RenameFile(name, name + "." + std::string(SentExtension));
    ++sent;
  }
  return sent;
}
