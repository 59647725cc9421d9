#include "mbrola/mbrola.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mbrola/test_voice.h"
#include "support/pitch_tracker.h"

namespace {

constexpr int Rate = 16000;

class Synthesizer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TestFolder("synthesizer");
    ASSERT_EQ(init_MBR(WriteTestVoice(folder).c_str()), 0);
    setNoError_MBR(0);
  }
  void TearDown() override {
    close_MBR();
    setFreq_MBR(Rate);
    setVolumeRatio_MBR(1.0f);
    std::filesystem::remove_all(folder);
  }
  static std::vector<std::int16_t> drain() {
    std::vector<std::int16_t> out;
    std::vector<short> buffer(1000);
    while (const int n = read_MBR(buffer.data(), static_cast<int>(buffer.size()))) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
  }
  static std::vector<std::int16_t> speak(const std::string& score) {
    EXPECT_EQ(write_MBR(score.c_str()), 0) << score;
    flush_MBR();
    return drain();
  }
  static std::string lastErrorText() {
    char text[200];
    lastErrorStr_MBR(text, sizeof text);
    return text;
  }
  std::filesystem::path folder;
};

std::size_t at(double ms) { return static_cast<std::size_t>(std::lround(ms * Rate / 1000)); }

TEST_F(Synthesizer, OutputLastsExactlyAsLongAsTheScore) {
  const std::vector<std::int16_t> sound = speak("_ 50\na 173\ns 91.5\ni 240 50 130\n_ 45\n");
  EXPECT_EQ(sound.size(), at(50 + 173 + 91.5 + 240 + 45));
  // Two utterances in a row add up as well.
  const std::vector<std::int16_t> again = speak("_ 20\r\na 300\r\n_ 20\r\n");
  EXPECT_EQ(again.size(), at(340));
}

// The pitch heard in the middle of a long vowel is the pitch the score asks for.
TEST_F(Synthesizer, VowelsTakeTheScoresPitch) {
  for (const double hertz : {70.0, 100.0, 130.0, 180.0, 240.0, 300.0}) {
    const std::string f = std::to_string(hertz);
    const std::vector<std::int16_t> sound = speak("_ 50\na 400 0 " + f + " 100 " + f + "\n_ 50\n");
    const double measured = MeasurePitch(sound, at(150), at(350), Rate);
    EXPECT_NEAR(measured, hertz, hertz * 0.05) << hertz;
  }
}

TEST_F(Synthesizer, PitchFollowsAContourBetweenPoints) {
  const std::vector<std::int16_t> sound = speak("_ 50\na 300 0 100 100 100\ni 300 0 200 100 200\n_ 50\n");
  EXPECT_NEAR(MeasurePitch(sound, at(100), at(300), Rate), 100, 5);
  EXPECT_NEAR(MeasurePitch(sound, at(400), at(600), Rate), 200, 10);
  // Without pitch points the carrier's pitch is kept.
  const std::vector<std::int16_t> flat = speak("_ 50\na 400\n_ 50\n");
  EXPECT_NEAR(MeasurePitch(flat, at(150), at(350), Rate), TestVoicePitch, 5);
}

// The two halves of a vowel come from different diphones; where one is four times as loud as
// the other, the loudness passes through the levels between them instead of jumping.
TEST_F(Synthesizer, AVowelsTwoHalvesAreCrossFadedAtTheirJoin) {
  DiphoneDatabase voice = TestVoice();
  const DiphoneEntry* quiet = DatabaseFind(voice, "_", "a");
  ASSERT_NE(quiet, nullptr);
  for (std::uint32_t i = quiet->boundary; i < quiet->sampleCount; ++i) voice.samples[quiet->firstSample + i] /= 4;
  const std::string path = (folder / "uneven.db").string();
  ASSERT_TRUE(DatabaseWrite(path, voice));
  close_MBR();
  ASSERT_EQ(init_MBR(path.c_str()), 0);
  // The join lies in the middle of the vowel, at 150 ms.
  const std::vector<std::int16_t> sound = speak("_ 50\na 200 0 100 100 100\n_ 50\n");
  std::vector<int> peaks;  // of each period from 100 to 200 ms
  for (std::size_t start = at(100); start < at(200); start += at(10)) {
    int peak = 0;
    for (std::size_t i = start; i < start + at(10); ++i) peak = std::max(peak, std::abs(static_cast<int>(sound[i])));
    peaks.push_back(peak);
  }
  const int loud = *std::max_element(peaks.begin(), peaks.end());
  EXPECT_NEAR(peaks.front(), loud / 4, loud / 10);
  EXPECT_TRUE(std::any_of(peaks.begin(), peaks.end(), [&](int p) { return p > loud * 2 / 5 && p < loud * 17 / 20; }))
      << "no period between the quiet and the loud half";
}

