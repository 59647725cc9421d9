// espeak-ng as the engine of the SAPI 5 kinds: voice numbers and rates, speaking into the
// engine's own stream (SDL's dummy device plays in real time), stop, speaking into a WAV file,
// and bad input.

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sample_stream.h"
#include "support/flow.h"
#include "tradutor/sapi5_espeak.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Each test starts the engine itself, since the arguments of Sapi5Start are part of what is
// tested. TearDown stops and finishes it before the recording ends, also when a test has finished
// it already.
class Sapi5Test : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // Instant playback is switched off because the tests compare elapsed time with the samples
    // played.
    SampleStreamUseInstant(false);
    SampleStreamRecordStart();
  }
  void TearDown() override {
    Sapi5Stop();
    Sapi5Finish();
    SampleStreamRecordStop();
    FlowTest::TearDown();
  }
  // Waits as the front-end does, with a generous bound.
  static bool waitUntilSilent(std::chrono::seconds bound = 20s) {
    // A false result means that the engine was still busy when the bound ran out, so a hang
    // becomes a failed check.
    Clock::time_point end = Clock::now() + bound;
    while (Sapi5Busy())
      if (Clock::now() > end) return false;
    return true;
  }
};

// Rates run from -10 to 10, giving 80 to 450 words per minute with 175 at 0. The scale is no
// straight line: rate 5 gives 303, not the 312.5 halfway to 450. A voice number outside the list
// also drops the rate, so voice 0 with rate 5 speaks at 175.
TEST_F(Sapi5Test, VoiceNumbersCountBrazilianPortugueseFirstAndBadOnesGiveVoiceOneAtNormalRate) {
  const struct {
    int voice, rate;
    int expectedVoice;  // 1-based
    int expectedWordsPerMinute;
  } cases[] = {
      {1, 0, 1, 175},   {1, 10, 1, 450},  {1, -10, 1, 80},  {1, 5, 1, 303},
      {0, 5, 1, 175},   {3, 5, 3, 303},   {9999, 5, 1, 175}, {-2, -5, 1, 175},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Sapi5Start(c.voice, c.rate, 0, "")) << c.voice;
    std::vector<std::string> voices = Sapi5VoiceNames();
    ASSERT_GE(voices.size(), 3u);
    EXPECT_EQ(voices[0], "roa/pt-BR");
    EXPECT_EQ(Sapi5VoiceName(), voices[static_cast<std::size_t>(c.expectedVoice - 1)]) << c.voice;
    EXPECT_EQ(Sapi5WordsPerMinute(), c.expectedWordsPerMinute) << c.voice << " " << c.rate;
    // Finishing in each round lets the next start apply its voice and rate afresh.
    Sapi5Finish();
  }
}

// The library's start sets a locale of its own; the window system would then convert the
// window's title differently and tools could no longer find the window by its name. The library
// starts once per process, and each test runs in a process of its own.
TEST_F(Sapi5Test, TheStartLeavesTheProcessLocaleAsItWasAndAccentsAreStillSpoken) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_TRUE(Sapi5Start(1, 0, 0, ""));
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  Sapi5Speak("\xc9 a\xe7\xe3o do cora\xe7\xe3o.");
  ASSERT_TRUE(waitUntilSilent());
  EXPECT_GT(SampleStreamPlayedCount(), 22050u / 2);
}

TEST_F(Sapi5Test, SpeechIsPlayedThroughItsOwnStreamAndBusyLastsUntilTheEnd) {
  ASSERT_TRUE(Sapi5Start(1, 0, 0, ""));
  Clock::time_point begun = Clock::now();
  Sapi5Speak("Bem-vindo ao Folimo Kel.");
  EXPECT_TRUE(Sapi5Busy());
  ASSERT_TRUE(waitUntilSilent());
  // Real time on the dummy device: a sentence lasts about a second and a half.
  EXPECT_GT(Clock::now() - begun, 700ms);
  // At 22050 samples per second this is 15435 samples, the same 0.7 s as the time bound above.
  EXPECT_GT(SampleStreamPlayedCount(), 22050u * 7 / 10);
  EXPECT_FALSE(SampleStreamPlaying());
}

TEST_F(Sapi5Test, AnEmptyTextStillSpeaksABlank) {
  ASSERT_TRUE(Sapi5Start(1, 0, 0, ""));
  Sapi5Speak("");
  ASSERT_TRUE(waitUntilSilent());
  EXPECT_GT(SampleStreamPlayedCount(), 0u) << "a blank is a short silence from the engine";
}

