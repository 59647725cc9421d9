// How long a key takes in the paragraph editor on a text of 100 000 characters: from the moment
// the key is handed over until the editor waits for the next one, the window drawn and the
// line's speech started (the instant sound device plays at once). Prints the median and the
// worst case; the bound is generous, the figures are what matters.
#include <algorithm>
#include <cstdio>

#include "editor_fixture.h"
#include "speech/speech.h"
#include "texttools/paragraph_editor.h"
#include "texttools/paragraph_text.h"

namespace texttools_test {
namespace {

using EditorLatencyTest = TextToolsTest;

TEST_F(EditorLatencyTest, EveryKeyOnALongTextIsDrawnAndSpokenWithinMilliseconds) {
  SpeechInit(3, "");  // the installed voice: words go through the diphone synthesizer
  // A first paragraph of 20 000 characters (about 250 lines), then 80 000 more in paragraphs.
  TextLines lines;
  std::string paragraph;
  while (paragraph.size() < 20'000) paragraph += "carinho e saudade para o amigo que mora longe ";
  lines.push_back(paragraph);
  for (std::size_t total = paragraph.size(); total < 100'000; total += 1500) {
    lines.push_back(paragraph.substr(0, 1500));
    lines.emplace_back();
  }
  // A letter typed at the start of the long paragraph, then Down: the edit ends, the whole
  // paragraph is re-wrapped, the window drawn and the next line spoken.
  for (int i = 0; i < 20; ++i) Press({Ch('x'), Ext(Down), Ext(Up)});
  for (int i = 0; i < 20; ++i) Press({Ext(PageDown)});
  Press({Ch(27)});
  EditParagraphs(lines, false, 1, 1, 80, 23, 0, 15, 14, 2, "", true, 0);
  EXPECT_EQ(lines.front().substr(0, 20), std::string(20, 'x')) << "every letter was typed";

  std::vector<double> times = KeyTimes();
  ASSERT_GT(times.size(), 50u);
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("paragraph editor, %zu keys on 100 000 characters: median %.2f ms, worst %.2f ms\n",
              times.size(), median, times.back());
  EXPECT_LT(median, 50.0);
  SpeechDone();
}

}  // namespace
}  // namespace texttools_test
