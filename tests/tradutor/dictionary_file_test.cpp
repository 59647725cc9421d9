// The exception dictionaries of both voices under bad input: a word given twice, lines without
// "=", bytes outside the code page and far more entries than the table holds. The first 15000
// entries are read, the rest skipped, and one summary line goes to the load trace.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tradutor/load_trace.h"
#include "tradutor/portug/exceptions.h"
#include "tradutor/transcription.h"
#include "voice_files.h"

namespace {

std::vector<std::string> traced;
void traceInto(std::string_view line) { traced.emplace_back(line); }

// Distinct words of letters that are not S or M, so that no stripped ending finds another entry.
std::string wordNumber(int n) {
  std::string word = "xq";
  for (int place = 0; place < 6; ++place, n /= 10) word += static_cast<char>('a' + n % 10);
  return word;
}

struct Voice {
  const char* name;
  std::function<bool(const std::string& path)> load;
  // What the voice makes of a lower-case word before its letter rules: its respelling or itself.
  std::function<std::string(const std::string& word)> read;
};

void PrintTo(const Voice& voice, std::ostream* out) { *out << voice.name; }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

const Voice voices[] = {
    {"doral", [](const std::string& path) { return ExceptionsLoad(path); },
     [](const std::string& word) {
       std::string w = upper(word);
       ExceptionApply(w);
       return w;
     }},
    {"builtin",
     [](const std::string& path) {
       return DiphoneRulesLoad(SourceDataFile("regras.rgr")) && DiphoneExceptionsLoad(path);
     },
     [](const std::string& word) { return DiphoneTranscribe(word); }},
};

class DictionaryFile : public ::testing::TestWithParam<Voice> {
 protected:
  void SetUp() override {
    folder = TestScratchFolder(std::string("dictionary-") + GetParam().name);
    traced.clear();
    LoadTraceSetSink(traceInto);
  }
  void TearDown() override {
    LoadTraceSetSink(nullptr);
    ExceptionsDiscard();
    DiphoneRulesDiscard();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

TEST_P(DictionaryFile, BadLinesAndEntriesPastTheLimitAreSkippedInOneTraceLine) {
  const Voice& voice = GetParam();
  std::string text =
      "; a comment=never an entry\n"
      "\n"
      "dup=casa|the first entry of a word holds\n"
      "dup=mesa|\n"
      "a line without an equals sign\n"
      "=no word\n"
      "bad\x81word=mesa\n"
      "ctl\x01word=mesa\n";
  for (int n = 0; n < 100000; ++n) text += wordNumber(n) + "=casa\n";
  const std::string path = WriteTestFile(folder / "big.exc", text);
  ASSERT_TRUE(voice.load(path));

  const std::string casa = voice.read("casa");
  EXPECT_EQ(voice.read("dup"), casa);
  EXPECT_EQ(voice.read(wordNumber(0)), casa);
  EXPECT_EQ(voice.read(wordNumber(14997)), casa);  // with the two dup lines: entry 15000
  EXPECT_NE(voice.read(wordNumber(14998)), casa);
  EXPECT_NE(voice.read(wordNumber(99999)), casa);
  EXPECT_NE(voice.read("badxword"), voice.read("mesa"));
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0], path + ": 85007 lines skipped (85002 past the limit of entries, 1 a word given again, "
                              "2 without word=respelling, 2 with bytes outside the code page)");
}

TEST_P(DictionaryFile, ShippedDictionaryLoadsWithNothingSkipped) {
  const std::string path = GetParam().name == std::string("doral") ? SourceDataFile("portug/portug.exc")
                                                                   : SourceDataFile("portug.exc");
  ASSERT_TRUE(GetParam().load(path));
  EXPECT_EQ(traced, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothVoices, DictionaryFile, ::testing::ValuesIn(voices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTrace, LinesBeforeTheSinkAreKeptAndHandedOverOnce) {
  LoadTraceSetSink(nullptr);
  const std::filesystem::path folder = TestScratchFolder("load-trace");
  ASSERT_TRUE(ExceptionsLoad(WriteTestFile(folder / "twice.exc", "a=b\na=c\n")));
  const std::vector<std::string> kept = LoadTraceKept();
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(kept.back().find("1 lines skipped (1 a word given again)"), std::string::npos) << kept.back();

  traced.clear();
  LoadTraceSetSink(traceInto);
  EXPECT_EQ(traced, kept);
  EXPECT_TRUE(LoadTraceKept().empty());
  LoadTraceWrite("later");
  EXPECT_EQ(traced.back(), "later");
  LoadTraceSetSink(nullptr);
  ExceptionsDiscard();
  std::filesystem::remove_all(folder);
}

}  // namespace
