/*
 * Keeps paragraphs as runs of display lines, where a leading mark says that a line continues the
 * one above. Wrapping cuts text into such runs without dropping a character, so joining the pieces
 * without their marks gives the paragraph back. The line, paragraph and block operations work on
 * the same plain vector and repair the marks they disturb. The functions keep no state and most
 * take line indexes as given, so the caller must pass valid ones.
 */
#include "texttools/paragraph_text.h"

#include <algorithm>

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr int TabBlanks = 8;

bool startsWithBlank(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// Where a piece of at most room characters ends: before the last blank that fits and has text
// before it (a mark and leading blanks are not text), or a hard cut at room.
std::size_t cutPosition(std::string_view text, std::size_t room) {
  std::size_t content = IsContinuation(text) ? 1 : 0;
  while (content < text.size() && text[content] == ' ') ++content;
  for (std::size_t at = room; at > content; --at) {
    if (text[at] == ' ') return at;
  }
  return room;
}

// The number of lines from index on that belong to the paragraph piece starting there.
int pieceLength(const TextLines& lines, int index) {
  int end = index + 1;
  while (end < static_cast<int>(lines.size()) && IsContinuation(lines[static_cast<std::size_t>(end)])) ++end;
  return end - index;
}

// Wrapping leaves the blank of the break at the head of the next line, so a continuation that
// becomes a paragraph start must lose it with the mark.
void dropMarkAndBlanks(std::string& line) {
  std::size_t from = IsContinuation(line) ? 1 : 0;
  while (from < line.size() && line[from] == ' ') ++from;
  line.erase(0, from);
}

}  // namespace

bool IsContinuation(std::string_view line) { return !line.empty() && line.front() == ContinuationMark; }

std::string_view LineText(std::string_view line) {
  return IsContinuation(line) ? line.substr(1) : line;
}

void ExpandLeadingTabs(std::string& line) {
  std::size_t tabs = 0;
  while (tabs < line.size() && line[tabs] == '\t') ++tabs;
  if (tabs > 0) line.replace(0, tabs, tabs * TabBlanks, ' ');
}

// Builds one text with line ends only where a paragraph ends, then splits it. The lines "a", "b",
// "", "c" become "a b", "", "c". The first empty line after text adds two line ends, one to close
// the paragraph and one for the empty line itself.
TextLines JoinHardWrapped(const TextLines& lines) {
  std::string text;
  bool paragraphStart = true;
  for (const std::string& line : lines) {
    if (line.empty()) {
      text += paragraphStart ? "\r\n" : "\r\n\r\n";
      paragraphStart = true;
      continue;
    }
    if (startsWithBlank(line)) {
      if (!paragraphStart) text += LineEnd;
    } else if (!paragraphStart) {
      text += ' ';
    }
    text += line;
    paragraphStart = false;
  }
  text += LineEnd;
  return SplitTextLines(text);
}

// With width 10, "uma frase longa" is cut at the blank at position 9 and gives "uma frase" and "·
// longa". An empty text gives one empty piece. The least width of 2 leaves room for the mark and
// one character, so each round takes at least one character and the loop ends.
TextLines WrapText(std::string_view text, int width) {
  const auto firstRoom = static_cast<std::size_t>(std::max(width, 2));
  TextLines pieces;
  std::size_t room = firstRoom;
  std::string rest(text);
  std::string_view remaining = rest;
  while (remaining.size() > room) {
    const std::size_t cut = cutPosition(remaining, room);
    std::string piece(remaining.substr(0, cut));
    if (!pieces.empty()) piece.insert(piece.begin(), ContinuationMark);
    pieces.push_back(std::move(piece));
    remaining.remove_prefix(cut);
    // Later pieces have one cell less, taken by the mark.
    room = firstRoom - 1;
  }
  std::string last(remaining);
  if (!pieces.empty()) last.insert(last.begin(), ContinuationMark);
  pieces.push_back(std::move(last));
  return pieces;
}

// Wraps the text again from this line to the end of its paragraph and returns how many lines it
// now takes. Lines before index are left alone.
int RewrapFrom(TextLines& lines, int index, int width) {
  const int count = pieceLength(lines, index);
  const auto first = lines.begin() + index;
  // The first line keeps its mark, so a wrap that starts on a continuation line still continues
  // the paragraph above.
  std::string text = *first;
  for (auto line = first + 1; line != first + count; ++line) text += LineText(*line);
  TextLines pieces = WrapText(text, width);
  // Only the lines that changed are rewritten; the list is resized only when the count changed.
  const int produced = static_cast<int>(pieces.size());
  if (produced > count) {
    // Inserting may make the iterator first invalid, so the loop below goes by index.
    lines.insert(first + count, static_cast<std::size_t>(produced - count), std::string());
  } else if (produced < count) {
    lines.erase(first + produced, first + count);
  }
  for (int i = 0; i < produced; ++i) {
    std::string& line = lines[static_cast<std::size_t>(index + i)];
    if (line != pieces[static_cast<std::size_t>(i)]) line = std::move(pieces[static_cast<std::size_t>(i)]);
  }
  return produced;
}

