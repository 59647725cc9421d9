/*
 * Checks the screen review by placing text at known cells, queuing review keys and comparing what
 * was spoken, beeped or copied. Nearly all tests go through reviewEndingAt, which appends Ctrl+K
 * and Esc to the keys, so that the review speaks its final position as "row column" before it
 * closes. Spoken output accumulates across runs within a test, which is why ClearSaid comes before
 * a run whose words or beeps are counted. Beep counts include one for entering and two for
 * leaving.
 */
#include "widgets/screen_review.h"

#include <algorithm>

#include "console/window.h"
#include "harness.h"

namespace widgets_test {
namespace {

class ScreenReviewTest : public WidgetTest {
 protected:
  // The base fixture is set up first; the screen is then blanked so that only text written by the
  // test can be read or found.
  void SetUp() override {
    WidgetTest::SetUp();
    ConsoleClearScreen();
  }
  // Writes text at a cell.
  static void put(int column, int row, std::string_view text) {
    ConsoleGotoXY(column, row);
    ConsoleWrite(text);
  }
  // Runs the review from the cursor cell on the keys; Ctrl+K before Esc reports where it ended.
  static std::string reviewEndingAt(int column, int row, std::initializer_list<Key> keys) {
    ConsoleGotoXY(column, row);
    Press(keys);
    Press({Ch(11), Ch(27)});
    ScreenReview();
    const auto said = Said();
    // Searching backwards picks the Ctrl+K report even when earlier runs have left their speech in
    // the log. With no text spoken the result is an empty string.
    const auto last = std::find_if(said.rbegin(), said.rend(), [](const std::string& s) { return s.starts_with("text:"); });
    return last == said.rend() ? std::string() : *last;
  }
};

TEST_F(ScreenReviewTest, MovesStopAtTheRowAndColumnLimits) {
  put(75, 3, "abcdef");
  EXPECT_EQ(reviewEndingAt(80, 3, {Ext(Right)}), "text:3 81");
  EXPECT_EQ(Count(Said(), "char:f"), 1);

  ClearSaid();
  // Column 81, one past the row, is a valid position; a further Right from there ends on column 80
  // and does not wrap to the next row.
  EXPECT_EQ(reviewEndingAt(80, 3, {Ext(Right), Ext(Right)}), "text:3 80");
  EXPECT_EQ(Count(Said(), "char: "), 1);  // the blank past the last column

  // Coordinates go in as column, row but are reported as row, column. Page Up and Page Down also
  // return to column 1, so 4,9 becomes "1 1" or "25 1".
  struct {
    int column, row;
    std::initializer_list<Key> keys;
    const char* expected;
  } cases[] = {
      {1, 25, {Ext(Down)}, "text:25 1"},   {5, 1, {Ext(Up)}, "text:1 5"},
      {1, 7, {Ext(Left)}, "text:7 1"},     {1, 25, {Ch(13)}, "text:25 1"},
      {9, 3, {Ext(HomeKey)}, "text:3 1"},     {1, 3, {Ext(End)}, "text:3 81"},
      {4, 9, {Ext(PageUp)}, "text:1 1"},   {4, 9, {Ext(PageDown)}, "text:25 1"},
      {1, 2, {Ext(Down)}, "text:3 1"},
  };
  for (const auto& c : cases) {
    ClearSaid();
    EXPECT_EQ(reviewEndingAt(c.column, c.row, c.keys), c.expected) << c.column << "," << c.row;
  }
  ClearSaid();
  reviewEndingAt(1, 25, {Ext(Down)});
  EXPECT_EQ(Count(Said(), "beep"), 4);  // entering, the limit, and the two at the end
}

TEST_F(ScreenReviewTest, RowCommandsLeaveThePositionAndScreenCommandsMoveIt) {
  put(1, 2, "Bom dia");
  put(1, 24, "Opcao de folimo");
  EXPECT_EQ(reviewEndingAt(5, 2, {Ch('t'), Ch('l')}), "text:2 5");
  auto said = Said();
  EXPECT_EQ(Count(said, "text:Bom"), 1);
  EXPECT_EQ(Count(said, "text:dia"), 1);

  ClearSaid();
  // Column 5 is the d of "dia", so reading from there skips "Bom" and goes on through row 24.
  EXPECT_EQ(reviewEndingAt(5, 2, {Ch('F'), Ch('T')}), "text:25 1");
  said = Said();
  EXPECT_EQ(Count(said, "text:dia"), 1);
  EXPECT_EQ(Count(said, "text:Bom"), 0);
  EXPECT_EQ(Count(said, "text:folimo"), 1);

  ClearSaid();
  reviewEndingAt(1, 1, {Ch('T'), Ch('T')});
  said = Said();
  EXPECT_EQ(Count(said, "text:Bom"), 1);
  EXPECT_EQ(Count(said, "text:Opcao"), 1);

  ClearSaid();
  EXPECT_EQ(reviewEndingAt(5, 2, {Ch('I'), Ch('L')}), "text:2 5");
  EXPECT_EQ(Count(Said(), "text:Bom"), 1);
  EXPECT_EQ(Count(Said(), "text:dia"), 0);

  ClearSaid();
  reviewEndingAt(5, 2, {Ch('T'), Ch('X')});
  said = Said();
  EXPECT_EQ(Count(said, "click"), 1);
  EXPECT_EQ(Count(said, "beep"), 5);  // entering, beep-click-beep, the two at the end
}

TEST_F(ScreenReviewTest, F1ReadsARunOfSignsAsThreeAndMovesPastIt) {
  put(1, 4, std::string(40, '=') + " fim");
  // The 40 signs fill columns 1 to 40, so the review stops on the blank at 41.
  EXPECT_EQ(reviewEndingAt(1, 4, {Ext(F1)}), "text:4 41");
  EXPECT_EQ(Count(Said(), "text:==="), 1);

  ClearSaid();
  put(1, 5, "rpz  gato");
  // The first F1 spells "rpz"; the second skips both blanks, reads columns 6 to 9 and stops at 10.
  EXPECT_EQ(reviewEndingAt(1, 5, {Ext(F1), Ext(F1)}), "text:5 10");
  EXPECT_TRUE(Spelled(Said(), "rpz"));
  EXPECT_EQ(Count(Said(), "text:gato"), 1);
}

TEST_F(ScreenReviewTest, WordMovesAndColouredRegions) {
  put(1, 6, "um dois");
  EXPECT_EQ(reviewEndingAt(1, 6, {Ext(CtrlRight)}), "text:6 4");
  EXPECT_EQ(reviewEndingAt(6, 6, {Ext(CtrlLeft)}), "text:6 4");
  ClearSaid();
  EXPECT_EQ(reviewEndingAt(4, 6, {Ext(CtrlRight)}), "text:6 8");
  EXPECT_EQ(Count(Said(), "beep"), 4);  // nothing after dois: beep and end of the row

  ConsoleSetTextAttr(0x1F);
  put(1, 8, "Nome:");
  ConsoleSetTextAttr(0x07);
  put(6, 8, " Ana Silva | 25");
  ClearSaid();
  // The cursor is on the n of "Ana", yet the region is read from its start. The colour change
  // bounds it on the left and the "|" on the right, which keeps 25 out.
  reviewEndingAt(8, 8, {Ext(CtrlF1)});
  EXPECT_EQ(Count(Said(), "text:Ana"), 1);
  EXPECT_EQ(Count(Said(), "text:Silva"), 1);
  EXPECT_EQ(Count(Said(), "text:25"), 0);
  EXPECT_EQ(reviewEndingAt(2, 8, {Ch(9)}), "text:8 6");  // past the ":" that ends "Nome"
}

TEST_F(ScreenReviewTest, CtrlCCopiesTheWholeScreen) {
  put(1, 1, "primeira");
  put(1, 25, "ultima");
  reviewEndingAt(1, 1, {Ch(3)});
  const std::string copy = Clipboard();
  ASSERT_EQ(copy.size(), 25u * 82u);
  EXPECT_EQ(copy.substr(0, 10), "primeira  ");
  EXPECT_EQ(copy.substr(80, 2), "\r\n");
  EXPECT_EQ(copy.substr(24 * 82, 6), "ultima");
}

TEST_F(ScreenReviewTest, GoToTakesFourDigits) {
  // Two digits give the row and two the column.
  EXPECT_EQ(reviewEndingAt(1, 1, {Ext(F6), Ch('2'), Ch('5'), Ch('8'), Ch('0')}), "text:25 80");
  ClearSaid();
  // A character that is not a digit abandons the command and leaves the position alone; that
  // accounts for two of the five beeps.
  EXPECT_EQ(reviewEndingAt(3, 4, {Ext(F6), Ch('1'), Ch('x')}), "text:4 3");
  EXPECT_EQ(Count(Said(), "beep"), 5);
}

TEST_F(ScreenReviewTest, SearchFindsTextBelowAndKeepsItAcrossUses) {
  put(1, 3, "abc");
  put(10, 7, "xyz");
  put(2, 9, "xyz");
  EXPECT_EQ(reviewEndingAt(1, 1, {Ext(F5), Ch('x'), Ch('y'), Ch(13)}), "text:7 10");
  EXPECT_EQ(Count(Said(), "text:Qual texto"), 1);
  // Ctrl+F5 in a later review looks past the review column.
  EXPECT_EQ(reviewEndingAt(10, 7, {Ext(CtrlF5)}), "text:9 2");

  ClearSaid();
  // Enter on an empty prompt leaves no text to search for, so the Ctrl+F5 after it fails too.
  EXPECT_EQ(reviewEndingAt(1, 1, {Ext(F5), Ch(13), Ext(CtrlF5)}), "text:1 1");
  EXPECT_EQ(Count(Said(), "beep"), 7);  // one entering, two per failed search, two leaving

  // Esc cancels the search but keeps the typed "ab", which the next review's Ctrl+F5 finds at row
  // 3.
  EXPECT_EQ(reviewEndingAt(1, 1, {Ext(F5), Ch('a'), Ch('b'), Ch(27)}), "text:1 1");
  EXPECT_EQ(reviewEndingAt(1, 1, {Ext(CtrlF5)}), "text:3 1");
}

TEST_F(ScreenReviewTest, LeavingPutsTheCursorBackAndWorksInsideASmallTextWindow) {
  put(1, 25, "rodape");
  ConsoleSetWindow(1, 5, 80, 10);
  ConsoleGotoXY(3, 2);
  // Row 25 lies outside the window of rows 5 to 10, so the review has to address the whole screen.
  Press({Ext(PageDown), Ch(' '), Ch(27)});
  ScreenReview();
  EXPECT_EQ(Count(Said(), "text:rodape"), 2);  // Page Down reads the row, the blank again
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 2);
  const ConsoleRect window = ConsoleGetWindow();
  EXPECT_EQ(window.top, 5);
  EXPECT_EQ(window.bottom, 10);
  // Puts back the full-screen window so that the small one does not outlast this test.
  ConsoleSetWindow(1, 1, 80, 25);
}

}  // namespace
}  // namespace widgets_test
