#include "player.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "platform/mp3_decoder.h"
#include "platform/screen.h"
#include "speech/speech.h"

namespace {

constexpr int QueueDepth = 4;            // blocks handed to the device ahead of the one playing
constexpr int BlocksPerSecond = 10;      // 100 ms blocks: a key takes effect at once anyway
constexpr int SeekSeconds = 5;
constexpr int VolumeStep = 10, MaxVolume = 200;
constexpr std::uint8_t KeySpace = ' ', KeyEscape = 27;
constexpr std::uint8_t ExtendedHome = 71, ExtendedUp = 72, ExtendedLeft = 75, ExtendedRight = 77,
                       ExtendedDown = 80;
constexpr int StatusRow = 6;

struct Block {
  std::vector<std::int16_t> samples;
  std::int64_t start = 0;  // the first frame it holds
  std::int64_t frames = 0;
};

std::array<Block, QueueDepth> blocks;
std::array<std::atomic<bool>, QueueDepth> blockDone;
std::deque<int> queued;  // blocks with the device, oldest first

Mp3Format format;
std::int64_t head = 0;       // the frame the listener is at
std::int64_t decodedTo = 0;  // the frame the next block starts at
int volume = 100;
bool paused = false;
std::vector<std::string> trace;
std::string traceFile;
long shownSecond = -1;

void blockFinished(std::intptr_t block) { blockDone[static_cast<std::size_t>(block)] = true; }

std::string seconds(std::int64_t frame) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(frame) / format.rate);
  return text;
}

void note(const std::string& entry) {
  trace.push_back(entry);
  if (traceFile.empty()) return;
  std::ofstream(traceFile, std::ios::app) << entry << '\n';
}

std::string clock(long totalSeconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%ld:%02ld", totalSeconds / 60, totalSeconds % 60);
  return text;
}

void showStatus() {
  const long second = static_cast<long>(head / format.rate);
  ConsoleGotoXY(1, StatusRow);
  ConsoleWrite((paused ? "Pausa " : "Tocando ") + clock(second) + " de " +
               clock(static_cast<long>(format.frames / format.rate)) + "   Volume " +
               std::to_string(volume) + "%");
  ConsoleClearToEol();
  shownSecond = second;
}

// The blocks the device has finished leave the queue; the head follows them.
void collectFinished() {
  while (!queued.empty() && blockDone[static_cast<std::size_t>(queued.front())]) {
    const Block& block = blocks[static_cast<std::size_t>(queued.front())];
    head = block.start + block.frames;
    queued.pop_front();
  }
}

// Drops what the device still holds; playing goes on from the head.
void dropQueued() {
  collectFinished();
  if (!queued.empty()) head = blocks[static_cast<std::size_t>(queued.front())].start;
  AudioOutReset();
  queued.clear();
  decodedTo = head;
  Mp3DecoderSeek(head);
}

void moveTo(std::int64_t frame) {
  dropQueued();
  head = std::clamp<std::int64_t>(frame, 0, format.frames);
  decodedTo = head;
  Mp3DecoderSeek(head);
}

void scale(std::vector<std::int16_t>& samples) {
  if (volume == 100) return;
  for (std::int16_t& sample : samples) {
    const long scaled = static_cast<long>(sample) * volume / 100;
    sample = static_cast<std::int16_t>(std::clamp<long>(scaled, INT16_MIN, INT16_MAX));
  }
}

// Keeps the device's queue full; false once the file is decoded to its end.
bool fillQueue() {
  const std::size_t framesPerBlock = static_cast<std::size_t>(std::max(1, format.rate / BlocksPerSecond));
  while (static_cast<int>(queued.size()) < QueueDepth) {
    int free = 0;
    while (std::find(queued.begin(), queued.end(), free) != queued.end()) ++free;
    Block& block = blocks[static_cast<std::size_t>(free)];
    block.samples.resize(framesPerBlock * static_cast<std::size_t>(format.channels));
    const std::size_t got = Mp3DecoderRead(block.samples.data(), framesPerBlock);
    if (got == 0) return false;
    block.samples.resize(got * static_cast<std::size_t>(format.channels));
    scale(block.samples);
    block.start = decodedTo;
    block.frames = static_cast<std::int64_t>(got);
    decodedTo += block.frames;
    blockDone[static_cast<std::size_t>(free)] = false;
    queued.push_back(free);
    AudioOutWrite(free, reinterpret_cast<const std::uint8_t*>(block.samples.data()),
                  block.samples.size() * sizeof(std::int16_t));
  }
  return true;
}

enum class KeyResult { Go, Close };

