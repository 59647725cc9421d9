#pragma once
// The paragraph editor: a spoken full-screen editor for a list of paragraphs inside a rectangle of
// the console. Each paragraph is shown wrapped over display lines (continuation lines begin with
// the mark 183, "·"); every line reached is spoken; the current line is edited with the line
// editor, and the editor adds paragraph operations, line blocks, the clipboard, search,
// continuous reading, a draft file and a spoken help.

#include <string>
#include <vector>

// Edits lines (Windows-1252 text, one paragraph or empty line each) in place until Esc ends the
// editing (confirmed with S unless noConfirm). With reformat, hard-wrapped lines are first joined
// into paragraphs (a line beginning with a blank or tab, or one after an empty line, starts a new
// one). The window is width x height cells with its top-left cell at (leftColumn, topRow),
// absolute and 1-based; the four colours are indexes 0-15. draftFile is the name F2 saves to
// (empty: asked for). initialLine (0-based) is the line made current first. On return lines
// holds one line per paragraph plus the empty lines (at least one line), the text window is the
// whole screen again, the cursor at (leftColumn, topRow) and the colours as on entry.
void EditParagraphs(std::vector<std::string>& lines, bool reformat, int leftColumn, int topRow,
                    int width, int height, int backColor, int normalColor, int currentColor,
                    int markedColor, const std::string& draftFile, bool noConfirm,
                    int initialLine);

// EditParagraphs in the rectangle (leftColumn, topRow, width x height) with the standard colours
// (background 0, text 15, current line 14, block 2), no draft name and line 0 current. With
// framed, a frame in colour 7 is drawn on the rectangle's border and the text is edited inside
// it. The characters and colours under the rectangle are restored afterwards and the cursor put
// at (leftColumn, topRow).
void EditParagraphsFramed(std::vector<std::string>& lines, bool reformat, bool framed,
                          bool noConfirm, int leftColumn, int topRow, int width, int height);
