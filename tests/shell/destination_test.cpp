// The destination question: a typed address, or an entry of the aliases file chosen from a list.

#include "shell/destination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/window.h"
#include "platform/audio_out.h"
#include "shell/catalogue.h"
#include "speech/speech.h"
#include "support/flow.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<Alias>& aliases) {
  std::vector<std::string> shown;
  for (const Alias& alias : aliases) shown.push_back(alias.name);
  return shown;
}

TEST(Aliases, OnlyEntriesAreKeptSortedWithoutRegardToCase) {
  const std::vector<Alias> aliases = ParseAliases(
      "[Amigos]\r\n"
      "; a comment\r\n"
      "* not an entry either\r\n"
      "\r\n"
      "   \r\n"
      "zeca=zeca@example.test\r\n"
      "  \xC1lvaro = \"\xC1lvaro\" <alvaro@example.test>  \r\n"
      "ana@example.test\r\n"
      "[Trabalho]\n"
      "Bruno=Bruno <b@example.test>\n"
      "beto=a=b@example.test");
  const std::vector<std::string> expected{"ana@example.test", "beto", "Bruno", "zeca", "\xC1lvaro"};
  EXPECT_EQ(names(aliases), expected);
  // The value is everything after the first "=", its leading blanks kept; a line without "="
  // is both name and value.
  ASSERT_EQ(aliases.size(), 5u);
  EXPECT_EQ(aliases[0].value, "ana@example.test");
  EXPECT_EQ(aliases[1].value, "a=b@example.test");
  EXPECT_EQ(aliases[4].value, " \"\xC1lvaro\" <alvaro@example.test>");
}

TEST(Aliases, EntriesThatGiveNoUsableDestinationAreLeftOut) {
  const std::string tooLong = "x=" + std::string(300, 'a') + "@example.test";
  const std::string binary = std::string("bin\0ary=a@b", 11) + "\r\n" + "ctl=a\x01@b\r\n" +
                             "vazio=\r\n" + "=sem@nome\r\n" + tooLong + "\r\nboa=boa@example.test\r\n";
  EXPECT_EQ(names(ParseAliases(binary)), std::vector<std::string>{"boa"});
  EXPECT_TRUE(ParseAliases("").empty());
  EXPECT_TRUE(ParseAliases("[so secoes]\r\n;nada\r\n").empty());
}

TEST(Aliases, TenThousandLinesAreReadQuickly) {
  std::string text;
  for (int i = 10000; i > 0; --i) text += "nome" + std::to_string(i) + "=n" + std::to_string(i) + "@x\r\n";
  const std::vector<Alias> aliases = ParseAliases(text);
  ASSERT_EQ(aliases.size(), 10000u);
  EXPECT_TRUE(std::is_sorted(aliases.begin(), aliases.end(),
                             [](const Alias& a, const Alias& b) { return a.name < b.name; }));
}

TEST(Aliases, DestinationsWithControlCharactersOrTooLongAreNotUsable) {
  EXPECT_TRUE(DestinationIsUsable("Maria <maria@example.test>"));
  EXPECT_TRUE(DestinationIsUsable(std::string(255, 'a')));
  EXPECT_FALSE(DestinationIsUsable(std::string(256, 'a')));
  EXPECT_FALSE(DestinationIsUsable("a@b\r\nRCPT TO:<c@d>"));
  EXPECT_FALSE(DestinationIsUsable("   "));
  EXPECT_FALSE(DestinationIsUsable(""));
}

class DestinationFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
    SpeechInit(0, (fs::path(Home()) / "sounds").string());
    SpeechTraceStart();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
  // The aliases file at its default place, or where "APELIDOS" of "LUPINETA" says.
  void writeAliases(const std::string& text, const std::string& setting = "") {
    fs::path file = fs::path(Home()) / "root" / "kalimu" / "apelidos.ini";
    if (!setting.empty()) {
      WriteSetting("LUPINETA", "APELIDOS", setting);
      file = fs::path(Home()) / "root" / "agenda" / "contatos.ini";
    }
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string ask(std::vector<std::function<void()>> keys) {
    KeysOnDemand(std::move(keys));
    std::string destination = "<not asked>";
    EXPECT_EQ(RunFlow([&] {
                ConsoleClearScreen();
                ConsoleGotoXY(1, 6);
                destination = AskDestination();
              }),
              FlowReturned);
    return destination;
  }
  static std::string screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += ScreenLine(row) + "\n";
    return text;
  }
  static bool said(std::string_view text) {
    const std::vector<std::string> trace = SpeechTrace();
    return std::find(trace.begin(), trace.end(), "text " + std::string(text)) != trace.end();
  }
};

