/*
 * Runs a modal loop that edits wrapped display lines in a console window. Each round brings the
 * current line into view, redraws the window, announces the line and obtains one command, either
 * straight from the key queue or as the key that ended an edit; the command then changes the text
 * or the position. The steps share one file-level editor state and one block, so sessions cannot
 * be nested. The caller's vector itself holds the wrapped lines during the session and is turned
 * back into paragraphs at the end.
 */
#include "texttools/paragraph_editor.h"

#include <algorithm>
#include <cstdint>

#include "console/keyboard.h"
#include "console/window.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "texttools/editor_blocks.h"
#include "texttools/editor_files.h"
#include "texttools/editor_prompt.h"
#include "texttools/editor_reading.h"
#include "texttools/paragraph_text.h"
#include "widgets/line_editor.h"
#include "widgets/screen_area.h"
#include "widgets/widget_text.h"

namespace {

constexpr unsigned EdgePause = 200;
constexpr std::size_t PasteLimit = 65000;
constexpr std::string_view DefaultDraft = "rascunho.$$$";

// Key codes the editor acts on.
enum Extended : std::uint8_t {
  F2 = 60, F5 = 63, F7 = 65, F9 = 67, Up = 72, PageUp = 73, Down = 80, PageDown = 81, CtrlF2 = 95,
  CtrlF5 = 98, CtrlF7 = 100, CtrlDown = 114, CtrlPageDown = 118, CtrlPageUp = 132
};
enum Character : std::uint8_t {
  CtrlB = 2, CtrlC = 3, CtrlEnter = 10, Enter = 13, CtrlV = 22, CtrlY = 25, Escape = 27
};

// Extended keys the line editor handles itself (so they edit the current line), and the AltGr
// prefixes 16-18 that carry a typed character.
bool lineEditorKey(std::uint8_t code) {
  switch (code) {
    case 16: case 17: case 18: case 59: case 62: case 66: case 70: case 71: case 75: case 77:
    case 79: case 83: case 94: case 97: case 101: case 102: case 115: case 116: case 254:
    case 255:
      return true;
    default:
      return false;
  }
}

// Characters that are the editor's commands even before the line editor sees them.
bool commandCharacter(std::uint8_t c) {
  return c == CtrlB || c == CtrlC || c == CtrlEnter || c == Enter || c == CtrlV || c == CtrlY ||
         c == Escape;
}

// What the line editor returns: these characters, or an extended code.
bool editEndCharacter(std::uint8_t c) { return commandCharacter(c) || c == 9; }

// One key to carry out. The flag keeps the two code spaces apart: code 60 is F2 only when extended
// is true.
struct Command {
  bool extended = false;
  std::uint8_t code = 0;
};

struct Editor {
  // Points at the caller's vector and does not own it; set by start and cleared when
  // EditParagraphs ends.
  TextLines* lines = nullptr;
  int width = 80, height = 23;
  int back = 0, normal = 15, currentColour = 14, marked = 2;
  std::string draft;
  std::string search;
  bool noConfirm = false;
  // Indexes of display lines, counted from 0. Commands may push current out of range for a moment;
  // afterMoveUp, afterMoveDown or keepVisible bring it back before the line is used.
  int current = 0;
  int top = 0;
  // Cursor column in the current line, counted from 1 and without the continuation mark. splitLine
  // cuts there, so moves to another line set it back to 1.
  int exitColumn = 1;
  bool done = false;
};

Editor ed;
// Deleting lines can leave the block past the end of the text, so it is tested with BlockValid
// before it is drawn or copied.
LineBlock block;

TextLines& text() { return *ed.lines; }
int lastLine() { return static_cast<int>(text().size()) - 1; }
// The reference is good only until lines are inserted or erased, so fetch it again after such a
// change.
std::string& line(int index) { return text()[static_cast<std::size_t>(index)]; }

std::string said(std::string_view utf8) { return Cp1252FromUtf8(utf8); }

void setColours(int foreground) {
  ConsoleSetBackColor(ed.back);
  ConsoleSetTextColor(foreground);
}

// ---- Screen -------------------------------------------------------------------------------

void draw() {
  const bool blockShown = BlockValid(text(), block);
  std::string row;
  for (int r = 0; r < ed.height; ++r) {
    const int index = ed.top + r;
    row.clear();
    if (index <= lastLine()) row = WidgetDisplayText(std::string_view(line(index)).substr(0, static_cast<std::size_t>(ed.width)));
    // Padding to the full width overwrites whatever the row showed before, also on rows below the
    // last line.
    row.resize(static_cast<std::size_t>(ed.width), ' ');
    int colour = ed.normal;
    // The current line's colour wins over the block's when the line lies in both.
    if (index == ed.current) {
      colour = ed.currentColour;
    } else if (blockShown && index >= block.first && index <= block.last) {
      colour = ed.marked;
    }
    setColours(colour);
    ConsoleGotoXY(1, r + 1);
    ConsoleWriteText(row.data(), row.size());
  }
  setColours(ed.normal);
  ConsoleGotoXY(1, ed.current - ed.top + 1);
}

// The current line stays inside the window (after commands that do not scroll by themselves).
void keepVisible() {
  ed.current = std::clamp(ed.current, 0, lastLine());
  if (ed.top > ed.current) ed.top = ed.current;
  if (ed.current >= ed.top + ed.height) ed.top = ed.current - ed.height + 1;
  ed.top = std::max(ed.top, 0);
}

void edgeBeep() {
  SpeechBeep();
  ConsoleDelay(EdgePause);
}

// Questions go to the window's last row.
PromptPlace promptPlace() { return {ed.height, ed.width, ed.currentColour, ed.back, ed.normal}; }

// ---- Moves --------------------------------------------------------------------------------

void afterMoveUp() {
  if (ed.current < 0) {
    edgeBeep();
    ed.current = 0;
  }
  ed.top = std::max(ed.top, 0);
  if (ed.current < ed.top) ed.top = ed.current;
  ed.exitColumn = 1;
}

// The counterpart for downward moves. With 50 lines and height 23, PageDown from current 33 and
// top 23 gives 56 and 46; current is past the end, so it beeps and becomes 49, while top 46 is
// still a line and stays.
void afterMoveDown() {
  if (ed.current > lastLine()) {
    edgeBeep();
    ed.current = lastLine();
  }
  if (ed.top > lastLine()) {
    ed.top = lastLine();
  } else if (ed.current >= ed.top + ed.height) {
    ed.top = ed.current - ed.height + 1;
  }
  ed.exitColumn = 1;
}

void moveDown() {
  ++ed.current;
  afterMoveDown();
}

// ---- Line commands ------------------------------------------------------------------------

void newLine(int index) {
  NewLineAt(text(), index);
  SpeakText(said("Nova linha"));
}

// Cuts the current line at the cursor and leaves the position on the first half. Continuation
// lines that follow now belong to the second half, since they come directly after it.
void splitLine() {
  if (ed.exitColumn <= 1) {
    newLine(ed.current);
    return;
  }
  std::string& current = line(ed.current);
  const std::size_t mark = IsContinuation(current) ? 1 : 0;
  // The cursor column leaves out the mark, so the mark is added back: in "·casa" with column 3 the
  // cut is at 1 + 2 = 3, leaving "·ca" and "sa". The minimum covers a cursor beyond the end of the
  // text.
  const std::size_t at = std::min(current.size(), mark + static_cast<std::size_t>(ed.exitColumn - 1));
  std::string rest = current.substr(at);
  current.erase(at);
  // The rest must start a paragraph: it cannot begin with the mark.
  if (IsContinuation(rest)) rest.insert(rest.begin(), ' ');
  // The insertion may move the whole vector, so the reference to the current line must not be used
  // after it.
  text().insert(text().begin() + ed.current + 1, std::move(rest));
  SpeakText(said("Linha quebrada"));
}

void deleteLine() {
  if (DeleteLineAt(text(), ed.current) == LineDeletion::AlreadyEmpty) {
    SpeechClick();
    return;
  }
  SpeakText(said("Linha removida"));
}

void joinParagraphs() {
  // The result is the line just above the joined paragraph's old start, which is where the joined
  // text now begins or passes through.
  const int joined = JoinWithPrevious(text(), ed.current, ed.width);
  if (joined < 0) {
    SpeechBeep();
    SpeakText(said("Não posso juntar dois parágrafos aqui"));
    return;
  }
  ed.current = joined;
  SpeakText(said("Parágrafos juntados"));
}

// ---- Clipboard and draft -------------------------------------------------------------------

void copyBlock() {
  if (BlockValid(text(), block)) ConsoleCopyText(BlockClipboardText(text(), block));
}

// Inserts the clipboard's lines before the current line, each wrapped to the window's width first,
// because the list may hold only lines that fit.
void paste() {
  const std::string pasted = ConsolePasteText(PasteLimit + 1);
  if (pasted.empty()) return;
  TextLines wrapped;
  for (std::string& l : SplitTextLines(pasted)) {
    ExpandLeadingTabs(l);
    TextLines pieces = WrapText(l, ed.width);
    std::move(pieces.begin(), pieces.end(), std::back_inserter(wrapped));
  }
  text().insert(text().begin() + ed.current, wrapped.begin(), wrapped.end());
  // Keeps the position on the same text: three pasted lines move current from 5 to 8.
  ed.current += static_cast<int>(wrapped.size());
}

// The name is asked for once and then kept, so later saves go to the same file; Ctrl+F2 empties it
// first to force the question. A blank answer takes the default name.
void saveDraft() {
  if (ed.draft.empty()) {
    const std::string name(TrimBlanks(PromptText(promptPlace(), said("Arquivo a gravar: "))));
    ed.draft = name.empty() ? std::string(DefaultDraft) : name;
  }
  // The wrapped lines are joined first, so the file gets paragraphs without marks or the window's
  // line breaks.
  const bool saved = EditorWriteParagraphs(ed.draft, JoinParagraphs(text(), 0, lastLine()));
  SpeakText(said(saved ? "Rascunho gravado." : "Erro ao gravar o rascunho."));
}

// ---- Search, reading, help ----------------------------------------------------------------

void searchForward() {
  if (ed.search.empty()) return;
  if (ed.current >= lastLine()) {
    moveDown();  // nothing after the last line: only the end-of-text beep
    return;
  }
  for (int i = ed.current + 1; i <= lastLine(); ++i) {
    if (UpperText(line(i)).find(ed.search) != std::string::npos) {
      ed.current = i;
      ed.exitColumn = 1;
      return;
    }
  }
  SpeechBeep();
  SpeechBeep();
  moveDown();
}

void readOn() {
  const int stopped = EditorReadOn(text(), ed.current, ed.width);
  // A negative answer from the reading has no line to stop on, so the position goes to the last
  // line.
  ed.current = stopped < 0 ? lastLine() : stopped;
  ed.exitColumn = 1;
}

// ---- Dispatch -----------------------------------------------------------------------------

void executeExtended(std::uint8_t code) {
  switch (code) {
    case Up: --ed.current; afterMoveUp(); break;
    case Down: moveDown(); break;
    // Moving top together with current keeps the line on the same row of the window when no edge
    // is reached.
    case PageUp: ed.current -= ed.height; ed.top -= ed.height; afterMoveUp(); break;
    case PageDown: ed.current += ed.height; ed.top += ed.height; afterMoveDown(); break;
    // Both land one past the edge, so the start and the end of the text are marked by the beep.
    case CtrlPageUp: ed.current = -1; ed.top = 0; afterMoveUp(); break;
    case CtrlPageDown: ed.current = lastLine() + 1; ed.top = lastLine(); afterMoveDown(); break;
    case F7: deleteLine(); break;
    case CtrlF7: joinParagraphs(); break;
    case F5: ed.search = UpperText(PromptText(promptPlace(), said("Qual o texto a buscar: "))); searchForward(); break;
    case CtrlF5: searchForward(); break;
    case F2: saveDraft(); break;
    case CtrlF2: ed.draft.clear(); saveDraft(); break;
    case CtrlDown: readOn(); break;
    case F9: EditorHelp(ed.width); break;
    default:
      SpeechBeep();
      SpeakText(said("Operação inválida"));
      break;
  }
}

void executeCharacter(std::uint8_t c) {
  switch (c) {
    // The new line goes in below the current one, so the move down lands on it.
    case Enter: newLine(ed.current + 1); moveDown(); break;
    case CtrlEnter: splitLine(); break;
    case CtrlY: deleteLine(); break;
    case CtrlB: EditorBlockCommand(text(), ed.current, block, promptPlace()); break;
    case CtrlC: copyBlock(); break;
    case CtrlV: paste(); break;
    case Escape:
      FlushKeys();
      // With noConfirm set the question is not asked at all. A refusal leaves done false and the
      // loop goes on.
      ed.done = ed.noConfirm || PromptYes(promptPlace(), said("Confirma fim da edição? "));
      break;
    default:
      SpeechBeep();
      SpeakText(said("Operação inválida"));
      break;
  }
}

void execute(Command command) {
  if (command.extended) {
    executeExtended(command.code);
  } else {
    executeCharacter(command.code);
  }
}

// After an edit the current line follows the cursor into the line the re-wrap put it in.
void followCursor(int produced) {
  int offset = ed.exitColumn - 1;
  for (int k = 0; k < produced; ++k) {
    const int length = static_cast<int>(LineText(line(ed.current + k)).size());
    if (offset < length || k == produced - 1) {
      ed.current += k;
      ed.exitColumn = offset + 1;
      return;
    }
    offset -= length;
  }
}

// Edits the current line; answers the key that ended the edit.
Command editCurrentLine() {
  std::string& current = line(ed.current);
  const bool continuation = IsContinuation(current);
  std::string edited(LineText(current));
  setColours(ed.currentColour);
  const int column = continuation ? 2 : 1;
  const int row = ed.current - ed.top + 1;
  // The field accepts text longer than its visible width; the re-wrap below spreads it over
  // further lines.
  const std::uint8_t key = FieldEdit(edited, column, row, FieldMaxLength, ed.width - column + 1);
  setColours(ed.normal);
  // Must be read before followCursor, which works from this column.
  ed.exitColumn = FieldEditLastCursor();
  if (continuation) edited.insert(edited.begin(), ContinuationMark);
  line(ed.current) = std::move(edited);
  followCursor(RewrapFrom(text(), ed.current, ed.width));
  // One byte stands for both kinds of key: a code that is not among the ending characters is taken
  // as extended.
  return {!editEndCharacter(key), key};
}

// The next command: a command key waiting at the head of the queue is taken at once; anything
// else goes to the line editor, which answers the key that ended the edit.
Command nextCommand() {
  ConsoleWaitKey();
  std::uint8_t first = 0, second = 0;
  ConsolePeekKey(first, second);
  // A first byte of 0 announces an extended key, whose code is the second byte. Both bytes must be
  // read, or the second would be taken for a typed character.
  if (first == 0 && !lineEditorKey(second)) {
    ConsoleReadKey();
    ConsoleReadKey();
    SpeechStop();
    return {true, second};
  }
  if (first != 0 && commandCharacter(first)) {
    ConsoleReadKey();
    SpeechStop();
    return {false, first};
  }
  // The key was only peeked at, so it is still in the queue for the line editor to read.
  return editCurrentLine();
}

void arriveOnLine() {
  const std::string& current = line(ed.current);
  // The click marks an empty line, which has nothing to speak, and a line that continues the one
  // above.
  if (current.empty() || IsContinuation(current)) SpeechClick();
  // Speech is skipped when a key is already waiting, so quick moves through the text are not held
  // up by reading.
  if (!current.empty() && !ConsoleKeyPressed()) SpeakText(LineText(current));
}

// Prepares the text and resets the session's state; needs ed.width and ed.height to be set. Tabs
// are expanded before wrapping so that the width counts blanks, and the list gets at least one
// line because the editor needs a current line.
void start(TextLines& lines, bool reformat, int initialLine) {
  SpeakText(said("Editando, F9 ajuda"));
  for (std::string& l : lines) ExpandLeadingTabs(l);
  if (reformat) lines = JoinHardWrapped(lines);
  if (lines.empty()) lines.emplace_back();
  WrapAll(lines, ed.width);
  ed.lines = &lines;
  // Clamped after wrapping, so the index counts display lines.
  ed.current = std::clamp(initialLine, 0, lastLine());
  ed.top = std::max(ed.current - ed.height / 2, 0);
  ed.exitColumn = 1;
  ed.search.clear();
  ed.done = false;
  block = {};
}

// A frame of plain characters in colour 7 on the border of the rectangle (whole-screen window).
void drawFrame(int left, int top, int right, int bottom) {
  constexpr std::uint8_t FrameColour = 7;
  for (int column = left; column <= right; ++column) {
    const std::uint8_t edge = column == left || column == right ? '+' : '-';
    ConsolePutCell(column, top, edge, FrameColour);
    ConsolePutCell(column, bottom, edge, FrameColour);
  }
  for (int row = top + 1; row < bottom; ++row) {
    ConsolePutCell(left, row, '|', FrameColour);
    ConsolePutCell(right, row, '|', FrameColour);
  }
}

}  // namespace

