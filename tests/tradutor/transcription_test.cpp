#include "tradutor/transcription.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "voice_files.h"

namespace {

// Every letter copies itself in lower case, so the stress mark stays visible as upper case.
std::string copyingRules(const std::string& extra = "") {
  std::string rules = extra;
  for (char c = 'A'; c <= 'Z'; ++c) rules += std::string("(") + c + ")=" + char(c + 32) + "|\r\n";
  return rules;
}

class Transcription : public ::testing::Test {
 protected:
  void SetUp() override { folder = TestScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override {
    DiphoneRulesDiscard();
    DiphoneExceptionsLoad(WriteTestFile(folder / "none.exc", ""));
    std::filesystem::remove_all(folder);
  }
  void useRules(const std::string& text) { ASSERT_TRUE(DiphoneRulesLoad(WriteTestFile(folder / "r.rgr", text))); }
  void useExceptions(const std::string& text) {
    ASSERT_TRUE(DiphoneExceptionsLoad(WriteTestFile(folder / "e.exc", text)));
  }
  void useVoiceFiles() {
    ASSERT_TRUE(DiphoneRulesLoad(SourceDataFile("regras.rgr"))) << SourceDataFile("regras.rgr");
    ASSERT_TRUE(DiphoneExceptionsLoad(SourceDataFile("portug.exc")));
  }
  std::filesystem::path folder;
};

TEST_F(Transcription, MissingFilesAreReportedAndLeaveNoRules) {
  useRules("(A)=x|\n");
  EXPECT_FALSE(DiphoneRulesLoad((folder / "missing.rgr").string()));
  EXPECT_EQ(DiphoneTranscribe("a"), "[ /_A]");
  EXPECT_FALSE(DiphoneExceptionsLoad((folder / "missing.exc").string()));
}

TEST_F(Transcription, RuleFileSkipsCommentsAndMalformedLinesAndCutsFields) {
  useRules(
      "; (A)=comment\r\n"
      "\r\n"
      "no parenthesis=x\r\n"
      "()=empty match\r\n"
      "(a)=lower-case match has no list\r\n"
      "(B=no closing parenthesis\r\n"
      "(B)no equals sign\r\n"
      "(C)=123456789ABCDEF|output cut to eleven\r\n"
      "XXXXXXX(D)=left context longer than five is cut, so it never matches this word|\r\n"
      "(E)=e|comment (F)=f\r\n");
  EXPECT_EQ(DiphoneTranscribe("abcde"), "[ /_A/ /_B/123456789AB/ /_D/e]");
}

TEST_F(Transcription, LoadingAgainKeepsOnlyTheSecondFile) {
  useRules("(A)=first|\n");
  useRules("(B)=second|\n");
  EXPECT_EQ(DiphoneTranscribe("ab"), "[ /_A/second]");
}

TEST_F(Transcription, FirstMatchingRuleInFileOrderWinsAndConsumesItsMatch) {
  useRules(copyingRules("(CH)=x|\n(C)=k|\n"));
  EXPECT_EQ(DiphoneTranscribe("chuva"), "[x/U/v/a]");
  EXPECT_EQ(DiphoneTranscribe("cubo"), "[k/U/b/o]");
}

TEST_F(Transcription, ContextSymbols) {
  // Each rule writes its own name when its context holds; the plain letter rule follows it.
  struct Case {
    const char* rule;
    const char* word;
    const char* expected;
  } cases[] = {
      {"#(S)#=Z|", "casa", "[c/A/Z/a]"},
      {"#(S)#=Z|", "psi", "[p/s/i]"},
      {"#(S)=Z|", "aeis", "[a/E/i/Z]"},             // # walks back over all vowels
      {"%(S)=Z|", "sala", "[Z/A/l/a]"},
      {"%(S)=Z|", "asa", "[A/s/a]"},
      {"(S)%=Z|", "mas", "[m/a/Z]"},
      {"](S)=Z|", "osso", "[O/Z/s/o]"},
      {"](S)=Z|", "esse", "[E/s/s/e]"},
      {"](S)=Z|", "a~s", "[a/ /_~/Z]"},             // open back vowel behind an accent mark
      {"_(S)=Z|", "sa", "[Z/a]"},                   // k = 0 succeeds
      {"_(S)=Z|", "tsa", "[t/s/a]"},
      {"|(R)=Z|", "honra", "[h/O/n/Z/a]"},
      {"(N)&=Z|", "nle", "[Z/l/e]"},
      {"(N)*=Z|", "antes", "[A/Z/t/e/s]"},
      {"(N)*=Z|", "anre", "[A/n/r/e]"},             // r and l do not count
      {"(G)+A=Z|", "gea", "[Z/E/a]"},
      {"(G)+A=Z|", "ge'a", "[Z/e/ /_'/a]"},            // + steps over an accent mark too
      {"(M)[=Z|", "campo", "[c/A/Z/p/o]"},
      {"(M)[=Z|", "cam", "[c/a/Z]"},                // the word end counts
      {"(M)[=Z|", "camho", "[c/A/m/h/o]"},          // h does not
      {"(T)\\O=Z|", "tso", "[Z/s/o]"},
      {"(T)\\O=Z|", "to", "[Z/o]"},
      {"A(S)A=Z|", "casa", "[c/A/Z/a]"},
      {"A(S)A=Z|", "cosa", "[c/O/s/a]"},
  };
  for (const Case& c : cases) {
    useRules(copyingRules(std::string(c.rule) + "\n"));
    EXPECT_EQ(DiphoneTranscribe(c.word), c.expected) << c.rule << " " << c.word;
  }
}

TEST_F(Transcription, StressFollowsPortugueseSpelling) {
  useRules(copyingRules());
  struct Case {
    const char* word;
    const char* expected;
  } cases[] = {
      {"casa", "[c/A/s/a]"},          {"sol", "[s/O/l]"},
      {"mar", "[m/a/r]"},             {"amor", "[a/m/O/r]"},
      {"falam", "[f/A/l/a/m]"},       {"jardim", "[j/a/r/d/I/m]"},
      {"bombom", "[b/o/m/b/O/m]"},    {"tupi", "[t/u/p/I]"},
      {"aqui", "[a/q/u/I]"},          {"pinguim", "[p/i/n/g/u/I/m]"},
      {"guia", "[g/u/I/a]"},          {"caixa", "[c/A/i/x/a]"},
      {"rainha", "[r/a/I/n/h/a]"},    {"saindo", "[s/a/I/n/d/o]"},
      {"leite", "[l/E/i/t/e]"},       {"livros", "[l/I/v/r/o/s]"},
      {"cafe'", "[c/a/f/e/ /_']"},       {"lingua", "[l/i/n/g/U/a]"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiphoneTranscribe(c.word), c.expected) << c.word;
}

TEST_F(Transcription, NormalisesAccentsCaseAndSpecialLetters) {
  useRules(copyingRules("(')=|\n(~)=|\n(^)=|\n"));
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"CAF\xC9", "[c/a/f/e/]"},              // É: e + acute, explicit accent, no stress mark
      {"a\xE7\xE3o", "[a/s/s/a/ /_~/o]"},    // ç becomes ss, ã a + tilde (no list for ~)
      {"Espa\xF1" "a", "[e/s/p/A/n/h/a]"},     // ñ becomes nh
      {"Walter", "[u/a/l/t/E/r]"},            // w beside a letter is u
      {"yara", "[i/A/r/a]"},                  // y beside a letter is i
      {"w", "[ /_w]"},                        // a lone w is a consonant word
      {"d'\xE1gua", "[d/a//g/u/a]"},          // the apostrophe after d goes, the acute is silent
      {"BR", "[ /_b][ /_r]"},
      {",", "[ /_,]"},
      {"5", "[ /_5]"},
      {"a\xA0" "b", "[a][ /_b]"},              // the DOS blank separates words
      {"a\x85" "b", "[a][ /_\x85][ /_b]"},     // a byte kept as itself is its own word
  };
  for (const Case& c : cases) EXPECT_EQ(DiphoneTranscribe(c.text), c.expected) << c.text;
  // Control bytes and dropped codes become a blank, a zero byte and a blank.
  EXPECT_EQ(DiphoneTranscribe("a\tb"), std::string("[a][ /_\0]", 9) + "[ /_b]");
  EXPECT_EQ(DiphoneTranscribe("\x9D"), std::string("[ /_\0]", 6));
}

TEST_F(Transcription, ExceptionsReplaceWordsAndStemsBeforeTrailingSOrM) {
  useRules(copyingRules());
  useExceptions(
      "zz=zz|comment\r\n"
      "\r\n"
      "no equals sign\r\n"
      "=empty word\r\n"
      "casa=kaza|\r\n"
      "taxi=ta'ksi|\r\n"
      "Caps=kept as written|\r\n");
  EXPECT_EQ(DiphoneTranscribe("casa"), "[k/A/z/a]");
  EXPECT_EQ(DiphoneTranscribe("casas"), "[k/A/z/a/s]");    // kaza + s, stressed as a new word
  EXPECT_EQ(DiphoneTranscribe("casasm"), "[k/A/z/a/s/m]");  // both letters return as suffix
  EXPECT_EQ(DiphoneTranscribe("taxi"), "[t/a/ /_'/k/s/i]");  // the replacement's accent holds stress
  EXPECT_EQ(DiphoneTranscribe("Caps"), "[c/a/p/s]");  // words are looked up in lower case: "Caps" never matches
  EXPECT_EQ(DiphoneTranscribe("mesa"), "[m/E/s/a]");
}

TEST_F(Transcription, ExceptionTableStopsAtFifteenThousandEntries) {
  useRules(copyingRules());
  std::string file;
  for (int i = 0; i < 15000; ++i) file += "w" + std::to_string(i) + "=x|\n";
  file += "casa=kaza|\n";
  useExceptions(file);
  EXPECT_EQ(DiphoneTranscribe("casa"), "[c/A/s/a]");
}

TEST_F(Transcription, VoiceRulesGiveSyllableGroups) {
  useVoiceFiles();
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"casa", "[k/A/ z/a^]"},  // a final unstressed a is reduced
      {"casas", "[k/A/ z/a^s]"},
      {"\xE1gua", "[A/ gw/a^]"},
      {"n\xE3o", "[n/A~w]"},
      {"voc\xEA", "[v/o^/ s/E^]"},  // the accent keeps the stress: nothing else is marked
      {"campo", "[k/A~ /p/u]"},
      {"carro", "[k/A/ rr/u]"},
      {"filho", "[f/I/ ly/u]"},
      {"tia", "[tch/I/ a^]"},
      {"quatro", "[kw/A/ t/r/u]"},
      {"porta", "[p/O/ rr /t/a^]"},
      {"estar", "[i/ s/t/A/ rr ]"},
      {"muitos", "[m/U~/y/ t/us]"},  // exception for the stem, the s comes back
      {"guarda-chuva", "[gw/A/ rr /d/a^][ /_-][x/U/ v/a^]"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiphoneTranscribe(c.text), c.expected) << c.text;
}

