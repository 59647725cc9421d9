// Prosody: the ".pro" and ".dfn" files, tokens, intonation, timing and pitch.
#include <gtest/gtest.h>

#include "portug_fixture.h"
#include "tradutor/portug/prosody.h"

namespace {

using Lines = std::vector<std::string>;

// In the last section a pattern names a keyword class between bars, with the neighbouring token's
// class before or after it, and its value gives up to three pitch digits. "|XX|..=512" applies to
// a plain word before a full stop, "--|XX|=6" to one after a boundary, and "||=555" to whatever
// nothing else matches. TABHERTZ turns a digit into hertz, here ten times the digit.
const char* const GoodProsody =
    "; a test configuration\n"
    "[DURAÇÃO]\n"
    "a=90\n"
    "* comment\n"
    "b = 60\n"
    "r2=50\n"
    "_,=200\n"
    "__=300\n"
    "[CHAVES]\n"
    "que=pi\n"
    "como=PI\n"
    "e=fn\n"
    "[PROSÓDIA]\n"
    "hertz= 100\n"
    "TABHERTZ=0, 10,20,30,40,50,60,70,80,90\n"
    "|PI|=?73\n"
    "|XX|..=512\n"
    "--|XX|=6\n"
    "||=555\n";

// Holds the messages in UTF-8, in the order shown. It lives outside the fixture because recordBox
// is a plain function, so SetUp has to empty it for each test.
std::vector<std::string> shown;
void recordBox(std::string_view message) { shown.push_back(Utf(message)); }

class Prosody : public ::testing::Test {
 protected:
  void SetUp() override {
    shown.clear();
    ProsodySetMessageBox(recordBox);
  }
  void TearDown() override {
    // The message box hook outlives the test, so it is taken back before the tables are discarded.
    ProsodySetMessageBox(nullptr);
    ProsodyDiscard();
    DiphoneListDiscard();
  }
  bool load(std::string_view text) { return ProsodyLoad(WriteCp1252File("test.pro", text)); }
};

// Keywords and their classes are compared and returned in upper case, so "que=pi" answers "PI" for
// "Que". Phoneme names keep their case, since "e" and "E" are different sounds.
TEST_F(Prosody, ReadsTheThreeSections) {
  ASSERT_TRUE(load(GoodProsody));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(PhoneDuration("a"), 90);
  EXPECT_EQ(PhoneDuration("b"), 60);
  EXPECT_EQ(PhoneDuration("A"), 100);  // case-sensitive; unknown names last 100 ms
  EXPECT_EQ(KeywordClass("Que"), "PI");
  EXPECT_EQ(KeywordClass("E"), "FN");
  EXPECT_EQ(KeywordClass("casa"), "");
  EXPECT_EQ(ProsodyBaseFrequency(), 100);
}

// An error stops the load with exactly one message and leaves no durations behind. Lines of the
// last section are quoted in upper case, which is why "alto" is reported as "ALTO". TABHERTZ needs
// ten numbers, one for each digit 0 to 9.
TEST_F(Prosody, EveryConfigurationErrorIsShownAndFailsTheLoad) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"[CHAVES]\n[PROSÓDIA]\n", "Duração dos difones errada ou ausente"},
      {"[DURAÇÃO]\na 90\n[CHAVES]\n[PROSÓDIA]\n", "Configuração da prosódia: fonema errado: a 90"},
      {"[DURAÇÃO]\n[PROSÓDIA]\n", "Prosódia: palavras chaves ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\nque\n[PROSÓDIA]\n", "Configuração da prosódia: chave errada: que"},
      {"[DURAÇÃO]\n[CHAVES]\n", "Prosódia: especificações ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|\n", "Configuração da prosódia: chave errada: |XX|"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nHERTZ=alto\n",
       "Configuração da prosódia: frequência errada: HERTZ=ALTO"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=1,2,3\n",
       "Configuração da prosódia: tabela de frequências errada: TABHERTZ=1,2,3"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=1,2,3,4,5,6,7,8,9,x\n",
       "Configuração da prosódia: tabela de frequências errada: TABHERTZ=1,2,3,4,5,6,7,8,9,X"},
  };
  for (const Case& c : cases) {
    shown.clear();
    EXPECT_FALSE(load(c.file)) << c.file;
    EXPECT_EQ(shown, (Lines{c.message})) << c.file;
    EXPECT_EQ(PhoneDuration("a"), 100) << "nothing half-loaded: " << c.file;
  }
  shown.clear();
  EXPECT_FALSE(ProsodyLoad((ScratchFolder() / "missing.pro").string()));
  EXPECT_EQ(shown, (Lines{"Configuração da prosódia não foi achada"}));
}