TEST_F(Sapi5Test, StopSilencesAtOnceAndDropsTheRest) {
  ASSERT_TRUE(Sapi5Start(1, 0, 0, ""));
  Sapi5Speak("Esta frase \xe9 longa o bastante para ser interrompida no meio, antes do fim.");
  Sapi5Speak("E esta nunca deve ser ouvida.");
  Clock::time_point end = Clock::now() + 5s;
  while (SampleStreamPlayedCount() < 22050 / 2 && Clock::now() < end) std::this_thread::sleep_for(5ms);
  // Half a second, 11025 samples, has been played by now, so the stop falls inside the first
  // sentence with the second still waiting.
  ASSERT_GE(SampleStreamPlayedCount(), 22050u / 2);
  // The time is taken before the stop, in nanoseconds of the steady clock, so that it can be
  // compared with the moment the stream reports silence.
  const auto stopAt = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  Sapi5Stop();
  EXPECT_FALSE(Sapi5Busy());
  std::size_t afterStop = SampleStreamPlayedCount();
  // The device's next period is silent (5.8 ms later on a quiet machine: see the benchmark),
  // and only the period it took before the stop may still have been counted.
  end = Clock::now() + 5s;
  while (SampleStreamSilentAfterPurgeAt() < stopAt && Clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_GT(SampleStreamSilentAfterPurgeAt(), stopAt);
  // Speech that went on would add about 4410 samples in this time, so the check below would see
  // it.
  std::this_thread::sleep_for(200ms);
  EXPECT_LE(SampleStreamPlayedCount() - afterStop, static_cast<std::size_t>(SampleStreamPeriod()))
      << "the engine went on speaking after the stop";
}

TEST_F(Sapi5Test, SpeakingIntoAFileWritesAValidWavAndNothingIsHeard) {
  std::string wav = Home() + "/fala.wav";
  ASSERT_TRUE(Sapi5Start(1, 0, 0, wav));
  Sapi5Speak("Uma mensagem gravada em arquivo.");
  Sapi5Speak("E outra.");
  // The file is measured only after Sapi5Finish, when both messages are in it and it is closed.
  Sapi5Finish();
  EXPECT_EQ(SampleStreamPlayedCount(), 0u);
  std::string command = "soxi -D '" + wav + "' > '" + Home() + "/seconds' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "sox does not read the file";
  std::FILE* result = std::fopen((Home() + "/seconds").c_str(), "r");
  ASSERT_NE(result, nullptr);
  double seconds = 0;
  ASSERT_EQ(std::fscanf(result, "%lf", &seconds), 1);
  std::fclose(result);
  EXPECT_GT(seconds, 1.5);
  // The file is a 44-byte header and two bytes for each mono sample. A duration of 2 s means 44100
  // samples and 88244 bytes. Adding 0.5 rounds to the nearest sample, because soxi prints a
  // decimal fraction.
  EXPECT_EQ(std::filesystem::file_size(wav), 44 + static_cast<std::uintmax_t>(seconds * 22050 + 0.5) * 2);
}

TEST_F(Sapi5Test, AFileThatCannotBeWrittenFailsTheStart) {
  EXPECT_FALSE(Sapi5Start(1, 0, 0, Home() + "/no/such/folder/fala.wav"));
  EXPECT_EQ(Sapi5VoiceName(), "");
}

TEST_F(Sapi5Test, WithoutVoiceDataTheStartFails) {
  std::filesystem::create_directories(Home() + "/empty");
  ::setenv("ESPEAK_DATA_PATH", (Home() + "/empty").c_str(), 1);
  // The result is kept and the variable removed before the checks, so the second start looks for
  // the data in the usual place.
  bool startedWithout = Sapi5Start(1, 0, 0, "");
  ::unsetenv("ESPEAK_DATA_PATH");
  EXPECT_FALSE(startedWithout);
  EXPECT_TRUE(Sapi5Start(1, 0, 0, "")) << "the data is found again";
}

TEST_F(Sapi5Test, HugeTextsFullOfControlBytesNeitherBlockNorOutliveAStop) {
  ASSERT_TRUE(Sapi5Start(1, 0, 0, ""));
  std::string huge;
  // Each round of seven pieces has 6 control bytes and six words of 8 bytes, 54 bytes in all. The
  // text thus holds about 11000 words, an hour of speech at 175 words per minute.
  for (int i = 0; huge.size() < 100000; ++i) huge += (i % 7 == 0 ? "\x01\x1b[0m\x07" : "palavra ");
  Clock::time_point begun = Clock::now();
  Sapi5Speak(huge);
  // Sapi5Speak must return long before the speech is made, so the work has to go on behind the
  // caller.
  EXPECT_LT(Clock::now() - begun, 200ms);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Sapi5Busy());
  begun = Clock::now();
  Sapi5Stop();
  EXPECT_LT(Clock::now() - begun, 500ms);
  EXPECT_FALSE(Sapi5Busy());
  Sapi5Speak("1");
  // The default bound of 20 s would run out if any large part of the huge text were still waiting.
  EXPECT_TRUE(waitUntilSilent()) << "speech goes on after the stop";
}

}  // namespace
