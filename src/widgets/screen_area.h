#pragma once
// The characters and colours of a rectangle of the screen, saved before a widget draws over it
// and written back when it closes.

#include <cstdint>
#include <vector>

struct ScreenArea {
  int left = 1, top = 1, right = 0, bottom = 0;  // text-window columns and rows, inclusive
  std::vector<std::uint8_t> characters, attributes;
};

// The cells of the rectangle (1-based, relative to the current text window), row by row.
ScreenArea ScreenAreaSave(int left, int top, int right, int bottom);
// Writes the saved cells back where they were taken from (the text window must be the same);
// leaves the cursor and the colours changed.
void ScreenAreaRestore(const ScreenArea& area);
