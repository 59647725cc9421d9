#include "shell/message_sound.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/base64.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t BlockBytes = 64 * 1024;

bool isBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Checks the sound's text block by block: base64 digits and blanks, "=" only where nothing but
// blanks follows, and each CR the one of a line end (before an LF, or the file's last byte).
struct TextCheck {
  bool padding = false;
  bool crPending = false;  // the last byte was a CR: the next must be an LF
};

bool checkBlock(TextCheck& check, std::string_view text) {
  for (const char c : text) {
    if (check.crPending && c != '\n') return false;
    check.crPending = c == '\r';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '=') {
      check.padding = true;
    } else if (check.padding || !isBase64Digit(c)) {
      return false;
    }
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

SoundWrite DecodeMessageSound(std::string_view messageFile, const FileSpan& sound,
                              std::string_view target) {
  const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(NativeReadPath(messageFile).c_str(), "rb"));
  if (!in || sound.end <= sound.begin ||
      std::fseek(in.get(), static_cast<long>(sound.begin), SEEK_SET) != 0) {
    return SoundWrite::Damaged;
  }
  // A sound that is damaged anywhere is told as damaged, even when its file cannot be made; a
  // draft never committed is removed when it goes.
  FileDraft draft;
  bool written = FileDraftOpen(draft, NativePath(target));
  const auto text = std::make_unique<char[]>(BlockBytes);
  const auto bytes = std::make_unique<char[]>(BlockBytes / 4 * 3 + 3);
  TextCheck check;
  Base64Stream stream;
  bool any = false;
  const auto put = [&](std::size_t count) {
    any = any || count > 0;
    written = written && FileDraftWrite(draft, {bytes.get(), count});
  };
  for (std::uint64_t left = sound.end - sound.begin; left > 0;) {
    const std::size_t want = left < BlockBytes ? static_cast<std::size_t>(left) : BlockBytes;
    const std::size_t got = std::fread(text.get(), 1, want, in.get());
    if (got == 0) break;  // the file is shorter than its span: what it holds counts
    left -= got;
    if (!checkBlock(check, {text.get(), got})) return SoundWrite::Damaged;
    put(Base64DecodeBlock(stream, {text.get(), got}, bytes.get()));
  }
  put(Base64DecodeFinish(stream, bytes.get()));
  if (!any) return SoundWrite::Damaged;
  return written && FileDraftCommit(draft, NativePath(target)) ? SoundWrite::Written : SoundWrite::WriteFailed;
}
