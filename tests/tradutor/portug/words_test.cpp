// Letter-to-phoneme rules, the exception dictionary, stress and the liaison of words.
#include <gtest/gtest.h>

#include "portug_fixture.h"
#include "tradutor/portug/exceptions.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/rules.h"
#include "tradutor/portug/stress.h"

namespace {

std::vector<std::string> transcribed(std::string_view word, int stress) {
  std::vector<std::string> lines;
  TranscribeWord(Cp(word), stress, lines);
  return Utf(lines);
}

using Lines = std::vector<std::string>;

class Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RulesLoad(WriteCp1252File("test.nrl",
        "; contexts\n"
        "%(A)=ini|word start\n"
        "(A)%=fim|word end\n"
        "#(B)#=vbv|between vowels\n"
        "(CH)=x|two letters\n"
        "(C)+=s|before a front vowel\n"
        "(C)=k\n"
        "(E)=e\n"
        "(I)=i\n"
        "(O)=a&j|two phonemes\n"
        "(U)[=u_c|before a consonant or the end\n"
        "(U)=u\n"
        "(ÃO)=an&w\n"
        "no parenthesis here\n"
        "()=empty match\n"
        "(Q)=\n")));
  }
  void TearDown() override { RulesDiscard(); }
};

TEST_F(Rules, ContextsAndOutputs) {
  EXPECT_EQ(transcribed("ACA", 0), (Lines{"ini", "k", "fim", ""}));
  EXPECT_EQ(transcribed("ABA", 0), (Lines{"ini", "vbv", "fim", ""}));
  EXPECT_EQ(transcribed("CHE", 0), (Lines{"x", "e", ""}));
  EXPECT_EQ(transcribed("CI", 0), (Lines{"s", "i", ""}));
  EXPECT_EQ(transcribed("O", 0), (Lines{"a", "j", ""}));
  EXPECT_EQ(transcribed("UCU", 0), (Lines{"u_c", "k", "u_c", ""}));
  EXPECT_EQ(transcribed("UA", 0), (Lines{"u", "fim", ""}));
  EXPECT_EQ(RulesCount(), 13);  // no "(", empty match: skipped; an empty output is a rule
}

TEST_F(Rules, LettersWithoutRuleAreSkipped) {
  EXPECT_EQ(transcribed("EZE", 0), (Lines{"e", "e", ""}));
  EXPECT_EQ(transcribed("EQE", 0), (Lines{"e", "e", ""}));  // an empty output consumes the letter
  EXPECT_EQ(transcribed("", 0), (Lines{""}));
}

TEST_F(Rules, StressMarkGoesOnceOnTheFirstRuleAtOrAfterTheLetter) {
  EXPECT_EQ(transcribed("ECO", 3), (Lines{"e", "k", ">a", "j", ""}));
  EXPECT_EQ(transcribed("CHE", 2), (Lines{"x", ">e", ""}));    // inside a two-letter match
  EXPECT_EQ(transcribed("ÃO", 1), (Lines{">an", "w", ""}));    // once, on the first phoneme
  EXPECT_EQ(transcribed("CHE", 0), (Lines{"x", "e", ""}));
}

TEST_F(Rules, LoadingAgainKeepsOnlyTheSecondFile) {
  ASSERT_TRUE(RulesLoad(WriteCp1252File("second.nrl", "(E)=eh\n")));
  EXPECT_EQ(transcribed("ECE", 0), (Lines{"eh", "eh", ""}));
  EXPECT_FALSE(RulesLoad((ScratchFolder() / "missing.nrl").string()));
  EXPECT_EQ(RulesCount(), 0);
}

TEST(Exceptions, StripsSAndMEndings) {
  ASSERT_TRUE(ExceptionsLoad(WriteCp1252File("test.exc",
      "taxi=TÁKSI|a comment\nbom=BÕ\n\nwithout equals\nzzz=Z\n")));
  EXPECT_EQ(ExceptionCount(), 3);
  auto apply = [](std::string_view word) {
    std::string w = Cp(word);
    ExceptionApply(w);
    return Utf(w);
  };
  EXPECT_EQ(apply("TAXI"), "TÁKSI");
  EXPECT_EQ(apply("TAXIS"), "TÁKSIS");
  EXPECT_EQ(apply("TAXISMS"), "TÁKSISMS");
  EXPECT_EQ(apply("BONS"), "BONS");
  EXPECT_EQ(apply("BOMS"), "BÕS");
  EXPECT_EQ(apply("CASAS"), "CASAS");
  EXPECT_EQ(apply("SSS"), "SSS");
  EXPECT_EQ(apply(""), "");
  EXPECT_EQ(apply("taxi"), "taxi");  // the caller upper-cases
  ExceptionsDiscard();
  EXPECT_EQ(apply("TAXI"), "TAXI");
  EXPECT_FALSE(ExceptionsLoad((ScratchFolder() / "missing.exc").string()));
}

