#include "shell/pending.h"

#include <filesystem>

#include "mail/smtp.h"
#include "platform/paths.h"
#include "store/message_dir.h"

int SendPendingMessages() {
  int sent = 0;
  for (const std::string& name : ListFiles("*." + std::string(PendingExtension))) {
    // Only normal files: no folders, no hidden files.
    if (name.starts_with('.') || !FileExists(name) || !SendMessageFile(name)) continue;
    std::error_code error;
    std::filesystem::rename(NativePath(name), NativePath(name + "." + std::string(SentExtension)), error);
    ++sent;
  }
  return sent;
}
