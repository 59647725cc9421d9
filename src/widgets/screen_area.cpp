/*
 * Copies a rectangle of the text screen into memory and draws it back later. Saving reads
 * characters and attributes row by row into two parallel vectors, and restoring walks them in the
 * same order with the same index, so the two loops must stay in step.
 */
#include "widgets/screen_area.h"

#include <cstddef>

#include "console/window.h"

ScreenArea ScreenAreaSave(int areaLeft, int areaTop, int areaRight, int areaBottom) {
  ScreenArea area{areaLeft, areaTop, areaRight, areaBottom, {}, {}};
  for (int row = areaTop; row <= areaBottom; ++row) {
    for (int column = areaLeft; column <= areaRight; ++column) {
      area.characters.push_back(ConsoleCharAt(column, row));
      area.attributes.push_back(ConsoleAttrAt(column, row));
    }
  }
  return area;
}

// Writes the cells back in runs of equal attributes; control bytes, which writing would act on,
// go into their cells one by one.
void ScreenAreaRestore(const ScreenArea& area) {
  const int rowWidth = area.right - area.left + 1;
  for (int row = area.top; row <= area.bottom; ++row) {
    // Index of the row's first cell in both vectors: with rows 10 cells wide, the third row starts
    // at 20.
    const auto base = static_cast<std::size_t>((row - area.top) * rowWidth);
    int column = area.left;
    while (column <= area.right) {
      const std::size_t i = base + static_cast<std::size_t>(column - area.left);
      const std::uint8_t attribute = area.attributes[i];
      if (area.characters[i] < 32) {
        ConsolePutCell(column, row, area.characters[i], attribute);
        ++column;
        continue;
      }
      int end = column;
      // The cell at column passes both tests, so a run holds at least one cell and the outer loop
      // advances.
      while (end <= area.right && area.attributes[base + static_cast<std::size_t>(end - area.left)] == attribute &&
             area.characters[base + static_cast<std::size_t>(end - area.left)] >= 32)
        ++end;
      ConsoleSetTextAttr(attribute);
      ConsoleGotoXY(column, row);
      ConsoleWriteText(reinterpret_cast<const char*>(area.characters.data() + i), static_cast<std::size_t>(end - column));
      column = end;
    }
  }
}

