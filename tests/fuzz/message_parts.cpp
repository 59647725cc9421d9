// A stored message read back: the parts found lie inside the message, the text lines are a run
// of its lines and the sound lies inside the file; the header read from the file's first bytes is the one its
// lines give, so a person named in its From line is found; a decoded sound is never larger than
// its base64 allows.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/text.h"
#include "shell/message_sound.h"
#include "store/message_file.h"

namespace {

// Whether part is the run of lines that begins at index start.
bool runOf(const MessageLines& lines, const MessageLines& part, int start) {
  if (part.empty()) return true;
  if (start < 0 || static_cast<std::size_t>(start) + part.size() > lines.size()) return false;
  return std::equal(part.begin(), part.end(), lines.begin() + start);
}

void checkParts(const std::string& file, const LoadedMessage& message, std::size_t fileSize) {
  const MessageLines& lines = message.lines;
  const MessageParts& parts = message.parts;
  const int count = static_cast<int>(lines.size());
  FuzzCheck(parts.text >= -1 && parts.text <= count, "the text part begins inside the message");
  FuzzCheck(parts.audio >= -1 && parts.audio <= count, "the audio part begins inside the message");

  const MessageLines text = TextPartLines(lines, parts);
  FuzzCheck(runOf(lines, text, parts.text), "the text part is a run of the message's lines");
  for (const std::string& line : text) {
    FuzzCheck(line != parts.delimiter && line != parts.delimiter + "--", "the text part ends at a delimiter");
  }
  const FileSpan& span = message.sound;
  FuzzCheck(span.begin <= span.end && span.end <= fileSize, "the sound lies inside the file");

  const std::string sound = FuzzScratchFolder() + "/sound.mp3";
  if (DecodeMessageSound(file, span, sound) == SoundWrite::Written) {
    FuzzCheck(std::filesystem::file_size(sound) <= (span.end - span.begin) / 4 * 3 + 2,
              "a sound is at most 3/4 of its base64");
  }
}

// The lines before the first empty one, and the person in the first From line among them.
void checkHeader(const std::string& file, const MessageLines& lines, std::string_view input) {
  for (const std::string& line : lines) {
    if (line.empty()) break;
    std::string upper(line.substr(0, 5));
    for (char& c : upper) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
    if (upper != "FROM:") continue;
    // A piece of the line chosen by the input.
    const std::size_t from = 5 + input.size() % (line.size() - 4);
    const std::string person = line.substr(from, input.size() % 7);
    FuzzCheck(MatchesPerson(file, person), "a person named in the From line is found");
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);
  const std::string file = FuzzScratchFolder() + "/message.REC";
  std::ofstream(file, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  LoadedMessage message;
  FuzzCheck(LoadMessage(file, message), "a message file is read");
  checkParts(file, message, input.size());
  checkHeader(file, message.lines, input);
  return 0;
}
