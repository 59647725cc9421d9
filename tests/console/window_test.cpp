#include <SDL2/SDL.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "console/video_settings.h"
#include "console/window.h"
#include "support/flow.h"

namespace {

class ConsoleWindow : public FlowTest {};

void write(std::string_view text) { ConsoleWriteText(text.data(), text.size()); }

constexpr Pixel Black{0, 0, 0}, Blue{0, 0, 255}, Green{0, 255, 0};

TEST_F(ConsoleWindow, LineFeedAloneEndsTheLineAndControlBytesLeaveNoTrace) {
  write("abc\nd");
  EXPECT_EQ(ScreenLine(1), "abc");
  EXPECT_EQ(ScreenLine(2), "d");
  EXPECT_EQ(ConsoleWhereX(), 2);
  EXPECT_EQ(ConsoleWhereY(), 2);

  write("\t\x01\x1b\x0c");  // tab and other control bytes: ignored
  EXPECT_EQ(ScreenLine(2), "d");
  EXPECT_EQ(ConsoleWhereX(), 2);
  write("\a");  // beeps without moving
  EXPECT_EQ(ConsoleWhereX(), 2);

  write("\r\b");  // backspace at column 0 does nothing
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ScreenLine(2), "d");
  write("xyz\b\b");  // backspace erases as it goes left
  EXPECT_EQ(ScreenLine(2), "x");
  EXPECT_EQ(ConsoleWhereX(), 2);
}

TEST_F(ConsoleWindow, The81stCharacterWrapsOnlyWhenItArrives) {
  write(std::string(80, 'a'));
  EXPECT_EQ(ConsoleWhereX(), 81);  // one past the edge, still on row 1
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(ScreenLine(2), "");
  write("b");
  EXPECT_EQ(ScreenLine(2), "b");
  EXPECT_EQ(ConsoleWhereX(), 2);
}

TEST_F(ConsoleWindow, ScrollingAtTheBottomShowsTheCurrentBackground) {
  ConsoleSetBackColor(1);
  for (int row = 1; row <= 25; ++row) write("row " + std::to_string(row) + (row < 25 ? "\n" : ""));
  EXPECT_EQ(ScreenLine(1), "row 1");
  ConsoleSetBackColor(2);
  write("\nlast");
  EXPECT_EQ(ScreenLine(1), "row 2");
  EXPECT_EQ(ScreenLine(24), "row 25");
  EXPECT_EQ(ScreenLine(25), "last");
  EXPECT_EQ(ConsoleAttrAt(70, 25) >> 4, 2);
  EXPECT_EQ(ConsoleAttrAt(2, 24) >> 4, 1);
  // On the screen too: the moved rows and the new bottom row.
  EXPECT_EQ(CellBackground(70, 25), Green);
  EXPECT_EQ(CellBackground(2, 24), Blue);
  EXPECT_TRUE(CellHasInk(1, 1));   // "r" of "row 2", moved up
  EXPECT_FALSE(CellHasInk(6, 1));  // where "row 1" had nothing either
}

TEST_F(ConsoleWindow, ScrollingInATextWindowMovesOnlyItsRows) {
  write("stays");
  ConsoleSetWindow(1, 21, 80, 25);
  for (int i = 1; i <= 6; ++i) write("line " + std::to_string(i) + "\n");
  EXPECT_EQ(ScreenLine(1), "stays");
  EXPECT_EQ(ScreenLine(20), "");
  EXPECT_EQ(ScreenLine(21), "line 3");
  EXPECT_EQ(ScreenLine(24), "line 6");
  EXPECT_EQ(ScreenLine(25), "");
  EXPECT_EQ(ConsoleWhereY(), 5);
  EXPECT_TRUE(CellHasInk(1, 1));
  EXPECT_TRUE(CellHasInk(1, 21));

  // A narrow window wraps at its own edge and leaves the columns beside it alone.
  ConsoleSetWindow(11, 1, 20, 3);
  write("0123456789abc");
  EXPECT_EQ(ScreenRow(1).substr(0, 20), "stays     0123456789");
  EXPECT_EQ(ScreenRow(2).substr(10, 3), "abc");
  EXPECT_EQ(ConsoleCharAt(1, 2), 'a');  // window-relative
}

