#pragma once
// The talking file chooser: the files of a folder that match a pattern, sorted, in a rectangle
// of the screen; the user moves through them while each name is spoken (and shown in large
// print), marks them, searches by the start of a name or a part of it, and picks one with Enter.

#include <string>
#include <string_view>

// Attribute bits of an entry, as the mask of FileChooser takes them. On this system a name
// beginning with "." is hidden; there are no system entries or volume labels.
constexpr int FileAttrReadOnly = 1;
constexpr int FileAttrHidden = 2;
constexpr int FileAttrSystem = 4;
constexpr int FileAttrVolume = 8;
constexpr int FileAttrDirectory = 16;
constexpr int FileAttrArchive = 32;  // an ordinary file

// Sort kinds: by name (any other value), by extension then name, by size, by time changed.
constexpr int SortByName = 0;
constexpr int SortByExtension = 1;
constexpr int SortBySize = 2;
constexpr int SortByTime = 3;

// Text answered when the user left the chooser with Tab.
constexpr std::string_view FileChooserTab = "@TAB@";

// Runs the chooser in the rectangle (absolute 1-based columns and rows, inclusive) and returns
// the chosen name, "" when nothing was chosen (Esc, Enter outside the list, no matching entry,
// a folder that cannot be entered) or FileChooserTab. pattern: an optional folder ending in "\"
// or "/" (or a drive "c:"), then name patterns separated by "|"; each is a prefix ("a" lists
// every name beginning with an a of any accent, in either case). A name from another folder than
// the current one comes with that folder in front. The screen under the rectangle, the cursor,
// the colours, the text window and the current folder are as before when it returns.
std::string FileChooser(int left, int top, int right, int bottom, std::string_view pattern,
                        int attributeMask, int sortKind);
