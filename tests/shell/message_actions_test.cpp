#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/window.h"
#include "message_fixture.h"
#include "platform/audio_out.h"
#include "platform/clipboard.h"
#include "shell/catalogue.h"
#include "shell/message_actions.h"
#include "shell/program.h"
#include "shell/read_message.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "support/flow.h"
#include "support/heard.h"

namespace fs = std::filesystem;

namespace {

class MessageActionFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);
    ProgramStart();
    folder = fs::path(Home()) / "root" / "kalimu" / "folimos";
    fs::create_directories(folder);
    AccountSettings().messageDir = "c:\\kalimu\\folimos";
    ASSERT_TRUE(EnterMessageDirectory(AccountSettings().messageDir));
    SpeechTraceStart();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
  static long timesSaid(std::string_view key) { return TimesPromptPlayed(key); }
  static std::vector<std::string> saidTexts() { return HeardTexts(); }
  std::vector<fs::path> pendingFiles() const {
    std::vector<fs::path> pending;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".CPR") pending.push_back(entry.path());
    }
    return pending;
  }
  fs::path folder;
};

auto press(SDL_Keycode key, unsigned modifiers = KMOD_NONE) {
  return [=] { PressKey(key, modifiers); };
}
auto type(std::string utf8) {
  return [=] { TypeText(utf8); };
}

