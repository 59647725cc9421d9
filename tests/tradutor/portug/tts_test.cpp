// The Portuguese voice's engine against the real synthesizer library and the database built
// from espeak-ng carriers: the WAV output, durations and pitch as the score asks, the playback
// pieces, the failures of the start, the factors, and the five engine operations.

#include "tradutor/portug/tts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "platform/audio_out.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "support/flow.h"
#include "support/pitch_tracker.h"
#include "tradutor/portug/mbrola_library.h"
#include "tradutor/portug/pipeline.h"

namespace {

// Samples per second of the voice's database. The sample positions and expected lengths below are
// derived from it.
constexpr int Rate = 16000;

// A file that cannot be opened gives an empty vector, so callers check the size before indexing.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The highest byte is widened to unsigned before the shift, because a value of 128 or more moved
  // up 24 bits does not fit a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& wav) {
  std::vector<std::int16_t> out;
  // Starts behind the 44-byte WAV header and joins two bytes, low one first, into a signed sample.
  // An incomplete last sample is ignored, and a file no longer than its header gives no samples.
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) out.push_back(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8));
  return out;
}

// Milliseconds of sound a score asks for.
double scoreDuration(const std::vector<std::string>& score) {
  double total = 0;
  for (const std::string& line : score) {
    if (line.empty() || line[0] == ';') continue;
    // atof stops at the blank after the duration, so "a 90 50 10" adds 90 and the pitch points are
    // not counted.
    total += std::atof(line.substr(line.find(' ') + 1).c_str());
  }
  return total;
}

// Turns milliseconds into a sample index, rounded to the nearest: 150 ms is sample 2400.
std::size_t at(double ms) { return static_cast<std::size_t>(std::lround(ms * Rate / 1000)); }

// Runs the engine with instant, recorded audio output and a WAV path in the test's own home. Tests
// pass that path to TtsStart to write a file, or an empty one to play through the audio output.
// Library candidates and waiting keys are shared with later tests, so TearDown resets them before
// the base class cleans up.
class Tts : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
    AudioOutRecordStart();
    wav = Home() + "/out.wav";
  }
  void TearDown() override {
    if (TtsIsOpen()) TtsClose();
    // An empty list brings the default library candidates back.
    MbrolaSetCandidates({});
    while (ConsoleKeyPressed()) ConsoleReadKey();
    WaveFinish();
    AudioOutRecordStop();
    FlowTest::TearDown();
  }
  // Renders score lines into the WAV file and answers its samples.
  std::vector<std::int16_t> render(const std::vector<std::string>& score, bool* result = nullptr) {
    // Rate -3 gives a duration factor of 0.8 + 3/15 = 1.
    EXPECT_TRUE(TtsStart(0, -3, 0, wav));
    const bool sent = TtsSynthesizeScore(score);
    if (result) *result = sent;
    // The file has to be closed before it is read, since its header and samples are complete only
    // then.
    TtsClose();
    return samplesOf(readBytes(wav));
  }
  std::string wav;
};

TEST_F(Tts, SpeakingToAFileGivesAValidWavFileAfterClose) {
  ASSERT_TRUE(TtsStart(0, 0, 0, wav)) << TtsLastError();
  TtsSpeak("Bom dia, você tem três mensagens novas.");
  EXPECT_FALSE(TtsBusy());
  EXPECT_TRUE(AudioOutPlayed().empty());  // nothing goes to the sound card
  TtsClose();
  const std::vector<std::uint8_t> bytes = readBytes(wav);
  // More than one second of sound: 16000 samples of two bytes, plus the header.
  ASSERT_GT(bytes.size(), 44u + 2 * Rate);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first eight bytes, and the data size at offset 40 leaves out
  // the whole 44-byte header.
  EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
  // An independent reader agrees.
  const std::string info = Home() + "/info.txt";
  ASSERT_EQ(std::system(("sox --i '" + wav + "' > '" + info + "'").c_str()), 0);
  const std::vector<std::uint8_t> text = readBytes(info);
  const std::string report(text.begin(), text.end());
  EXPECT_NE(report.find("Sample Rate    : 16000"), std::string::npos) << report;
  EXPECT_NE(report.find("Channels       : 1"), std::string::npos) << report;
  EXPECT_NE(report.find("16-bit"), std::string::npos) << report;
}

