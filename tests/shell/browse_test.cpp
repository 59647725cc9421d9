#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave.h"
#include "console/window.h"
#include "message_fixture.h"
#include "platform/audio_out.h"
#include "shell/browse.h"
#include "shell/catalogue.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/flow.h"
#include "support/heard.h"

namespace fs = std::filesystem;

namespace {

constexpr int FirstListRow = 6;

class BrowseFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
    ProgramStart();
    folder = fs::path(Home()) / "root" / "kalimu" / "folimos";
    fs::create_directories(folder);
    AccountSettings().messageDir = "c:\\kalimu\\folimos";
    SpeechTraceStart();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
  void message(const std::string& name, const std::string& from, const std::string& to) {
    WriteFile(folder / name, MessageFileText(from, to, {"oi"}, {}, name.ends_with("REC")));
  }
  // The names the list shows: it begins where the cursor was (below the menu's question, or
  // below the name asked for) and ends above row 20.
  static std::set<std::string> listed() {
    std::set<std::string> names;
    for (int row = FirstListRow; row < 20; ++row) {
      std::string line = ScreenLine(row);
      if (line.empty()) continue;
      line.erase(0, line.find_first_not_of(' '));
      names.insert(line);
    }
    return names;
  }
  static long timesSaid(std::string_view key) { return TimesPromptPlayed(key); }
  fs::path folder;
};

auto press(SDL_Keycode key, unsigned modifiers = KMOD_NONE) {
  return [=] { PressKey(key, modifiers); };
}
auto type(std::string utf8) {
  return [=] { TypeText(utf8); };
}

