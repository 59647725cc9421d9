#pragma once
// Popup menus: a vertical list of items drawn over the screen, one of which the user picks with
// spoken moves; the screen under the menu is restored exactly when it closes. Only one popup is
// built at a time.

#include <cstdint>
#include <string>
#include <string_view>

// Starts a popup at (column, row) of the text window, width columns wide for itemCount items,
// moved left and up so that it fits; saves the cells it will cover and sets the background.
void PopupOpen(int column, int row, int width, int itemCount, int backgroundColour);
// Starts a popup without saving the screen (the caller draws it and does not need it back).
void PopupBegin(int column, int row, int width);
// Appends an item; soundKey names its recording (may be empty).
void PopupAdd(std::string_view soundKey, std::string_view text);
// Runs the menu from item 1 and restores the screen; returns the chosen item (1-based) or 0.
int PopupRun();
// Runs a menu built with PopupBegin without a current item until the first key; restores nothing.
int PopupSelect();
// The text of the item chosen last (empty when nothing was chosen).
std::string PopupChosenText();

// Reads a key with speech: a character is returned upper-cased after a line end; an extended key
// offers the characters of keys as a popup and returns the chosen one, or 27 (Esc) for none.
std::uint8_t MenuChooseKey(std::string_view keys);
// Writes n line ends and moves back up, so that n free rows lie below the cursor.
void FormReserveLines(int n);