TEST_F(Tts, SoundLastsAsLongAsTheScoreWithinOnePercent) {
  for (const char* text : {"A mensagem foi enviada com sucesso.", "Você tem mensagens novas?",
                           "São 1234 mensagens, 15 lidas e 7,5 por cento pendentes."}) {
    ASSERT_TRUE(TtsStart(0, 0, 0, wav));
    // Needs the tables that TtsStart has loaded, and takes the engine's own factors so that this
    // score equals the one spoken.
    const std::vector<std::string> score = PortugScore(text, TtsDurationFactor(), TtsPitchFactor());
    EXPECT_TRUE(TtsSynthesize(text));
    TtsClose();
    const double expected = scoreDuration(score) * Rate / 1000;
    EXPECT_NEAR(static_cast<double>(samplesOf(readBytes(wav)).size()), expected, expected * 0.01) << text;
  }
}

TEST_F(Tts, VoicedSoundTakesTheScoresPitch) {
  for (const int hertz : {85, 100, 120, 140, 160, 200}) {
    const std::string f = std::to_string(hertz);
    for (const char* vowel : {"a", "e", "o", "an"}) {
      const std::vector<std::int16_t> sound =
          render({"_ 100", std::string(vowel) + " 300 0 " + f + " 100 " + f, "l 80 50 " + f, "a 200 50 " + f, "_ 100"});
      // The vowel sounds from 100 to 400 ms, after the opening pause. Measuring from 150 to 350
      // keeps 50 ms clear of the transitions on both sides, and the two equal pitch points hold
      // the pitch level in between.
      const double measured = MeasurePitch(sound, at(150), at(350), Rate);
      EXPECT_NEAR(measured, hertz, hertz * 0.05) << vowel << " at " << hertz;
    }
  }
}

// A word's final s is voiced before a voiced consonant ("mais de"), not before a voiceless one
// ("mais te") or a pause: nearly all of it comes from the diphone into what follows.
TEST_F(Tts, AFinalSTakesTheVoicingOfWhatFollows) {
  auto sibilant = [&](const char* next) {
    const std::vector<std::int16_t> sound =
        render({"_ 100", "a 150 50 110", "s2 150", std::string(next) + " 80", "a 150 50 110", "_ 100"});
    // The s2 lasts from 250 to 400 ms, after 100 of pause and 150 of vowel, so the window lies
    // inside it. A result of 0 means that no pitch was found, that is, the sound is voiceless.
    return MeasurePitch(sound, at(285), at(395), Rate);
  };
  EXPECT_NEAR(sibilant("d"), 110, 110 * 0.1);
  EXPECT_NEAR(sibilant("m"), 110, 110 * 0.1);
  EXPECT_EQ(sibilant("t"), 0);
  EXPECT_EQ(sibilant("_"), 0);
}

