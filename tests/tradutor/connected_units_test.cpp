// The built voice pack joins its units as connected speech: a diphthong says its vowel once,
// a cluster's first consonant has no vowel of its own, a word lasts about as long as one said
// in a sentence, and voicing goes on across the joins.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "support/pitch_tracker.h"
#include "tradutor/diphone.h"
#include "tradutor/transcription.h"

namespace {

constexpr int Rate = 11025;

class ConnectedUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string share = InstalledDataRoot();
    ASSERT_EQ(DiphoneOpen(share + "/kalimu/som/letras", share + "/kalimu/som/difones"), 0)
        << "the voice pack is missing: build the voicepack_data target";
    DiphoneSetTiming(0, 0, 0);  // the front-end's timing when the settings name none
  }
  void TearDown() override { DiphoneClose(); }

  // The sound of a phoneme string as 16-bit samples.
  static std::vector<std::int16_t> render(const std::string& phonemes) {
    std::vector<std::int16_t> samples;
    DiphoneSynthesize(phonemes, false, [&samples](const std::uint8_t* image, std::size_t size) {
      for (std::size_t i = 44; i < size; ++i) samples.push_back(static_cast<std::int16_t>((image[i] - 128) * 256));
      return true;
    });
    return samples;
  }
  static std::set<std::string> units(const std::string& word) {
    std::set<std::string> wanted;
    DiphoneUnitsWanted(DiphoneTranscribe(Cp1252FromUtf8(word)), false, wanted);
    return wanted;
  }
  // RMS of each 10 ms of the samples.
  static std::vector<double> envelope(const std::vector<std::int16_t>& s) {
    std::vector<double> levels;
    for (std::size_t at = 0; at + Rate / 100 <= s.size(); at += Rate / 100) levels.push_back(MeasureRms(s, at, at + Rate / 100));
    return levels;
  }
};

TEST_F(ConnectedUnits, ADiphthongSaysItsVowelOnceWithoutADipBetweenItsUnits) {
  struct Case {
    const char* word;
    std::set<std::string> units;
  };
  const Case cases[] = {{"não", {"$NACIRC", "$AWTIL"}}, {"pão", {"$PACIRC", "$AWTIL"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(units(c.word), c.units) << c.word;
    const std::vector<std::int16_t> sound = render(DiphoneTranscribe(Cp1252FromUtf8(c.word)));
    // One syllable as said in a sentence; the two-syllable "nâ-ão" lasted well over half a second.
    EXPECT_LT(sound.size(), Rate * 45 / 100) << c.word;
    EXPECT_GT(sound.size(), Rate * 15 / 100) << c.word;
    // Between the first and the last moment at half the peak level the sound never falls to
    // a quarter of it: a repeated vowel would start a second nucleus after such a dip.
    const std::vector<double> levels = envelope(sound);
    const double peak = *std::max_element(levels.begin(), levels.end());
    const auto loud = [peak](double level) { return level >= peak / 2; };
    const auto first = std::find_if(levels.begin(), levels.end(), loud);
    const auto last = std::find_if(levels.rbegin(), levels.rend(), loud).base();
    for (auto it = first; it != last; ++it)
      EXPECT_GE(*it, peak / 4) << c.word << " dips at " << (it - levels.begin()) * 10 << " ms";
  }
}

TEST_F(ConnectedUnits, AClustersFirstConsonantHasNoVowelOfItsOwn) {
  struct Case {
    const char* word;
    std::set<std::string> units;
    const char* consonant;  // the phoneme group of the cluster's lone consonant
    const char* vowelUnit;  // a unit of the same word with a vowel, for the level
  };
  const Case cases[] = {{"três", {"$T", "$RECIRC", "$S"}, "[t]", "[rE^]"},
                        {"igreja", {"$I", "$G", "$RECIRC", "$JACIRC"}, "[g]", "[rE^]"}};
  for (const Case& c : cases) {
    EXPECT_EQ(units(c.word), c.units) << c.word;
    const std::vector<std::int16_t> consonant = render(c.consonant), vowel = render(c.vowelUnit);
    ASSERT_FALSE(consonant.empty()) << c.word;
    // A closure and a release: short, and far quieter than a vowel; no stretch of it voiced
    // like a vowel.
    EXPECT_LT(consonant.size(), Rate * 12 / 100) << c.word;
    const std::vector<double> consonantLevels = envelope(consonant), vowelLevels = envelope(vowel);
    const double loudestVowel = *std::max_element(vowelLevels.begin(), vowelLevels.end());
    for (std::size_t i = 0; i < consonantLevels.size(); ++i) {
      const std::size_t at = i * Rate / 100;
      const bool voicedLikeAVowel = consonantLevels[i] > loudestVowel * 0.3 && at + Rate / 25 <= consonant.size() &&
                                    MeasurePitch(consonant, at, at + Rate / 25, Rate) > 0;
      EXPECT_FALSE(voicedLikeAVowel) << c.word << " at " << i * 10 << " ms";
    }
    const std::vector<std::int16_t> word = render(DiphoneTranscribe(Cp1252FromUtf8(c.word)));
    EXPECT_LT(word.size(), Rate * 7 / 10) << c.word;  // espeak-ng says either in about half a second
  }
}

TEST_F(ConnectedUnits, AWordOfVowelsNasalsAndLiquidsStaysVoicedAcrossItsJoins) {
  // Units meet at the same moment of a pitch period, at one pitch and level: from its first
  // voiced moment to its last, every 40 ms of such a word is voiced. A broken period or a dip in
  // level where two units meet shows as an unvoiced stretch between them.
  for (const char* word : {"menina", "nenhuma", "manhã", "a lua"}) {
    const std::vector<std::int16_t> sound = render(DiphoneTranscribe(Cp1252FromUtf8(word)));
    std::vector<bool> voiced;
    for (std::size_t at = 0; at + Rate / 25 <= sound.size(); at += Rate / 100)
      voiced.push_back(MeasurePitch(sound, at, at + Rate / 25, Rate) > 0);
    const auto first = std::find(voiced.begin(), voiced.end(), true);
    const auto last = std::find(voiced.rbegin(), voiced.rend(), true).base();
    ASSERT_TRUE(first < last) << word;
    for (auto it = first; it != last; ++it)
      EXPECT_TRUE(*it) << word << " breaks at " << (it - voiced.begin()) * 10 << " ms of " << sound.size() * 1000 / Rate;
  }
}

}  // namespace
