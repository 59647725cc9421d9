// Numbers, time and date in recorded words.

#include "speech/spoken_numbers.h"
#include "tradutor/numbers.h"

#include <gtest/gtest.h>

#include "platform/audio_out.h"
#include "speech/speech.h"
#include "support/voice_fixture.h"

namespace {

using Entries = std::vector<std::string>;

// A number that ends in a scale word keeps a trailing blank ("mil ", "dois mil "), so callers
// comparing or joining the words must expect it. "mil" is followed by "e" whenever something comes
// after it, as in 1234, while trillions, billions and millions of the largest case follow one
// another without it. The range ends at 999 999 999 999 999: the next value gives an empty string,
// not a partial reading.
TEST(NumberWords, NumbersBecomePortugueseWords) {
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "zero"},
      {7, "sete"},
      {16, "dezesseis"},
      {21, "vinte e um"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {120, "cento e vinte"},
      {200, "duzentos"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1234, "mil e duzentos e trinta e quatro"},
      {1500, "mil e quinhentos"},
      {2000, "dois mil "},
      {100000, "cem mil "},
      {1000000, "um milh\xe3o "},
      {2000000, "dois milh\xf5" "es "},
      {2000001, "dois milh\xf5" "es e um"},
      {1000000000000ULL, "um trilh\xe3o "},
      {999999999999999ULL,
       "novecentos e noventa e nove trilh\xf5" "es novecentos e noventa e nove bilh\xf5"
       "es novecentos e noventa e nove milh\xf5" "es novecentos e noventa e nove mil e "
       "novecentos e noventa e nove"},
      {1000000000000000ULL, ""},
  };
  for (const auto& [number, words] : cases) EXPECT_EQ(NumberToWords(number), words) << number;
}

// A key is "_" plus at most seven letters with the accents removed: "quatrocentos" is cut to
// "_quatroc" and "milhões" fits whole as "_milhoes". "dezessete" is the exception, because a plain
// cut would give "_dezesse", the key "dezesseis" already has.
TEST(NumberWords, RecordingKeysAreShortPlainNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"dezessete", "_dezeset"}, {"dezesseis", "_dezesse"}, {"milh\xe3o", "_milhao"},
      {"milh\xf5" "es", "_milhoes"}, {"trilh\xf5" "es", "_trilhoe"}, {"quatrocentos", "_quatroc"},
      {"um", "_um"},
  };
  for (const auto& [word, key] : cases) EXPECT_EQ(NumberWordKey(word), key) << word;
}

class SpokenNumbersTest : public VoiceTest {};

// Hours take feminine number words and minutes masculine ones, so 1:01 has both "_uma" and "_um".
// Zero and one hour use the singular "_hora".
TEST_F(SpokenNumbersTest, TimeReadsFeminineHoursAndLeavesMinuteZeroOut) {
  struct Case {
    int hours, minutes;
    Entries expected;
  };
  const Case cases[] = {
      {21, 0, {"_vinte", "_e", "_uma", "_horas"}},
      {2, 0, {"_duas", "_horas"}},
      {0, 0, {"_zero", "_hora"}},
      {1, 1, {"_uma", "_hora", "_um", "_minuto"}},
      {10, 12, {"_dez", "_horas", "_doze", "_minutos"}},
      {22, 30, {"_vinte", "_e", "_duas", "_horas", "_trinta", "_minutos"}},
  };
  for (const Case& c : cases) {
    // Without a fresh trace, spoken() would still hold the words of the cases before.
    SpeechTraceStart();
    SpeakTime(c.hours, c.minutes);
    EXPECT_EQ(spoken(), c.expected) << c.hours << ":" << c.minutes;
  }
}

// The weekday is worked out from the date, as no caller passes it. Day 1 is read as an ordinal
// ("_primeir"), other days as cardinals, and the year 2000 ends at "_mil" with nothing after it.
TEST_F(SpokenNumbersTest, DateReadsWeekdayDayMonthAndYear) {
  SpeakDate(31, 12, 2000);
  EXPECT_EQ(spoken(), (Entries{"_Domingo", "_trinta", "_e", "_um", "_de", "_Dezembr", "_de",
                               "_dois", "_mil"}));
  SpeechTraceStart();
  SpeakDate(1, 3, 2023);
  EXPECT_EQ(spoken(), (Entries{"_Quarta", "_primeir", "_de", "_Marco", "_de", "_dois", "_mil",
                               "_e", "_vinte", "_e", "_tres"}));
}

TEST_F(SpokenNumbersTest, MissingWordsAreSkippedAndTheRestPlaysAsOneSound) {
  // "nenhum" has no recording here. The other three words are 200 bytes long, so they start at
  // offsets 0, 200 and 400 with no gap where the missing word stood.
  SpeakNumberWords("vinte e nenhum um", false);
  auto played = AudioOutPlayed();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].bytes.size(), 600u);
  EXPECT_EQ(played[0].bytes[0], letters->ValueOf("_vinte"));
  EXPECT_EQ(played[0].bytes[200], letters->ValueOf("_e"));
  EXPECT_EQ(played[0].bytes[400], letters->ValueOf("_um"));
}

TEST_F(SpokenNumbersTest, WordsBeyondTheBufferPlayInSeveralSounds) {
  // 12000-sample words: two fit the 30000-byte buffer, the third starts a second sound.
  TestRecordings longWords(lettersFolder(), {"_um", "_dois", "_tres"}, 12000);
  SpeakNumberWords("um dois tres", false);
  std::size_t total = 0;
  for (const auto& block : AudioOutPlayed()) total += block.bytes.size();
  EXPECT_EQ(total, 36000u);
  // A WAV image of 24000 samples goes out in 3 blocks; the second image in 2.
  EXPECT_EQ(AudioOutPlayed().size(), 5u);

  // A recording larger than the whole buffer is played in buffer-sized pieces.
  AudioOutRecordStart();
  // Recording was restarted just before this, otherwise the 36000 bytes of the first part would be
  // counted in the new total.
  TestRecordings huge(lettersFolder(), {"_cem"}, 70000);
  SpeakNumberWords("cem", false);
  total = 0;
  for (const auto& block : AudioOutPlayed()) total += block.bytes.size();
  EXPECT_EQ(total, 70000u);
}

}  // namespace
