#include "shell/compose_spoken.h"

#include <filesystem>
#include <optional>
#include <string>

#include "audio/mp3.h"
#include "audio/record.h"
#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "platform/paths.h"
#include "platform/scoped_switch.h"
#include "platform/tempfile.h"
#include "shell/catalogue.h"
#include "shell/compose_steps.h"
#include "shell/destination.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "widgets/popup.h"

namespace {

// The recording format of a spoken message: 22050 Hz, 16-bit mono through 8 buffers of 8192
// bytes (about 1.5 s of sound, well beyond the 100 ms between two polls).
constexpr int SampleRate = 22050, SampleBits = 16, Channels = 1;
constexpr int BufferCount = 8, BufferSize = 8192;
constexpr unsigned PollIntervalMs = 100;
constexpr int Mp3BitRate = 56;
constexpr std::uintmax_t WavHeaderSize = 44;
// At 22050 Hz one MP3 frame holds 576 samples: a shorter recording makes no sound to send.
constexpr std::uintmax_t SamplesPerFrame = 576;
constexpr std::uintmax_t ShortestRecordingBytes = SamplesPerFrame * SampleBits / 8 * Channels;
constexpr std::uint8_t KeyEnter = 13, KeyEscape = 27;

// A key from the queue; an extended key (0 and its code) answers 0 after its code was taken.
std::uint8_t takeKey() {
  const std::uint8_t key = ConsoleReadKey();
  if (key == 0) ConsoleReadKey();
  return key;
}

// Waits for Enter (true) or Esc (false); other keys are ignored.
bool waitForStart() {
  for (;;) {
    const std::uint8_t key = takeKey();
    if (key == KeyEnter) return true;
    if (key == KeyEscape) return false;
  }
}

// Records into the WAV file until Enter or Esc, encoding the MP3 along as the recorder hands
// its buffers over, so that after the last key only the last frames remain. False when the
// device could not be opened (said with its error number, nothing recorded or encoded);
// otherwise encoded holds the encoder's result, told after the listen question as before.
bool record(const std::string& wav, const std::string& mp3, int& encoded) {
  ConsoleWriteLn();
  const int problem = RecordStart(wav, SampleRate, SampleBits, Channels, BufferCount, BufferSize);
  if (problem != 0) {
    SayMessage("FLPROBLM", 0);
    ConsoleWrite(" ");
    SpeakWriteLn(std::to_string(problem));
    return false;
  }
  Mp3LiveBegin(mp3, SampleRate, Channels, Mp3BitRate);  // a failed begin is answered by the end
  RecordSetSink(Mp3LiveAdd);
  RecordBegin();
  std::uint8_t key = 0;
  while (key != KeyEnter && key != KeyEscape) {
    ConsoleDelay(PollIntervalMs);
    RecordPoll();
    if (ConsoleKeyPressed()) key = takeKey();
  }
  RecordStop();
  encoded = Mp3LiveEnd();
  return true;
}

bool tooShort(const std::string& wav) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(NativePath(wav), error);
  return error || size < WavHeaderSize + ShortestRecordingBytes;
}

// Plays the recording whole (fast mode off) until its end or a key; the last key pressed
// during playback replaces the answer.
std::uint8_t listen(const std::string& wav, std::uint8_t answer) {
  const ScopedSwitch unshortened(WaveFastMode, WaveSetFastMode, false);
  const ScopedSwitch inBackground(WaveNoWait, WaveSetNoWait, true);
  WavePlayFile(wav);
  while (WaveBusy()) ConsoleDelay(10);
  if (ConsoleKeyPressed()) {
    WaveStop();
    while (ConsoleKeyPressed()) answer = takeKey();
  }
  return answer;
}

std::uint8_t askYesNo(std::string_view key) {
  SayMessage(key, 0);
  const std::uint8_t answer = MenuChooseKey("SN");
  ConsoleWriteLn();
  return answer;
}

}  // namespace

void ComposeSpoken(std::string_view destination) {
  if (!EnterMessageDirectory(AccountSettings().messageDir)) {
    SayMessage("FLDIRNAO", 2);
    return;
  }
  const std::string to = destination.empty() ? AskDestination() : std::string(destination);
  if (to.empty()) return;

  SayMessage("FLENTINI", 1);
  // Each way out below, sent or not, removes what these hold: nothing else would ever find them.
  const TempFile wav("WAV"), mp3("MP3");
  if (!waitForStart()) {
    SayMessage("FLDESIST", 1);
    return;
  }
  int encoded = Mp3Ok;
  if (!record(wav.name, mp3.name, encoded)) return;
  if (tooShort(wav.name)) {
    SayMessage("FLGRVCUR", 1);
    return;
  }
  std::uint8_t answer = askYesNo("FLESCUTA");
  if (answer == 'S') answer = listen(wav.name, answer);
  if (answer == KeyEscape) {
    SayMessage("FLGRVCAN", 1);
    return;
  }
  if (encoded != Mp3Ok) {
    SayMessage("FLPRBMP3", 0);
    SpeakWriteLn(std::to_string(encoded));
    ConsoleWriteLn();
    return;
  }
  RemoveFile(wav.name);  // the MP3 holds the recording now
  std::optional<TempFile> note;
  if (askYesNo("FLAGRTXT") == 'S' && !ComposeWriteNote(note.emplace("TXT"))) return;
  ComposeSendAndReport(note ? note->name : std::string(), mp3.name, to);
  while (SpeechBusy()) ConsoleDelay(10);
  ConsoleDelay(1000);
}