auto press(SDL_Keycode key) {
  return [=] { PressKey(key); };
}
auto type(std::string utf8) {
  return [=] { TypeText(utf8); };
}

const char* const ExampleAliases =
    "[Familia]\r\n"
    "; irmaos\r\n"
    "Maria=Maria <maria@example.test>\r\n"
    "carlos@example.test\r\n";

TEST_F(DestinationFlow, TypedAddressEndedWithEnterIsTheDestination) {
  writeAliases(ExampleAliases);
  EXPECT_EQ(ask({type("  joao@example.test "), press(SDLK_RETURN)}), "joao@example.test");
  EXPECT_TRUE(said(MessageText("FLINFDST")));
  // The field's row is cleared and the destination stands in its place, below the question.
  EXPECT_EQ(ScreenLine(6), MessageText("FLINFDST"));
  EXPECT_EQ(ScreenLine(7), "joao@example.test");
  EXPECT_EQ(ScreenLine(8), "");
  EXPECT_EQ(ConsoleWhereY(), 9);
}

// What reaches the envelope is one line of at most 255 characters, however it was given.
TEST_F(DestinationFlow, TypedOrPastedAddressIsOneLineOfAtMost255Characters) {
  writeAliases(ExampleAliases);
  // 300 characters typed in runs of 30 (a typist's pace, within what the key queue holds).
  std::string typed300;
  std::vector<std::function<void()>> keys;
  for (int run = 0; run < 10; ++run) {
    const std::string text = std::string(29, static_cast<char>('a' + run)) + "@";
    typed300 += text;
    keys.push_back(type(text));
  }
  keys.push_back(press(SDLK_RETURN));
  EXPECT_EQ(ask(keys), typed300.substr(0, DestinationMaxLength));
  ConsoleCopyText("maria@example.test\r\nRCPT TO:<x@example.test>");
  EXPECT_EQ(ask({[] { PressKey(SDLK_v, KMOD_CTRL); }, press(SDLK_RETURN)}), "maria@example.test");
  ConsoleCopyText("ma\x01ri\x1B" "a@example.test");
  EXPECT_EQ(ask({[] { PressKey(SDLK_v, KMOD_CTRL); }, press(SDLK_RETURN)}), "maria@example.test");
}

TEST_F(DestinationFlow, DownArrowAndStarOpenTheSortedAliases) {
  writeAliases(ExampleAliases);
  std::string list;
  const auto chooseSecond = [&] {
    list = screen();
    PressKey(SDLK_DOWN);
    PressKey(SDLK_DOWN);
    PressKey(SDLK_RETURN);
  };
  EXPECT_EQ(ask({press(SDLK_DOWN), chooseSecond}), "Maria <maria@example.test>");
  EXPECT_LT(list.find("carlos@example.test"), list.find("Maria"));
  EXPECT_EQ(list.find("Familia"), std::string::npos) << list;
  EXPECT_EQ(list.find("irmaos"), std::string::npos) << list;
  EXPECT_EQ(ScreenLine(7), "Maria <maria@example.test>");

  EXPECT_EQ(ask({type("*"), press(SDLK_RETURN), chooseSecond}), "Maria <maria@example.test>");
  // Enter on an empty field opens the list too; Esc there chooses nothing.
  EXPECT_EQ(ask({press(SDLK_RETURN), press(SDLK_ESCAPE)}), "");
  EXPECT_EQ(ScreenLine(7), "");
}

TEST_F(DestinationFlow, AliasesFileNamedInTheSettingsIsUsed) {
  writeAliases("Ana=ana@example.test\r\n", "c:\\agenda\\contatos.ini");
  EXPECT_EQ(ask({press(SDLK_UP), [] {
                   PressKey(SDLK_DOWN);
                   PressKey(SDLK_RETURN);
                 }}),
            "ana@example.test");
}

TEST_F(DestinationFlow, NoAliasesAtAllIsSaidAndGivesNoDestination) {
  // First no file at all, then a file without entries.
  for (const std::string& text : {std::string(), std::string("[vazio]\r\n;so comentarios\r\n")}) {
    if (!text.empty()) writeAliases(text);
    SpeechTraceStart();
    EXPECT_EQ(ask({press(SDLK_DOWN)}), "");
    EXPECT_TRUE(said(MessageText("FLSEMAPE"))) << text;
  }
}

}  // namespace
