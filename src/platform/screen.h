#pragma once
// The console's window on the desktop: one window whose client area is a grid of character
// cells drawn with a fixed-pitch font. Drawing goes into the window's pixels and shows at the
// next ScreenPresent; the caller keeps the cell contents (this layer keeps no text).

#include <cstdint>
#include <string>
#include <string_view>

struct ScreenFont {
  std::string face;  // a font family name, looked up through fontconfig
  int height = 0;    // cell height in pixels
  int width = 0;     // average character width in pixels
  int weight = 0;    // 100..900, 700 bold
};

struct ScreenMetrics {
  int cellWidth = 0, cellHeight = 0, ascent = 0, overhang = 0;
};

struct ScreenRgb {
  std::uint8_t red, green, blue;
};

struct ScreenSize {
  int width, height;
};

// Connects to the display ahead of the window (ScreenWorkArea and ScreenOpen do it when it is not
// done), then starts loading the font configuration on a thread of its own. Call it while the
// program has one thread: the display's input method reads its tables a byte at a time, and each
// of those reads takes a lock once a second thread has ever run. false when no display answers.
bool ScreenStartDisplay();
// The desktop's usable area of the primary display (without panels); starts the video
// subsystem if needed. 1024 x 768 when the display cannot tell.
ScreenSize ScreenWorkArea();
// Creates the window for columns x rows cells of the font, sized to the grid but never beyond the
// work area (as ScreenWorkArea gave it), resizable down to minColumns x minRows cells. false when
// the window or the font cannot be made.
bool ScreenOpen(std::string_view title, const ScreenFont& font, ScreenSize work, int columns, int rows,
                int minColumns, int minRows, bool maximized);
void ScreenClose();  // destroys window and font; safe when not open
bool ScreenIsOpen();
const std::string& ScreenOpenError();  // why the last ScreenOpen failed
ScreenMetrics ScreenCellMetrics();

// Draws count characters (Windows-1252) from cell (column, row), 0-based absolute, in one colour
// pair; the background is opaque.
void ScreenDrawRun(int column, int row, const std::uint8_t* characters, int count, ScreenRgb text,
                   ScreenRgb background);
// Fills a rectangle of pixels with a colour (the caret).
void ScreenFillPixels(int x, int y, int width, int height, ScreenRgb colour);
// Moves the pixels of the cells (left..right, top+1..bottom) one cell row up. false when an
// overlay (picture, magnified text) lies on the window: then the caller repaints instead.
bool ScreenScrollUp(int left, int top, int right, int bottom);
// Draws text over the window with the font scaled by factor, at a pixel position; an overlay
// that lasts until the next ScreenForgetOverlays.
void ScreenDrawScaledText(int x, int y, int factor, std::string_view text, ScreenRgb textColour,
                          ScreenRgb background);
// Draws a 24-bit RGB picture at twice its size at pixel (x, y); an overlay.
void ScreenDrawPicture(const std::uint8_t* rgb, int width, int height, int x, int y);
// The caller has repainted every cell: overlays are gone.
void ScreenForgetOverlays();
// Shows what was drawn since the last showing, unless the window was shown less than a frame
// ago: then it is shown by ScreenFlush, which the event wait and every pause call first.
void ScreenPresent();
// Shows at once whatever was drawn and not shown yet.
void ScreenFlush();

void ScreenSetTitle(std::string_view title);  // Windows-1252
// Notes the desktop window that has the keyboard focus (the program that started this one);
// called before the window opens, since showing it may move the focus already.
void ScreenNoteFocus();
// Brings the window to the front with the keyboard focus; ScreenReturnFocus hands the focus back
// to the window noted, as a window manager does when a dialog closes. Both do nothing without an
// open window on an X display or a window to return to.
void ScreenTakeFocus();
void ScreenReturnFocus();
int ScreenPixelWidth();  // client area
// The window's id on an X display (what the braille daemon knows it by); 0 without one.
std::uint64_t ScreenWindowId();
