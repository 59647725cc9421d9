#pragma once
// The multi-select list: a scrolling list in a screen rectangle, spoken item by item, in which
// several items can be marked. It holds any number of items (a folder of 100 000 messages is
// listed whole); memory and the time to fill it grow with the items, a move costs the same at
// any count.

#include <cstdint>
#include <string>
#include <string_view>

// Creates an empty list shown in the rectangle (1-based text-window columns and rows, inclusive).
void ListOpen(int left, int top, int right, int bottom);
void ListAdd(std::string_view text);  // appends an unmarked item
// How the list is heard, until the next ListOpen: with a speaker the current item is said by it
// (the screen and the magnifier still show its text) and Up on the first item stays there and
// says it again; without one (ListOpen's default) an item is said as written and Up leaves the
// first item for the place before it.
using ListItemSpeaker = void (*)(std::string_view text);
void ListSetItemSpeaker(ListItemSpeaker speaker);
// Runs the list from the 1-based start position until a key ends it. position receives the
// 1-based position reached; key the ending character, or 0 with extended the ending extended code.
// speakFirst false keeps the first drawing silent. Returns whether position is an item.
bool ListRun(int start, int& position, std::uint8_t& key, std::uint8_t& extended, bool speakFirst);
// The text and mark of the item at a 1-based position; empty and false when there is none.
void ListItem(int position, std::string& text, bool& marked);
void ListClose();