// This is milder than a line without "=": the message is shown, but the load succeeds and later
// lines are still read, as b=70 proves.
TEST_F(Prosody, DurationThatIsNotANumberIsShownAndTakes100) {
  ASSERT_TRUE(load("[DURAÇÃO]\na=x\nb=70\n[CHAVES]\n[PROSÓDIA]\n"));
  EXPECT_EQ(shown, (Lines{"Configuração da prosódia: fonema errado: a=x"}));
  EXPECT_EQ(PhoneDuration("a"), 100);
  EXPECT_EQ(PhoneDuration("b"), 70);
}

// A token is a four-character class tag followed by its text. Plain words are [XX], keywords carry
// their own class, and [--] marks the boundaries at the start and after closing punctuation. The
// ellipsis becomes a single "." with its own tag, [.-].
TEST_F(Prosody, TokensOfSentencesAndEllipsis) {
  ASSERT_TRUE(load(GoodProsody));
  EXPECT_EQ(TokeniseText("Oi."), (Lines{"[--]", "[XX]Oi", "[..].", "[--]"}));
  EXPECT_EQ(TokeniseText("que ... e?"),
            (Lines{"[--]", "[PI]que", "[.-].", "[--]", "[FN]e", "[??]?", "[--]"}));
  EXPECT_EQ(TokeniseText(""), (Lines{"[--]"}));
}

TEST_F(Prosody, IntonationPatterns) {
  // For "Como vai você." the boundary gets 555, so the "?" of "?73" becomes 5 and "Como" gets 573.
  // "vai" falls to the default 555, and "você", standing before the stop, gets 512. Passing false
  // switches the patterns off and leaves 555 everywhere.
  ASSERT_TRUE(load(GoodProsody));
  Lines tokens = TokeniseText(Cp("Como vai você."));
  EXPECT_EQ(Utf(AssignIntonation(tokens, true)),
            (Lines{"555|", "573|Como", "555|vai", "512|você", "555|.", "555|"}));
  EXPECT_EQ(Utf(AssignIntonation(tokens, false)),
            (Lines{"555|", "555|Como", "555|vai", "555|você", "555|.", "555|"}));
  // "?" takes the last digit of the token before; a short specification is padded with 5.
  EXPECT_EQ(AssignIntonation(TokeniseText("a como"), true),
            (Lines{"555|", "655|a", "573|como"}));
}

// The digits of ";123|" are the pitches of the word's start, stress and end: 10, 20 and 30 Hz by
// the table. From the ">" mark on, phonemes last 145 %, so b takes 60 x 1.45 = 87 ms and the final
// a 130.5, rounded to 130. The stressed phoneme has its pitch point at 80 % instead of the middle.
TEST_F(Prosody, TimingPitchAndStressLengthening) {
  ASSERT_TRUE(load(GoodProsody));
  DiphoneListSet({"_-a", "b-a", "a-_", "a-b", "_-_"});
  Lines phonemes = {";123|aba", "a", ">b", "a", "", ";555|,", "_,", ";555|", "__", "", "__"};
  EXPECT_EQ(TimeAndPitch(phonemes, 1.0, 1.0),
            (Lines{";aba", "a 90 50 10", "b 87 80 20", "a 130 50 30", "", ";,", "_ 200 50 50",
                   ";", "_ 300 50 50", "", "_ 300"}));
  // Duration factor 0.5 and pitch factor 2; 90 x 100 x 0.5 = 4500 -> 45.
  EXPECT_EQ(TimeAndPitch({";123|a", "a", ""}, 0.5, 2.0), (Lines{";a", "a 45 50 20", ""}));
  // Halves go to the even neighbour: 25 x 145 x 0.5 = 1812.5 -> 1812 -> 18.
  EXPECT_EQ(TimeAndPitch({";555|b", ">_ 25", ""}, 0.5, 1.0)[1], "_ 18 80 50");
}