TEST_F(BrowseFlow, AFewLettersOfANameInAnyCaseListTheFilesFromOrToThatPerson) {
  message("Maria em 01-02-2026 - 10.00.REC", "Maria Lima <maria@example.org>", "eu@example.org");
  message("Maria em 02-02-2026 - 11.00.ENV", "Eu <eu@example.org>", "MARIA LIMA <maria@example.org>");
  message("Pedro em 03-02-2026 - 12.00.LID", "Pedro <pedro@example.org>", "eu@example.org");
  std::set<std::string> shown;
  KeysOnDemand({type("I"), type("mAri"), press(SDLK_RETURN),
                [&] {
                  shown = listed();
                  PressKey(SDLK_ESCAPE);
                },
                press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(shown, (std::set<std::string>{"Maria em 01-02-2026 - 10.00.REC",
                                          "Maria em 02-02-2026 - 11.00.ENV"}));
  EXPECT_EQ(timesSaid("FLINFNOM"), 1);
  EXPECT_EQ(timesSaid("FLFOLHEN"), 1);
}

// "Folheando..." plays while the folder is read; the list still waits for its end before it
// takes a key, as when the prompt was played first and the folder read afterwards.
TEST_F(BrowseFlow, TheListTakesKeysOnlyOnceThePromptHasEnded) {
  AudioOutUseInstant(false);  // the prompt sounds for as long as it lasts
  AudioOutClose();            // the device opened at the start was the instant one
  message("Maria em 01-02-2026 - 10.00.REC", "Maria Lima <maria@example.org>", "eu@example.org");
  bool promptPlaying = true;
  std::set<std::string> shown;
  KeysOnDemand({type("T"),
                [&] {
                  promptPlaying = WaveBusy();
                  shown = listed();
                  PressKey(SDLK_ESCAPE);
                },
                press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLFOLHEN"), 1);
  EXPECT_FALSE(promptPlaying);
  EXPECT_EQ(shown, std::set<std::string>{"Maria em 01-02-2026 - 10.00.REC"});
}

TEST_F(BrowseFlow, EachKindListsItsFilesAndTheSentOnesIncludeRetriedMessages) {
  for (const char* name : {"a.ENV", "b.CPR.ENV", "c.CPR", "d.REC", "e.LID"}) {
    message(name, "Ana <ana@example.org>", "eu@example.org");
  }
  const struct {
    const char* key;
    std::set<std::string> names;
  } kinds[] = {{"E", {"a.ENV", "b.CPR.ENV"}},
               {"P", {"c.CPR"}},
               {"N", {"d.REC"}},
               {"T", {"a.ENV", "b.CPR.ENV", "c.CPR", "d.REC", "e.LID"}}};
  for (const auto& kind : kinds) {
    std::set<std::string> shown;
    KeysOnDemand({type(kind.key),
                  [&] {
                    shown = listed();
                    PressKey(SDLK_ESCAPE);
                  },
                  press(SDLK_ESCAPE)});
    EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
    EXPECT_EQ(shown, kind.names) << kind.key;
  }
}

TEST_F(BrowseFlow, DeletingTheLastItemOpensOneHigherAndDeletingTheOnlyOneEndsBrowsing) {
  message("a.REC", "Ana <ana@example.org>", "eu@example.org");
  message("b.REC", "Bia <bia@example.org>", "eu@example.org");
  std::set<std::string> afterFirst;
  KeysOnDemand({type("T"), press(SDLK_END), type("A"), type("S"),
                [&] {
                  afterFirst = listed();
                  TypeText("A");  // the list stands on the one left
                },
                type("S"), press(SDLK_RETURN),  // an empty list: no choice ends browsing
                press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(afterFirst.size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(timesSaid("FLREMOVI"), 2);
  EXPECT_EQ(timesSaid("FLFOLHEN"), 1);
  EXPECT_EQ(timesSaid("FLCFOLHE"), 2);
}

TEST_F(BrowseFlow, F7AndTheF9PopupDeleteAsAAfterConfirmation) {
  const std::vector<std::vector<std::function<void()>>> ways = {
      {press(SDLK_F7)},
      {press(SDLK_F9), press(SDLK_DOWN), press(SDLK_DOWN), press(SDLK_RETURN)},  // "A - Apaga"
  };
  for (const auto& way : ways) {
    message("a.LID", "Ana <ana@example.org>", "eu@example.org");
    message("b.LID", "Bia <bia@example.org>", "eu@example.org");
    // A "no" keeps the file; the second time it goes.
    std::vector<std::function<void()>> keys = {type("T")};
    keys.insert(keys.end(), way.begin(), way.end());
    keys.push_back(type("N"));
    keys.insert(keys.end(), way.begin(), way.end());
    keys.push_back(type("S"));
    keys.push_back(press(SDLK_ESCAPE));
    keys.push_back(press(SDLK_ESCAPE));
    KeysOnDemand(keys);
    EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  EXPECT_EQ(timesSaid("FLCNFREM"), 4);
  EXPECT_EQ(timesSaid("FLREMOVI"), 2);
}

TEST_F(BrowseFlow, MenuKeysAndAMissingDirectory) {
  // F1 lists the options; an unknown key is refused; the arrow popup's Esc item leaves.
  KeysOnDemand({press(SDLK_F1), type("x"), press(SDLK_DOWN), press(SDLK_DOWN), press(SDLK_DOWN),
                press(SDLK_DOWN), press(SDLK_DOWN), press(SDLK_DOWN), press(SDLK_RETURN)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLOPSAO"), 1);
  EXPECT_EQ(timesSaid("FLOPINV"), 1);

  fs::remove_all(folder);
  KeysOnDemand({type("T"), press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLDIRNAO"), 1);
}

// At "alguma" the list is for skimming: newest first, counted on entering, the program's names
// heard short.
class SkimmedBrowse : public BrowseFlow {
 protected:
  void SetUp() override {
    BrowseFlow::SetUp();
    SpeechSetPunctuationLevel(PunctuationLevel::Some);
    const ConsoleDate date = ConsoleGetDate();
    today = two(date.day) + "-" + two(date.month) + "-" + std::to_string(date.year);
  }
  static std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }
  // What was heard from the first list on, prompts as their texts.
  static std::vector<std::string> heardAfter(std::string_view prompt) {
    std::vector<std::string> heard = HeardTexts();
    const auto at = std::find(heard.begin(), heard.end(), prompt);
    return at == heard.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, heard.end());
  }
  std::string today;
};

TEST_F(SkimmedBrowse, EnteringSaysTheCountThenTheNewestItemShortAndTheScreenShowsWholeNames) {
  message("Bia em 01-01-2020 - 08.00.LID", "Bia <b@example.org>", "eu@example.org");
  message("Maria Silva em " + today + " - 10.32.REC", "Maria <m@example.org>", "eu@example.org");
  message("Caio em 02-01-2020 - 08.00.LID", "Caio <c@example.org>", "eu@example.org");
  std::vector<std::string> heard;
  std::string firstRow;
  KeysOnDemand({type("T"),
                [&] {
                  heard = heardAfter("Folheando...");
                  firstRow = ScreenLine(FirstListRow);
                  PressKey(SDLK_ESCAPE);
                },
                press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(heard, (std::vector<std::string>{"3", " folimos.", "n\xE3o lido, Maria Silva, hoje, 10:32"}));
  EXPECT_EQ(firstRow, "Maria Silva em " + today + " - 10.32.REC");
}

TEST_F(SkimmedBrowse, AnEmptyListSaysSo) {
  KeysOnDemand({type("N"), press(SDLK_RETURN), press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLLISVAZ"), 1);
}

// Newest first; O sorts by name (said, and in F1's help), O again newest first.
TEST_F(SkimmedBrowse, NewestFirstAndTheSortKeyOrdersByName) {
  message("Ana em 01-01-2020 - 08.00.LID", "Ana <a@example.org>", "eu@example.org");
  message("Caio em 03-01-2020 - 08.00.LID", "Caio <c@example.org>", "eu@example.org");
  message("Bia em 02-01-2020 - 08.00.LID", "Bia <b@example.org>", "eu@example.org");
  const auto column = [] {
    std::vector<std::string> rows;
    for (int row = FirstListRow; row < FirstListRow + 3; ++row) rows.push_back(ScreenLine(row).substr(0, 4));
    return rows;
  };
  std::vector<std::vector<std::string>> orders;
  const auto note = [&](std::function<void()> key) {
    return [&, key] {
      orders.push_back(column());
      key();
    };
  };
  KeysOnDemand({type("T"), note(type("o")), note(type("O")), note(press(SDLK_F1)),
                [&] {
                  orders.push_back(column());
                  PressKey(SDLK_ESCAPE);
                },
                press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  const std::vector<std::string> newest = {"Caio", "Bia ", "Ana "}, byName = {"Ana ", "Bia ", "Caio"};
  EXPECT_EQ(orders, (std::vector<std::vector<std::string>>{newest, byName, newest, newest}));
  EXPECT_EQ(timesSaid("FLORDNOM"), 1);
  EXPECT_EQ(timesSaid("FLORDDAT"), 1);
  EXPECT_EQ(timesSaid("FLORDENA"), 1);
  EXPECT_EQ(timesSaid("FLFOLHEN"), 1);
  EXPECT_EQ(timesSaid("FLCFOLHE"), 1);  // after F1 only: a reordering shows the list again at once
}

// Up on the first item stays there and says it again; Enter then listens to it (and so marks it
// read).
TEST_F(SkimmedBrowse, UpOnTheFirstItemSaysItAgainAndEnterActsOnIt) {
  const std::string name = "Maria em " + today + " - 10.32.REC";
  message(name, "Maria <m@example.org>", "eu@example.org");
  message("Bia em 01-01-2020 - 08.00.LID", "Bia <b@example.org>", "eu@example.org");
  const fs::path read = folder / (name.substr(0, name.size() - 3) + "LID");
  // The note's reading ends at a key that is waiting (not read), after beeps that drop the keys
  // typed ahead: the user presses one until the message is marked read.
  std::thread user;
  KeysOnDemand({type("T"), press(SDLK_UP), press(SDLK_UP),
                [&] {
                  PressKey(SDLK_RETURN);
                  user = std::thread([&] {
                    for (int i = 0; i < 600 && !fs::exists(read); ++i) {
                      PressKey(SDLK_x);
                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                  });
                },
                press(SDLK_ESCAPE), press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  if (user.joinable()) user.join();
  const std::vector<std::string> heard = HeardTexts();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "n\xE3o lido, Maria, hoje, 10:32"), 3);
  EXPECT_FALSE(fs::exists(folder / name));  // listened to: read
  EXPECT_TRUE(fs::exists(read));
}

// At "toda" the list keeps its folder order and silent entry, names read as written.
TEST_F(BrowseFlow, AtTodaEnteringIsSilentAndNamesAreReadAsWritten) {
  SpeechSetPunctuationLevel(PunctuationLevel::All);
  message("Maria em 01-02-2026 - 10.00.REC", "Maria <m@example.org>", "eu@example.org");
  std::vector<std::string> heard;
  KeysOnDemand({type("T"),
                [&] {
                  heard = HeardTexts();
                  PressKey(SDLK_DOWN);
                },
                press(SDLK_UP), press(SDLK_UP), press(SDLK_RETURN), press(SDLK_ESCAPE)});
  EXPECT_EQ(RunFlow(BrowseMenu), FlowReturned);
  EXPECT_EQ(heard.back(), "Folheando...");
  const std::vector<std::string> after = HeardTexts();
  EXPECT_EQ(std::count(after.begin(), after.end(), "Maria em 01-02-2026 - 10.00.REC"), 1);  // back from after the last
  EXPECT_TRUE(fs::exists(folder / "Maria em 01-02-2026 - 10.00.REC"));  // Up left it, Enter chose nothing
}

}  // namespace
