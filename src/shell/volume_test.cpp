/*
 * Measures the microphone's loudest level over a fixed time while drawing a live bar, then speaks
 * it as a percentage, with a warning when it is too low or clipping. VolumeTest prompts and
 * reports, MeasurePeak records block by block and keeps the maximum, and both draw through
 * ShowLevelBar.
 */
#include "shell/volume_test.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "audio/record.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "shell/catalogue.h"
#include "speech/speech.h"

namespace {

// The block reader's format: 8-bit samples centred on 128, so a level is at most 128.
constexpr int MeasureRate = 11025;
constexpr int MeasureBits = 8;
constexpr int MeasureBlockSize = 1024;
constexpr int MeasureSeconds = 10;
constexpr int BarWidth = 64;
constexpr int MaxLevel = 128;
constexpr int TooLow = 30;     // below it, the peak is too low
constexpr int Clipping = 126;  // above it, the sound is clipping
constexpr int ResultColor = 14;
constexpr int NormalColor = 7;
constexpr unsigned PauseAfterResult = 2000;

void waitForSpeech() {
  while (SpeechBusy()) ConsoleDelay(10);
}

// Sample 0 gives 128 and sample 255 gives 127, so only the lower side reaches the maximum; a count
// of 0 gives level 0.
int blockLevel(const std::uint8_t* samples, int count) {
  int level = 0;
  for (int i = 0; i < count; ++i) level = std::max(level, std::abs(samples[i] - 128));
  return level;
}

}  // namespace

std::string LevelBar(int level) {
  // Level 30 gives 15 marks and 49 dots. The fixed width of 64 lets each bar cover the one before
  // it after the carriage return.
  const int marks = std::clamp(level, 0, MaxLevel) / 2;
  std::string bar(static_cast<std::size_t>(marks), '@');
  bar.append(static_cast<std::size_t>(BarWidth - marks), '.');
  return bar;
}

void ShowLevelBar(int level) { ConsoleWrite(LevelBar(level) + "\r"); }

int MeasurePeak(int seconds) {
  const int error = MicBlockOpen(MeasureRate, MeasureBits, 1, MeasureBlockSize);
  if (error != 0) {
    SayMessage("FLPROBLM", 2);
    SpeakNumber(error);
    ConsoleWriteLn();
    std::string line;
    ConsoleReadLine(line, 2);
    return MeasureFailed;
  }
  ShowLevelBar(0);
  // Rounded to the nearest whole block: 108 blocks for 10 seconds.
  const int blocks = (seconds * MeasureRate + MeasureBlockSize / 2) / MeasureBlockSize;
  std::array<std::uint8_t, MeasureBlockSize> block;
  int peak = 0;
  for (int i = 0; i < blocks; ++i) {
    const int level = blockLevel(block.data(), MicBlockRead(block.data()));
    ShowLevelBar(level);
    peak = std::max(peak, level);
  }
  MicBlockClose();
  return peak;
}

void VolumeTest() {
  ConsoleWriteLn();
  SayMessage("FLMEDVOL", 2);
  SayMessage("FLFALE", 2);
  // Recording starts only after the prompt has been spoken, or the microphone could pick it up and
  // raise the peak.
  waitForSpeech();
  const int level = MeasurePeak(MeasureSeconds);
  if (level == MeasureFailed) return;
  ConsoleSetTextColor(ResultColor);
  // The last bar drawn shows the last block; this one shows the peak.
  ShowLevelBar(level);
  ConsoleWrite("\r\n\r\n");
  SayMessage("FLVOLUME", 0);
  // Whole-number division: a peak of 100 gives 78 percent, 128 gives 100.
  SpeakNumber(level * 100 / MaxLevel);
  SayMessage("FLPORCEN", 1);
  ConsoleSetTextColor(NormalColor);
  // Peaks of exactly 30 and 126 pass without a warning.
  if (level < TooLow) SayMessage("FLMUIBAI", 1);
  else if (level > Clipping) SayMessage("FLMUIALT", 1);
  waitForSpeech();
  ConsoleDelay(PauseAfterResult);
}