void EditParagraphs(std::vector<std::string>& lines, bool reformat, int leftColumn, int topRow,
                    int width, int height, int backColor, int normalColor, int currentColor,
                    int markedColor, const std::string& draftFile, bool noConfirm,
                    int initialLine) {
  const std::uint8_t entryColours = ConsoleTextAttr();
  // Leaves at least two columns to the right edge, since a continuation line needs one cell for
  // the mark and one for text. It also keeps the lower bound of the width's clamp below its upper
  // one.
  leftColumn = std::clamp(leftColumn, 1, ConsoleColumns - 1);
  topRow = std::clamp(topRow, 1, ConsoleRows);
  ed = Editor{};
  ed.width = std::clamp(width, 2, ConsoleColumns - leftColumn + 1);
  ed.height = std::clamp(height, 1, ConsoleRows - topRow + 1);
  ed.back = backColor;
  ed.normal = normalColor;
  ed.currentColour = currentColor;
  ed.marked = markedColor;
  ed.draft = draftFile;
  ed.noConfirm = noConfirm;
  // Must follow the settings above, because wrapping uses the width.
  start(lines, reformat, initialLine);

  ConsoleSetWindow(leftColumn, topRow, leftColumn + ed.width - 1, topRow + ed.height - 1);
  setColours(ed.normal);
  FieldEditSetClipboardKeysEnd(true);
  SpeechSetReplaceOnFirstKey(false);

  while (!ed.done) {
    keepVisible();
    draw();
    arriveOnLine();
    execute(nextCommand());
  }

  // ed.lines still points at this vector, so the joining waits until the loop has ended.
  lines = JoinParagraphs(lines, 0, static_cast<int>(lines.size()) - 1);
  if (lines.empty()) lines.emplace_back();
  setColours(ed.normal);
  ConsoleClearScreen();
  ConsoleSetWindow(1, 1, ConsoleColumns, ConsoleRows);
  ConsoleGotoXY(leftColumn, topRow);
  ConsoleSetTextAttr(entryColours);
  FieldEditSetClipboardKeysEnd(false);
  ed.lines = nullptr;
}

