// Text pre-processing: numbers, symbols, spelled words and abbreviations.
#include <gtest/gtest.h>

#include "portug_fixture.h"
#include "tradutor/portug/preprocess.h"

namespace {

// Runs of blanks are the stage's business, not the words': compare with single blanks.
std::string squeezed(std::string_view cp1252) {
  std::string out;
  for (char c : Utf(cp1252)) {
    // Drops a blank at the start or after another blank. The loop below removes the one that may
    // be left at the end.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The small table covers the file's rules: a comment, blanks around key and value, a line without
// "=", an accented key and an empty line.
class Preprocess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AbbreviationsLoad(WriteCp1252File(
        "test.abr", "; comment\n  sr = senhor \nAv=avenida\nsem igual\nÉD=édito\n\nTel=telefone\n")));
  }
  void TearDown() override { AbbreviationsDiscard(); }
};

// A closing scale word keeps its trailing blank, as in "mil " and "um milhão ". The last case
// shows that the range goes beyond fifteen digits.
TEST(CardinalWords, FollowTheGroupRules) {
  struct Case {
    std::uint64_t value;
    const char* words;
  } cases[] = {
      {0, "zero"},
      {7, "sete"},
      {16, "dezesseis"},
      {21, "vinte e um"},
      {55, "cinqüenta e cinco"},
      {100, "cem"},
      {105, "cento e cinco"},
      {200, "duzentos"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1100, "mil e cem"},
      {1230, "mil e duzentos e trinta"},
      {2000, "dois mil "},
      {1000000, "um milhão "},
      {2000000, "dois milhões "},
      {1000001, "um milhão e um"},
      {2500000, "dois milhões e quinhentos mil "},
      {999999999999999, "novecentos e noventa e nove trilhões novecentos e noventa e nove "
                        "bilhões novecentos e noventa e nove milhões novecentos e noventa e "
                        "nove mil e novecentos e noventa e nove"},
      {1000000000000000, "um quatrilhão "},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf(CardinalWords(c.value)), c.words) << c.value;
}

// The gender reaches each word of a compound, so 21 with 'f' is "vigésima primeira". 0 and 2000
// have no ordinal here and come back in cardinal words, 2000 with its trailing blank.
TEST(OrdinalWords, GenderAndPlaces) {
  EXPECT_EQ(Utf(OrdinalWords(1, 'm')), "primeiro");
  EXPECT_EQ(Utf(OrdinalWords(21, 'f')), "vigésima primeira");
  EXPECT_EQ(Utf(OrdinalWords(1001, 'm')), "milésimo primeiro");
  EXPECT_EQ(Utf(OrdinalWords(340, 'm')), "tricentésimo quadragésimo");
  EXPECT_EQ(Utf(OrdinalWords(0, 'm')), "zero");
  EXPECT_EQ(Utf(OrdinalWords(2000, 'f')), "dois mil ");
}

TEST(SymbolName, TablesAndCodesWithoutName) {
  EXPECT_EQ(Utf(SymbolName('#')), "sustenido");
  EXPECT_EQ(Utf(SymbolName('c')), " sê");
  EXPECT_EQ(Utf(SymbolName('7')), "séte");
  EXPECT_EQ(Utf(SymbolName(170)), "ordinal feminino");
  EXPECT_EQ(Utf(SymbolName(199)), "Cê cedilha");
  EXPECT_EQ(Utf(SymbolName(225)), "A agudo");  // á is read as Á
  EXPECT_EQ(Utf(SymbolName(247)), "vezes");    // ÷ - 32 is ×
  // A code without a name gives an empty string, so callers have to cope with nothing being said
  // for it.
  for (int code : {0, 9, 31, 127, 128, 160, 221, 224}) EXPECT_EQ(SymbolName(code), "") << code;
}