void WrapAll(TextLines& lines, int width) {
  TextLines wrapped;
  wrapped.reserve(lines.size() * 2);
  for (const std::string& line : lines) {
    TextLines pieces = WrapText(line, width);
    std::move(pieces.begin(), pieces.end(), std::back_inserter(wrapped));
  }
  lines = std::move(wrapped);
}

// The range is inclusive and cut to the list. A continuation at its start has nothing to be added
// to and becomes a paragraph of its own, without the mark. An empty range gives an empty list.
TextLines JoinParagraphs(const TextLines& lines, int first, int last) {
  TextLines paragraphs;
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(lines.size()); ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    if (IsContinuation(line) && !paragraphs.empty()) {
      paragraphs.back() += LineText(line);
    } else {
      paragraphs.emplace_back(LineText(line));
    }
  }
  return paragraphs;
}

int ParagraphStart(const TextLines& lines, int index) {
  while (index > 0 && IsContinuation(lines[static_cast<std::size_t>(index)])) --index;
  return index;
}

void NewLineAt(TextLines& lines, int index) {
  if (index >= static_cast<int>(lines.size())) {
    lines.emplace_back();
    return;
  }
  std::string& line = lines[static_cast<std::size_t>(index)];
  if (IsContinuation(line)) {
    dropMarkAndBlanks(line);
  } else {
    lines.insert(lines.begin() + index, std::string());
  }
}

// The last line is emptied instead of removed, so the list keeps at least one line.
LineDeletion DeleteLineAt(TextLines& lines, int index) {
  const auto at = static_cast<std::size_t>(index);
  if (index == static_cast<int>(lines.size()) - 1) {
    if (lines[at].empty()) return LineDeletion::AlreadyEmpty;
    lines[at].clear();
    return LineDeletion::Emptied;
  }
  const bool wasFirst = !IsContinuation(lines[at]);
  lines.erase(lines.begin() + index);
  // After the erase, at is the line that followed. If it continued the deleted start it must lose
  // its mark, or it would attach to the paragraph above.
  if (wasFirst && IsContinuation(lines[at])) dropMarkAndBlanks(lines[at]);
  return LineDeletion::Removed;
}

// Returns -1 when the paragraph is the first one or is an empty line. When the line above is
// empty, only that line is removed and the paragraphs stay separate.
int JoinWithPrevious(TextLines& lines, int index, int width) {
  const int first = ParagraphStart(lines, index);
  if (first == 0 || lines[static_cast<std::size_t>(first)].empty()) return -1;
  if (lines[static_cast<std::size_t>(first - 1)].empty()) {
    lines.erase(lines.begin() + (first - 1));
  } else {
    std::string& line = lines[static_cast<std::size_t>(first)];
    // The mark makes the paragraph a continuation, which RewrapFrom then pulls in; the blank keeps
    // the words apart, so "bom" and "dia" become "bom dia".
    line.insert(0, std::string{ContinuationMark, ' '});
    RewrapFrom(lines, first - 1, width);
  }
  return first - 1;
}

bool BlockValid(const TextLines& lines, LineBlock block) {
  return block.first >= 0 && block.first <= block.last && block.last < static_cast<int>(lines.size());
}

// Puts a copy of the block before index, and returns where the original now lies, or the copy
// after a move. A target inside the block changes nothing.
LineBlock CopyBlockTo(TextLines& lines, LineBlock block, int index, bool move) {
  if (!BlockValid(lines, block) || (index >= block.first && index <= block.last)) return block;
  const int count = block.last - block.first + 1;
  // Copied out first, because a vector cannot insert a range of its own elements.
  TextLines copy(lines.begin() + block.first, lines.begin() + block.last + 1);
  lines.insert(lines.begin() + index, copy.begin(), copy.end());
  if (index < block.first) {
    block.first += count;
    block.last += count;
  }
  if (!move) return block;
  lines.erase(lines.begin() + block.first, lines.begin() + block.last + 1);
  const int copyFirst = index < block.first ? index : index - count;
  return {copyFirst, copyFirst + count - 1};
}

std::string BlockClipboardText(const TextLines& lines, LineBlock block) {
  std::string text;
  if (!BlockValid(lines, block)) return text;
  for (int i = block.first; i <= block.last; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    if (line.empty()) {
      text += LineEnd;
    } else if (IsContinuation(line)) {
      text += LineText(line);
    } else {
      // The line end is written before a paragraph, not after it, so continuation pieces can be
      // added directly and a single line is copied without one.
      if (!text.empty()) text += LineEnd;
      text += line;
    }
  }
  return text;
}

TextLines SplitTextLines(std::string_view text) {
  TextLines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // A carriage return with line feed counts as one line end, either alone also as one. A line
    // end at the very end adds no empty line: "a\r\n" gives only "a".
    start = end + (text.compare(end, 2, LineEnd) == 0 ? 2 : 1);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string FileText(const TextLines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += LineEnd;
  }
  return text;
}
