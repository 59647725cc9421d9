/*
 * Runs forms against scripted keys and checks the bound variables, the screen and the speech. A
 * test places the cursor, calls FormBegin, adds fields bound to its own variables, queues the keys
 * and only then calls FormRun, which takes a key from the queue whenever it waits. The queue must
 * end with a key that closes the form, here Escape (27), or the harness fails the test.
 */
#include "widgets/form.h"

#include "console/window.h"
#include "harness.h"

namespace widgets_test {
namespace {

using FormTest = WidgetTest;

TEST_F(FormTest, YesNoFieldsStoreWhatWasTyped) {
  // An emptied field leaves the variable as it was, leading blanks are skipped, and an answer such
  // as "x" counts as yes.
  struct {
    const char* typed;
    bool initial;
    bool expected;
  } cases[] = {{"n", true, false}, {"sim", false, true}, {"", true, true}, {"", false, false},
               {"  nao", true, false}, {"x", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    bool answer = c.initial;
    ConsoleGotoXY(1, 3);
    FormBegin();
    FormAddYesNo("", "Usa SSL", answer);
    if (*c.typed == 0) Press({Ch(25)});  // Ctrl+Y empties the field
    Type(c.typed);
    Press({Ch(27)});
    EXPECT_EQ(FormRun(), 27);
    EXPECT_EQ(answer, c.expected);
  }
}

TEST_F(FormTest, IntegerFieldsTakeTheLeadingDigits) {
  // The typed text replaces the initial 110 instead of extending it, text without leading digits
  // gives 0, and a number too large for an int stops at 2147483647.
  struct {
    const char* typed;
    int expected;
  } cases[] = {{"12a", 12}, {"abc", 0}, {" 995", 995}, {"99999999999", 2147483647}};
  for (const auto& c : cases) {
    int port = 110;
    ConsoleGotoXY(1, 3);
    FormBegin();
    FormAddInteger("", "Porta", port);
    Type(c.typed);
    Press({Ch(27)});
    FormRun();
    EXPECT_EQ(port, c.expected) << c.typed;
  }
}

TEST_F(FormTest, FieldsAreVisitedInTurnDrawnInTheirColumnsAndStored) {
  std::string name = "Ana", host = "smtp.x";
  int port = 25;
  ConsoleGotoXY(1, 4);
  FormBegin();
  FormAddText("", "Nome", name, 40);
  FormAddText("", "Servidor", host, 40);
  FormAddInteger("FLPORTA", "Porta", port);
  // Tab goes on, Up goes back, Enter goes on; Down past the last field beeps and waits.
  Press({Ext(End), Ch('X'), Ch(9), Ext(Up), Ext(End), Ch('Y'), Ch(13), Ch(13), Ext(Down), Ch(27)});
  EXPECT_EQ(FormRun(), 27);
  EXPECT_EQ(name, "AnaXY");
  EXPECT_EQ(host, "smtp.x");
  EXPECT_EQ(port, 25);
  // Labels are right-aligned to end at column 28 with their blank, and values start at column 29:
  // 23 + 5 for "Nome " and 22 + 6 for "Porta ".
  EXPECT_EQ(Row(4), std::string(23, ' ') + "Nome " + "AnaXY" + std::string(47, ' '));
  EXPECT_EQ(Row(6).substr(0, 31), std::string(22, ' ') + "Porta " + "25 ");
  EXPECT_EQ(ConsoleAttrAt(1, 4) >> 4, 4);   // labels on red
  EXPECT_EQ(ConsoleAttrAt(29, 4) >> 4, 0);  // values on black
  EXPECT_EQ(ConsoleWhereY(), 7);
  const auto said = Said();
  // Nome is spoken at the start and after Up, Servidor after Tab and after the first Enter.
  EXPECT_EQ(Count(said, "text:Nome"), 2);
  EXPECT_EQ(Count(said, "text:Servidor"), 2);
  EXPECT_EQ(Count(said, "text:Porta"), 1);  // no recording FLPORTA: its label is said
  EXPECT_EQ(Count(said, "beep"), 1);
}

TEST_F(FormTest, F9OffersTheChoicesOfAYesNoField) {
  bool tls = true;
  ConsoleGotoXY(1, 24);
  FormBegin();
  FormAddYesNo("", "Usa TLS", tls);
  Press({Ext(F9), Ext(Down), Ch(13), Ch(27)});
  FormRun();
  EXPECT_FALSE(tls);
}

TEST_F(FormTest, TwoHundredFieldsScrollWithinTheScreenAndMoreAreIgnored) {
  FillScreen();
  const Cells before = Snapshot();
  ConsoleGotoXY(1, 5);
  FormBegin();
  // The vector has its full size before fields are bound to its elements; growing it afterwards
  // could move them.
  std::vector<int> values(210, 7);
  for (int i = 0; i < 210; ++i) FormAddInteger("", "Campo " + std::to_string(i + 1), values[static_cast<std::size_t>(i)]);
  // Extended code 114 is Ctrl+Down, which reaches field 200, where End and 1 turn 7 into 71; 113
  // is Ctrl+Up, back to the first field.
  Press({Ext(114), Ext(End), Ch('1'), WithAlt(CtrlF9), Ch(3), Ch(27), Ext(Up), Ext(113), Ch(27)});
  FormRun();
  EXPECT_EQ(values[199], 71);
  EXPECT_EQ(values[200], 7);
  const std::string screen = Clipboard();
  // Each copied row takes 82 characters, 80 cells and a line end, so row 25 starts at 24 * 82.
  // Rows 5 to 25 hold 21 fields, 180 to 200.
  EXPECT_NE(screen.substr(24 * 82, 80).find("Campo 200 71"), std::string::npos);
  EXPECT_NE(screen.substr(4 * 82, 80).find("Campo 180 "), std::string::npos);
  // Back at the first field the form scrolled back; nothing above its top row changed.
  EXPECT_NE(Row(5).find("Campo 1 7"), std::string::npos);
  EXPECT_EQ(ChangedOutside(before, 1, 5, 80, 25), std::vector<std::string>{});
}

}  // namespace
}  // namespace widgets_test
