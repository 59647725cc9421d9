#pragma once
// The paragraph editor's text model without the screen: display lines in which a paragraph is a
// first line followed by continuation lines (the mark 183 "·" and the text), and the operations
// on it: wrapping to a width, joining back into paragraphs, new line, delete, join, blocks, and
// the texts exchanged with files and the clipboard. All text is Windows-1252.

#include <string>
#include <string_view>
#include <vector>

using TextLines = std::vector<std::string>;

constexpr char ContinuationMark = '\xB7';

bool IsContinuation(std::string_view line);
// The line's text without its mark.
std::string_view LineText(std::string_view line);

// Replaces each tab before the first other character by eight blanks.
void ExpandLeadingTabs(std::string& line);
// Joins hard-wrapped lines into paragraphs: an empty line stays and ends the paragraph; a line
// beginning with a blank or a tab starts a new one; any other line continues the paragraph after
// one blank. "a", "b", "", "  c", "d" give "a b", "", "  c d". Never empty.
TextLines JoinHardWrapped(const TextLines& lines);

// Cuts a paragraph's text into display lines for the width: the first at most width characters,
// each further one the mark and at most width - 1. A piece ends before the last blank that still
// fits (that blank starts the next piece); a first word longer than the room is cut hard.
TextLines WrapText(std::string_view text, int width);
// Re-wraps the line at index (whatever it begins with; a mark stays and counts) together with
// the continuation lines after it; answers the number of lines it now takes (1 for an empty one).
int RewrapFrom(TextLines& lines, int index, int width);
// Wraps every paragraph of a list that holds one line per paragraph.
void WrapAll(TextLines& lines, int width);
// Lines first .. last (inclusive) as one line per paragraph: continuation texts appended to the
// line before, marks removed.
TextLines JoinParagraphs(const TextLines& lines, int first, int last);

// Index of the first line of the paragraph that holds the line at index.
int ParagraphStart(const TextLines& lines, int index);

// New line at index: past the end an empty line is appended; before an empty or first line an
// empty line is inserted; a continuation line loses its mark and leading blanks instead.
void NewLineAt(TextLines& lines, int index);
// What deleting a line did.
enum class LineDeletion { Emptied, AlreadyEmpty, Removed };
// Deletes the line at index: the last line is emptied instead. A removed first line makes the
// continuation after it the paragraph's first line.
LineDeletion DeleteLineAt(TextLines& lines, int index);
// Joins the paragraph holding the line at index to the one above, re-wrapped to the width;
// answers the line now current (the first line of the paragraph above's last line), or -1 when
// refused (first paragraph of the text, or an empty line).
int JoinWithPrevious(TextLines& lines, int index, int width);

// A block of lines first .. last; valid when 0 <= first <= last <= last index.
struct LineBlock {
  int first = -1;
  int last = -1;
};
bool BlockValid(const TextLines& lines, LineBlock block);
// Inserts a copy of a valid block before index (outside the block); with move the source lines
// are deleted afterwards. Answers the block's place afterwards (moved down when the copy went
// above it; the copy's place after a move); an invalid request changes nothing.
LineBlock CopyBlockTo(TextLines& lines, LineBlock block, int index, bool move);

// The clipboard text of a block: paragraphs separated by CR LF, an empty line adding CR LF.
std::string BlockClipboardText(const TextLines& lines, LineBlock block);
// A text split at line ends (CR LF, LF or CR alone); a final line end adds no empty line.
TextLines SplitTextLines(std::string_view text);
// Lines joined with CR LF after each one: the form of a text file.
std::string FileText(const TextLines& lines);
