#pragma once
// Flow-test helpers of the widget tests, on the shared flow harness: keys go in as SDL events
// (handed over one at a time as the widget waits for them, or typed ahead), what was said is
// read from the speech front-end's trace, the screen from the console's planes.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "support/flow.h"

namespace widgets_test {

// PC-console extended codes used by the tests.
enum Code : std::uint8_t {
  F1 = 59, F4 = 62, F5 = 63, F6 = 64, F8 = 66, F9 = 67, F10 = 68, F12 = 70, HomeKey = 71, Up = 72,
  PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PageDown = 81, Delete = 83, CtrlF1 = 94,
  CtrlF4 = 97, CtrlF5 = 98, CtrlF8 = 101, CtrlF9 = 102, CtrlF11 = 104, CtrlUp = 113, CtrlDown = 114,
  CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlHome = 119, ShiftInsert = 254, CtrlInsert = 255
};

// One key press: the byte or extended code it must give, and the modifiers held.
struct Key {
  bool extended = false;
  std::uint8_t code = 0;
  KeyModifiers held;
};
inline Key Ch(std::uint8_t c) { return {false, c, {}}; }
inline Key Ext(std::uint8_t code, KeyModifiers held = {}) { return {true, code, held}; }
inline Key Shifted(std::uint8_t code) { return Ext(code, {true, false, false}); }
// Ctrl+Alt with an extended key of the Ctrl column (CtrlF9 gives Ctrl+Alt+F9).
inline Key WithAlt(std::uint8_t code) { return Ext(code, {false, true, true}); }

// Keys the user types one at a time: each is handed over when the widget waits for a key.
void Press(std::initializer_list<Key> keys);
void Type(std::string_view text);  // Windows-1252 characters, one key each
// A check run when the widget next waits for a key, before the keys given after it (the screen
// and the speech as the user meets them at that moment).
void AtKeyWait(std::function<void()> check);
// Keys typed ahead, all sent at once (faster than speech).
void PressAhead(std::initializer_list<Key> keys);
// Milliseconds from each key handed over until the widget waited for the next one.
std::vector<double> KeyTimes();

// What was said, in order: "text:<t>" (SpeakText), "char:<c>" (a recorded character, also each
// spelled one), "key:<NAME>" (a named recording), "beep", "click".
std::vector<std::string> Said();
void ClearSaid();
int Count(const std::vector<std::string>& said, std::string_view item);
// Whether the word was spelled: its characters said one after the other.
bool Spelled(const std::vector<std::string>& said, std::string_view word);

std::string Row(int row);  // the 80 characters of a screen row
std::string Clipboard();
void SetClipboard(std::string_view text);

// Fills the screen with varied characters and attributes; Snapshot/ChangedOutside compare it
// cell by cell.
struct Cells {
  std::vector<std::uint8_t> characters, attributes;
};
void FillScreen();
Cells Snapshot();
// Cells that differ outside the rectangle (absolute, inclusive), as "column,row"; empty when none.
std::vector<std::string> ChangedOutside(const Cells& before, int left, int top, int right, int bottom);

// A fresh home with the recorded characters, the instant sound device and the speech trace on.
class WidgetTest : public FlowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace widgets_test