TEST(Stress, PortugueseSpellingRules) {
  struct Case {
    const char* word;
    int position;
  } cases[] = {{"casa", 2}, {"cantam", 2}, {"amor", 3}, {"papel", 4}, {"caqui", 5},
               {"rua", 2},  {"você", 4},   {"água", 1}, {"casas", 2}, {"jovem", 2},
               {"guerra", 3}, {"aquilo", 4}, {"tatu", 4}, {"pneus", 3}, {"BCD", 0},
               {"CASA", 2}, {"homens", 2}, {"mensagens", 5}, {"bens", 2}, {"bons", 2}, {"fins", 2}};
  for (const Case& c : cases) EXPECT_EQ(StressPosition(Cp(c.word)), c.position) << c.word;
}

TEST(Stress, UnstressedWords) {
  for (const char* word : {"A", "DE", "POR", "DAS", "DOS", "COM", "NÃO", "SIM"})
    EXPECT_TRUE(IsUnstressedWord(Cp(word))) << word;
  for (const char* word : {"MAR", "CASA", "NAO", "POR2"}) EXPECT_FALSE(IsUnstressedWord(Cp(word))) << word;
}

class RealVoice : public ::testing::Test {
 protected:
  void SetUp() override { LoadRealVoice(); }
  void TearDown() override { PortugDiscard(); }
};

// The phoneme lines of a text without its header lines.
Lines phonemesOf(std::string_view text) {
  Lines out;
  for (const std::string& line : Utf(PortugPhonemes(Cp(text))))
    if (line.empty() || line[0] != ';') out.push_back(line);
  return out;
}

TEST_F(RealVoice, LiaisonJoinsFinalR2AndS2ToAVowel) {
  EXPECT_EQ(phonemesOf("mar azul"),
            (Lines{"__", "", "m", ">a", "r", "", "a", "z", ">u", "w", "", "__"}));
  EXPECT_EQ(phonemesOf("mar bonito"),
            (Lines{"__", "", "m", ">a", "r2", "", "b", "u", "n", ">i", "t", "u2", "", "__"}));
  EXPECT_EQ(phonemesOf("casas amarelas"),
            (Lines{"__", "", "k", ">a", "z", "@", "z", "", "@", "m", "a", "r", ">E", "l", "@", "s2",
                   "", "__"}));
  // An open E begins a vowel too (the one-letter word has no stress mark).
  EXPECT_EQ(phonemesOf("mar é"), (Lines{"__", "", "m", ">a", "r", "", "E", "", "__"}));
  // The article o and the conjunction e are vowels the word before joins.
  EXPECT_EQ(phonemesOf("mar e"), (Lines{"__", "", "m", ">a", "r", "", "i", "", "__"}));
  EXPECT_EQ(phonemesOf("dos o"), (Lines{"__", "", "d", "u2", "z", "", "u2", "", "__"}));
}

TEST_F(RealVoice, UnstressedWordsAndPauses) {
  EXPECT_EQ(phonemesOf("por sim, não"),
            (Lines{"__", "", "p", "o", "r2", "", "s", "in", "", "_,", "n", "an", "wn", "", "__"}));
  EXPECT_EQ(Utf(PortugPhonemes(",")), (Lines{";555|", "__", "", ";665|vírgula", "v", ">i", "r",
                                              "g", "u", "l", "@", "", "__"}));
}

TEST_F(RealVoice, WordsOfTheInventory) {
  struct Case {
    const char* word;
    const char* phonemes;
  } cases[] = {
      {"casa", "k 'a z @"},           {"carro", "k 'a rr u2"},        {"caro", "k 'a r u2"},
      {"rato", "rr 'a t u2"},          {"porta", "p 'O r t @"},      {"não", "n an wn"},
      {"mãe", "m 'an yn"},            {"também", "t an b 'en"},   {"cidade", "s i d 'a dZ i2"},
      {"tia", "tS 'i @"},             {"chave", "S 'a v i2"},         {"jogo", "Z 'o g u2"},
      {"filho", "f 'i L u2"},          {"ninho", "n 'i J u2"},         {"sal", "s 'a w"},
      {"cama", "k 'an m @"},          {"quente", "k 'en tS i2"},      {"água", "'a g w @"},
      {"exame", "i z 'an m i2"},       {"táxi", "t 'a k s i"},        {"história", "i s t 'O r y @"},
      {"mesmo", "m 'e z m u2"},        {"luz", "l 'u s2"},            {"bom", "b 'on"},
      {"três", "t R 'e s2"},         {"leite", "l 'eI tS i2"},      {"pai", "p 'aI"},
      {"saiu", "s a 'iU"},          {"muito", "m w 'in t u2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf(PortugWordPhonemes(Cp(c.word))), c.phonemes) << c.word;
}

}  // namespace
