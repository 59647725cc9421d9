#include "shell/item_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio_out.h"
#include "shell/program.h"
#include "speech/speech.h"
#include "support/flow.h"

namespace {

constexpr CalendarDay Today = {2026, 12, 5};

TEST(ItemReading, AtAlgumaAndMaioriaTheProgramsNamesAreStateWhoAndWhen) {
  const struct {
    const char* name;
    const char* heard;
  } cases[] = {
      {"Maria Silva em 05-12-2026 - 10.32.REC", "n\xE3o lido, Maria Silva, hoje, 10:32"},
      {"Maria Silva em 05-12-2026 - 09.05 (3).REC", "n\xE3o lido, Maria Silva, hoje, 9:05"},
      {"Maria Silva em 05-12-2026 - 10.00.LID", "Maria Silva, hoje, 10:00"},
      {"Jo\xE3o em 04-12-2026 - 10.32.ENV", "para Jo\xE3o, ontem"},
      {"Jo\xE3o em 04-12-2026 - 10.32.CPR.ENV", "para Jo\xE3o, ontem"},
      {"Jo\xE3o em 04-12-2026 - 10.32.CPR", "pendente, para Jo\xE3o, ontem"},
      {"Jo\xE3o em 01-12-2026 - 10.32.LID", "Jo\xE3o, 1 de dezembro"},
      {"Ana em 05-03-2026 - 10.32.LID", "Ana, 5 de mar\xE7o"},
      {"Ana em 06-12-2026 - 10.32.LID", "Ana, 6 de dezembro"},  // a clock set wrong: a date
      {"Ana em 05-12-2025 - 10.32.LID", "Ana, 5 de dezembro de 2025"},
      // Not of the program's making: as written.
      {"Maria em 31-02-2026 - 10.32.REC", "Maria em 31-02-2026 - 10.32.REC"},
      {"Maria em 05-12-2026 - 25.61.REC", "Maria em 05-12-2026 - 25.61.REC"},
      {"20261205.REC", "20261205.REC"},
      {"notas.txt", "notas.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItemReadingText(c.name, PunctuationLevel::Some, Today), c.heard) << c.name;
    EXPECT_EQ(ItemReadingText(c.name, PunctuationLevel::Most, Today), c.heard) << c.name;
    EXPECT_EQ(ItemReadingText(c.name, PunctuationLevel::All, Today), c.name) << c.name;
    EXPECT_EQ(ItemReadingText(c.name, PunctuationLevel::None, Today), c.name) << c.name;
  }
}

TEST(ItemReading, YesterdayAcrossAMonthAndAYear) {
  EXPECT_EQ(ItemReadingText("Ana em 31-12-2025 - 10.32.LID", PunctuationLevel::Some, {2026, 1, 1}), "Ana, ontem");
  EXPECT_EQ(ItemReadingText("Ana em 29-02-2028 - 10.32.LID", PunctuationLevel::Some, {2028, 3, 1}), "Ana, ontem");
  EXPECT_EQ(ItemReadingText("Ana em 28-02-2028 - 10.32.LID", PunctuationLevel::Some, {2028, 3, 1}),
            "Ana, 28 de fevereiro");
}

// The built-in voice with the installed voice pack, on the instant device: how long an item
// sounds is the samples it played plus the pauses it waited.
class ItemSound : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
    ProgramStart();
  }
  void TearDown() override {
    AudioOutRecordStop();
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
  // Seconds of sound of the text at the level, and the trace of what the voice did.
  static double secondsOf(const std::string& text, PunctuationLevel level, std::vector<std::string>* trace = nullptr) {
    SpeechSetPunctuationLevel(level);
    AudioOutRecordStart();
    SpeechTraceStart();
    SpeakText(text);
    SpeechWaitDone();
    double seconds = 0;
    for (const AudioOutBlock& block : AudioOutPlayed())
      seconds += static_cast<double>(block.bytes.size()) / (block.rate * block.channels * block.bits / 8);
    for (const std::string& entry : SpeechTrace()) {
      if (entry.starts_with("pause ")) seconds += std::stod(entry.substr(6)) / 1000;
    }
    if (trace != nullptr) *trace = SpeechTrace();
    return seconds;
  }
  static double itemSeconds(const std::string& name, PunctuationLevel level, std::vector<std::string>* trace = nullptr) {
    return secondsOf(ItemReadingText(name, level, Today), level, trace);
  }
};

// The short reading of each state and age against the whole name's, both measured; the figures
// are kept as test properties.
TEST_F(ItemSound, AnItemOfTheProgramsNamingIsHeardInLessTimeThanItsWholeName) {
  ASSERT_FALSE(SpeechEngineStarted());
  for (const char* name : {"Maria Silva em 05-12-2026 - 10.32.REC", "Maria Silva em 04-12-2026 - 23.58.CPR",
                           "Maria Silva em 01-12-2026 - 23.58.ENV", "Maria Silva em 28-09-2025 - 23.58.LID"}) {
    std::vector<std::string> trace;
    const double seconds = itemSeconds(name, PunctuationLevel::Some, &trace);
    const double whole = itemSeconds(name, PunctuationLevel::All);
    RecordProperty(name, std::to_string(seconds) + " s, the whole name " + std::to_string(whole) + " s");
    EXPECT_GT(seconds, 0.5) << name;  // it was heard
    EXPECT_LT(seconds, whole) << name;
    // No sign is named: only pauses between the parts.
    for (const std::string& entry : trace) EXPECT_FALSE(entry.starts_with("sound _4")) << name << ": " << entry;
  }
  // The time of today's item is read as a clock's: "dez e trinta e dois".
  std::vector<std::string> trace;
  itemSeconds("Maria Silva em 05-12-2026 - 10.32.REC", PunctuationLevel::Some, &trace);
  const std::vector<std::string> sounds = {"sound _dez", "sound _e", "sound _trinta", "sound _e", "sound _dois"};
  EXPECT_NE(std::search(trace.begin(), trace.end(), sounds.begin(), sounds.end()), trace.end());
}

// Names that look like the program's own but are not are read at the level, never longer than
// the reading that names every sign.
TEST_F(ItemSound, ANameThatOnlyLooksLikeTheProgramsIsNeverLongerThanTheWholeReading) {
  for (const std::string& name : {std::string("Maria em 31-02-2026 - 10.32.REC"), std::string("Maria em 05-12-2026 - 25.61.REC"),
                                  std::string("20261205103200.REC"), std::string("Maria 05-12-2026 - 10.32.REC"),
                                  std::string(300, 'M') + " em 05-12-2026 - 10.32.REC",
                                  "Maria " + std::string(280, '9') + " em 05-12-2026 - 10.32.REC"}) {
    const double some = itemSeconds(name, PunctuationLevel::Some);
    const double most = itemSeconds(name, PunctuationLevel::Most);
    const double whole = itemSeconds(name, PunctuationLevel::All);
    EXPECT_GT(some, 0) << name;
    EXPECT_LE(some, whole) << name;
    EXPECT_LE(most, whole) << name;
  }
}

}  // namespace
