/*
 * Runs the one-line field editor on scripted keys and checks the key it returns, the text it
 * writes back, the cursor it leaves, what was said and which cells changed. FieldEdit takes the
 * text, column, row, maximum length and visible width, and returns only on a key that ends the
 * editing, so the tests queue their keys, the ending one included, before the call. The speech
 * trace grows across calls, and a test that counts a second run clears it first. A printable key
 * or a paste as the very first key replaces a prefilled field, which is why many scripts open with
 * a cursor key.
 */
#include "widgets/line_editor.h"

#include <algorithm>

#include "console/window.h"
#include "harness.h"
#include "speech/speech.h"

namespace widgets_test {
namespace {

using LineEditorTest = WidgetTest;

// The keys member only refers to an array that lives as long as the table built in place by the
// test; an EditCase copied out of that table would outlive its keys.
struct EditCase {
  const char* name;
  std::string initial;
  int maxLength;
  std::initializer_list<Key> keys;
  std::string expected;
};

// The full-field case: two Rights put the cursor on c, x goes in before it, and the eleventh
// character, j, falls off. In the Ctrl+Backspace case two word moves reach "tres" at 9 and Left
// steps to the blank at 8, so "dois" goes together with one of the blanks around it. In the Ctrl+U
// case the field is already blank when the starting text comes back.
TEST_F(LineEditorTest, EditingKeysGiveTheExpectedText) {
  const EditCase cases[] = {
      {"end then type appends", "abc", 10, {Ext(End), Ch('d')}, "abcd"},
      {"typing in the middle of a full field drops its last character", "abcdefghij", 10,
       {Ext(Right), Ext(Right), Ch('x')}, "abxcdefghi"},
      {"backspace removes the character before the cursor", "abc", 10, {Ext(End), Ch(8)}, "ab"},
      {"delete removes the character under the cursor", "abc", 10, {Ext(Delete)}, "bc"},
      {"ctrl+d blanks from the cursor to the end", "abcdef", 10, {Ext(Right), Ext(Right), Ch(4)}, "ab"},
      {"ctrl+s removes everything before the cursor", "abcdef", 10, {Ext(Right), Ext(Right), Ch(19)}, "cdef"},
      {"ctrl+y blanks the field", "abcdef", 10, {Ext(End), Ch(25)}, ""},
      {"ctrl+u restores the starting text", "abc", 10, {Ext(End), Ch('x'), Ch(8), Ch(8), Ch(25), Ch(21)}, "abc"},
      {"ctrl+backspace deletes the word before the cursor and its blanks", "um dois tres", 20,
       {Ext(CtrlRight), Ext(CtrlRight), Ext(Left), Ch(127)}, "um tres"},
      {"alt+digit does nothing", "abc", 10, {Ext(End), Ext(121)}, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FieldEdit writes into its argument and the table is const, so each case edits a copy.
    std::string text = c.initial;
    Press(c.keys);
    // A second Press adds to the keys already queued, so Enter follows the keys of the case.
    Press({Ch(13)});
    // Width equals maximum length here, so no case depends on scrolling.
    EXPECT_EQ(FieldEdit(text, 1, 5, c.maxLength, c.maxLength), 13);
    EXPECT_EQ(text, c.expected);
  }
}

// Unlike typing in the middle of a full field, which pushes the last character out, typing after
// End is refused: k is dropped with one beep.
TEST_F(LineEditorTest, TypingIntoAFullFieldBeepsAndChangesNothing) {
  std::string text = "abcdefghij";
  Press({Ext(End), Ch('k'), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(text, "abcdefghij");
  EXPECT_EQ(Count(Said(), "beep"), 1);
}

TEST_F(LineEditorTest, FirstKeyReplacesAPrefilledFieldWithTwoClicks) {
  std::string text = "antigo";
  Press({Ch('x'), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(Count(Said(), "click"), 2);

  // With the setting off, x is inserted at the cursor, which starts on the first character. The
  // setting outlives the FieldEdit call, so it is switched back on below; the EXPECT checks do not
  // leave the test on failure, so that line is still reached.
  SpeechSetReplaceOnFirstKey(false);
  text = "antigo";
  Press({Ch('x'), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  EXPECT_EQ(text, "xantigo");
  SpeechSetReplaceOnFirstKey(true);
}

// Three Shift+Rights from the first character select "abc", and Delete then removes the selection
// instead of the single character under the cursor. The sum of six for three characters means that
// saying each of them once would not be enough.
TEST_F(LineEditorTest, ShiftSelectionThenDeleteRemovesItWithTheDeleteSound) {
  std::string text = "abcdef";
  Press({Shifted(Right), Shifted(Right), Shifted(Right), Ext(Delete), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(text, "def");
  const auto said = Said();
  EXPECT_EQ(Count(said, "key:_DEL"), 1);
  // Every deleted character is spoken.
  EXPECT_EQ(Count(said, "char:a") + Count(said, "char:b") + Count(said, "char:c"), 6);
}

TEST_F(LineEditorTest, SelectionIsShownOnBackgroundEightWhileEditing) {
  std::string text = "abcdef";
  // A known base attribute, so that the loop at the end can tell a highlight left behind from the
  // normal colour.
  ConsoleSetTextAttr(0x07);
  // Screen review inside the editor reads the coloured region of the selection: "ab".
  Press({Shifted(Right), Shifted(Right), WithAlt(CtrlF9), Ext(Left), Ext(CtrlF1), Ch(27), Ch(13)});
  // The selection leaves the cursor on c, just past the coloured cells, so Left brings the review
  // back onto b before the region is read. Esc closes only the review; Enter then ends the field.
  FieldEdit(text, 1, 3, 10, 10);
  EXPECT_EQ(Count(Said(), "text:ab"), 1);
  // After the editing the field is written without highlight.
  for (int column = 1; column <= 6; ++column) EXPECT_EQ(ConsoleAttrAt(column, 3), 0x07) << column;
}

// Without a selection the whole text is copied with a line end added; a selection is copied bare.
// In the last part Right moves to b and two Shift+Rights select "bc".
TEST_F(LineEditorTest, CopyPutsTheTextOrTheSelectionOnTheClipboard) {
  std::string text = "abc";
  Press({Ext(CtrlInsert), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(Clipboard(), "abc\r\n");

  Press({Ch(3), Ch(13)});
  FieldEdit(text, 1, 1, 3, 3);
  EXPECT_EQ(Clipboard(), "abc\r\n");

  text = "abcdef";
  Press({Ext(Right), Shifted(Right), Shifted(Right), Ch(3), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(Clipboard(), "bc");
}

// Only the clipboard's first line goes in: "XY" is pasted and "rest" is left out. The leading
// Right keeps the paste from being the first key: it inserts before b in the first part, and
// replaces the selected "bcd" in the second.
TEST_F(LineEditorTest, PasteInsertsOrReplacesTheSelection) {
  SetClipboard("XY\r\nrest");
  std::string text = "abcdef";
  Press({Ext(Right), Ch(22), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(text, "aXYbcdef");

  text = "abcdef";
  Press({Ext(Right), Shifted(Right), Shifted(Right), Shifted(Right), Ext(ShiftInsert), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(text, "aXYef");

  // As the first key a paste replaces whatever the field holds.
  text = "abcdef";
  Press({Ch(22), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  EXPECT_EQ(text, "XY");
}

// With the flag set, Ctrl+C and Ctrl+V hand their codes 3 and 22 to the caller instead of copying
// or pasting, so no Enter is queued. The flag stays set between calls and must be cleared for the
// tests that expect these keys to act.
TEST_F(LineEditorTest, ClipboardKeysEndTheEditingInsideTheParagraphEditor) {
  FieldEditSetClipboardKeysEnd(true);
  std::string text = "abc";
  Press({Ch(3)});
  EXPECT_EQ(FieldEdit(text, 1, 1, 10, 10), 3);
  Press({Ch(22)});
  EXPECT_EQ(FieldEdit(text, 1, 1, 10, 10), 22);
  FieldEditSetClipboardKeysEnd(false);
}

TEST_F(LineEditorTest, F1ReadsWordByWordAndSpellsWordsOfConsonants) {
  std::string text = "  gato rpz";
  Press({Ext(F1)});
  Press({Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  // "gato" fills positions 3 to 6 after two blanks; the cursor stops on the blank behind it, where
  // a further F1 would go on.
  EXPECT_EQ(FieldEditLastCursor(), 7);
  auto said = Said();
  EXPECT_EQ(Count(said, "text:gato"), 1);

  ClearSaid();
  // The second run starts again at the beginning of the field, so "gato" is read once more. "rpz"
  // has no vowel and is spelled, which leaves the cursor at 11, one past its z.
  Press({Ext(F1), Ext(F1), Ext(F1), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  said = Said();
  EXPECT_EQ(Count(said, "text:gato"), 1);
  EXPECT_TRUE(Spelled(said, "rpz"));
  EXPECT_EQ(Count(said, "text:rpz"), 0);
  EXPECT_EQ(Count(said, "beep"), 1);  // the third F1 finds only blanks
  EXPECT_EQ(FieldEditLastCursor(), 11);
}

// The minus belongs to the number and is said with it as one text, while the full stop is a stop
// of its own, said as a recorded character.
TEST_F(LineEditorTest, F1ReadsNumbersAndSignsOnTheirOwn) {
  std::string text = "-12 abc.";
  Press({Ext(F1), Ext(F1), Ext(F1), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  const auto said = Said();
  EXPECT_EQ(Count(said, "text:-12"), 1);
  EXPECT_EQ(Count(said, "text:abc"), 1);
  EXPECT_EQ(Count(said, "char:."), 1);
}

// From 1 the first Ctrl+Right clicks onto "dois" at 4; the second finds no further word, beeps and
// goes to 8. In "ab. cd" End gives 7, and the two Ctrl+Lefts stop at c (5) and then at the full
// stop (3).
TEST_F(LineEditorTest, WordMovesClickAndBeepAtTheEnds) {
  std::string text = "um dois";
  Press({Ext(CtrlRight), Ext(CtrlRight), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  EXPECT_EQ(FieldEditLastCursor(), 8);  // past the end: one past the last non-blank
  auto said = Said();
  EXPECT_EQ(Count(said, "click"), 1);
  EXPECT_EQ(Count(said, "beep"), 1);

  ClearSaid();
  Press({Ext(End), Ext(CtrlLeft), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  EXPECT_EQ(FieldEditLastCursor(), 4);

  // A sign between words is a stop of its own: repeated moves never stay in place.
  text = "ab. cd";
  Press({Ext(End), Ext(CtrlLeft), Ext(CtrlLeft), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  EXPECT_EQ(FieldEditLastCursor(), 3);
}

// An extended key comes back as its bare code, Up as 72, with nothing in the result to mark it as
// extended. The c typed before each ending key must be in the text even when Esc ends the editing.
TEST_F(LineEditorTest, ArrowsAndUnhandledKeysEndTheEditingKeepingTheEdits) {
  struct {
    Key key;
    std::uint8_t expected;
  } cases[] = {{Ext(Up), 72}, {Ext(Down), 80}, {Ext(F9), 67}, {Ext(CtrlUp), 113}, {Ch(27), 27}, {Ch(9), 9},
               {Ch(10), 10}, {Ch(2), 2}, {Ext(CtrlF9), 102}};
  for (const auto& c : cases) {
    std::string text = "ab";
    Press({Ext(End), Ch('c'), c.key});
    EXPECT_EQ(FieldEdit(text, 1, 1, 10, 10), c.expected);
    EXPECT_EQ(text, "abc");
  }
}

TEST_F(LineEditorTest, TheFieldScrollsToKeepTheCursorVisible) {
  std::string text;
  for (int i = 0; i < 50; ++i) text.push_back(static_cast<char>('a' + i % 26));
  for (int i = 0; i < 29; ++i) Press({Ext(Right)});
  // Screen review's Ctrl+C shows the screen while the cursor stands on 30.
  Press({WithAlt(CtrlF9), Ch(3), Ch(27), Ch(2)});
  // The field starts at column 5 of row 4 and shows 20 of its 50 characters. Esc closes the review
  // and Ctrl+B ends the field.
  std::string copy = text;
  FieldEdit(copy, 5, 4, 50, 20);
  EXPECT_EQ(FieldEditLastCursor(), 30);
  // Each copied row is 80 characters plus CR and LF, so row 4 starts at 3 * 82 and column 5 is
  // offset 4 in it. Characters 10 to 29 are in view: the last one shown is the one just before
  // cursor position 30.
  const std::string whileEditing = Clipboard().substr(3 * 82, 80);
  EXPECT_EQ(whileEditing.substr(4, 20), text.substr(9, 20));
  // At the end the field shows its first 20 characters again, and nothing beyond its width.
  EXPECT_EQ(Row(4).substr(4, 20), text.substr(0, 20));
  EXPECT_EQ(Row(4).substr(24), std::string(56, ' '));
}

// The first F4 switches the echo off and the second on again. End puts the cursor at 5 and x moves
// it to 6, the number Ctrl+K says. The tones must follow one another directly in the trace, so
// neither the blank between 2 and 3 nor the x may add an entry.
TEST_F(LineEditorTest, EchoToggleAndSpokenServices) {
  std::string text = "12 3";
  Press({Ext(F4), Ext(End), Ch('x'), Ext(F4), Ch(11), Ch(28), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  const auto said = Said();
  EXPECT_EQ(Count(said, "key:_FALDLG"), 1);
  EXPECT_EQ(Count(said, "key:_FALACI"), 1);
  EXPECT_EQ(Count(said, "char:x"), 0);  // typed while the echo was off
  EXPECT_EQ(Count(said, "text:6"), 1);  // Ctrl+K: the cursor position
  // Ctrl+\ dials the field as telephone tones.
  const std::vector<std::string> tones = {"key:dtmf_1", "key:dtmf_2", "key:dtmf_3"};
  EXPECT_NE(std::search(said.begin(), said.end(), tones.begin(), tones.end()), said.end());
  EXPECT_TRUE(SpeechEchoTyped());
}

// The values depend on the clock and the machine, so only fixed parts are checked: a word of the
// time, the two "de" of the date, and either the _SEMBAT recording or a text ending in a percent
// sign. The unchanged "ab" shows that these keys do not count as a first key that replaces the
// field.
TEST_F(LineEditorTest, TimeDateAndBatteryAreSpokenWhileTyping) {
  std::string text = "ab";
  Press({Ext(F8)});
  Press({Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  const auto time = Said();
  EXPECT_TRUE(std::any_of(time.begin(), time.end(), [](const std::string& s) { return s.find("hora") != std::string::npos || s.find("minuto") != std::string::npos; }));

  ClearSaid();
  Press({Ext(CtrlF8), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  const auto date = Said();
  EXPECT_EQ(Count(date, "key:_de"), 2);  // day "de" month "de" year

  ClearSaid();
  Press({Ext(CtrlF11), Ch(13)});
  FieldEdit(text, 1, 1, 10, 10);
  const auto battery = Said();
  EXPECT_TRUE(Count(battery, "key:_SEMBAT") == 1 ||
              std::any_of(battery.begin(), battery.end(), [](const std::string& s) { return s.ends_with("%"); }));
  EXPECT_EQ(text, "ab");
}

// The digit answers the rate question by itself and does not reach the field; the Enter after it
// already belongs to the field.
TEST_F(LineEditorTest, CtrlF4RestartsTheSpeechAtTheTypedRate) {
  SpeechInit(3, "");  // the installed voice
  std::string text = "ab";
  Press({Ext(CtrlF4), Ch('2'), Ch(13)});
  EXPECT_EQ(FieldEdit(text, 1, 1, 10, 10), 13);
  EXPECT_EQ(SpeechRate(), 2);
  EXPECT_EQ(text, "ab");
  SpeechDone();
}

// Esc is used up by the rate question: the field goes on and returns 13 for the Enter, not 27.
TEST_F(LineEditorTest, CtrlF4WithEscKeepsTheSpeechAsItIs) {
  std::string text;
  const int rate = SpeechRate();
  Press({Ext(CtrlF4), Ch(27), Ch(13)});
  EXPECT_EQ(FieldEdit(text, 1, 1, 10, 10), 13);
  EXPECT_EQ(Count(Said(), "key:_VELOC"), 1);
  EXPECT_EQ(SpeechRate(), rate);
}

// Three Rights put the cursor on the second hyphen, at 4, where there is no word to work on.
TEST_F(LineEditorTest, F12WithNothingButSignsAroundTheCursorBeeps) {
  std::string text = "a -- b";
  Press({Ext(Right), Ext(Right), Ext(Right), Ext(F12), Ch(13)});
  FieldEdit(text, 1, 1, 40, 40);
  EXPECT_EQ(Count(Said(), "beep"), 1);
}

// The line is read at the console cursor. Enter moves on to the next row, 3 to 4; Esc gives an
// empty string and wipes what was typed from the row.
TEST_F(LineEditorTest, ReadLineSpokenGivesTheLineOrNothingOnEsc) {
  ConsoleGotoXY(10, 3);
  Type("nome");
  Press({Ch(13)});
  EXPECT_EQ(ReadLineSpoken(), "nome");
  EXPECT_EQ(ConsoleWhereY(), 4);

  ConsoleGotoXY(10, 6);
  Type("abc");
  Press({Ch(27)});
  EXPECT_EQ(ReadLineSpoken(), "");
  EXPECT_EQ(Row(6), std::string(80, ' '));
}

TEST_F(LineEditorTest, PastedControlCharactersLineEndsAndHugeTextsStayInTheField) {
  // The first literal is split before c because c is a hex digit: joined, it would be read as part
  // of the \x1b escape.
  const std::string pastes[] = {std::string("a\x07\x08\tb\x1b" "c"), "um\ndois", std::string(100000, 'z')};
  for (const auto& paste : pastes) {
    FillScreen();
    const Cells before = Snapshot();
    SetClipboard(paste);
    std::string text;
    Press({Ext(ShiftInsert), Ext(End), Ch('!'), Ch(13)});
    FieldEdit(text, 30, 10, 40, 20);
    EXPECT_LE(text.size(), 40u);
    // Plain char may be signed, and Windows-1252 letters above 127 would then compare as negative;
    // the cast keeps them valid.
    for (char c : text) EXPECT_GE(static_cast<unsigned char>(c), 32) << "control byte kept";
    EXPECT_EQ(ChangedOutside(before, 30, 10, 80, 10), std::vector<std::string>{});
  }
  SetClipboard("um\ndois");
  std::string text;
  Press({Ch(22), Ch(13)});
  FieldEdit(text, 1, 1, 40, 20);
  EXPECT_EQ(text, "um");
}

// The window is 10 columns by 4 rows, so column 3, row 4 inside it is column 13, row 8 of the
// screen, and the field may use columns 13 to 20 only. The 3000 characters are cut to 2048.
TEST_F(LineEditorTest, LongFieldInANarrowWindowNeverWritesOutsideIt) {
  FillScreen();
  const Cells before = Snapshot();
  ConsoleSetWindow(11, 5, 20, 8);
  std::string text(3000, 'q');
  for (int i = 0; i < 30; ++i) Press({Ext(Right)});
  Press({Ch('x'), Ext(End), Ch('y'), Ch(13)});
  FieldEditToEdge(text, 3, 4, 2048);
  ConsoleSetWindow(1, 1, 80, 25);
  EXPECT_EQ(text.size(), 2048u);
  EXPECT_EQ(ChangedOutside(before, 13, 8, 20, 8), std::vector<std::string>{});
}

// Twenty columns from 61 would end in the screen's last cell, and writing there would scroll the
// screen. So only 19 characters are shown and column 80 is left blank. A scroll would move the
// varied cells of the other rows and show up in the comparison.
TEST_F(LineEditorTest, OnTheBottomRowTheFieldStopsShortOfTheLastColumnAndNeverScrolls) {
  FillScreen();
  const Cells before = Snapshot();
  std::string text(60, 'w');
  Press({Ext(End), Ch(13)});
  FieldEdit(text, 61, 25, 60, 20);
  EXPECT_EQ(ConsoleCharAt(79, 25), 'w');
  EXPECT_EQ(ConsoleCharAt(80, 25), ' ');
  EXPECT_EQ(ChangedOutside(before, 61, 25, 80, 25), std::vector<std::string>{});
}

// The letters arrive before the first one is handled. Home and Delete then turn "depressa" into
// "epressa", and D goes in at the front, so a lost or swapped key would change the result.
TEST_F(LineEditorTest, KeysTypedAheadAreAllHandledInOrder) {
  std::string text;
  for (char c : std::string("depressa")) PressAhead({Ch(static_cast<std::uint8_t>(c))});
  PressAhead({Ext(HomeKey), Ext(Delete), Ch('D'), Ch(13)});
  FieldEdit(text, 1, 1, 20, 20);
  EXPECT_EQ(text, "Depressa");
}

}  // namespace
}  // namespace widgets_test
