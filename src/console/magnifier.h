#pragma once
// The magnified line: for users with low vision, the text being edited or chosen is repeated in
// large print on one screen row, the character just before the cursor in its own colour. It is
// drawn over the window and is not part of the screen planes; a repaint removes it.

#include <string>
#include <string_view>

// Colour indexes (0-15) of the text, the background and the character before the cursor.
void MagnifierSetColors(int text, int background, int cursor);
// factor 0 switches the magnifier off; otherwise the line is drawn on screen row `row` with the
// console font magnified `factor` (1-10) times, and the scroll position starts again.
void MagnifierSetup(int row, int factor);
// Reads section "BAIXAVISAO" of the suite settings and sets the magnifier up on row 1 (or off).
// Called by the speech start-up; opens the console window first.
void MagnifierReadSettings();
// Draws the magnified line for the text with the cursor at 1-based position (0 counts as 1).
// Does nothing while the magnifier is off.
void MagnifierShow(std::string_view text, int position);
// Repaints the whole window from the screen planes, which removes the magnified line.
void MagnifierHide();

// What the magnified line shows now: the text before the cursor character, that character (empty
// at position 1) and the rest padded with blanks; `start` is the 1-based index of the first
// character shown. All empty while the magnifier is off or hidden.
struct MagnifiedLine {
  int start = 1;
  std::string before;
  std::string cursor;
  std::string after;
};
const MagnifiedLine& MagnifierShown();