KeyResult handleKey() {
  std::uint8_t key = ConsoleReadKey();
  std::uint8_t extended = 0;
  if (key == 0) extended = ConsoleReadKey();
  const std::int64_t step = static_cast<std::int64_t>(SeekSeconds) * format.rate;
  if (key == KeyEscape) {
    dropQueued();
    note("stop " + seconds(head));
    return KeyResult::Close;
  }
  if (key == KeySpace) {
    if (!paused) dropQueued();
    paused = !paused;
    note((paused ? "pause " : "play ") + seconds(head));
  } else if (key == 0 && (extended == ExtendedLeft || extended == ExtendedRight || extended == ExtendedHome)) {
    dropQueued();
    const std::int64_t target = extended == ExtendedHome ? 0 : head + (extended == ExtendedLeft ? -step : step);
    moveTo(target);
    note("seek " + seconds(head));
  } else if (key == 0 && (extended == ExtendedUp || extended == ExtendedDown)) {
    volume = std::clamp(volume + (extended == ExtendedUp ? VolumeStep : -VolumeStep), 0, MaxVolume);
    dropQueued();  // the queued blocks were scaled for the old volume
    note("volume " + std::to_string(volume));
  }
  showStatus();
  return KeyResult::Go;
}

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The announcement's first part, which needs no length: "Folimo de <sender>, " or "Folimo, ".
std::string announcedSender(std::string_view sender) {
  return (sender.empty() ? std::string("Folimo") : "Folimo de " + std::string(sender)) + ", ";
}

std::string durationInWords(long totalSeconds) {
  const long minutes = totalSeconds / 60;
  const long rest = totalSeconds % 60;
  std::string duration;
  if (minutes > 0) duration = plural(minutes, "minuto", "minutos");
  if (rest > 0 || minutes == 0) {
    duration += (minutes > 0 ? " e " : "") + plural(rest, "segundo", "segundos");
  }
  return duration;
}

void reset() {
  trace.clear();
  queued.clear();
  head = decodedTo = 0;
  volume = 100;
  paused = false;
  shownSecond = -1;
}

}  // namespace

std::string PlayerAnnouncement(std::string_view sender, long totalSeconds) {
  return announcedSender(sender) + durationInWords(totalSeconds);
}

int PlayerRun(const std::string& file, std::string_view sender) {
  reset();
  ScreenNoteFocus();
  ConsoleSetTitle(sender.empty() ? std::string("Sonareta") : "Sonareta - Folimo de " + std::string(sender));
  if (!Mp3DecoderOpen(file, format)) {
    ConsoleOpen();
    ScreenTakeFocus();
    SpeakWriteLn("N\xE3o consegui ler o som deste folimo.");
    while (SpeechBusy()) ConsoleDelay(10);
    ScreenReturnFocus();
    return PlayerBadSound;
  }
  // Who the message is from is said at once, before the window opens (a few tenths of a second
  // that the voice plays through) and before the length, which may need a scan of the whole
  // file (about 0.1 s for 4 MB), heard as part of the pause after the comma.
  const std::string opening = announcedSender(sender);
  SpeakText(opening);
  ConsoleOpen();
  ScreenTakeFocus();
  ConsoleWrite(opening);
  format.frames = Mp3DecoderLength();
  SpeakWriteLn(durationInWords(std::lround(static_cast<double>(format.frames) / format.rate)));
  ConsoleWriteLn();
  ConsoleWriteLn("Espa\xE7o: pausa e continua.  Setas esquerda e direita: 5 segundos.  Home: do in\xED" "cio.");
  ConsoleWriteLn("Setas acima e abaixo: volume.  Esc: fecha.");
  while (SpeechBusy()) ConsoleDelay(10);
  // The sound takes the device over from the voice.
  const int device = WaveDeviceId();
  WaveFinish();
  AudioOutOpen(device, format.rate, 16, format.channels, blockFinished);
  note("start " + seconds(head));
  showStatus();

  bool decoding = true;
  for (;;) {
    if (paused) {
      if (handleKey() == KeyResult::Close) break;
      decoding = true;
      continue;
    }
    if (ConsoleKeyPressed()) {
      if (handleKey() == KeyResult::Close) break;
      decoding = true;
      continue;
    }
    if (decoding) decoding = fillQueue();
    collectFinished();
    if (!decoding && queued.empty()) {
      note("end " + seconds(head));
      break;
    }
    if (head / format.rate != shownSecond) showStatus();
    ConsoleDelay(10);
  }
  AudioOutClose();
  Mp3DecoderClose();
  ScreenReturnFocus();
  return PlayerPlayed;
}

std::vector<std::string> PlayerTrace() { return trace; }

void PlayerSetTraceFile(const std::string& path) { traceFile = path; }
