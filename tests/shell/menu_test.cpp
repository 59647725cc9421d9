#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "mail/channel.h"
#include "mail/trace.h"
#include "platform/clipboard.h"
#include "platform/paths.h"
#include "platform/audio_out.h"
#include "shell/catalogue.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "tradutor/load_trace.h"
#include "support/flow.h"
#include "support/heard.h"

namespace fs = std::filesystem;

namespace {

// What the user heard: prompts from their recordings, other texts from the voice.
std::vector<std::string> saidTexts() { return HeardTexts(); }

long timesSaid(std::string_view key) { return TimesPromptPlayed(key); }

class MainMenuFlow : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    AudioOutUseInstant(true);  // what is said is read from the trace, not waited for
    ProgramStart();
    SpeechTraceStart();
  }
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
};

auto press(SDL_Keycode key, unsigned modifiers = KMOD_NONE) {
  return [=] { PressKey(key, modifiers); };
}
auto type(std::string utf8) {
  return [=] { TypeText(utf8); };
}

TEST_F(MainMenuFlow, StartsWithTitleHeaderAndPrompt) {
  std::vector<std::string> screen;
  KeysOnDemand({[&] {
                  for (int row = 1; row <= 6; ++row) screen.push_back(ScreenLine(row));
                  PressKey(SDLK_ESCAPE);
                },
                type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  EXPECT_EQ(ConsoleTitle(), "Folimo Kel Desconhecido");
  ASSERT_EQ(screen.size(), 6u);
  EXPECT_EQ(screen[0], "Folimo Kel - vers\xE3o 1.1");
  EXPECT_EQ(screen[1], "");
  EXPECT_EQ(screen[2], "Usu\xE1rio atual: Desconhecido");
  EXPECT_EQ(screen[3], "");
  EXPECT_EQ(screen[4], "Op\xE7\xE3o de folimo:");
  EXPECT_EQ(timesSaid("FLUSUATU"), 1);  // the user is announced once, not on every pass
}

// Counted, not timed: once the greeting is over and the idle sound device has been closed, the
// program waiting at the main menu is not woken at all until the user's key comes.
TEST_F(MainMenuFlow, WaitingAtTheMenuNothingWakesTheProgram) {
  unsigned long settled = 0, idle = 0;
  std::thread user;
  KeysOnDemand({[&] {
                  user = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::seconds(4));  // the device closes after 2 s
                    settled = ConsoleWakeups();
                    std::this_thread::sleep_for(std::chrono::seconds(3));
                    idle = ConsoleWakeups() - settled;
                    PressKey(SDLK_ESCAPE);
                  });
                },
                type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  user.join();
  EXPECT_GT(settled, 0u);
  EXPECT_EQ(idle, 0u);
  EXPECT_EQ(timesSaid("FLCNFFIM"), 1) << "the key that ended the idle wait was read";
}

// The name typed at C is the one the header and the window title show from the next prompt on.
TEST_F(MainMenuFlow, TheUserNameSetAtCShowsAtOnce) {
  std::vector<std::string> titles, headers;
  // Each look is taken at the main menu's prompt, then the next key is pressed there.
  const auto lookThen = [&](std::function<void()> next) {
    return [&titles, &headers, next] {
      titles.push_back(ConsoleTitle());
      headers.push_back(ScreenLine(3));
      next();
    };
  };
  // C, C, N (own account), the name, Esc (the rest as loaded), Enter (no password).
  KeysOnDemand({type("c"), type("c"), type("n"), press(SDLK_ESCAPE), press(SDLK_RETURN),
                lookThen(type("c")), type("c"), type("n"), type("Maria"), press(SDLK_ESCAPE),
                press(SDLK_RETURN), lookThen(press(SDLK_ESCAPE)), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Folimo Kel Desconhecido");  // a name left empty still shows as unknown
  EXPECT_EQ(headers[0], "Usu\xE1rio atual: Desconhecido");
  EXPECT_EQ(titles[1], "Folimo Kel Maria");
  EXPECT_EQ(headers[1], "Usu\xE1rio atual: Maria");
}

TEST_F(MainMenuFlow, EscapeAsksAndOnlySEnds) {
  // N, Esc and an extended key all go back to the menu; a lower-case s ends it.
  KeysOnDemand({press(SDLK_ESCAPE), type("N"), press(SDLK_ESCAPE), press(SDLK_ESCAPE),
                press(SDLK_ESCAPE), press(SDLK_F1), press(SDLK_ESCAPE), type("s")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLCNFFIM"), 4);
  EXPECT_EQ(timesSaid("FLOPINV"), 0);
  EXPECT_EQ(timesSaid("FLOPSAO"), 0);  // the F1 that answered the question did not list options
}

TEST_F(MainMenuFlow, EscapeThenSEndsTheProgramWithTheGoodbyeOnRow25) {
  KeysOnDemand({press(SDLK_ESCAPE), type("S")});
  EXPECT_EQ(RunFlow([] {
              MainMenu();
              ProgramFinish();
            }),
            0);
  EXPECT_EQ(ScreenLine(25), "Fim do Folimo Kel");
  EXPECT_EQ(saidTexts().back(), "Fim do Folimo Kel");
}

TEST_F(MainMenuFlow, KeysThatAreNoCommandSayInvalidOption) {
  // Letters, digits, an accented letter (never upper-cased), Enter, an extended key; the space
  // is silent.
  KeysOnDemand({type("x"), type("1"), type("\xC3\xA9"), press(SDLK_RETURN), press(SDLK_F2),
                type(" "), press(SDLK_ESCAPE), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLOPINV"), 5);
}

TEST_F(MainMenuFlow, LowerCaseLettersRunTheirCommands) {
  // Without a message directory, the monitor (M) and the count (Q) each say so and return: a
  // folder under a file cannot be made.
  std::ofstream(fs::path(Home()) / "root" / "blocked") << "x";
  AccountSettings().messageDir = "c:\\blocked\\folimos";
  KeysOnDemand({type("m"), type("q"), press(SDLK_ESCAPE), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLDIRNAO"), 2);
  EXPECT_EQ(timesSaid("FLOPINV"), 0);
}

TEST_F(MainMenuFlow, DTogglesTheTraceInEitherCase) {
  ASSERT_FALSE(DebugTrace);
  LoadTraceWrite("portug.exc: 3 lines skipped");  // a voice file's summary from the start
  static std::string screen;  // as "Debug ligado" is said
  screen.clear();
  SpeechTraceWatch([](std::string_view entry) {
    if (entry != "sound FLDEBUGL" && entry != "text Debug ligado") return;
    for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
  });
  std::vector<bool> seen;
  KeysOnDemand({type("D"), [&] {
                  seen.push_back(DebugTrace);
                  TypeText("d");
                },
                [&] {
                  seen.push_back(DebugTrace);
                  PressKey(SDLK_ESCAPE);
                },
                type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  SpeechTraceWatch(nullptr);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_NE(screen.find("---portug.exc: 3 lines skipped"), std::string::npos) << screen;
  const std::vector<std::string> texts = saidTexts();
  const auto on = std::find(texts.begin(), texts.end(), "Debug ligado");
  ASSERT_NE(on, texts.end());
  EXPECT_NE(std::find(on, texts.end(), "Debug desligado"), texts.end());
  EXPECT_EQ(timesSaid("FLOPINV"), 0);
}

TEST_F(MainMenuFlow, F9ListsTheOptionsExactlyAsF1) {
  std::vector<std::string> screenAfterF1;
  std::vector<std::string> afterF1;
  KeysOnDemand({press(SDLK_F1), [&] {
                  afterF1 = saidTexts();
                  SpeechTraceStart();
                  PressKey(SDLK_F9);
                },
                press(SDLK_ESCAPE), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  std::vector<std::string> options;
  for (const char* key : {"FLOPSAO", "FLOP_R", "FLOP_T", "FLOP_F", "FLOP_M", "FLOP_Q", "FLOP_C",
                          "FLOP_ESC"}) {
    options.push_back(MessageText(key));
  }
  const auto inOrder = [&](const std::vector<std::string>& texts) {
    return std::search(texts.begin(), texts.end(), options.begin(), options.end()) != texts.end();
  };
  EXPECT_TRUE(inOrder(afterF1));
  EXPECT_TRUE(inOrder(saidTexts()));
  EXPECT_EQ(timesSaid("FLOPINV"), 0);
}

TEST_F(MainMenuFlow, ArrowsOfferTheOptionsAsAPopup) {
  // Down opens the popup over the prompt; Esc closes it with no command and no complaint; Up
  // opens it again and End, Enter take its last item, Esc, as if typed: the end is asked.
  std::string screen;
  KeysOnDemand({press(SDLK_DOWN), [&] {
                  for (int row = 1; row <= 25; ++row) screen += ScreenLine(row) + "\n";
                  PressKey(SDLK_ESCAPE);
                },
                press(SDLK_UP), press(SDLK_END), press(SDLK_RETURN), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  for (const char* key : {"FLOP_R", "FLOP_Q", "FLOP_ESC"}) {
    EXPECT_NE(screen.find(MessageText(key)), std::string::npos) << key << " in\n" << screen;
  }
  EXPECT_EQ(timesSaid("FLOPINV"), 0);
  EXPECT_EQ(timesSaid("FLCNFFIM"), 1);
}

class FinishFlow : public FlowTest {
 protected:
  void TearDown() override {
    SpeechTraceStop();
    SpeechDone();
    FlowTest::TearDown();
  }
  // The default message directory with the given files, made before the program starts.
  void startWithMessages(std::initializer_list<const char*> names) {
    const fs::path folder = fs::path(Home()) / "root" / "kalimu" / "folimos";
    fs::create_directories(folder);
    for (const char* name : names) std::ofstream(folder / name) << "x\r\n";
    AudioOutUseInstant(true);
    ProgramStart();
    SpeechTraceStart();
  }
};

TEST_F(FinishFlow, PendingMessagesLeftAreCountedBeforeTheGoodbye) {
  startWithMessages({"a.CPR", "b.cpr", "c.ENV", "d.REC"});
  EXPECT_EQ(RunFlow([] { ProgramFinish(); }), 0);
  const std::vector<std::string> texts = saidTexts();
  const auto count = std::find(texts.begin(), texts.end(), "2");
  ASSERT_NE(count, texts.end());
  ASSERT_NE(count + 1, texts.end());
  EXPECT_EQ(count[1], " folimos pendentes para envio");
  // They were tried first (and failed: no server is configured).
  EXPECT_LT(std::find(texts.begin(), texts.end(), MessageText("FLENVPEN")), count);
  EXPECT_EQ(texts.back(), "Fim do Folimo Kel");
  EXPECT_EQ(ScreenLine(25), "Fim do Folimo Kel");
}

TEST_F(FinishFlow, NothingIsSaidAboutPendingMessagesWhenThereAreNone) {
  startWithMessages({"c.ENV", "d.REC", "e.LID"});
  EXPECT_EQ(RunFlow([] { ProgramFinish(); }), 0);
  EXPECT_EQ(timesSaid("FLHAPEND"), 0);
  EXPECT_EQ(saidTexts(), std::vector<std::string>{"Fim do Folimo Kel"});
}

class ProgramReturnFlow : public FlowTest {};

TEST_F(ProgramReturnFlow, WaitsForTheWindowToComeBackThenPauses) {
  WriteSetting("TECORA", "TEMPOESPERAPROGVOLTAR", "300");
  PushFocus(true);
  ConsolePumpMessages();
  ASSERT_TRUE(ConsoleHasFocus());
  PushFocus(false);  // the started program takes the front
  std::thread user([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    PushFocus(true);  // and the user comes back
  });
  const auto start = std::chrono::steady_clock::now();
  WaitProgramReturn();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start).count();
  user.join();
  EXPECT_TRUE(ConsoleHasFocus());
  EXPECT_GE(waited, 600 + 300);
  EXPECT_LT(waited, 600 + 300 + 400);
}

class PictureFlow : public FlowTest {
 protected:
  // Where the built picture's top-left corner lands: right of the middle, 30 pixels down.
  static int pictureLeft() { return ConsolePixelWidth() - 2 * 128 - 50; }
};

TEST_F(PictureFlow, StartUpPictureIsDrawnTwiceItsSizeAtTheTopRight) {
  ConsoleClearScreen();
  ShowPicture("folimo.jpg");  // found in the installed data
  const Pixel field = WindowPixel(pictureLeft() + 4, 34);
  EXPECT_LT(field.red, 60);
  EXPECT_GT(field.blue, 70);
  const Pixel paper = WindowPixel(pictureLeft() + 2 * 40, 30 + 2 * 20);  // the envelope
  EXPECT_GT(paper.red, 200);
  EXPECT_EQ(WindowPixel(pictureLeft() - 2, 34), Pixel{});
  EXPECT_EQ(WindowPixel(pictureLeft() + 4, 27), Pixel{});
}

TEST_F(PictureFlow, APictureThatIsNotAJpegDrawsNothing) {
  ConsoleClearScreen();
  const fs::path fake = fs::path(Home()) / "fake.jpg";
  std::ofstream(fake) << "GIF89a this is not a JPEG";
  ShowPicture(fake.string());
  ShowPicture((fs::path(Home()) / "missing.jpg").string());
  for (int x = pictureLeft(); x < ConsolePixelWidth(); x += 7) {
    for (int y = 0; y < 240; y += 7) ASSERT_EQ(WindowPixel(x, y), Pixel{}) << x << "," << y;
  }
}

// A first run from an empty home: the start made the default message folder, so Q counts at once;
// a folder that goes missing later is made again, and the user hears so.
TEST_F(MainMenuFlow, FirstRunMakesTheMessageFolderSoQCountsAtOnce) {
  const fs::path folder = fs::path(Home()) / "root" / "kalimu" / "folimos";
  ASSERT_TRUE(fs::is_directory(folder));
  KeysOnDemand({type("q"), press(SDLK_RETURN), press(SDLK_ESCAPE), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  EXPECT_EQ(timesSaid("FLDIRNAO"), 0);
  EXPECT_EQ(timesSaid("FLEXISTM"), 1);

  fs::remove_all(folder);
  CreateMissingMessageDirectory();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(timesSaid("FLDIRCRI"), 1);
  CreateMissingMessageDirectory();  // there now: nothing more is said
  EXPECT_EQ(timesSaid("FLDIRCRI"), 1);
}

// At "Aperte enter..." the screen review (Ctrl+Alt+F9) reads the counts again; Enter still ends.
TEST_F(MainMenuFlow, TheCountsCanBeReviewedBeforeEnter) {
  ClipboardSetText("");
  KeysOnDemand({type("q"), press(SDLK_F9, KMOD_CTRL | KMOD_ALT), press(SDLK_c, KMOD_CTRL),
                press(SDLK_ESCAPE), press(SDLK_RETURN), press(SDLK_ESCAPE), type("S")});
  EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
  std::string copy;
  ASSERT_TRUE(ClipboardGetText(copy));
  EXPECT_NE(copy.find("0" + MessageText("FLNAOLID")), std::string::npos) << copy;
  EXPECT_NE(copy.find(MessageText("FLAPTENT")), std::string::npos) << copy;
  EXPECT_EQ(timesSaid("FLEXISTM"), 1);
}

// A new user (no settings file yet) starts with punctuation heard as pauses; someone who already
// has settings keeps the reading they had, every sign named.
class FirstRunFlow : public FlowTest {
 protected:
  void TearDown() override {
    SpeechDone();
    FlowTest::TearDown();
  }
};

TEST_F(FirstRunFlow, ANewUserHearsPunctuationAsPausesOthersKeepTheirReading) {
  ASSERT_FALSE(std::filesystem::exists(NativePath(SuiteIniPath())));
  ProgramStart();
  EXPECT_EQ(SuiteIniRead("TRADUTOR", "PONTUACAO"), "ALGUMA");
  EXPECT_EQ(SpeechPunctuationLevel(), PunctuationLevel::Some);
  SpeechDone();
  NetCleanup();  // the second start takes the sockets service again

  WriteSetting("TRADUTOR", "PONTUACAO", "");  // a settings file without the level
  ProgramStart();
  EXPECT_EQ(SuiteIniRead("TRADUTOR", "PONTUACAO"), "");
  EXPECT_EQ(SpeechPunctuationLevel(), PunctuationLevel::All);
}

// The review key works at every prompt that reads a key: the review reads the screen (here its
// copy), Esc leaves it, and the prompt is still waiting — the key is no answer to it.
TEST_F(MainMenuFlow, TheScreenCanBeReviewedAtEveryPrompt) {
  const auto review = [](std::vector<std::function<void()>> before, std::vector<std::function<void()>> after) {
    before.push_back(press(SDLK_F9, KMOD_CTRL | KMOD_ALT));
    before.push_back(press(SDLK_c, KMOD_CTRL));
    before.push_back(press(SDLK_ESCAPE));  // leaves the review
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  struct Case {
    const char* place;
    std::vector<std::function<void()>> keys;
    const char* shown;  // the prompt's catalogue key
  };
  const Case cases[] = {
      {"main menu", review({}, {press(SDLK_ESCAPE), type("S")}), "FLOPCAO"},
      {"configuration menu", review({type("c")}, {press(SDLK_ESCAPE), press(SDLK_ESCAPE), type("S")}),
       "FLOPCCNF"},
      {"yes or no", review({press(SDLK_ESCAPE)}, {type("S")}), "FLCNFFIM"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.place);
    ClipboardSetText("");
    SpeechTraceStop();
    SpeechTraceStart();
    KeysOnDemand(test.keys);
    EXPECT_EQ(RunFlow(MainMenu), FlowReturned);
    std::string copy;
    ASSERT_TRUE(ClipboardGetText(copy));
    std::string prompt = MessageText(test.shown);
    while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
    EXPECT_NE(copy.find(prompt), std::string::npos) << copy;
    EXPECT_EQ(timesSaid("FLOPINV"), 0);
  }
}

}  // namespace