TEST_F(Synthesizer, NoiseIsStretchedAndPausesAreSilent) {
  const std::vector<std::int16_t> sound = speak("_ 100\ns 300 50 200\n_ 100\n");
  EXPECT_EQ(MeasureRms(sound, 0, at(60)), 0);
  EXPECT_GT(MeasureRms(sound, at(150), at(350)), 1000);
  EXPECT_EQ(MeasurePitch(sound, at(150), at(350), Rate), 0);  // still noise, no pitch put on it
  EXPECT_EQ(MeasureRms(sound, at(440), at(500)), 0);
}

TEST_F(Synthesizer, SoundIsReadyAfterEachLineAndResetLeavesNothing) {
  ASSERT_EQ(write_MBR("_ 100\r\n"), 0);
  ASSERT_EQ(write_MBR("a 200\r\n"), 0);
  const std::size_t first = drain().size();
  EXPECT_GT(first, 0u);  // the pause is complete once the vowel follows it
  EXPECT_LE(first, at(100));
  ASSERT_EQ(write_MBR("a 200\r\n"), 0);
  EXPECT_GT(drain().size(), 0u);
  reset_MBR();
  EXPECT_EQ(drain().size(), 0u);
  flush_MBR();
  EXPECT_EQ(drain().size(), 0u);
  // After the reset a new utterance starts cleanly.
  EXPECT_EQ(speak("_ 50\ni 100\n_ 50\n").size(), at(200));
}

TEST_F(Synthesizer, FlushLineEndsTheUtteranceLikeFlush) {
  ASSERT_EQ(write_MBR("_ 50\na 100\n_ 50\n#\n"), 0);
  EXPECT_EQ(drain().size(), at(200));
}

TEST_F(Synthesizer, BadLinesAnswerErrorsAndTheRestStillSounds) {
  const struct {
    const char* line;
    int code;
  } cases[] = {
      {"x 100\n", MbrolaUnknownPhoneme},
      {"a 0\n", MbrolaBadLine},
      {"a -5\n", MbrolaBadLine},
      {"a 1000000\n", MbrolaBadLine},
      {"a 100 50 0\n", MbrolaBadLine},
      {"a 100 50 20000\n", MbrolaBadLine},
  };
  for (const auto& c : cases) {
    reset_MBR();
    EXPECT_EQ(write_MBR(c.line), c.code) << c.line;
    EXPECT_EQ(lastError_MBR(), c.code) << c.line;
    EXPECT_FALSE(lastErrorText().empty()) << c.line;
  }
  reset_MBR();
  EXPECT_EQ(lastError_MBR(), 0);
  EXPECT_EQ(write_MBR("_ 50\nx 70\na 100\n_ 50\n"), MbrolaUnknownPhoneme);
  flush_MBR();
  EXPECT_EQ(drain().size(), at(200));  // the bad line is left out
}

TEST_F(Synthesizer, MissingDiphoneIsAnErrorUnlessNoErrorIsSet) {
  close_MBR();
  // A voice without the diphone a-i: write the other pairs only.
  DiphoneDatabase voice = TestVoice();
  std::erase_if(voice.diphones, [](const DiphoneEntry& e) { return e.left == "a" && e.right == "i"; });
  const std::string path = (folder / "holes.db").string();
  ASSERT_TRUE(DatabaseWrite(path, voice));
  ASSERT_EQ(init_MBR(path.c_str()), 0);
  EXPECT_EQ(write_MBR("_ 50\na 100\ni 100\n_ 50\n"), MbrolaMissingDiphone);
  reset_MBR();
  setNoError_MBR(-63);
  EXPECT_EQ(getNoError_MBR(), -63);
  const std::vector<std::int16_t> sound = speak("_ 50\na 100\ni 100\n_ 50\n");
  EXPECT_EQ(sound.size(), at(300));
}