// The context of the digits decides the reading. "10-15" and "555-1234" are spelled digit by
// digit, "-5" is a negative number, and 116 after letters is one whole number. Leading zeros force
// spelling, as in "007". Dots between groups of three are dropped in "1.000.000", while in
// "3.14159" the dot is spoken and 14159 is read as a number.
TEST_F(Preprocess, TextToWords) {
  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      {"3,5", "três vírgula cinco"},
      {"3.14159", "três ponto quatorze mil e cento e cinqüenta e nove"},  // "e" always joins
      {"1.000.000", "um milhão"},
      {"-5", "menos cinco"},
      {"10-15", "um zero traço um cinco"},
      {"555-1234", "cinco cinco cinco traço um dois três quatro"},
      {"007", "zero zero sete"},
      {"1º 21ª 3os. 2as.", "primeiro vigésima primeira terceiros segundas"},
      {"1234567890123456", "cento e vinte e três trilhões quatrocentos e cinqüenta e seis "
                           "bilhões setecentos e oitenta e nove milhões doze mil e trezentos e "
                           "quarenta e cinco seis"},
      {"BR-116", "bê érre traço cento e dezesseis"},
      {"CD", "sê dê"},
      {"Sr. João", "senhor João"},
      {"Fui à Av. Brasil.", "Fui à avenida Brasil."},
      {"Sr.", "Sr."},
      {"tel.: 5", "tel ponto : cinco"},  // "." then ":" is no ". "
      {"a.b", "a ponto bê"},  // a lone consonant is spelled
      {"Bem... sei", "Bem... sei"},
      {"sim - não", "sim , não"},
      {"guarda-chuva", "guarda-chuva"},
      {"50% #1", "cinqüenta porcento sustenido um"},
      {"a\te\r\ni", "aei"},
      {"5", "cinco"},
      {",", "vírgula"},
  };
  // An abbreviation is replaced when its dot is followed by a blank: "Sr. João" changes, "Sr." at
  // the end of the text does not. A hyphen between blanks becomes a comma, one inside a word
  // stays. Tabs and line ends vanish without leaving a blank, so "a\te" joins up.
  for (const Case& c : cases) EXPECT_EQ(squeezed(TextPreprocess(Cp(c.text))), c.words) << c.text;
}

// Long digit runs are cut after fifteen digits by count, not by value. The text is therefore not
// read as a quatrilhão, although CardinalWords has that word.
TEST_F(Preprocess, SixteenDigitsAreFifteenThenOne) {
  EXPECT_EQ(squeezed(TextPreprocess("1000000000000005")),
            "cem trilhões cinco");  // 100 000 000 000 000 and then 5
}

TEST_F(Preprocess, CharactersWithoutNameLeaveBlanks) {
  EXPECT_EQ(TextPreprocess("\x80"), "");  // one character: its (empty) name
  // Compared without squeezed, because the two blanks left around the empty name are what is
  // tested. The literal is split so that "e" is not taken as part of the hexadecimal escape.
  EXPECT_EQ(TextPreprocess("a\x80" "e"), "a  e");
  EXPECT_EQ(TextPreprocess(Cp("à")), "");
}

// Lookup ignores the case of the key in the file and of the word asked for, accented letters
// included. Blanks around the key and value are not part of them.
TEST_F(Preprocess, AbbreviationFileRules) {
  EXPECT_EQ(AbbreviationCount(), 5);  // the line without "=" is an entry with an empty key
  EXPECT_EQ(Utf(AbbreviationLookup("SR")), "senhor");
  EXPECT_EQ(Utf(AbbreviationLookup("av")), "avenida");
  EXPECT_EQ(Utf(AbbreviationLookup(Cp("éd"))), "édito");  // accented keys in upper case
  // The empty key stays unanswered even though the line without "=" has made an entry under it.
  EXPECT_EQ(AbbreviationLookup(""), "");
  EXPECT_EQ(AbbreviationLookup("sem igual"), "");
  EXPECT_FALSE(AbbreviationsLoad((ScratchFolder() / "missing.abr").string()));
  // A failed load also empties the table; the entries loaded before do not survive it.
  EXPECT_EQ(AbbreviationCount(), 0);
}

// The file has 2100 lines, K0 to K2099. The load still succeeds, K0 to K1999 are kept and the last
// hundred are dropped without an error.
TEST(AbbreviationTable, KeepsTheFirst2000Entries) {
  std::string file;
  for (int i = 0; i < 2100; ++i) file += "K" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  ASSERT_TRUE(AbbreviationsLoad(WriteCp1252File("many.abr", file)));
  EXPECT_EQ(AbbreviationCount(), 2000);
  EXPECT_EQ(AbbreviationLookup("K1999"), "v1999");
  EXPECT_EQ(AbbreviationLookup("K2000"), "");
  AbbreviationsDiscard();
}

}  // namespace