// Over whole sentences the pitch heard at each point of a long voiced phoneme is the point's.
TEST_F(Tts, PitchFollowsTheScoresPointsInSentences) {
  const char* voiced[] = {"a", "@", "e", "E", "i", "o", "O", "u", "an", "en", "in", "on", "un"};
  int checked = 0, voicedPoints = 0, followed = 0;
  std::string misses;
  for (const char* text : {"A mensagem foi enviada com sucesso.", "Você tem mensagens novas?",
                           "O programa avisa quando chega uma mensagem nova."}) {
    // At rate -3 the duration factor is 1, which leaves more vowels long enough to be measured
    // than the shorter default would.
    ASSERT_TRUE(TtsStart(0, -3, 0, wav));
    const std::vector<std::string> score = PortugScore(text, TtsDurationFactor(), TtsPitchFactor());
    TtsSynthesize(text);
    TtsClose();
    const std::vector<std::int16_t> sound = samplesOf(readBytes(wav));
    double start = 0;
    for (const std::string& line : score) {
      if (line.empty() || line[0] == ';') continue;
      char name[8] = {};
      double duration = 0, position = 0, hertz = 0;
      // The width 7 leaves room for the terminator in the eight-character name. Four fields mean
      // that the line has at least one pitch point; further points are not looked at.
      const int fields = std::sscanf(line.c_str(), "%7s %lf %lf %lf", name, &duration, &position, &hertz);
      const bool vowel = std::any_of(std::begin(voiced), std::end(voiced), [&](const char* v) { return std::string(name) == v; });
      // The window below is 50 ms wide, so shorter phonemes would let in too much of their
      // neighbours.
      if (fields == 4 && vowel && duration >= 70) {
        // A phoneme starting at 200 ms with 90 ms and its point at 50 % has its centre at 245, and
        // is measured from 220 to 270.
        const double centre = start + duration * position / 100;
        const double measured = MeasurePitch(sound, at(centre - 25), at(centre + 25), Rate, 60, 300);
        ++checked;
        if (measured > 0) ++voicedPoints;
        // An unvoiced result of 0 is also a miss here, but the last check compares the hits with
        // the voiced points alone.
        if (std::abs(measured - hertz) <= hertz * 0.05)
          ++followed;
        else
          misses += line + " heard " + std::to_string(std::lround(measured)) + "; ";
      }
      // Lines that were not measured must advance the start too, or the later windows would slip
      // out of place.
      start += duration;
    }
  }
  // Where a pitch is heard it is the score's; a few weak reduced vowels at word ends are heard
  // as unvoiced and cannot be measured at all.
  ASSERT_GT(checked, 10);
  EXPECT_GE(voicedPoints, checked * 8 / 10) << voicedPoints << " of " << checked << " voiced, missed: " << misses;
  // With 20 points checked, at least 16 must be voiced, and of 16 voiced ones at least 14 must be
  // within 5 % of the score.
  EXPECT_GE(followed, voicedPoints * 9 / 10) << followed << " of " << voicedPoints << ", missed: " << misses;
}

// The check works through the library's error state: a deliberate failure is planted, and it must
// still be there after two blank texts and be gone after a real one.
TEST_F(Tts, BlankTextDoesNotReachTheLibrary) {
  ASSERT_TRUE(TtsStart(0, 0, 0, wav));
  // The library keeps its last error until the next utterance resets it; a blank text must
  // leave it standing.
  DynLib* library = DynLibOpen(MbrolaCandidates().front());
  // The test relies on this second open reaching the same loaded library as the engine, so that
  // both see one error state.
  ASSERT_NE(library, nullptr);
  auto write = reinterpret_cast<int (*)(const char*)>(DynLibSymbol(library, "write_MBR"));
  auto lastError = reinterpret_cast<int (*)()>(DynLibSymbol(library, "lastError_MBR"));
  ASSERT_LT(write("nonsense 100\r\n"), 0);
  EXPECT_TRUE(TtsSynthesize(" \t\r\n  "));
  EXPECT_TRUE(TtsSynthesize(""));
  EXPECT_LT(lastError(), 0);
  EXPECT_TRUE(TtsSynthesize("a"));
  EXPECT_EQ(lastError(), 0);
  DynLibClose(library);
  TtsClose();
  EXPECT_EQ(readBytes(wav).size() > 44, true);
}

