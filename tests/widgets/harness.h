#pragma once
// Flow-test helpers of the widget tests: keys typed ahead, what was said, the screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace widgets_test {

// PC-console extended codes used by the tests.
enum Code : std::uint8_t {
  F1 = 59, F4 = 62, F5 = 63, F6 = 64, F9 = 67, F12 = 70, Home = 71, Up = 72, PageUp = 73, Left = 75,
  Right = 77, End = 79, Down = 80, PageDown = 81, Delete = 83, CtrlF1 = 94, CtrlF4 = 97, CtrlF5 = 98,
  CtrlF9 = 102, CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlHome = 119, ShiftInsert = 254,
  CtrlInsert = 255
};

struct Key {
  std::vector<std::uint8_t> bytes;
  KeyModifiers held;
};
inline Key Ch(std::uint8_t c, KeyModifiers held = {}) { return {{c}, held}; }
inline Key Ext(std::uint8_t code, KeyModifiers held = {}) { return {{0, code}, held}; }
inline Key Shifted(std::uint8_t code) { return Ext(code, {true, false, false}); }
inline Key WithAlt(std::uint8_t code) { return Ext(code, {false, true, true}); }

// Keys the user types one at a time: each reaches the queue when the widget waits for a key.
void Press(std::initializer_list<Key> keys);
// Keys typed ahead, all queued at once (faster than speech).
void PressAhead(std::initializer_list<Key> keys);
void Type(std::string_view text);

// What was said, in order: "text:...", "spell:...", "char:c", "key:_NAME", "beep", "click".
std::vector<std::string> Said();
void ClearSaid();
int Count(const std::vector<std::string>& said, std::string_view item);

std::string Row(int row);  // the 80 characters of a screen row
std::string Clipboard();
void SetClipboard(std::string_view text);

// Fills the screen with varied characters and attributes; Snapshot/Same compare it cell by cell.
struct Cells {
  std::vector<std::uint8_t> characters, attributes;
};
void FillScreen();
Cells Snapshot();
// Cells that differ outside the rectangle (absolute, inclusive); empty when none.
std::vector<std::string> ChangedOutside(const Cells& before, int left, int top, int right, int bottom);

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace widgets_test
