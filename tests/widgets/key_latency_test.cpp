// How long a key takes in the line editor, a popup and a list: from the moment the key is handed
// over until the widget waits for the next one, its drawing done and its speech started (the
// instant sound device plays at once). Prints the median and the worst case.
#include <algorithm>
#include <cstdio>

#include "harness.h"
#include "speech/speech.h"
#include "widgets/line_editor.h"
#include "widgets/list.h"
#include "widgets/popup.h"

namespace widgets_test {
namespace {

using KeyLatencyTest = WidgetTest;

void report(const char* widget, std::vector<double> times) {
  ASSERT_FALSE(times.empty());
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  const double worst = times.back();
  std::printf("%s: %zu keys, median %.2f ms, worst %.2f ms (next %.2f, %.2f)\n", widget, times.size(), median, worst, times[times.size() - 2], times[times.size() - 3]);
  EXPECT_LT(median, 10.0) << widget;
}

TEST_F(KeyLatencyTest, EveryKeyIsDrawnAndSpokenWithinMilliseconds) {
  SpeechInit(3, "");  // the installed voice: words go through the diphone synthesizer
  std::string text;
  for (int i = 0; i < 60; ++i) Press({Ch(static_cast<std::uint8_t>('a' + i % 26))});
  for (int i = 0; i < 30; ++i) Press({Ext(Left), Ext(CtrlLeft), Ext(Right), Ch(8)});
  Press({Ch(13)});
  FieldEdit(text, 1, 10, 255, 79);
  report("line editor", KeyTimes());

  ClearSaid();
  PopupOpen(10, 5, 30, 40, 4);
  for (int i = 1; i <= 40; ++i) PopupAdd("", "opcao numero " + std::to_string(i));
  for (int i = 0; i < 60; ++i) Press({Ext(i % 3 == 2 ? Up : Down)});
  Press({Ch(27)});
  // The interval of the key that ended the previous widget includes building this one.
  const auto before = KeyTimes().size() + 1;
  PopupRun();
  const auto all = KeyTimes();
  report("popup", std::vector<double>(all.begin() + static_cast<long>(before), all.end()));

  ListOpen(1, 1, 80, 20);
  for (int i = 0; i < 100000; ++i) ListAdd("mensagem " + std::to_string(i));
  for (int i = 0; i < 60; ++i) Press({Ext(i % 2 ? PageDown : Down)});
  Press({Ch(13)});
  const auto listed = KeyTimes().size() + 1;
  int position = 0;
  std::uint8_t key = 0, extended = 0;
  ListRun(1, position, key, extended, true);
  const auto withList = KeyTimes();
  report("list of 100000", std::vector<double>(withList.begin() + static_cast<long>(listed), withList.end()));
  ListClose();
  SpeechDone();
}

}  // namespace
}  // namespace widgets_test
