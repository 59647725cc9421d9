#pragma once
// The console window: an 80 x 25 grid of character and attribute cells drawn in one window.
// The planes are the truth; the window is painted from them. Coordinates given to and returned
// by these operations are 1-based and relative to the current text window unless stated.
// Writing, clearing and colour operations open the window on first use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/video_settings.h"

constexpr int ConsoleColumns = 80;
constexpr int ConsoleRows = 25;

// Connects to the display and starts loading the fonts' configuration, so that both are under
// way while the program reads its settings and voice; the first thing a program does, before it
// starts any thread. Optional: ConsoleOpen does what is not done yet.
void ConsolePrepare();
// Creates the window (reading the "VIDEO" settings) unless it exists already. What the first
// prompt does not need opens at the program's first wait (ConsoleOpenRest).
void ConsoleOpen();
// Opens the braille display, once, when the window is open: the message pump's waits call it
// before they sleep, so the first screen is painted (and its speech started) before the braille
// daemon is asked. Does nothing before the window or after the first call.
void ConsoleOpenRest();
// Writes bytes at the cursor with the control-byte rules (bell, backspace, line feed, carriage
// return; other control bytes ignored), wrapping and scrolling inside the text window.
void ConsoleWriteText(const char* bytes, std::size_t count);
// The program's standard output: writes the text (ConsoleWriteText) and lets pending window
// messages run, so what was written shows at once.
void ConsoleWrite(std::string_view text);
// ConsoleWrite of the text followed by a line end.
void ConsoleWriteLn(std::string_view text = {});

void ConsoleGotoXY(int column, int row);  // clamped to the text window
int ConsoleWhereX();
int ConsoleWhereY();
void ConsoleClearScreen();
void ConsoleClearToEol();
void ConsoleSetTextColor(int index);  // ignored when "CORESFIXAS" is set
void ConsoleSetBackColor(int index);
// The current attribute byte (background << 4 | foreground) and its direct replacement; used
// by widgets that save and restore what they cover.
std::uint8_t ConsoleTextAttr();
void ConsoleSetTextAttr(std::uint8_t attribute);
// Makes the rectangle (absolute 1-based columns and rows, inclusive) the text window; the
// cursor goes to its top-left cell.
void ConsoleSetWindow(int left, int top, int right, int bottom);
struct ConsoleRect {
  int left, top, right, bottom;  // absolute, 1-based, inclusive
};
ConsoleRect ConsoleGetWindow();

std::uint8_t ConsoleCharAt(int column, int row);
std::uint8_t ConsoleAttrAt(int column, int row);
// Puts a character with an attribute into a cell and draws it, without moving the cursor.
void ConsolePutCell(int column, int row, std::uint8_t character, std::uint8_t attribute);

void ConsoleSetTitle(std::string_view text);
std::string ConsoleTitle();
void ConsoleCopyText(std::string_view text);
// The clipboard's text cut to capacity - 1 bytes; empty when it holds no text.
std::string ConsolePasteText(std::size_t capacity);

struct ConsoleDate {
  std::uint16_t year, month, day, dayOfWeek;  // dayOfWeek: 0 Sunday .. 6 Saturday
};
struct ConsoleTime {
  std::uint16_t hour, minute, second, hundredths;
};
ConsoleDate ConsoleGetDate();
ConsoleTime ConsoleGetTime();

bool ConsoleHasFocus();  // the window is the foreground window
int ConsolePixelWidth();  // width of the window's client area in pixels
// Draws a 24-bit RGB picture (width x height) stretched to twice its size with its top-left
// corner at pixel (x, y); it stays until the next full repaint.
void ConsoleDrawPicture(const std::uint8_t* rgb, int width, int height, int x, int y);
// Draws text over the window in the console font magnified factor times: its top edge is the top
// of screen row `row` (1-based, absolute), its left edge `cell` magnified cells from the left
// border; colours from the attribute through the colour map, background opaque. It stays until
// the next full repaint. Used by the magnified line.
void ConsoleDrawMagnified(int row, int cell, std::string_view text, int factor,
                          std::uint8_t attribute);
// Makes the whole window repaint from the screen planes at once (removes anything drawn over it).
void ConsoleRepaint();

// The font the window was made with (face, height, width, weight as set), and the size of one
// cell on the screen in pixels; zeros before the window opens.
ConsoleCellFont ConsoleFont();
int ConsoleCellWidth();
int ConsoleCellHeight();

// Used by the key wait and the message pump: the caret under the cursor cell (shown only while a
// key wait is in progress and the window has the focus), and the focus changes.
void ConsoleShowCaret(bool shown);
void ConsoleSetFocused(bool focused);

// Ends the program: runs the end routine (below), discards queued keys, destroys the window and
// exits the process with status 0. A program that ends otherwise leaves its window to go with the
// process: the exit touches no display (after a lost display connection the library exits
// through it).
[[noreturn]] void ConsoleClose();

// The routine that ConsoleClose runs first, once, while the window and its message pump still
// work, whichever way the program ends (the goodbye, Ctrl+Break, the window's close button):
// the layers above release there what must not outlive the program, such as a speech engine's
// threads. nullptr sets none.
using ConsoleEndRoutine = void (*)();
void ConsoleSetEndRoutine(ConsoleEndRoutine routine);

// For tests only. With a hook installed, ConsoleClose destroys the window as always and then
// calls the hook with the exit status instead of ending the process; the hook must not return
// (it throws an exception of the test's own, which the test catches around the flow it runs).
// nullptr restores the real end.
using ConsoleExitHook = void (*)(int status);
void ConsoleSetExitHook(ConsoleExitHook hook);