// Saves the cells under the rectangle, runs the editor there and puts back the cells, the colours
// and the caller's text window.
void EditParagraphsFramed(std::vector<std::string>& lines, bool reformat, bool framed,
                          bool noConfirm, int leftColumn, int topRow, int width, int height) {
  const ConsoleRect window = ConsoleGetWindow();
  // The rectangle is given in whole-screen coordinates, so the window is widened before anything
  // is saved or drawn.
  ConsoleSetWindow(1, 1, ConsoleColumns, ConsoleRows);
  const int right = std::min(leftColumn + width - 1, ConsoleColumns);
  const int bottom = std::min(topRow + height - 1, ConsoleRows);
  const ScreenArea under = ScreenAreaSave(leftColumn, topRow, right, bottom);
  const std::uint8_t entryColours = ConsoleTextAttr();
  // The frame needs at least three columns and three rows; a smaller rectangle is edited without
  // one.
  if (framed && right - leftColumn >= 2 && bottom - topRow >= 2) {
    drawFrame(leftColumn, topRow, right, bottom);
    EditParagraphs(lines, reformat, leftColumn + 1, topRow + 1, width - 2, height - 2, 0, 15, 14, 2,
                   "", noConfirm, 0);
  } else {
    EditParagraphs(lines, reformat, leftColumn, topRow, width, height, 0, 15, 14, 2, "", noConfirm,
                   0);
  }
  ScreenAreaRestore(under);
  ConsoleSetTextAttr(entryColours);
  ConsoleSetWindow(window.left, window.top, window.right, window.bottom);
  // Cursor positions count from the window's corner: column 10 in a window that starts at column 5
  // is column 6.
  ConsoleGotoXY(leftColumn - window.left + 1, topRow - window.top + 1);
}
