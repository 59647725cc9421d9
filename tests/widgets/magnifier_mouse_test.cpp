/*
 * Checks two console aids: the magnified line drawn over the top rows, and mouse input turned into
 * key codes. The magnifier tests read what is shown from MagnifierShown or from the cell colours,
 * and the mouse tests drain the console's key queue. Both aids keep their settings and handlers
 * outside the fixture, so the tests that change them put them back: factor 0 for the magnifier,
 * null handlers and an enabled mouse.
 */
#include "console/magnifier.h"
#include "console/mouse.h"

#include <SDL2/SDL.h>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "harness.h"

namespace widgets_test {
namespace {

using MagnifierTest = WidgetTest;
using MouseTest = WidgetTest;

// Joins the three parts into one string with the cursor part in brackets, so an empty cursor stays
// visible and a hidden line reads "[]".
std::string shownLine() {
  const MagnifiedLine& line = MagnifierShown();
  return line.before + "[" + line.cursor + "]" + line.after;
}

// Blanks around a number are ignored, and a value that is no number or lies outside the range,
// such as 11 or -1, falls back to factor 3. The text is longer than the widest row tested, so the
// expected length comes from the row alone: 80 / 4 is 20 characters, 80 / 3 rounds down to 26.
TEST_F(MagnifierTest, SettingsSwitchItOnOrOff) {
  struct {
    const char* ampliacao;
    int expectedFactor;  // 0: nothing is drawn
  } cases[] = {{nullptr, 0}, {"0", 0}, {"4", 4}, {" 10 ", 10}, {"abc", 3}, {"11", 3}, {"-1", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ampliacao ? c.ampliacao : "absent");
    SuiteIniWrite("BAIXAVISAO", "AMPLIACAO", c.ampliacao ? c.ampliacao : "");
    MagnifierReadSettings();
    MagnifierShow("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijk", 1);
    if (c.expectedFactor == 0) {
      EXPECT_EQ(shownLine(), "[]");
    } else {
      // Position 1 has no character before it to highlight, so the whole row is in the after part.
      EXPECT_EQ(MagnifierShown().after.size(), static_cast<std::size_t>(80 / c.expectedFactor));
    }
  }
  MagnifierSetup(1, 0);
}

TEST_F(MagnifierTest, TheLineScrollsToKeepThePositionInSight) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text.push_back(static_cast<char>('A' + i % 26));
  MagnifierSetup(1, 4);
  // The character highlighted is the one before the position: 30 marks character 29. With 20 in
  // the row the line starts at 10, leaving 19 characters before the cursor.
  MagnifierShow(text, 30);
  // 20 characters fit: 10 to 29, character 29 in the cursor colour.
  EXPECT_EQ(MagnifierShown().start, 10);
  EXPECT_EQ(MagnifierShown().before, text.substr(9, 19));
  EXPECT_EQ(MagnifierShown().cursor, text.substr(28, 1));
  EXPECT_EQ(MagnifierShown().after, "");

  MagnifierShow(text, 25);  // still in sight: no scroll
  EXPECT_EQ(MagnifierShown().start, 10);
  MagnifierShow(text, 5);  // before the start: scrolls back
  // Position 5 highlights character 4, which lies left of the start at 10, so the line now begins
  // with it and 19 characters follow.
  EXPECT_EQ(MagnifierShown().start, 4);
  EXPECT_EQ(shownLine(), "[" + text.substr(3, 1) + "]" + text.substr(4, 19));

  MagnifierShow("ab", 0);  // a popup item: no cursor character, padded to the row
  EXPECT_EQ(MagnifierShown().start, 1);
  EXPECT_EQ(shownLine(), "[]ab" + std::string(18, ' '));