// A media program that keeps a copy of the sound it was given and its arguments, named like the
// suite's own player so that it is handed the sender's name too.
class ListenFlow : public MessageActionFlow {
 protected:
  void SetUp() override {
    MessageActionFlow::SetUp();
    player = fs::path(Home()) / "player bin" / "sonareta";
    WriteFile(player, "#!/bin/sh\n"
                      "cp \"$1\" \"$0.mp3\"\n"
                      "printf '%s\\n' \"$@\" > \"$0.args.tmp\"\n"
                      "mv \"$0.args.tmp\" \"$0.args\"\n");
    fs::permissions(player, fs::perms::owner_all);
    WriteSetting("FOLIMO", "TOCADOR", player.string());
    WriteSetting("TECORA", "TEMPOESPERAPROGVOLTAR", "0");
    PushFocus(true);
    ConsolePumpMessages();
  }
  // Plays the part of the desktop and the user: the player's window takes the front once it
  // has run, the user comes back, then presses keys until the listening has ended.
  void listen(const std::string& file) {
    std::atomic<bool> done = false;
    std::thread user([&] {
      const auto args = player.string() + ".args";
      for (int i = 0; i < 300 && !fs::exists(args) && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      PushFocus(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      PushFocus(true);
      while (!done) {
        PressKey(SDLK_x);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    EXPECT_EQ(RunFlow([&] { ListenMessage(file); }), FlowReturned);
    done = true;
    user.join();
  }
  fs::path player;
};

TEST_F(ListenFlow, ThePlayerGetsTheSendersNameDecoded) {
  WriteFile(folder / "a.REC", MessageFileText("=?utf-8?B?w4FuZ2VsYQ==?= <angela@example.org>", "eu@example.org", {},
                                              SampleSound(), true));
  listen("a.REC");
  const std::string args = ReadFile(player.string() + ".args");
  EXPECT_EQ(args.substr(args.find('\n') + 1), "\xC3\x81ngela\n");  // as the player's command line holds it
}

TEST_F(ListenFlow, PlaysTheSoundInTheMediaProgramThenReadsTheNoteAndMarksItRead) {
  const std::string sound = SampleSound();
  WriteFile(folder / "Ana em 05-01-2026 - 09.05.REC",
            MessageFileText("Ana Lima <ana@example.org>", "eu@example.org",
                            {"Folimo de Ana", "Ol=E1, tudo bem?"}, sound, true));
  listen("Ana em 05-01-2026 - 09.05.REC");

  EXPECT_EQ(ReadFile(player.string() + ".mp3"), sound);
  const std::string args = ReadFile(player.string() + ".args");
  const std::string mp3 = args.substr(0, args.find('\n'));
  EXPECT_TRUE(mp3.ends_with(".mp3")) << args;
  EXPECT_EQ(args.substr(args.find('\n') + 1), "Ana Lima\n");
  EXPECT_FALSE(fs::exists(mp3));  // the temporary sound is gone once the user is back
  EXPECT_EQ(ScreenLine(21), "Folimo de Ana");
  EXPECT_EQ(ScreenLine(22), "Ol\xE1, tudo bem?");
  EXPECT_EQ(ConsoleGetWindow().top, 1);  // the whole screen again
  const auto said = saidTexts();
  EXPECT_NE(std::find(said.begin(), said.end(), "Ol\xE1, tudo bem?"), said.end());
  EXPECT_TRUE(fs::exists(folder / "Ana em 05-01-2026 - 09.05.LID"));
  EXPECT_FALSE(fs::exists(folder / "Ana em 05-01-2026 - 09.05.REC"));
}

// Under a heard message the screen review (Ctrl+Alt+F9) reads the note again without ending it;
// the next key ends it.
TEST_F(ListenFlow, TheNoteCanBeReviewedBeforeTheKeyThatEndsIt) {
  WriteFile(folder / "a.REC", MessageFileText("Ana <a@x.org>", "eu@x.org", {"Nota da Ana"}, {}, true));
  ClipboardSetText("");
  std::atomic<bool> reviewLeft = false, done = false;
  KeysOnDemand({press(SDLK_c, KMOD_CTRL), [&] {
                  PressKey(SDLK_ESCAPE);
                  reviewLeft = true;
                }});
  // Keys typed ahead of the note and of the review's end are dropped: each waits for its moment.
  std::thread user([&] {
    for (int i = 0; i < 500 && ScreenLine(21) != "Nota da Ana"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PressKey(SDLK_F9, KMOD_CTRL | KMOD_ALT);
    while (!done) {
      if (reviewLeft) PressKey(SDLK_x);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_EQ(RunFlow([] { ListenMessage("a.REC"); }), FlowReturned);
  done = true;
  user.join();
  std::string copy;
  ASSERT_TRUE(ClipboardGetText(copy));
  EXPECT_EQ(copy.substr(20 * 82, 11), "Nota da Ana") << copy;
  EXPECT_TRUE(fs::exists(folder / "a.LID"));
}

TEST_F(ListenFlow, ASentMessageIsReadBackThoughItBeginsWithTheEnvelope) {
  WriteFile(folder / "Bia em 05-01-2026 - 09.05.ENV",
            MessageFileText("Eu <eu@example.org>", "Bia <bia@example.org>", {"Oi Bia"}, "abc", false));
  listen("Bia em 05-01-2026 - 09.05.ENV");
  EXPECT_EQ(ReadFile(player.string() + ".mp3"), "abc");
  EXPECT_EQ(ScreenLine(21), "Oi Bia");
  EXPECT_TRUE(fs::exists(folder / "Bia em 05-01-2026 - 09.05.ENV"));
}

TEST_F(ListenFlow, WithoutSoundOnlyTheTextIsReadAndWithNeitherOnlyTheMarkChanges) {
  WriteFile(folder / "a.REC", MessageFileText("Ana <a@x.org>", "eu@x.org", {"Apenas texto"}, {}, true));
  listen("a.REC");
  EXPECT_FALSE(fs::exists(player.string() + ".args"));
  EXPECT_EQ(ScreenLine(21), "Apenas texto");
  EXPECT_TRUE(fs::exists(folder / "a.LID"));

  WriteFile(folder / "b.REC", "no parts here\r\n\r\nat all\r\n.\r\n");
  SpeechTraceStart();
  EXPECT_EQ(RunFlow([] { ListenMessage("b.REC"); }), FlowReturned);
  EXPECT_TRUE(saidTexts().empty());
  EXPECT_TRUE(fs::exists(folder / "b.LID"));
}

TEST_F(ListenFlow, ADamagedSoundIsSaidAndNothingIsStarted) {
  std::string text = MessageFileText("Ana <a@x.org>", "eu@x.org", {}, "abcdef", true);
  text.replace(text.find("YWJjZGVm"), 8, "YW*jZ!Vm");
  WriteFile(folder / "a.REC", text);
  EXPECT_EQ(RunFlow([] { ListenMessage("a.REC"); }), FlowReturned);
  EXPECT_EQ(timesSaid("FLSOMINV"), 1);
  EXPECT_FALSE(fs::exists(player.string() + ".args"));
}

TEST_F(ListenFlow, AMediaProgramThatCannotStartIsSaidAtOnce) {
  WriteSetting("FOLIMO", "TOCADOR", (fs::path(Home()) / "no such player").string());
  WriteFile(folder / "a.LID", MessageFileText("Ana <a@x.org>", "eu@x.org", {}, "abc", true));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunFlow([] { ListenMessage("a.LID"); }), FlowReturned);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(timesSaid("FLSEMPRG"), 1);
}

class SaveFlow : public MessageActionFlow {
 protected:
  void SetUp() override {
    MessageActionFlow::SetUp();
    WriteFile(folder / "a.LID", MessageFileText("Ana <a@x.org>", "eu@x.org", {"oi"}, SampleSound(), true));
  }
  int save(std::vector<std::function<void()>> keys, const char* file = "a.LID") {
    KeysOnDemand(std::move(keys));
    return RunFlow([file] { SaveMessageSound(file); });
  }
};

TEST_F(SaveFlow, NamesGetMp3AddedUnlessTheyEndSoInAnyCase) {
  EXPECT_EQ(save({type("meu som"), press(SDLK_RETURN)}), FlowReturned);
  EXPECT_EQ(ReadFile(folder / "meu som.MP3"), SampleSound());
  EXPECT_EQ(save({type("outro.mP3"), press(SDLK_RETURN)}), FlowReturned);
  EXPECT_EQ(ReadFile(folder / "outro.mP3"), SampleSound());
  EXPECT_EQ(timesSaid("FLQNOMEC"), 2);
  EXPECT_EQ(timesSaid("FLOK"), 2);
  // Only the two sounds were added beside the message; nothing half-written is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(SaveFlow, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  WriteFile(folder / "som.MP3", "old");
  EXPECT_EQ(save({type("som"), press(SDLK_RETURN), type("N")}), FlowReturned);
  EXPECT_EQ(ReadFile(folder / "som.MP3"), "old");
  EXPECT_EQ(timesSaid("FLJAEXIS"), 1);
  EXPECT_EQ(timesSaid("FLDESIST"), 1);
  EXPECT_EQ(save({type("som"), press(SDLK_RETURN), type("s")}), FlowReturned);
  EXPECT_EQ(ReadFile(folder / "som.MP3"), SampleSound());
}

// A 50 MB attachment (some 68 MB of base64 lines) is saved whole, byte for byte.
TEST_F(SaveFlow, AFiftyMegabyteSoundIsSavedWhole) {
  std::string sound(50u << 20, '\0');
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<char>((i * 2654435761u) >> 13);
  WriteFile(folder / "grande.LID", MessageFileText("Ana <a@x.org>", "eu@x.org", {"oi"}, sound, true));
  EXPECT_EQ(save({type("grande"), press(SDLK_RETURN)}, "grande.LID"), FlowReturned);
  EXPECT_TRUE(ReadFile(folder / "grande.MP3") == sound);
  EXPECT_EQ(timesSaid("FLOK"), 1);
}

TEST_F(SaveFlow, RefusalsAndFailuresAreSaidAndWriteNothing) {
  // Esc at the name gives up.
  EXPECT_EQ(save({type("x"), press(SDLK_ESCAPE)}), FlowReturned);
  EXPECT_EQ(timesSaid("FLDESIST"), 1);
  // A folder that does not exist, and a name that a folder holds already.
  EXPECT_EQ(save({type("/nowhere/at/all/som"), press(SDLK_RETURN)}), FlowReturned);
  fs::create_directories(folder / "pasta.MP3" / "dentro");
  EXPECT_EQ(save({type("pasta"), press(SDLK_RETURN)}), FlowReturned);
  EXPECT_TRUE(fs::exists(folder / "pasta.MP3" / "dentro"));
  fs::remove_all(folder / "pasta.MP3");
  EXPECT_EQ(timesSaid("FLERRGRV"), 2);
  // No audio part.
  WriteFile(folder / "t.LID", MessageFileText("Ana <a@x.org>", "eu@x.org", {"oi"}, {}, true));
  EXPECT_EQ(save({}, "t.LID"), FlowReturned);
  EXPECT_EQ(timesSaid("FLSEMAUD"), 1);
  // Base64 that is not: decoding fails.
  std::string text = MessageFileText("Ana <a@x.org>", "eu@x.org", {}, "abcdef", true);
  text.replace(text.find("YWJjZGVm"), 8, "YWJj=GVm");
  WriteFile(folder / "d.LID", text);
  EXPECT_EQ(save({type("d"), press(SDLK_RETURN)}, "d.LID"), FlowReturned);
  EXPECT_EQ(timesSaid("FLERRGRV"), 3);
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + "|";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << names;
}

TEST_F(MessageActionFlow, ViewingShowsTheDecodedNoteInTheEditorAndMarksItRead) {
  WriteFile(folder / "a.REC", MessageFileText("Ana <a@x.org>", "eu@x.org",
                                              {"Ol=E1, Bia", "segunda linha"}, "som", true));
  std::string screen;
  KeysOnDemand({[&] {
                  for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
                  PressKey(SDLK_ESCAPE);
                },
                type("S")});
  EXPECT_EQ(RunFlow([] { ViewMessageText("a.REC"); }), FlowReturned);
  EXPECT_NE(screen.find("Ol\xE1, Bia"), std::string::npos) << screen;
  EXPECT_NE(screen.find("segunda linha"), std::string::npos) << screen;
  EXPECT_EQ(timesSaid("FLFEDESC"), 1);
  EXPECT_TRUE(fs::exists(folder / "a.LID"));

  // Without a text part nothing is shown, but the mark is set all the same.
  WriteFile(folder / "b.REC", MessageFileText("Ana <a@x.org>", "eu@x.org", {}, "som", true));
  EXPECT_EQ(RunFlow([] { ViewMessageText("b.REC"); }), FlowReturned);
  EXPECT_EQ(timesSaid("FLFEDESC"), 1);
  EXPECT_TRUE(fs::exists(folder / "b.LID"));
}

// The reply goes to the whole From value, said as it reads and decoded when a phone encoded it
// (UTF-8, folded), the file named after its name; the name goes out encoded again.
TEST_F(MessageActionFlow, ReplyGoesToTheWholeFromValueAndTheFileIsNamedAfterItsName) {
  const struct {
    std::string from, said, fileStart, rcpt, to;
  } cases[] = {
      {"Ana Lima <ana@x.org>", "Ana Lima <ana@x.org>", "Ana Lima em ", "<ana@x.org>", "Ana Lima <ana@x.org>"},
      {"=?UTF-8?Q?Jo=C3=A3o_da?=\r\n =?UTF-8?Q?_Concei=C3=A7=C3=A3o?= <joao@x.org>",
       "Jo\xE3o da Concei\xE7\xE3o <joao@x.org>", "Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o em ", "<joao@x.org>",
       "=?windows-1252?Q?Jo=E3o?= da =?windows-1252?Q?Concei=E7=E3o?= <joao@x.org>"},
  };
  AccountSettings().smtpHost = "127.0.0.1";
  AccountSettings().smtpPort = 1;  // nothing listens: the reply stays pending
  long replies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    WriteFile(folder / "a.LID", MessageFileText(c.from, "eu@x.org", {"oi"}, "som", true));
    // A typed reply: the note, Esc and S end the editor, S sends, Enter after the failure.
    KeysOnDemand({type("N"), type("ola"), press(SDLK_ESCAPE), type("S"), type("S"),
                  press(SDLK_RETURN), press(SDLK_RETURN)});
    const std::size_t heard = saidTexts().size();
    EXPECT_EQ(RunFlow([] { ReplyToMessage("a.LID"); }), FlowReturned);
    const auto said = saidTexts();
    const auto to = std::find(said.begin() + static_cast<std::ptrdiff_t>(heard), said.end(), MessageText("FLRESPA"));
    ASSERT_LT(to + 1, said.end());
    EXPECT_EQ(to[1], c.said);
    EXPECT_EQ(timesSaid("FLFALGRV"), ++replies);
    const std::vector<fs::path> pending = pendingFiles();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].filename().string().starts_with(c.fileStart)) << pending[0];
    const std::string sent = ReadFile(pending[0]);
    EXPECT_NE(sent.find("RCPT TO:" + c.rcpt + "\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nTo: " + c.to + "\r\n"), std::string::npos) << sent;
    EXPECT_TRUE(fs::exists(folder / "a.LID"));  // replying leaves the read mark as it was
    fs::remove(pending[0]);
  }
}

TEST_F(MessageActionFlow, DeleteAsksAndSaysTheName) {
  WriteFile(folder / "a.LID", "x");
  KeysOnDemand({type("N"), type("S")});
  EXPECT_EQ(RunFlow([] { DeleteMessage("a.LID"); }), FlowReturned);
  EXPECT_TRUE(fs::exists(folder / "a.LID"));
  EXPECT_EQ(RunFlow([] { DeleteMessage("a.LID"); }), FlowReturned);
  EXPECT_FALSE(fs::exists(folder / "a.LID"));
  EXPECT_EQ(RunFlow([] { DeleteMessage(""); }), FlowReturned);  // nothing is asked
  EXPECT_EQ(timesSaid("FLCNFREM"), 2);
  const auto said = saidTexts();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[said.size() - 2], MessageText("FLREMOVI"));
  EXPECT_EQ(said.back(), "a.LID");
}

}  // namespace
