/*
 * Checks word wrapping and line editing on paragraphs held as a vector of lines, where a line that
 * starts with ContinuationMark carries on the paragraph above it. The tests build a small vector,
 * run one operation or a chain of them, and compare the whole vector. Chained operations change it
 * in place, so a later expectation depends on the calls before it.
 */
#include "texttools/paragraph_text.h"

#include <gtest/gtest.h>

namespace {

const std::string Mark(1, ContinuationMark);

TEST(ParagraphText, WrapCutsBeforeTheLastBlankThatFits) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    TextLines expected;
  };
  const Case cases[] = {
      {"exact width stays one line", "aaaa bbbbb", 10, {"aaaa bbbbb"}},
      {"one more word: first line and a continuation with mark and blank", "aaaa bbbbb cc", 10,
       {"aaaa bbbbb", Mark + " cc"}},
      {"a word longer than the width is cut hard, width - 1 on continuations", "abcdefghijklmnopqrstu", 8,
       {"abcdefgh", Mark + "ijklmno", Mark + "pqrstu"}},
      {"continuations hold the blank and at most width - 1 characters", "aa bb cc dd ee", 5,
       {"aa bb", Mark + " cc", Mark + " dd", Mark + " ee"}},
      {"leading blanks are not a place to cut", "   abcdefghij", 6, {"   abc", Mark + "defgh", Mark + "ij"}},
      {"empty text is one empty line", "", 10, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextLines wrapped = WrapText(c.text, c.width);
    EXPECT_EQ(wrapped, c.expected);
    // A blank at a cut stays at the start of the continuation and LineText leaves out the mark, so
    // the pieces add up to the text with nothing lost or doubled.
    std::string joined;
    for (const std::string& line : wrapped) joined += LineText(line);
    EXPECT_EQ(joined, c.text) << "joining the pieces gives the text back";
  }
}

TEST(ParagraphText, ReformatJoinsHardWrappedLines) {
  EXPECT_EQ(JoinHardWrapped({"a", "b", "", "  c", "d"}), (TextLines{"a b", "", "  c d"}));
  EXPECT_EQ(JoinHardWrapped({}), (TextLines{""}));
  EXPECT_EQ(JoinHardWrapped({"", "", "x"}), (TextLines{"", "", "x"}));
}

TEST(ParagraphText, GrowingContinuationPushesWordsOnlyWithinItsParagraph) {
  TextLines lines = {"aa bb", Mark + " cc", Mark + " dd", "next"};
  lines[1] = Mark + " cc xx";
  EXPECT_EQ(RewrapFrom(lines, 1, 5), 3);
  EXPECT_EQ(lines, (TextLines{"aa bb", Mark + " cc", Mark + " xx", Mark + " dd", "next"}));
  // Shrinking pulls the following words back.
  lines[1] = Mark;
  EXPECT_EQ(RewrapFrom(lines, 1, 5), 2);
  EXPECT_EQ(lines, (TextLines{"aa bb", Mark + " xx", Mark + " dd", "next"}));
}

TEST(ParagraphText, LineOperations) {
  TextLines lines = {"aa bb", Mark + " cc", "", "dd"};
  DeleteLineAt(lines, 0);
  EXPECT_EQ(lines, (TextLines{"cc", "", "dd"})) << "the continuation becomes the first line";
  // Index 2 is the last line, "dd". It is emptied but stays in place, so the same index can be
  // asked again below.
  EXPECT_EQ(DeleteLineAt(lines, 2), LineDeletion::Emptied);
  EXPECT_EQ(DeleteLineAt(lines, 2), LineDeletion::AlreadyEmpty);

  lines = {"aa", Mark + "  bb"};
  NewLineAt(lines, 1);
  EXPECT_EQ(lines, (TextLines{"aa", "bb"})) << "a continuation starts a new paragraph";
  NewLineAt(lines, 1);
  NewLineAt(lines, 3);
  EXPECT_EQ(lines, (TextLines{"aa", "", "bb", ""}));
}

TEST(ParagraphText, JoinIsRefusedAtTheFirstParagraphAndOnEmptyLines) {
  TextLines lines = {"aa", Mark + " bb", "", "cc dd", "ee"};
  EXPECT_EQ(JoinWithPrevious(lines, 1, 10), -1);
  EXPECT_EQ(JoinWithPrevious(lines, 2, 10), -1);
  EXPECT_EQ(JoinWithPrevious(lines, 4, 10), 3);
  EXPECT_EQ(lines, (TextLines{"aa", Mark + " bb", "", "cc dd ee"}));
  EXPECT_EQ(JoinWithPrevious(lines, 3, 10), 2) << "the empty line between is removed";
  EXPECT_EQ(lines, (TextLines{"aa", Mark + " bb", "cc dd ee"}));
}

TEST(ParagraphText, BlocksCopyAndMoveWithTheirMarks) {
  const TextLines start = {"a", "b", "c", "d", "e"};
  TextLines lines = start;
  EXPECT_EQ(CopyBlockTo(lines, {3, 4}, 1, false).first, 5);
  EXPECT_EQ(lines, (TextLines{"a", "d", "e", "b", "c", "d", "e"}));

  lines = start;
  // The target counts in the old numbering: the block goes before "d" at 3, and taking two lines
  // away above it leaves the block at 1 and 2.
  const LineBlock moved = CopyBlockTo(lines, {0, 1}, 3, true);
  EXPECT_EQ(lines, (TextLines{"c", "a", "b", "d", "e"}));
  EXPECT_EQ(moved.first, 1);
  EXPECT_EQ(moved.last, 2);

  lines = start;
  CopyBlockTo(lines, {1, 3}, 2, false);
  EXPECT_EQ(lines, start) << "a block holding the current line is not copied";
  CopyBlockTo(lines, {3, 1}, 0, true);
  EXPECT_EQ(lines, start) << "an invalid block is not moved";
}

TEST(ParagraphText, ClipboardAndFileTexts) {
  const TextLines lines = {"aa", Mark + " bb", "", "cc"};
  EXPECT_EQ(BlockClipboardText(lines, {0, 3}), "aa bb\r\n\r\ncc");
  // A range that starts on a continuation makes that piece a paragraph of its own, with its blank
  // kept.
  EXPECT_EQ(JoinParagraphs(lines, 1, 3), (TextLines{" bb", "", "cc"}));
  EXPECT_EQ(FileText({"x", ""}), "x\r\n\r\n");
  EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd\r\n"), (TextLines{"a", "b", "c", "d"}));
  std::string tabbed = "\t\tx\ty";
  ExpandLeadingTabs(tabbed);
  EXPECT_EQ(tabbed, std::string(16, ' ') + "x\ty");
}

}  // namespace