TEST_F(ConsoleWindow, GotoXYIsClampedToTheTextWindow) {
  ConsoleSetWindow(5, 3, 40, 12);
  const struct {
    int column, row, whereX, whereY;
  } cases[] = {{100, 100, 36, 10}, {0, 0, 1, 1}, {-5, 4, 1, 4}, {36, 10, 36, 10}};
  for (const auto& c : cases) {
    ConsoleGotoXY(c.column, c.row);
    EXPECT_EQ(ConsoleWhereX(), c.whereX) << c.column << "," << c.row;
    EXPECT_EQ(ConsoleWhereY(), c.whereY) << c.column << "," << c.row;
  }
  ConsoleGotoXY(100, 100);
  write("z");
  EXPECT_EQ(ScreenRow(12)[39], 'z');
}

TEST_F(ConsoleWindow, CarriageReturnOverwriteIsDrawn) {
  write("     ");
  write("\rab");
  EXPECT_EQ(ScreenLine(1), "ab");
  EXPECT_TRUE(CellHasInk(1, 1));
  EXPECT_TRUE(CellHasInk(2, 1));
}

TEST_F(ConsoleWindow, ClearingFillsWithTheCurrentAttribute) {
  write("abcdef\nsecond");
  ConsoleGotoXY(3, 1);
  ConsoleSetBackColor(4);
  ConsoleClearToEol();
  EXPECT_EQ(ScreenLine(1), "ab");
  EXPECT_EQ(ConsoleAttrAt(3, 1), 0x4F);
  EXPECT_EQ(ConsoleAttrAt(2, 1), 0x0F);
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_FALSE(CellHasInk(3, 1));

  ConsoleSetWindow(1, 2, 10, 3);
  ConsoleSetBackColor(0);
  ConsoleClearScreen();
  EXPECT_EQ(ScreenLine(1), "ab");  // outside the text window
  EXPECT_EQ(ScreenLine(2), "");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

TEST_F(ConsoleWindow, FixedColoursIgnoreColourChanges) {
  WriteSetting("VIDEO", "CORESFIXAS", "Sim");
  WriteSetting("VIDEO", "CORFUNDO", "1");
  WriteSetting("VIDEO", "CORLETRA", "14");
  ConsoleSetTextColor(4);
  ConsoleSetBackColor(2);
  write("x");
  EXPECT_EQ(ConsoleAttrAt(1, 1), 0x1E);
  EXPECT_EQ(ConsoleTextAttr(), 0x1E);
}

TEST_F(ConsoleWindow, ColourMapSwapsBlackAndBlueOnTheScreen) {
  WriteSetting("VIDEO", "TABCORES", "1,0");
  WriteSetting("VIDEO", "CORLETRA", "7");
  ConsoleOpen();
  EXPECT_EQ(CellBackground(40, 12), Blue);  // background index 0 drawn with entry 1
  ConsoleSetBackColor(1);
  ConsoleClearScreen();
  EXPECT_EQ(CellBackground(40, 12), Black);
  ConsoleSetBackColor(2);
  ConsoleClearScreen();
  EXPECT_EQ(CellBackground(40, 12), Green);  // the other entries stay as they were
}

TEST_F(ConsoleWindow, ColourMapParsing) {
  const struct {
    const char* value;
    std::array<int, 4> first;  // entries 0-3
    int entry15;
  } cases[] = {
      {"1,0", {1, 0, 2, 3}, 15},
      {" 3 , 2 ,1", {3, 2, 1, 3}, 15},
      {"5,x7,9", {5, 0, 2, 3}, 15},  // stops at the first entry that is not a number
      {"4,6abc,9", {4, 6, 2, 3}, 15},
      {"15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0,7", {15, 14, 13, 12}, 0},
      {"300,-1", {255, 255, 2, 3}, 15},  // out of range: drawn black
  };
  for (const auto& c : cases) {
    WriteSetting("VIDEO", "TABCORES", c.value);
    const VideoSettings settings = VideoSettingsRead(1024, 768);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(settings.colourMap[i], c.first[i]) << c.value << " entry " << i;
    EXPECT_EQ(settings.colourMap[15], c.entry15) << c.value;
  }
}

TEST_F(ConsoleWindow, ColoursAndSwitchesFromTheSettings) {
  const struct {
    const char* background;  // nullptr: key absent
    const char* foreground;
    int attribute;
  } cases[] = {
      {nullptr, nullptr, 0x0F}, {"", "", 0x07}, {"1", "14", 0x1E}, {"20", "15", 0x4F},
      {"x", "3y", 0x03},        {"-1", "2", 0xF2},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    if (c.background != nullptr) WriteSetting("VIDEO", "CORFUNDO", c.background);
    if (c.foreground != nullptr) WriteSetting("VIDEO", "CORLETRA", c.foreground);
    EXPECT_EQ(VideoSettingsRead(1024, 768).attribute, c.attribute)
        << (c.background ? c.background : "absent") << "/" << (c.foreground ? c.foreground : "absent");
  }
  VideoSettings defaults = VideoSettingsRead(1024, 768);
  EXPECT_TRUE(defaults.coloursEnabled);
  EXPECT_FALSE(defaults.scrollByCopy);
  EXPECT_FALSE(defaults.startMaximized);
  WriteSetting("VIDEO", "CANTOTELA", "NÃO");
  WriteSetting("VIDEO", "LENTO", "s");
  WriteSetting("BRAILLE", "MODO", "3");
  defaults = VideoSettingsRead(1024, 768);
  EXPECT_TRUE(defaults.startMaximized);
  EXPECT_TRUE(defaults.scrollByCopy);
  EXPECT_EQ(defaults.brailleKeyboardMode, 3);
}

TEST_F(ConsoleWindow, FontFromTheWorkArea) {
  ConsoleCellFont font = VideoSettingsRead(1024, 734).font;
  EXPECT_EQ(font.face, "Lucida Console");
  EXPECT_EQ(font.width, 13);
  EXPECT_EQ(font.height, 28);
  EXPECT_EQ(font.weight, 700);
  font = VideoSettingsRead(1920, 1040).font;
  EXPECT_EQ(font.width, 24);   // 24.375
  EXPECT_EQ(font.height, 40);  // 39.67
  // Values already set are kept.
  font = VideoSettingsRead(1024, 734, ConsoleCellFont{"Mono", 20, 0, 400}).font;
  EXPECT_EQ(font.face, "Mono");
  EXPECT_EQ(font.height, 20);
  EXPECT_EQ(font.width, 13);
  EXPECT_EQ(font.weight, 400);
}

TEST_F(ConsoleWindow, AbsurdFontSizesAreSafe) {
  const struct {
    const char* height;
    const char* width;
    const char* weight;
    int expectHeight, expectWidth, expectWeight;
  } cases[] = {
      {"-30", "-12", "700", 30, 12, 700},  {"abc", "x", "bold", 28, 0, 400},
      {"99999", "99999", "99999", 200, 200, 1000}, {"12px", "7 ", "-5", 12, 7, 400},
      {"0", "0", "0", 28, 0, 400},
  };
  for (const auto& c : cases) {
    WriteSetting("VIDEO", "ALTURALETRA", c.height);
    WriteSetting("VIDEO", "LARGURALETRA", c.width);
    WriteSetting("VIDEO", "PESOLETRA", c.weight);
    const ConsoleCellFont font = VideoSettingsRead(1024, 734).font;
    EXPECT_EQ(font.height, c.expectHeight) << c.height;
    EXPECT_EQ(font.width, c.expectWidth) << c.width;
    EXPECT_EQ(font.weight, c.expectWeight) << c.weight;
  }
  // The window opens and works with the last of them, and with a face nobody has.
  WriteSetting("VIDEO", "FONTE", "No Such Face At All");
  WriteSetting("VIDEO", "ALTURALETRA", "99999");
  write("ok");
  EXPECT_EQ(ScreenLine(1), "ok");
  EXPECT_GT(ConsoleCellWidth(), 0);
  EXPECT_TRUE(CellHasInk(1, 1));
}

TEST_F(ConsoleWindow, WindowSizeFollowsTheFont) {
  WriteSetting("VIDEO", "ALTURALETRA", "20");
  WriteSetting("VIDEO", "LARGURALETRA", "10");
  ConsoleOpen();
  EXPECT_NEAR(ConsoleCellHeight(), 20, 1);
  EXPECT_NEAR(ConsoleCellWidth(), 10, 1);
  EXPECT_EQ(ConsolePixelWidth(), 80 * ConsoleCellWidth());
  // The user may shrink it to 16 x 4 cells and enlarge it up to the whole grid.
  int width = 0, height = 0;
  SDL_GetWindowMinimumSize(ConsoleSdlWindow(), &width, &height);
  EXPECT_EQ(width, 16 * ConsoleCellWidth());
  EXPECT_EQ(height, 4 * ConsoleCellHeight());
  SDL_GetWindowMaximumSize(ConsoleSdlWindow(), &width, &height);
  EXPECT_EQ(width, 80 * ConsoleCellWidth());
  EXPECT_EQ(height, 25 * ConsoleCellHeight());
}

TEST_F(ConsoleWindow, AGridLargerThanTheScreenIsCutToTheScreen) {
  WriteSetting("VIDEO", "ALTURALETRA", "60");  // 25 x 60 > 768, the dummy screen's height
  ConsoleOpen();
  int width = 0, height = 0;
  SDL_GetWindowMaximumSize(ConsoleSdlWindow(), &width, &height);
  EXPECT_EQ(height, 768);
  EXPECT_LE(width, 1024);
}

TEST_F(ConsoleWindow, TitleIsTrimmedAndCut) {
  ConsoleSetTitle("  Folimo Kel Desconhecido \t");
  EXPECT_EQ(ConsoleTitle(), "Folimo Kel Desconhecido");
  ConsoleSetTitle(std::string(150, 't'));
  EXPECT_EQ(ConsoleTitle(), std::string(140, 't') + "...");
  ConsoleSetTitle(std::string(140, 'u'));
  EXPECT_EQ(ConsoleTitle(), std::string(140, 'u'));
}

TEST_F(ConsoleWindow, ClipboardPasteIsCutToCapacity) {
  ConsoleOpen();
  ConsoleCopyText("abcdefgh");
  EXPECT_EQ(ConsolePasteText(5), "abcd");
  EXPECT_EQ(ConsolePasteText(100), "abcdefgh");
  EXPECT_EQ(ConsolePasteText(1), "");
  EXPECT_EQ(ConsolePasteText(0), "");
  // Line ends and accented letters come back as they went in.
  ConsoleCopyText("a\xE7\xE3o\r\nlinha 2");
  EXPECT_EQ(ConsolePasteText(100), "a\xE7\xE3o\r\nlinha 2");
}

TEST_F(ConsoleWindow, CloseEndsTheProgramAndDropsQueuedKeys) {
  ConsoleQueueKey('x');
  write("text");
  EXPECT_EQ(RunFlow([] { ConsoleClose(); }), 0);
  EXPECT_EQ(ConsoleCellWidth(), 0);  // the window is gone
  ConsoleOpen();
  EXPECT_EQ(ScreenLine(1), "");  // a new window starts blank with an empty queue
  EXPECT_FALSE(ConsoleKeyPressed());
}

TEST_F(ConsoleWindow, CloseBoxAltF4AndCtrlBreakEndTheProgram) {
  PushCloseRequest();
  EXPECT_EQ(RunFlow([] { ConsoleReadKey(); }), 0);
  PressKey(SDLK_F4, KMOD_LALT);
  EXPECT_EQ(RunFlow([] { ConsoleReadKey(); }), 0);
  PressKey(SDLK_a);
  PressKey(SDLK_PAUSE, KMOD_LCTRL);
  PressKey(SDLK_b);
  EXPECT_EQ(RunFlow([] {
              EXPECT_EQ(ConsoleReadKey(), 'a');
              ConsoleReadKey();
            }),
            0);
}

TEST_F(ConsoleWindow, PutCellAndPictureDrawing) {
  ConsolePutCell(3, 2, 'Q', 0x2E);
  EXPECT_EQ(ConsoleCharAt(3, 2), 'Q');
  EXPECT_EQ(ConsoleAttrAt(3, 2), 0x2E);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(CellBackground(3, 2), Green);

  const std::uint8_t red[2 * 2 * 3] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  ConsoleDrawPicture(red, 2, 2, 100, 50);
  EXPECT_EQ(WindowPixel(103, 53), (Pixel{255, 0, 0}));  // drawn at twice its size
  EXPECT_EQ(WindowPixel(104, 54), Black);
  // Scrolling with a picture on the window paints everything again: the picture goes.
  ConsoleGotoXY(1, 25);
  write("\n");
  EXPECT_EQ(WindowPixel(103, 53), Black);
}

TEST_F(ConsoleWindow, MagnifiedTextLiesOverTheRowsUntilARepaint) {
  ConsoleOpen();
  const int cell = ConsoleCellWidth() * 3;  // factor 3
  ConsoleDrawMagnified(2, 1, "AB", 3, 0x1E);
  // Its top edge is the top of row 2, its left edge one magnified cell in; background opaque.
  EXPECT_EQ(WindowPixel(cell, ConsoleCellHeight()), Blue);
  EXPECT_EQ(WindowPixel(cell - 1, ConsoleCellHeight()), Black);
  EXPECT_EQ(WindowPixel(3 * cell - 1, 4 * ConsoleCellHeight() - 1), Blue);
  EXPECT_EQ(WindowPixel(3 * cell, ConsoleCellHeight()), Black);
  bool ink = false;
  for (int y = ConsoleCellHeight(); y < 4 * ConsoleCellHeight() && !ink; ++y) {
    for (int x = cell; x < 2 * cell && !ink; ++x) ink = WindowPixel(x, y) == Pixel{255, 255, 0};
  }
  EXPECT_TRUE(ink);  // the letter in yellow
  ConsoleRepaint();
  EXPECT_EQ(WindowPixel(cell, ConsoleCellHeight()), Black);
}

}  // namespace

