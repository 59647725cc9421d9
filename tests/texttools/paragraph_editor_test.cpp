#include "texttools/paragraph_editor.h"
#include "texttools/paragraph_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "console/window.h"
#include "editor_fixture.h"
#include "platform/paths.h"

namespace texttools_test {
namespace {

using EditorTest = TextToolsTest;

const std::string Mark = W("·");
constexpr int Width = 10;
constexpr int Height = 6;

// Edits in a Width x Height window at the top-left corner; Esc ends without a question.
void Edit(TextLines& lines, bool reformat = false, const std::string& draft = "") {
  EditParagraphs(lines, reformat, 1, 1, Width, Height, 0, 15, 14, 2, draft, true, 0);
}

// The window's rows as shown, without trailing blanks, up to the last non-empty one.
std::vector<std::string> ShownRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= Height; ++row) {
    std::string shown = RowStart(row, Width);
    shown.erase(shown.find_last_not_of(' ') + 1);
    rows.push_back(shown);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST_F(EditorTest, TextIsShownWrappedAndReturnedAsParagraphs) {
  struct Case {
    const char* name;
    TextLines given;
    bool reformat;
    std::vector<Key> keys;  // before the screen is looked at
    std::vector<std::string> shown;
    TextLines returned;
  };
  const Case cases[] = {
      {"a paragraph of exactly the width stays one line", {"aaaa bbbbb"}, false, {}, {"aaaa bbbbb"}, {"aaaa bbbbb"}},
      {"one more word gives a continuation with the mark and a blank", {"aaaa bbbbb cc"}, false, {},
       {"aaaa bbbbb", Mark + " cc"}, {"aaaa bbbbb cc"}},
      {"a word longer than the width is cut hard", {"abcdefghijklmnopqrstu"}, false, {},
       {"abcdefghij", Mark + "klmnopqrs", Mark + "tu"}, {"abcdefghijklmnopqrstu"}},
      {"reformat joins hard-wrapped lines", {"a", "b", "", "  c", "d"}, true, {}, {"a b", "", "  c d"},
       {"a b", "", "  c d"}},
      {"an empty list starts with one empty line", {}, false, {}, {}, {""}},
      {"a grown continuation pushes words only within its paragraph", {"aa bb cc dd ee ff", "next"}, false,
       {Ext(Down), Ext(End), Ch(' '), Ch('x'), Ch('x'), Ext(Down)},
       {"aa bb cc", Mark + " dd ee ff", Mark + " xx", "next"}, {"aa bb cc dd ee ff xx", "next"}},
      {"a word grown at the end of a first line moves to the continuation", {"aa bb cc dd", "next"}, false,
       {Ext(End), Ch('x'), Ch('x'), Ch('x'), Ext(Down), Ext(Up)},
       {"aa bb", Mark + " ccxxx dd", "next"}, {"aa bb ccxxx dd", "next"}},
      {"deleting a first line promotes its continuation", {"aa bb cc dd ee ff", "x"}, false, {Ext(F7)},
       {"dd ee ff", "x"}, {"dd ee ff", "x"}},
      {"joining to the paragraph above re-wraps it", {"aa bb", "cc dd"}, false, {Ext(Down), Ext(CtrlF7)},
       {"aa bb cc", Mark + " dd"}, {"aa bb cc dd"}},
      {"leading tabs become eight blanks; control bytes show as blanks and are kept", {"\tx\x01y"}, false, {},
       {"        x", Mark + "y"}, {"        x\x01y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLines lines = c.given;
    for (const Key& key : c.keys) Press({key});
    AtKeyWait([&] { EXPECT_EQ(ShownRows(), c.shown); });
    Press({Ch(27)});
    Edit(lines, c.reformat);
    EXPECT_EQ(lines, c.returned);
  }
}

TEST_F(EditorTest, TypingATwoParagraphNoteAndConfirmingTheEnd) {
  TextLines lines;
  Type("Bom dia");
  Press({Ch(13)});
  Type("segundo");
  Press({Ch(27), Ch('n')});
  AtKeyWait([] { EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Bom dia", "segundo"})); });
  Press({Ch(27)});
  // The question stands on the window's last row, in the current-line colour on red.
  AtKeyWait([] {
    EXPECT_EQ(RowStart(Height, 24), W("Confirma fim da edição? "));
    EXPECT_EQ(ConsoleAttrAt(1, Height), (4 << 4) | 14);
  });
  Press({Ch('s')});
  EditParagraphs(lines, true, 1, 1, 40, Height, 0, 15, 14, 2, "", false, 0);
  EXPECT_EQ(lines, (TextLines{"Bom dia", "segundo"}));
  const auto said = SaidTexts();
  EXPECT_EQ(said.front(), "text:" + W("Editando, F9 ajuda"));
  EXPECT_EQ(Count(said, "text:Nova linha"), 1);
  EXPECT_EQ(Count(said, "text:" + W("Confirma fim da edição? ")), 2);
  // The window is whole again and the colours those of the start.
  EXPECT_EQ(ConsoleGetWindow().right, ConsoleColumns);
  EXPECT_EQ(ConsoleGetWindow().bottom, ConsoleRows);
}

TEST_F(EditorTest, ArrowsSpeakEachLineAndBeepAtTheEdges) {
  TextLines lines = {"um", "dois", "", "tres quatro"};
  Press({Ext(Down), Ext(Down), Ext(Down), Ext(Down), Ext(Down), Ext(Up), Ext(CtrlPageUp), Ext(CtrlPageDown),
         Ch(27)});
  Edit(lines);
  const std::vector<std::string> expected = {
      "text:" + W("Editando, F9 ajuda"), "text:um", "text:dois", "click", "text:tres",
      "click", "text: quatro",  // a continuation line clicks and is said without its mark
      "beep", "click", "text: quatro", "text:tres", "beep", "text:um", "beep", "click", "text: quatro"};
  EXPECT_EQ(SaidTexts(), expected);
}

TEST_F(EditorTest, CtrlEnterSplitsAtTheCursorOrInsertsALine) {
  TextLines lines = {"abcdef"};
  Press({Ext(Right), Ext(Right), Ext(Right), Ch(10), Ext(Down), Ch(10), Ch(27)});
  Edit(lines);
  EXPECT_EQ(lines, (TextLines{"abc", "", "def"}));
  const auto said = SaidTexts();
  EXPECT_EQ(Count(said, "text:Linha quebrada"), 1);
  EXPECT_EQ(Count(said, "text:Nova linha"), 1);
}

TEST_F(EditorTest, JoinIsRefusedAtTheFirstParagraph) {
  TextLines lines = {"aa", "bb"};
  Press({Ext(CtrlF7), Ext(Down), Ext(CtrlF7), Ch(27)});
  Edit(lines);
  EXPECT_EQ(lines, (TextLines{"aa bb"}));
  const auto said = SaidTexts();
  const std::string refused = "text:" + W("Não posso juntar dois parágrafos aqui");
  ASSERT_EQ(Count(said, refused), 1);
  EXPECT_EQ(*(std::find(said.begin(), said.end(), refused) - 1), "beep");
  EXPECT_EQ(Count(said, "text:" + W("Parágrafos juntados")), 1);
}

TEST_F(EditorTest, BlockLettersMarkCopyMoveAndExplain) {
  TextLines lines = {"a", "b", "c"};
  Press({Ch(2), Ch('i'), Ch(2), Ch('F'), Ext(Down)});
  // The marked line is shown in the block colour.
  AtKeyWait([] { EXPECT_EQ(ConsoleAttrAt(1, 1), 2); });
  Press({Ext(Down), Ch(2), Ch('c'), Ch(2), Ch('x'), Ch(27)});
  Edit(lines);
  EXPECT_EQ(lines, (TextLines{"a", "b", "a", "c"}));
  const auto said = SaidTexts();
  for (const char* text : {"Bloco", "Início", "Fim", "Copiar", "Erro: operações válidas:", "i - Início", "l - Ler"})
    EXPECT_GE(Count(said, "text:" + W(text)), 1) << text;

  lines = {"a", "b", "c", "d"};
  Press({Ch(2), Ch('i'), Ext(Down), Ch(2), Ch('f'), Ext(Down), Ext(Down), Ch(2), Ch('m'), Ch(27)});
  Edit(lines);
  EXPECT_EQ(lines, (TextLines{"c", "a", "b", "d"}));
}

TEST_F(EditorTest, SavingABlockOfLinesTwoToFourWritesTheirParagraphs) {
  TextLines lines = {"p1", "aa bb cc dd ee ff gg hh", "p3", "p4"};
  Press({Ext(Down), Ch(2), Ch('i'), Ext(Down), Ext(Down), Ch(2), Ch('f')});
  AtKeyWait([] { EXPECT_EQ(RowStart(3, 20), W("· hh                ")); });
  Press({Ch(2), Ch('g')});
  Type("bloco.txt");
  Press({Ch(13), Ch(27)});
  EditParagraphs(lines, false, 1, 1, 20, Height, 0, 15, 14, 2, "", true, 0);
  EXPECT_EQ(ReadFile("bloco.txt"), "aa bb cc dd ee ff gg hh\r\np3\r\n");
  EXPECT_EQ(Count(SaidTexts(), "text:Bloco gravado."), 1);
}

TEST_F(EditorTest, ClipboardCopiesTheBlockAndPastesAtMost65000Characters) {
  TextLines lines = {"aa bb cc", "", "dd"};
  Press({Ch(2), Ch('t'), Ch(3), Ch(27)});
  EditParagraphs(lines, false, 1, 1, 6, Height, 0, 15, 14, 2, "", true, 0);
  EXPECT_EQ(Clipboard(), "aa bb cc\r\n\r\ndd");

  // Ten megabytes on the clipboard: the first 65000 characters come in, before the current line.
  std::string big;
  while (big.size() < 10'000'000) big += "palavra longa de teste " + std::to_string(big.size()) + "\r\n";
  SetClipboard(big);
  lines = {"fim"};
  Press({Ch(22), Ch(27)});
  Edit(lines);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "fim");
  std::string pasted;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) pasted += lines[i] + "\r\n";
  EXPECT_EQ(pasted.substr(0, 64000), big.substr(0, 64000));
  EXPECT_LE(pasted.size(), 65002u);
}

TEST_F(EditorTest, SearchFindsLaterLinesAndBeepsTwiceWhenNothingIsFound) {
  TextLines lines = {"alfa", "beta", "gama", "delta"};
  Press({Ext(F5)});
  Type("et");
  Press({Ch(13)});
  AtKeyWait([] { EXPECT_EQ(ConsoleAttrAt(1, 2), 14) << "beta is current"; });
  Press({Ext(CtrlF5)});  // "ET" again: nothing after beta, so two beeps and one line down
  AtKeyWait([] { EXPECT_EQ(ConsoleAttrAt(1, 3), 14) << "gama is current"; });
  Press({Ext(Down), Ext(CtrlF5), Ch(27)});  // on the last line: only the end-of-text beep
  Edit(lines);
  const auto said = SaidTexts();
  const auto gama = std::find(said.begin(), said.end(), "text:gama");
  ASSERT_NE(gama, said.end());
  EXPECT_EQ(*(gama - 1), "beep");
  EXPECT_EQ(*(gama - 2), "beep");
  EXPECT_EQ(std::count(gama, said.end(), "beep"), 1);
}

TEST_F(EditorTest, ReadingOnSpeaksWholeParagraphsToTheEnd) {
  TextLines lines = {"aa bb cc dd", "", "ee"};
  Press({Ext(CtrlDown), Ch(27)});
  Edit(lines);
  const auto said = SaidTexts();
  const auto read = std::find(said.begin(), said.end(), "text:aa bb cc dd");
  ASSERT_NE(read, said.end()) << "the paragraph is said whole, not line by line";
  const std::vector<std::string> after(read + 1, said.end());
  ASSERT_GE(after.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 5),
            (std::vector<std::string>{"text:ee", "beep", "beep", "beep", "text:Fim de leitura"}));
  EXPECT_EQ(after.back(), "text:ee") << "the last line is current";
}

TEST_F(EditorTest, AKeyStopsReadingOnAndIsHandledByTheEditor) {
  TextLines lines = {"um", "dois", "tres", "quatro"};
  // Ctrl+Down and Down typed together: the reading stops after the first line it wrote, and the
  // Down that stopped it moves on from there.
  PressAhead({Ext(CtrlDown), Ext(Down)});
  Press({Ch(27)});
  Edit(lines);
  const auto said = SaidTexts();
  EXPECT_EQ(Count(said, "text:Fim de leitura"), 0);
  EXPECT_EQ(Count(said, "text:tres"), 0);
  EXPECT_EQ(said.back(), "text:dois");
}

TEST_F(EditorTest, HelpSpeaksItsPagesUntilEsc) {
  TextLines lines = {"x"};
  Press({Ext(F9)});
  AtKeyWait([] {
    EXPECT_EQ(Row(1).substr(0, 29), W("Orientações sobre o PALAVRIUM"));
    EXPECT_EQ(ConsoleAttrAt(1, 1), 14);
  });
  Press({Ch(13), Ch(27), Ch(27)});
  EditParagraphs(lines, false, 1, 1, 60, 20, 0, 15, 14, 2, "", true, 0);
  const auto said = SaidTexts();
  EXPECT_EQ(Count(said, "text:" + W("Orientações sobre o PALAVRIUM")), 1);
  EXPECT_EQ(Count(said, "text:" + W("Para apagar uma linha aperte F7. Para juntar um parágrafo com o anterior use "
                                    "control-F7. Para inserir um parágrafo abaixo, aperte enter. Para quebrar um "
                                    "parágrafo em dois, aperte control-enter.")),
            1);
  EXPECT_EQ(std::count_if(said.begin(), said.end(), [](const std::string& s) { return s.find("clek") != s.npos; }), 0)
      << "Esc skipped the third page";
  EXPECT_EQ(Count(said, "beep"), 4);
}

TEST_F(EditorTest, DraftIsWrittenWholeOrNotAtAll) {
  TextLines lines = {"aa bb cc", "dd"};
  Press({Ext(F2), Ch(27)});
  EditParagraphs(lines, false, 1, 1, 6, Height, 0, 15, 14, 2, "nota.txt", true, 0);
  EXPECT_EQ(ReadFile("nota.txt"), "aa bb cc\r\ndd\r\n");
  EXPECT_EQ(Count(SaidTexts(), "text:Rascunho gravado."), 1);

  // Ctrl+F2 asks for a name; an empty answer is the standard draft.
  Press({Ext(CtrlF2), Ch(13), Ch(27)});
  Edit(lines);
  EXPECT_EQ(ReadFile("rascunho.$$$"), "aa bb cc\r\ndd\r\n");

  // A draft that cannot be written is reported; the text is kept.
  ClearSaid();
  Press({Ext(F2), Ch(27)});
  Edit(lines, false, "pasta-que-falta/nota.txt");
  EXPECT_EQ(Count(SaidTexts(), "text:Erro ao gravar o rascunho."), 1);
  EXPECT_EQ(lines, (TextLines{"aa bb cc", "dd"}));
}

struct ReadCase {
  const char* name;
  std::string content;  // empty: no such file
  std::string message;  // UTF-8; empty when the file is read
};

TEST_F(EditorTest, ReadingABlockInsertsTheFileOrSaysWhyNot) {
  const ReadCase cases[] = {
      {"a text file is inserted and marked", "um\r\n\tdois\r\n", ""},
      {"a missing file", "", "Erro de leitura, aperte enter"},
      {"a binary file", std::string("MZ\0\0\x01\x02", 6), "Arquivo não é texto, aperte enter"},
      {"a huge file", std::string(5 * 1024 * 1024, 'x'), "Arquivo grande demais, aperte enter"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSaid();
    if (!c.content.empty()) WriteFile("entrada.txt", c.content);
    TextLines lines = {"fim"};
    Press({Ch(2), Ch('l')});
    Type("entrada.txt");
    Press({Ch(13)});
    if (!c.message.empty()) Press({Ch(13)});  // the Enter the message asks for
    Press({Ch(27)});
    Edit(lines);
    if (c.message.empty()) {
      EXPECT_EQ(lines, (TextLines{"um", "        dois", "fim"}));
      EXPECT_EQ(Count(SaidTexts(), "text:Bloco lido."), 1);
    } else {
      EXPECT_EQ(lines, (TextLines{"fim"}));
      EXPECT_EQ(Count(SaidTexts(), "text:" + W(c.message)), 1);
    }
    std::remove(NativePath("entrada.txt").c_str());
  }
}

TEST_F(EditorTest, AnArrowAtTheFileNamePromptOpensTheChooser) {
  ASSERT_TRUE(CreateDirectories(Home() + "/docs"));
  ASSERT_TRUE(ChangeDirectory(Home() + "/docs"));
  WriteFile("b.txt", "do arquivo b\r\n");
  WriteFile("a.txt", "do arquivo a\r\n");
  TextLines lines = {"fim"};
  Press({Ch(2), Ch('l'), Ext(Down)});
  // The chooser opens on the prompt line after "Arquivo a ler: ", one row, no prefix blank.
  AtKeyWait([] { EXPECT_EQ(Row(Height).substr(15, 6), "a.txt "); });
  Press({Ext(Down), Ch(13), Ch(27)});
  EditParagraphs(lines, false, 1, 1, 40, Height, 0, 15, 14, 2, "", true, 0);
  EXPECT_EQ(lines, (TextLines{"do arquivo b", "fim"}));
}

}  // namespace
}  // namespace texttools_test

namespace texttools_test {
namespace {

TEST_F(EditorTest, FramedEditingRestoresTheScreenUnderIt) {
  FillScreen();
  const Cells before = Snapshot();
  TextLines lines = {"texto da mensagem"};
  AtKeyWait([] {
    EXPECT_EQ(Row(7).substr(0, 3), "+--");
    EXPECT_EQ(Row(8).substr(0, 19), "|texto da mensagem ");
    EXPECT_EQ(Row(19)[79], '|');
    EXPECT_EQ(Row(20).substr(78, 2), "-+");
  });
  Press({Ch(27), Ch('s')});
  EditParagraphsFramed(lines, false, true, false, 1, 7, 80, 14);
  EXPECT_EQ(lines, (TextLines{"texto da mensagem"}));
  EXPECT_TRUE(ChangedOutside(before, 1, 1, 0, 0).empty());
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 7);
}

}  // namespace
}  // namespace texttools_test
