#include "widgets/list.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "console/window.h"
#include "speech/speech.h"
#include "harness.h"

namespace widgets_test {
namespace {

using ListTest = WidgetTest;

// Reads the marks back through ListItem, whose items count from 1; the texts are ignored. The list
// must still be open.
std::vector<bool> marksOf(int count) {
  std::vector<bool> marks;
  for (int i = 1; i <= count; ++i) {
    std::string text;
    bool marked = false;
    ListItem(i, text, marked);
    marks.push_back(marked);
  }
  return marks;
}

// Rows 3 to 6 hold four items, so reaching the fifth one scrolls the list. The caller closes it.
void openFive() {
  ListOpen(5, 3, 30, 6);
  for (const char* name : {"ana", "bia", "caio", "davi", "eva"}) ListAdd(name);
}

// Worked cases: with all marked, two Shift+Ups from caio unmark caio and bia, while ana, where the
// cursor ends, keeps its mark. In the blank, plus and minus case, caio is marked and unmarked
// again, so only ana and bia remain. In the star and slash case the slash clears everything before
// the final star marks all five, whatever the blank did to bia.
TEST_F(ListTest, MarkingKeys) {
  struct {
    const char* name;
    std::initializer_list<Key> keys;
    std::vector<bool> expected;
  } cases[] = {
      {"shift+down on an unmarked item beeps and marks it and the next", {Shifted(Down)},
       {true, true, false, false, false}},
      {"blank toggles, + marks, - unmarks", {Ch(' '), Ext(Down), Ch('+'), Ext(Down), Ch('+'), Ch('-')},
       {true, true, false, false, false}},
      {"* marks all and / unmarks all", {Ch('*'), Ext(Down), Ch(' '), Ch('/'), Ext(Down), Ch('*')},
       {true, true, true, true, true}},
      {"shift+up unmarks", {Ch('*'), Ext(Down), Ext(Down), Shifted(Up), Shifted(Up)},
       {true, false, false, true, true}},
      {"shift+end marks to the last", {Ext(Down), Ext(Down), Shifted(End)}, {false, false, true, true, true}},
      {"shift+home unmarks back to the first", {Ch('*'), Ext(Down), Ext(Down), Shifted(HomeKey)},
       {false, false, false, true, true}},
      {"shift+ctrl+home marks back to the first", {Ext(Down), Shifted(CtrlHome)}, {true, true, false, false, false}},
      {"shift+ctrl+end unmarks to the last", {Ch('*'), Ext(Down), Ext(Down), Ext(Down), Shifted(CtrlEnd)},
       {true, true, true, false, false}},
      {"ctrl+home without shift does nothing", {Ext(CtrlHome)}, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list for each case, so no marks carry over from the one before.
    openFive();
    ClearSaid();
    Press(c.keys);
    Press({Ch(13)});
    int position = 0;
    std::uint8_t key = 0, extended = 0;
    ListRun(1, position, key, extended, true);
    EXPECT_EQ(marksOf(5), c.expected);
    EXPECT_EQ(key, 13);
    ListClose();
  }
}

// The position handed back can lie one outside the items: 6 after the last of five, 0 before the
// first. A caller must check it before using it as an item number. Each run beeps once, for the
// move that passes the end; the moves inside the list do not beep.
TEST_F(ListTest, MovesClampWithABeepAndReportWhereTheyEnded) {
  openFive();
  int position = 0;
  std::uint8_t key = 0, extended = 0;
  Press({Ext(Down), Ext(PageDown), Ch(13)});
  EXPECT_FALSE(ListRun(1, position, key, extended, true));
  EXPECT_EQ(position, 6);  // after the last item
  EXPECT_EQ(Count(Said(), "beep"), 1);

  ClearSaid();
  Press({Ext(Up), Ext(Up), Ch('x')});
  EXPECT_FALSE(ListRun(2, position, key, extended, true));
  EXPECT_EQ(position, 0);  // before the first item
  EXPECT_EQ(key, 'x');
  EXPECT_EQ(Count(Said(), "beep"), 1);

  ClearSaid();
  // An extended key comes back with key 0 and its code in extended, and here ListRun returns true,
  // where Enter and x gave false.
  Press({Ext(CtrlRight)});
  EXPECT_TRUE(ListRun(3, position, key, extended, false));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(extended, CtrlRight);
  EXPECT_EQ(Said(), std::vector<std::string>{});  // the first drawing is silent

  std::string text;
  // Starts as true, so the false below shows that ListItem overwrites both outputs for a number
  // outside the list.
  bool marked = true;
  ListItem(99, text, marked);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(marked);
  ListClose();
}

void shortReading(std::string_view text) { SpeakText("short " + std::string(text)); }

// With an item speaker the items are said by it, Up on the first stays there and says it again,
// and Enter then chooses it; the next ListOpen forgets the speaker.
TEST_F(ListTest, AnItemSpeakerSaysTheItemsAndUpStaysOnTheFirst) {
  openFive();
  ListSetItemSpeaker(shortReading);
  Press({Ext(Down), Ext(Up), Ext(Up), Ext(PageUp), Ch(13)});
  int position = 0;
  std::uint8_t key = 0, extended = 0;
  EXPECT_TRUE(ListRun(1, position, key, extended, true));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(Said(), (std::vector<std::string>{"text:short ana", "text:short bia", "text:short ana", "text:short ana",
                                              "text:short ana"}));
  EXPECT_EQ(Row(3).substr(4, 4), "ana ");  // the screen shows the item itself
  ListClose();

  openFive();
  ClearSaid();
  Press({Ext(Up), Ch(13)});
  EXPECT_FALSE(ListRun(1, position, key, extended, true));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(Said(), (std::vector<std::string>{"text:ana", "beep", "text:"}));
  ListClose();
}

TEST_F(ListTest, DrawsItsRectangleOnlyWithCurrentAndMarkedColours) {
  FillScreen();
  ConsoleSetTextAttr(0x07);
  const Cells before = Snapshot();
  openFive();
  ListAdd("fabio");
  // Four Downs lead from ana to eva, the fifth of six items, in a view of four rows. The marked
  // ana scrolls out of sight, so bia at the top has the plain colour.
  Press({Ch(' '), Ext(Down), Ext(Down), Ext(Down), Ext(Down), Ch(13)});
  int position = 0;
  std::uint8_t key = 0, extended = 0;
  ListRun(1, position, key, extended, true);
  EXPECT_EQ(ChangedOutside(before, 5, 3, 30, 6), std::vector<std::string>{});
  // Scrolled by one: bia, caio, davi, eva (current).
  EXPECT_EQ(Row(3).substr(4, 26), "bia" + std::string(23, ' '));
  EXPECT_EQ(Row(6).substr(4, 4), "eva ");
  // The mask keeps the foreground half of the attribute: 14 for the current item, 7 for an
  // unmarked one.
  EXPECT_EQ(ConsoleAttrAt(5, 6) & 15, 14);
  EXPECT_EQ(ConsoleAttrAt(5, 3) & 15, 7);
  // The list draws in its own colours but must leave the console's text attribute as it found it.
  EXPECT_EQ(ConsoleTextAttr(), 0x07);
  ListClose();

  ListOpen(5, 3, 30, 6);
  ListAdd("ana");
  ListAdd("bia");
  // Down moves the current colour to bia; otherwise it would be ana's own row that is current, and
  // the marked colour could not be checked there.
  Press({Ch(' '), Ext(Down), Ch(13)});
  ListRun(1, position, key, extended, true);
  EXPECT_EQ(ConsoleAttrAt(5, 3) & 15, 2);  // marked: green
  ListClose();
}

// A folder of 100 000 messages is listed whole: a list once dropped every item past 60 000.
TEST_F(ListTest, AHundredThousandItemsAreAllListedMarkedAndReachedQuickly) {
  using Clock = std::chrono::steady_clock;
  constexpr int Items = 100000;
  std::vector<std::string> texts;
  for (int i = 1; i <= Items; ++i) texts.push_back("mensagem numero " + std::to_string(i));
  const auto opening = Clock::now();
  ListOpen(1, 1, 80, 20);
  for (const std::string& text : texts) ListAdd(text);
  const auto opened = Clock::now();
  // From item 59 990 Page Down walks past the old limit; Shift+End marks from there to the last.
  for (int i = 0; i < 200; ++i) Press({Ext(PageDown)});
  Press({Shifted(End), Ch(13)});
  int position = 0;
  std::uint8_t key = 0, extended = 0;
  EXPECT_TRUE(ListRun(59990, position, key, extended, true));
  EXPECT_EQ(position, Items);
  EXPECT_EQ(Row(20).substr(0, 23), "mensagem numero 100000 ");
  const struct {
    int position;
    const char* text;
    bool marked;
  } items[] = {{1, "mensagem numero 1", false},
               {61989, "mensagem numero 61989", false},
               {61990, "mensagem numero 61990", true},  // where Shift+End was pressed
               {Items, "mensagem numero 100000", true},
               {Items + 1, "", false}};
  for (const auto& item : items) {
    std::string text;
    bool marked = !item.marked;
    ListItem(item.position, text, marked);
    EXPECT_EQ(text, item.text) << item.position;
    EXPECT_EQ(marked, item.marked) << item.position;
  }
  // The median key, so that a machine busy with other work does not decide the result; the
  // opening bound catches work that grows faster than the item count.
  std::vector<double> keys = KeyTimes();
  ASSERT_FALSE(keys.empty());
  std::sort(keys.begin(), keys.end());
  EXPECT_LT(keys[keys.size() / 2], 20.0);
  const auto openingMs = std::chrono::duration<double, std::milli>(opened - opening).count();
  EXPECT_LT(openingMs, 1000.0);
  ListClose();

  // Closing frees the items: the next list starts empty.
  ListOpen(1, 1, 80, 20);
  std::string text;
  bool marked = true;
  ListItem(1, text, marked);
  EXPECT_EQ(text, "");
  ListClose();
}

}  // namespace
}  // namespace widgets_test