TEST_F(Transcription, AnyBytesAndLongRunsAreSafe) {
  useVoiceFiles();
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_FALSE(DiphoneTranscribe(all).empty());
  const std::string longWord(10000, 'a');
  const std::string result = DiphoneTranscribe(longWord);
  EXPECT_EQ(result.front(), '[');
  EXPECT_EQ(std::count(result.begin(), result.end(), '/'), 9999);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::string text(1 + random() % 400, ' ');
    for (char& c : text) c = static_cast<char>(random() % 3 == 0 ? "aeioumnsr'~^"[random() % 12] : byte(random));
    const std::string phonemes = DiphoneTranscribe(text);
    const bool blankOnly = text.find_first_not_of(' ') == std::string::npos;
    EXPECT_EQ(phonemes.empty(), blankOnly) << "round " << round;
    if (!blankOnly) {
      EXPECT_TRUE(phonemes.front() == '[' && phonemes.back() == ']') << "round " << round;
    }
  }
}

TEST_F(Transcription, RandomRuleAndExceptionFilesLoadSafely) {
  std::mt19937 random(11);
  const std::string alphabet = "()=|;#%&*+[]\\_AEIOUSTRaeiou'~^ \r\n\x80\xFF";
  for (int round = 0; round < 200; ++round) {
    std::string rules, exceptionsText;
    for (int i = 0; i < 300; ++i) rules += alphabet[random() % alphabet.size()];
    for (int i = 0; i < 300; ++i) exceptionsText += alphabet[random() % alphabet.size()];
    useRules(rules);
    useExceptions(exceptionsText);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "aeiousrtnm ~'^"[random() % 14];
    const std::string phonemes = DiphoneTranscribe(text);
    ASSERT_FALSE(phonemes.empty());
    EXPECT_TRUE(phonemes.front() == '[' && phonemes.back() == ']') << phonemes;
  }
}

}  // namespace