// The length is counted in letters of the word's text after the bar, not in phonemes, as the same
// three phonemes are used for all the words.
TEST_F(Prosody, LongWordsAreShortenedBeforeTheStress) {
  ASSERT_TRUE(load(GoodProsody));
  DiphoneListSet({"_-a", "a-a"});
  auto first = [](std::string_view word) {
    return TimeAndPitch({";555|" + std::string(word), "a", ">a", "a", ""}, 1.0, 1.0);
  };
  EXPECT_EQ(first("abcdefghijklm")[1], "a 72 50 50");  // 13 letters: 80 %
  EXPECT_EQ(first("abcdefghi")[1], "a 81 50 50");      // 9 letters: 90 %
  EXPECT_EQ(first("abcdefgh")[1], "a 90 50 50");
  EXPECT_EQ(first("abcdefghijklm")[2], "a 130 80 50");  // the stressed phoneme is not shortened
}

// A pitch of 0 means that the point is left out, not written as zero. Durations are unaffected:
// 100 by default and 145 from the stress on.
TEST_F(Prosody, PitchTableOfZerosGivesNoPitchPoints) {
  ASSERT_TRUE(load("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=0,0,0,0,0,0,0,0,0,0\n"));
  DiphoneListSet({"_-a", "a-a", "a-_"});
  EXPECT_EQ(TimeAndPitch({";987|aa", "a", ">a", "a", "", "__"}, 1.0, 1.0),
            (Lines{";aa", "a 100", "a 145", "a 145", "", "_ 100"}));
}

// The pair a-b is not in the list. If a-y and y-b both are, a 50 ms glide is put between the two,
// otherwise a 50 ms pause. The inserted line has no pitch point, and the pause is used even though
// its own pairs are not listed.
TEST_F(Prosody, MissingDiphonesAreBridged) {
  ASSERT_TRUE(load(GoodProsody));
  const Lines ab = {";555|ab", "a", "b", ""};
  DiphoneListSet({"_-a", "a-y", "y-b", "b-_"});
  EXPECT_EQ(TimeAndPitch(ab, 1.0, 1.0), (Lines{";ab", "a 90 50 50", "y 50", "b 60", ""}));
  DiphoneListSet({"_-a"});
  EXPECT_EQ(TimeAndPitch(ab, 1.0, 1.0), (Lines{";ab", "a 90 50 50", "_ 50", "b 60", ""}));
  // After r2 a pause is preferred to the glide when the database has r2-_.
  DiphoneListSet({"_-r2", "r2-_", "r2-y"});
  EXPECT_EQ(TimeAndPitch({";555|rb", "r2", "b", ""}, 1.0, 1.0),
            (Lines{";rb", "r2 50 50 50", "_ 50", "b 60", ""}));
}

// The two names may be separated by blanks, a tab or a hyphen, and whatever follows them is
// ignored. Lookup disregards case, unlike PhoneDuration, but the order of the two names counts. A
// failed load leaves the list empty.
TEST_F(Prosody, DiphoneListFile) {
  ASSERT_TRUE(DiphoneListLoad(WriteCp1252File("test.dfn",
      "! header\n* comment\n; comment\n\n  a b 12 34\nr2\t_\nE-tS\n")));
  EXPECT_EQ(DiphoneListCount(), 3);
  EXPECT_TRUE(DiphoneListHas("a-b"));
  EXPECT_TRUE(DiphoneListHas("A-B"));
  EXPECT_TRUE(DiphoneListHas("r2-_"));
  EXPECT_TRUE(DiphoneListHas("E-tS"));
  EXPECT_FALSE(DiphoneListHas("b-a"));
  EXPECT_FALSE(DiphoneListLoad((ScratchFolder() / "missing.dfn").string()));
  EXPECT_EQ(DiphoneListCount(), 0);
}

}  // namespace