TEST_F(Synthesizer, WithoutDatabaseEverythingFailsQuietly) {
  close_MBR();
  EXPECT_EQ(write_MBR("a 100\n"), MbrolaNoDatabase);
  EXPECT_EQ(flush_MBR(), MbrolaNoDatabase);
  short buffer[10];
  EXPECT_EQ(read_MBR(buffer, 10), 0);
  EXPECT_EQ(init_MBR((folder / "absent").string().c_str()), MbrolaNoDatabase);
  const std::string junk = (folder / "junk").string();
  {
    std::ofstream out(junk);
    out << "FKDB and then nothing sensible";
  }
  EXPECT_EQ(init_MBR(junk.c_str()), MbrolaBadDatabase);
  EXPECT_EQ(init_MBR(nullptr), MbrolaNoDatabase);
}

TEST_F(Synthesizer, TheOtherEntryPointsAnswerSensibly) {
  char text[200];
  EXPECT_GT(getVersion_MBR(text, sizeof text), 0);
  EXPECT_GT(getDatabaseInfo_MBR(text, sizeof text, 0), 0);
  EXPECT_NE(std::string(text).find("16 diphones"), std::string::npos) << text;
  getDatabaseInfo_MBR(text, sizeof text, 1);
  EXPECT_EQ(std::string(text), "_ a i s");
  EXPECT_LT(getDatabaseInfo_MBR(text, sizeof text, 2), 0);
  EXPECT_EQ(getFreq_MBR(), Rate);
  EXPECT_EQ(setParser_MBR(nullptr), 0);
  EXPECT_LT(setParser_MBR(text), 0);

  // Half the volume halves the samples.
  const std::vector<std::int16_t> loud = speak("_ 50\na 200\n_ 50\n");
  setVolumeRatio_MBR(0.5f);
  EXPECT_EQ(getVolumeRatio_MBR(), 0.5f);
  const std::vector<std::int16_t> soft = speak("_ 50\na 200\n_ 50\n");
  EXPECT_NEAR(MeasureRms(soft, 0, soft.size()) * 2 / MeasureRms(loud, 0, loud.size()), 1.0, 0.01);

  // Eight-bit samples.
  ASSERT_EQ(write_MBR("_ 50\na 100\n_ 50\n"), 0);
  flush_MBR();
  unsigned char bytes[4000];
  EXPECT_EQ(readtype_MBR(bytes, 4000, MbrolaLinear8), static_cast<int>(at(200)));
  EXPECT_EQ(bytes[0], 128);

  // Phoneme objects.
  MbrolaPhone* phone = init_Phone("a", 100);
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(appendf0_Phone(phone, 50, 120), 0);
  EXPECT_LT(appendf0_Phone(phone, 150, 120), 0);
  EXPECT_EQ(reset_Phone(phone), 0);
  close_Phone(phone);
  EXPECT_EQ(init_Phone("a", -1), nullptr);
}

TEST_F(Synthesizer, RenamingAndCloningGiveNewNames) {
  close_MBR();
  const std::string path = WriteTestVoice(folder);
  ASSERT_EQ(init_rename_MBR(path.c_str(), "a A", "i y"), 0);
  EXPECT_EQ(speak("_ 50\nA 100\ny 100\n_ 50\n").size(), at(300));
  EXPECT_EQ(init_rename_MBR(path.c_str(), "a", nullptr), MbrolaBadArgument);
  EXPECT_EQ(init_rename_MBR(path.c_str(), nullptr, "a i"), MbrolaBadArgument);  // i exists already
}

// Random score text through the whole synthesizer: errors are answered, nothing is read or
// written outside its data (run under AddressSanitizer to see that).
TEST_F(Synthesizer, FuzzedScoresAreAnsweredSafely) {
  const std::string alphabet = "ais_x 0123456789.-;#\r\n";
  std::mt19937 random(15);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 60, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    write_MBR(text.c_str());
    if (round % 7 == 0) flush_MBR();
    drain();
    if (round % 50 == 0) reset_MBR();
  }
  reset_MBR();
  EXPECT_EQ(speak("_ 50\na 100\n_ 50\n").size(), at(200));
}

}  // namespace
