/*
 * Drives the popup menu through queued keys and checks where it is placed, what it speaks, which
 * item number it returns and what it leaves on the screen. Typically a test opens a popup, adds
 * the items, queues the keys and only then runs it, so the Enter or Esc that ends the run has to
 * be queued beforehand. Where the open menu itself matters, the queued keys enter the screen
 * review, copy the screen and leave again, and the test reads the clipboard afterwards.
 */
#include "widgets/popup.h"

#include <algorithm>
#include <iterator>

#include "console/window.h"
#include "harness.h"

namespace widgets_test {
namespace {

using PopupTest = WidgetTest;

TEST_F(PopupTest, TheMenuMovesUpAndLeftToFitOnTheScreen) {
  // The menu moves up until its last item is on row 25: 7 items asked for at row 22 start at 25 -
  // 7 + 1 = 19. It moves left to 80 - width, so a width of 50 starts at column 30. With 30 items
  // no row is high enough, and the menu stays at row 1.
  struct {
    int column, row, width, items;
    int expectedColumn, expectedRow;
  } cases[] = {{5, 22, 10, 7, 5, 19}, {40, 3, 50, 2, 30, 3}, {1, 1, 10, 30, 1, 1}, {75, 25, 6, 1, 74, 25}};
  for (const auto& c : cases) {
    ConsoleClearScreen();
    PopupOpen(c.column, c.row, c.width, c.items, 4);
    for (int i = 1; i <= c.items; ++i) PopupAdd("", "item" + std::to_string(i));
    // Look at the open menu through the screen review's copy of the screen.
    Press({WithAlt(CtrlF9), Ch(3), Ch(27), Ch(27)});
    EXPECT_EQ(PopupRun(), 0);
    const std::string screen = Clipboard();
    const auto at = screen.find("item1");
    ASSERT_NE(at, std::string::npos);
    // A copied row is 80 cells plus CR LF, so the remainder by 82 is the column and the quotient
    // the row, both counted from 0.
    EXPECT_EQ(static_cast<int>(at % 82) + 1, c.expectedColumn) << c.column << "," << c.row;
    EXPECT_EQ(static_cast<int>(at / 82) + 1, c.expectedRow) << c.column << "," << c.row;
  }
}

TEST_F(PopupTest, MovesAreSpokenAndEnterChoosesTheItem) {
  PopupOpen(10, 5, 20, 4, 4);
  PopupAdd("", "Um");
  PopupAdd("_FON65", "Dois");  // a recording that exists is played instead of the text
  PopupAdd("", "Tres");
  PopupAdd("", "Quatro");
  // Item 1 is spoken on opening, before any key. Down reaches item 2, Right spells it, End reaches
  // 4, Up goes back to 3, Ctrl+Q tells the position and Enter takes item 3.
  Press({Ext(Down), Ext(Right), Ext(End), Ext(Up), Ch(17), Ch(13)});
  EXPECT_EQ(PopupRun(), 3);
  EXPECT_EQ(PopupChosenText(), "Tres");
  const auto said = Said();
  const std::vector<std::string> expected = {"text:Um", "key:_FON65", "char:D", "char:o", "char:i", "char:s",
                                             "text:Quatro", "text:Tres", "text:3 de 4", "text:Tres"};
  std::vector<std::string> spokenItems;
  std::copy_if(said.begin(), said.end(), std::back_inserter(spokenItems), [](const std::string& s) {
    return s.starts_with("text:") || s.starts_with("char:") || s == "key:_FON65";
  });
  EXPECT_EQ(spokenItems, expected);
}

TEST_F(PopupTest, LetterSearchMovesForwardAndBeepsAtTheEnd) {
  PopupOpen(1, 1, 10, 3, 4);
  PopupAdd("", "Texto");
  PopupAdd("", "  Tela");
  PopupAdd("", "Fim");
  // The search begins after the current item, so it passes over Texto, and it ignores both case
  // and the blanks before Tela.
  Press({Ch('t'), Ch(13)});
  EXPECT_EQ(PopupRun(), 2);

  PopupOpen(1, 1, 10, 3, 4);
  PopupAdd("", "Texto");
  PopupAdd("", "Tela");
  PopupAdd("", "Fim");
  ClearSaid();
  // The first T reaches Tela. The second finds no further match: it beeps and leaves the last item
  // current, hence the result 3.
  Press({Ch('T'), Ch('T')});
  Press({Ch(13)});
  EXPECT_EQ(PopupRun(), 3);
  EXPECT_EQ(Count(Said(), "beep"), 1);
}

TEST_F(PopupTest, EscAndEmptyMenusChooseNothing) {
  PopupOpen(1, 1, 10, 2, 4);
  PopupAdd("", "a");
  PopupAdd("", "b");
  Press({Ext(Down), Ch(27)});
  EXPECT_EQ(PopupRun(), 0);
  EXPECT_EQ(PopupChosenText(), "");

  PopupOpen(1, 1, 10, 0, 4);
  Press({Ext(Down), Ch(13)});
  EXPECT_EQ(PopupRun(), 0);
}

TEST_F(PopupTest, ClosingRestoresEveryCellAndTheCursorAndColours) {
  struct {
    // The announced count need not match: with 2 announced and 40 added, the menu outgrows both
    // its announced size and the 25 rows.
    int announced, added;
  } cases[] = {{3, 3}, {0, 0}, {2, 40}, {40, 40}};
  for (const auto& c : cases) {
    FillScreen();
    ConsoleSetTextAttr(0x1E);
    ConsoleGotoXY(33, 12);
    const Cells before = Snapshot();
    PopupOpen(30, 12, 20, c.announced, 4);
    for (int i = 1; i <= c.added; ++i) PopupAdd("", "opcao " + std::to_string(i));
    Press({Ext(PageDown), Ext(PageDown), Ext(PageDown), Ext(PageDown), Ext(Up), Ch(13)});
    PopupRun();
    EXPECT_EQ(ChangedOutside(before, 0, 0, 0, 0), std::vector<std::string>{}) << c.added << " items";
    EXPECT_EQ(ConsoleTextAttr(), 0x1E);
    EXPECT_EQ(ConsoleWhereX(), 33);
    EXPECT_EQ(ConsoleWhereY(), 12);
  }
}

TEST_F(PopupTest, MoreItemsThanRowsScrollWithinTheScreen) {
  PopupOpen(1, 1, 10, 100, 4);
  for (int i = 1; i <= 100; ++i) PopupAdd("", "n" + std::to_string(i));
  Press({Ext(End), WithAlt(CtrlF9), Ch(3), Ch(27), Ch(13)});
  EXPECT_EQ(PopupRun(), 100);
  const std::string screen = Clipboard();
  // With item 100 on row 25, the top row shows item 100 - 25 + 1 = 76.
  EXPECT_EQ(screen.substr(24 * 82, 4), "n100");
  EXPECT_EQ(screen.substr(0, 3), "n76");
}

TEST_F(PopupTest, SelectStartsWithoutACurrentItemAndRestoresNothing) {
  ConsoleClearScreen();
  PopupBegin(1, 3, 80);
  PopupAdd("", "ana=ana@x");
  PopupAdd("", "bia=bia@x");
  // With no current item at the start, the first Down lands on item 1 and the second on item 2.
  Press({Ext(Down), Ext(Down), Ch(13)});
  EXPECT_EQ(PopupSelect(), 2);
  EXPECT_EQ(Row(4).substr(0, 9), "bia=bia@x");
  EXPECT_EQ(Count(Said(), "text:ana=ana@x"), 1);
}

TEST_F(PopupTest, MenuChooseKeyTakesACharacterOrOffersThePopup) {
  ConsoleGotoXY(1, 24);
  Press({Ch('c')});
  EXPECT_EQ(MenuChooseKey("CM\x1b"), 'C');

  // The arrow opens a 6-column popup of C, M and Ctrl-[ (Esc) with room reserved below.
  ConsoleClearScreen();
  ConsoleGotoXY(5, 24);
  Press({Ext(Down), WithAlt(CtrlF9), Ch(3), Ch(27), Ext(Down), Ch(13)});
  EXPECT_EQ(MenuChooseKey("CM\x1b"), 'M');
  const std::string screen = Clipboard();
  const auto at = screen.find("Ctrl-[");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(screen.substr(at - 82, 6), "M     ");
  EXPECT_EQ(screen.substr(at - 2 * 82, 6), "C     ");
  // The recordings "_67" (C) when the popup opens and again after the screen review, "_77" (M).
  EXPECT_EQ(Count(Said(), "char:C"), 2);
  EXPECT_EQ(Count(Said(), "char:M"), 1);

  ClearSaid();
  Press({Ext(Up), Ch(27)});
  // Esc gives 27 even though the offered characters do not include it, so callers must expect it.
  EXPECT_EQ(MenuChooseKey("SN"), 27);
}

TEST_F(PopupTest, FormReserveLinesKeepsFreeRowsBelowTheCursor) {
  ConsoleGotoXY(7, 24);
  FormReserveLines(3);
  EXPECT_EQ(ConsoleWhereX(), 7);
  // Row 22 plus the 3 reserved rows ends exactly on row 25.
  EXPECT_EQ(ConsoleWhereY(), 22);
  ConsoleGotoXY(7, 5);
  FormReserveLines(3);
  EXPECT_EQ(ConsoleWhereY(), 5);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

TEST_F(PopupTest, KeysTypedFasterThanSpeechAreAllTaken) {
  PopupOpen(1, 1, 10, 30, 4);
  for (int i = 1; i <= 30; ++i) PopupAdd("", "item " + std::to_string(i));
  // The three Downs go from item 1 to 4, Page Down adds 10 to reach 14, and Up gives 13; a lost
  // key would change the result.
  PressAhead({Ext(Down), Ext(Down), Ext(Down), Ext(PageDown), Ext(Up), Ch(13)});
  EXPECT_EQ(PopupRun(), 13);
}

}  // namespace
}  // namespace widgets_test