namespace {

class ConsoleCaret : public FlowTest {};

Pixel caretPixelSeen;

// The brightest pixel in the middle column of the cell at column 5, row 3 (blank, white on black).
void lookAtTheCursorCell() {
  caretPixelSeen = Pixel{};
  const int x = 4 * ConsoleCellWidth() + ConsoleCellWidth() / 2;
  for (int y = 2 * ConsoleCellHeight(); y < 3 * ConsoleCellHeight(); ++y) {
    const Pixel pixel = WindowPixel(x, y);
    if (!(pixel == Pixel{})) caretPixelSeen = pixel;
  }
}

// Reads a key while looking at the screen from inside the wait: a block-done message posted by
// another thread runs its handler there, which looks and then gives the key.
void readKeyLooking() {
  ConsoleSetWaveDoneHandler([](std::intptr_t) {
    lookAtTheCursorCell();
    ConsoleQueueKey('k');
  });
  std::thread player([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ConsolePostWaveDone(1);
  });
  EXPECT_EQ(RunFlow([] { EXPECT_EQ(ConsoleReadKey(), 'k'); }, 10), FlowReturned);
  player.join();
  ConsoleSetWaveDoneHandler(nullptr);
}

TEST_F(ConsoleCaret, ShowsUnderTheCursorOnlyWhileWaitingWithTheFocus) {
  ConsoleOpen();
  ConsoleGotoXY(5, 3);
  PushFocus(true);
  readKeyLooking();
  EXPECT_EQ(caretPixelSeen, (Pixel{255, 255, 255}));
  EXPECT_FALSE(CellHasInk(5, 3));  // gone once the key came

  PushFocus(false);
  ConsolePumpMessages();
  readKeyLooking();
  EXPECT_EQ(caretPixelSeen, Pixel{});  // no focus, no caret
}

}  // namespace
