#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio/wave.h"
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

}  // namespace
