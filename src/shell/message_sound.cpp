#include "shell/message_sound.h"

#include "mail/base64.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

bool isBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The part's text joined, or false when it holds anything but base64 digits, blanks and the
// padding at its very end.
bool joinBase64(const MessageLines& lines, std::string& text) {
  bool padding = false;
  for (const std::string& line : lines) {
    for (const char c : line) {
      if (c == ' ' || c == '\t') continue;
      if (c == '=') {
        padding = true;
      } else if (padding || !isBase64Digit(c)) {
        return false;
      }
    }
    text += line;
  }
  return true;
}

}  // namespace

SoundWrite DecodeMessageSound(const MessageLines& lines, const MessageParts& parts,
                              std::string_view target) {
  std::string text;
  if (!joinBase64(AudioPartLines(lines, parts), text)) return SoundWrite::Damaged;
  const std::string sound = Base64DecodeText(text);
  if (sound.empty()) return SoundWrite::Damaged;

  if (!FileReplaceContents(NativePath(target), sound)) return SoundWrite::WriteFailed;
  return SoundWrite::Written;
}
