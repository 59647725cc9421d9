#include "shell/message_sound.h"

#include <filesystem>
#include <fstream>

#include "mail/base64.h"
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

  const std::string path = NativePath(target);
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(sound.data(), static_cast<std::streamsize>(sound.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return SoundWrite::WriteFailed;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return SoundWrite::WriteFailed;
  }
  return SoundWrite::Written;
}