  MagnifierHide();
  EXPECT_EQ(shownLine(), "[]");
  MagnifierSetup(1, 0);
}

// Factor 4 makes the line four rows high, so row 5 must keep the screen's own background. The
// screen is cleared first so that an uncovered cell has the default pixel colour, both below the
// line and after it is hidden.
TEST_F(MagnifierTest, TheLineIsDrawnOverTheTopRowsAndARepaintRemovesIt) {
  ConsoleClearScreen();
  MagnifierSetColors(14, 6, 3);
  MagnifierSetup(1, 4);
  MagnifierShow("abcdefghijklmnopqrstuvwxyz", 5);
  const Pixel brown{68, 34, 34};  // palette entry 6
  EXPECT_EQ(CellBackground(1, 1), brown);
  EXPECT_EQ(CellBackground(1, 4), brown);  // four rows high
  EXPECT_EQ(CellBackground(70, 1), brown);  // across the row (the dummy display shows 79 columns)
  EXPECT_EQ(CellBackground(1, 5), Pixel{});
  MagnifierHide();
  EXPECT_EQ(CellBackground(1, 1), Pixel{});
  MagnifierSetup(1, 0);
}

// Empties the key queue without blocking, since it reads only while a key is waiting. An extended
// key takes two reads, 0 and then its code, so F9 shows up as {0, 67}. Polling here also takes in
// the mouse events pushed through SDL.
std::vector<std::uint8_t> queued() {
  std::vector<std::uint8_t> bytes;
  while (ConsoleKeyPressed()) bytes.push_back(ConsoleReadKey());
  return bytes;
}

// Left, right and middle give Enter, Esc and F9; a wheel turn gives Up for a positive distance and
// Down for a negative one. A distance of 0 still counts as handled but queues no key.
TEST_F(MouseTest, ButtonsAndWheelBecomeKeys) {
  struct {
    MouseMessage message;
    int distance;
    std::vector<std::uint8_t> expected;
  } cases[] = {{MouseMessage::LeftButtonDown, 0, {13}},
               {MouseMessage::RightButtonDown, 0, {27}},
               {MouseMessage::MiddleButtonDown, 0, {0, 67}},
               {MouseMessage::Wheel, -120, {0, 80}},
               {MouseMessage::Wheel, 120, {0, 72}},
               {MouseMessage::Wheel, 0, {}}};
  for (const auto& c : cases) {
    EXPECT_TRUE(MouseTranslate(c.message, c.distance));
    EXPECT_EQ(queued(), c.expected);
  }
}

// The event type decides which member of the SDL event union is filled. The button branch
// describes a press, so it does not suit release events. SDL copies the event into its queue, so a
// local variable is enough.
void pushMouse(Uint32 type, Uint8 button, Sint32 wheel) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEWHEEL) {
    event.wheel.y = wheel;
  } else {
    event.button.button = button;
    event.button.state = SDL_PRESSED;
    event.button.clicks = 1;
  }
  SDL_PushEvent(&event);
}

TEST_F(MouseTest, WindowMouseEventsArriveAsKeys) {
  MouseStart();
  pushMouse(SDL_MOUSEWHEEL, 0, -1);
  pushMouse(SDL_MOUSEWHEEL, 0, 1);
  pushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0);
  pushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0);
  pushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0);
  // Five events give eight bytes in the order they were pushed: the two wheel turns and the middle
  // button take two bytes each.
  EXPECT_EQ(queued(), (std::vector<std::uint8_t>{0, 80, 0, 72, 13, 0, 67, 27}));
  // MouseStart hooked the mouse into the console; without this, later tests would go on receiving
  // its keys.
  ConsoleSetMouseHandler(nullptr);
  ConsoleSetFocusHandler(nullptr);
}

TEST_F(MouseTest, TheClickThatActivatesTheWindowIsNotAKey) {
  // The arguments are whether the window has the focus and whether a button is held. Gaining the
  // focus with a button down sets a guard that swallows one click: it is reported as handled but
  // gives no key, and the next click gives 13.
  MouseFocusChanged(true, true);
  EXPECT_TRUE(MouseTranslate(MouseMessage::LeftButtonDown, 0));
  EXPECT_EQ(queued(), std::vector<std::uint8_t>{});
  EXPECT_TRUE(MouseTranslate(MouseMessage::LeftButtonDown, 0));
  EXPECT_EQ(queued(), std::vector<std::uint8_t>{13});

  // Losing the focus clears the guard; gaining it with no button held sets none.
  MouseFocusChanged(true, true);
  MouseFocusChanged(false, false);
  MouseTranslate(MouseMessage::RightButtonDown, 0);
  EXPECT_EQ(queued(), std::vector<std::uint8_t>{27});
  MouseFocusChanged(true, false);
  MouseTranslate(MouseMessage::RightButtonDown, 0);
  EXPECT_EQ(queued(), std::vector<std::uint8_t>{27});

  // A disabled mouse returns false, unlike the swallowed click, which returns true; the empty
  // queue alone would not tell the two apart.
  MouseSetEnabled(false);
  EXPECT_FALSE(MouseTranslate(MouseMessage::LeftButtonDown, 0));
  EXPECT_EQ(queued(), std::vector<std::uint8_t>{});
  MouseSetEnabled(true);
}

}  // namespace
}  // namespace widgets_test