// 5 ms are 80 samples or 160 bytes, so bytes 160 to 255 must be zeros.
TEST_F(Tts, VeryShortSoundIsPaddedToTwoHundredFiftySixBytes) {
  ASSERT_TRUE(TtsStart(0, 0, 0, ""));
  EXPECT_TRUE(TtsSynthesizeScore({"_ 5"}));  // 80 samples
  const auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].bytes.size(), 256u);
  EXPECT_TRUE(std::all_of(played[0].bytes.begin() + 160, played[0].bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

// Every sample reaches the sound card once, in pieces of less than 64000 bytes.
TEST_F(Tts, LongSoundIsPlayedWholeInPieces) {
  ASSERT_TRUE(TtsStart(0, 0, 0, ""));
  std::vector<std::string> score = {"_ 50"};
  for (int i = 0; i < 20; ++i) {
    score.push_back("a 150 50 120");
    score.push_back("s 100");
  }
  score.push_back("_ 50");
  EXPECT_TRUE(TtsSynthesizeScore(score));
  std::size_t bytes = 0;
  for (const auto& block : AudioOutPlayed()) bytes += block.bytes.size();
  // The score lasts 50 + 20 x 250 + 50 = 5100 ms, which is 81600 samples or 163200 bytes. An exact
  // match shows that no piece is lost, repeated or padded.
  EXPECT_EQ(bytes, 2 * at(50 + 20 * 250 + 50));
  // The right side comes to 5, so the pieces average at most 32640 bytes.
  EXPECT_GE(AudioOutPlayed().size(), 2u * 5000 * 32 / 64000);
}

// A bad line makes the call return false, yet synthesis goes on with the lines behind it. Those
// last 200 + 100 + 50 = 350 ms, of which at least 300 must arrive.
TEST_F(Tts, AFailingLineRestartsTheLibraryAndTheRestIsSpoken) {
  bool result = true;
  const std::vector<std::int16_t> sound = render({"_ 50", "a 100", "nonsense 100", "a 200", "s 100", "_ 50"}, &result);
  EXPECT_FALSE(result);
  EXPECT_GE(sound.size(), at(300));  // what came after the failure
  // Checks the loudness of the last 300 ms, since a tail of plain silence would also satisfy the
  // length.
  EXPECT_GT(MeasureRms(sound, sound.size() - at(300), sound.size()), 300);
  // The engine goes on working.
  EXPECT_EQ(render({"_ 50", "a 100", "_ 50"}, &result).size(), at(200));
  EXPECT_TRUE(result);
}

// Both ways of failing must leave no library loaded, so that a later start with the default
// candidates works in the same process.
TEST_F(Tts, StartFailsWithoutTheLibraryOrWithOneLackingEntryPoints) {
  MbrolaSetCandidates({Home() + "/absent/mbrola.so"});
  EXPECT_FALSE(TtsStart(0, 0, 0, ""));
  EXPECT_FALSE(MbrolaLoaded());
  // A real library, but not the synthesizer: its entry points are missing.
  const std::string other = "/lib/x86_64-linux-gnu/libm.so.6";
  ASSERT_TRUE(std::filesystem::exists(other));
  MbrolaSetCandidates({other});
  EXPECT_FALSE(TtsStart(0, 0, 0, ""));
  EXPECT_FALSE(MbrolaLoaded());
  MbrolaSetCandidates({});
  EXPECT_TRUE(TtsStart(0, 0, 0, ""));
}

// One file at a time is replaced by a path that does not exist. Rules and exceptions share one
// message, as do prosody and diphones, and the texts are Windows-1252 bytes.
TEST_F(Tts, EachBadFileNamesItsStep) {
  const std::string dir = InstalledDataRoot() + "/kalimu/doraltts/portug";
  const std::string none = Home() + "/none";
  const struct {
    const char *rules, *exceptions, *abbreviations, *prosody, *diphones, *error;
  } cases[] = {
      {"none", "exc", "abr", "pro", "dfn", "Erro na base de dados de portugu\xEAs"},
      {"nrl", "none", "abr", "pro", "dfn", "Erro na base de dados de portugu\xEAs"},
      {"nrl", "exc", "none", "pro", "dfn", "Erro no arquivo de abreviaturas"},
      {"nrl", "exc", "abr", "none", "dfn", "Erro no arquivo de pros\xF3" "dia"},
      {"nrl", "exc", "abr", "pro", "none", "Erro no arquivo de pros\xF3" "dia"},
  };
  auto file = [&](const char* ext) { return std::string(ext) == "none" ? none : dir + "." + ext; };
  TtsSetOutputFile("");
  for (const auto& c : cases) {
    EXPECT_FALSE(TtsOpen("br4", file(c.rules), file(c.exceptions), file(c.abbreviations), file(c.prosody), file(c.diphones)));
    EXPECT_EQ(TtsLastError(), c.error);
  }
  // The same call with five good files succeeds, which shows that the failures above came from the
  // replaced file.
  EXPECT_TRUE(TtsOpen("br4", file("nrl"), file("exc"), file("abr"), file("pro"), file("dfn")));
  TtsClose();
  // An output file that cannot be created fails the open.
  TtsSetOutputFile(Home() + "/no/such/folder/out.wav");
  // The voice files are good here, so the missing folder of the output file is what fails the
  // open.
  EXPECT_FALSE(TtsOpen("br4", file("nrl"), file("exc"), file("abr"), file("pro"), file("dfn")));
}

TEST_F(Tts, ADatabaseThatCannotBeReadFailsTheStart) {
  WriteSetting("DORALTTS", "CAMINHO_DB", Home() + "/broken");
  std::ofstream(Home() + "/broken") << "FKDB but nothing else";
  // A changed setting has to be read in before the next start, both here and after it is cleared
  // below.
  TtsReadConfiguration();
  EXPECT_FALSE(TtsStart(0, 0, 0, ""));
  EXPECT_FALSE(MbrolaLoaded());
  WriteSetting("DORALTTS", "CAMINHO_DB", "");
  TtsReadConfiguration();
  EXPECT_TRUE(TtsStart(0, 0, 0, ""));
}

// The duration factor is 0.8 - rate / 15, so rate 3 gives 0.8 - 0.2 = 0.6 and rate 10 about 0.133.
// The pitch factor is 1 + pitch / 11, which runs from 0 at -11 to 2 at 11.
TEST_F(Tts, RateAndPitchSetTheFactors) {
  const struct {
    int rate, pitch;
    double duration, pitchFactor;
  } cases[] = {{0, 0, 0.8, 1.0}, {3, 0, 0.6, 1.0}, {10, 0, 0.8 - 10 / 15.0, 1.0}, {-3, 11, 1.0, 2.0}, {0, -11, 0.8, 0.0}};
  for (const auto& c : cases) {
    TtsStart(0, c.rate, c.pitch, "");
    EXPECT_DOUBLE_EQ(TtsDurationFactor(), c.duration) << c.rate;
    EXPECT_DOUBLE_EQ(TtsPitchFactor(), c.pitchFactor) << c.pitch;
    TtsClose();
  }
  // The factors reach the sound: rate 10 speaks in about a sixth of the time of rate -3.
  ASSERT_TRUE(TtsStart(0, -3, 0, wav));
  TtsSynthesize("mensagem enviada");
  TtsClose();
  const std::size_t slow = samplesOf(readBytes(wav)).size();
  ASSERT_TRUE(TtsStart(0, 10, 0, wav));
  TtsSynthesize("mensagem enviada");
  TtsClose();
  const std::size_t fast = samplesOf(readBytes(wav)).size();
  // The slow run has a factor of 1, so the ratio of the two lengths is the fast factor itself. The
  // tolerance leaves room for rounding each short phoneme to whole milliseconds.
  EXPECT_NEAR(static_cast<double>(fast) / static_cast<double>(slow), (0.8 - 10 / 15.0), 0.03);
}

TEST_F(Tts, AKeyStopsTheSpeechAndFinishCloses) {
  ASSERT_TRUE(TtsStart(0, 0, 0, ""));
  TtsSpeak("Uma frase um pouco mais longa, para que o som ainda esteja tocando.");
  // Queued after TtsSpeak, so the key is already waiting when TtsBusy is asked.
  ConsoleQueueKey('x');
  EXPECT_FALSE(TtsBusy());
  EXPECT_FALSE(WaveBusy());
  EXPECT_TRUE(ConsoleKeyPressed());  // the key stays for the caller
  // Takes the key out once it has been seen to survive, so that it does not stay in the queue.
  ConsoleReadKey();
  // Closes the engine and unloads the library in one call, with no TtsClose before it.
  TtsFinish();
  EXPECT_FALSE(TtsIsOpen());
  EXPECT_FALSE(MbrolaLoaded());
}

}  // namespace
