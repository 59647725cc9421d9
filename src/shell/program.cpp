#include "shell/program.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "mail/channel.h"
#include "mail/trace.h"
#include "platform/files.h"
#include "platform/folder_index.h"
#include "platform/jpeg.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/browse.h"
#include "shell/catalogue.h"
#include "shell/compose_spoken.h"
#include "shell/compose_text.h"
#include "shell/counts.h"
#include "shell/monitor.h"
#include "shell/pending.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "tradutor/load_trace.h"
#include "tradutor/portug/prosody.h"
#include "widgets/form.h"
#include "widgets/popup.h"
#include "widgets/screen_review.h"


namespace {

constexpr std::string_view DefaultSoundFolder = "c:\\kalimu\\som\\folimo";
// The options, in the order they are listed and offered; item n of the main menu's popup
// stands for character n of PopupKeys.
constexpr const char* OptionKeys[] = {"FLOP_R", "FLOP_T", "FLOP_F", "FLOP_M",
                                      "FLOP_Q", "FLOP_C", "FLOP_ESC"};
constexpr std::string_view PopupKeys = "RTFMQC\x1b";
static_assert(std::size(OptionKeys) == PopupKeys.size());
constexpr int FormLabelWidth = 24;

void writeLoadTrace(std::string_view line) { TraceNote(line); }

// While the trace is on, what the voices' loaders left out of their files (kept since the start)
// is written in it too, above the word that it is on.
void toggleDebugTrace() {
  DebugTrace = !DebugTrace;
  LoadTraceSetSink(DebugTrace ? writeLoadTrace : nullptr);
  SayMessage(DebugTrace ? "FLDEBUGL" : "FLDEBUGD", 2);
}

// The single-key commands of the main menu, after a..z were made upper case. Each flow runs to
// its end and returns to the menu.
struct MenuCommand {
  std::uint8_t key;
  void (*run)();
};
constexpr MenuCommand MenuCommands[] = {
    {'R', [] { ComposeSpoken({}); }},
    {'T', [] { ComposeText({}); }},
    {'F', BrowseMenu},
    {'M', MonitorMailbox},
    {'Q', ShowMessageCounts},
    {'C', ConfigMenu},
    {'D', toggleDebugTrace},
};

// The Portuguese voice's configuration errors, shown as the program's error boxes: the message
// is written and spoken, then the program waits for Enter (or Esc).
void showVoiceErrorBox(std::string_view message) {
  SpeakWriteLn(message);
  for (;;) {
    std::uint8_t key = ConsoleReadKey();
    if (key == 0) {
      ConsoleReadKey();  // the code of an extended key
      continue;
    }
    if (key == 13 || key == 27) break;
  }
}

bool confirmEnd() {
  SayMessage("FLCNFFIM", 0);
  std::uint8_t character = 0;
  std::uint8_t extended = 0;
  ReadKeySpoken(character, extended);
  ConsoleWriteLn();
  return character == 'S' || character == 's';
}

// Parameters are one text as on a command line: blanks separate the arguments and double quotes
// group blanks into one argument.
std::vector<std::string> splitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(Utf8FromCp1252(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(Utf8FromCp1252(current));
  return arguments;
}

}  // namespace

void ProgramStart() {
  DebugTrace = false;
  FolderIndexStart();  // new names in a large message folder cost no reading of it
  std::string soundFolder = SuiteIniRead("FOLIMO", "DIRFOLIMO");
  if (soundFolder.empty()) soundFolder = DefaultSoundFolder;
  ProsodySetMessageBox(showVoiceErrorBox);
  if (!FileExists(SuiteIniPath())) WriteNewUserSettings();  // the first run of a new user
  SpeechInit(0, soundFolder);

  ConsoleClearScreen();
  ConsoleSetTitle("Folimo Kel - v." + std::string(ProgramVersion));
  ShowPicture("folimo.jpg");

  ConsoleSetBackColor(1);
  SayMessage("FLINIC", 0);
  SpeakWriteLn(ProgramVersion);
  ConsoleWriteLn();
  ConsoleSetBackColor(0);

  if (!NetStartup()) {
    SayMessage("FLERRCOM", 1);
    ProgramFinish();
  }
  FormSetLabelWidth(FormLabelWidth);
  ConsoleSetReviewHandler(ScreenReview);  // "Aperte enter..." lets the screen be read again
  MonitorIntervalMs = 60000;
  LoadSettings("FOLIMO");
  Account& account = AccountSettings();
  NameUnknownUser();
  CreateMissingMessageDirectory();
  if (!EnterMessageDirectory(account.messageDir)) {
    SayMessage("FLDIRNAO", 2);
  } else {
    FileRemoveLeftDrafts(NativePath("."));  // parts of messages a killed run was writing
  }
}

void MainMenu() {
  ConsoleClearScreen();
  ShowHeader(true);
  for (;;) {
    ShowHeader(false);
    SpeechBeep();
    ConsoleSetBackColor(1);
    SayMessage("FLOPCAO", 0);
    ConsoleSetBackColor(0);
    ConsoleClearToEol();
    std::uint8_t key = 0;
    std::uint8_t extended = 0;
    ReadKeySpoken(key, extended);
    ConsoleWriteLn();
    ClearBelowCursor();
    if (key == 0 && (extended == ExtendedF1 || extended == ExtendedF9)) {
      ShowMainOptions();
      key = ' ';
    }
    if (key == 0 && (extended == ExtendedUp || extended == ExtendedDown)) key = static_cast<std::uint8_t>(MainPopupMenu());
    if (key == ' ') continue;
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
    if (key == KeyByteEscape) {
      if (confirmEnd()) break;
      continue;
    }
    const MenuCommand* command = nullptr;
    if (key != 0) {
      for (const MenuCommand& candidate : MenuCommands) {
        if (candidate.key == key) command = &candidate;
      }
    }
    if (command) {
      command->run();
    } else {
      SayMessage("FLOPINV", 1);
    }
  }
  ConsoleWriteLn();
}

void ProgramFinish() {
  if (CountFiles(PendingExtension) > 0) {
    SayMessage("FLENVPEN", 2);
    SendPendingMessages();
  }
  NetCleanup();
  if (const int pending = CountFiles(PendingExtension); pending > 0) {
    SpeakNumber(pending);
    SayMessage("FLHAPEND", 0);
    ConsoleWriteLn();
  }
  ConsoleGotoXY(1, 25);
  SayMessage("FLFIM", 0);
  ConsoleDelay(2000);
  while (SpeechBusy()) ConsoleDelay(10);
  ConsoleClose();
}

void ShowMainOptions() {
  ClearBelowCursor();
  ConsoleWriteLn();
  SayMessage("FLOPSAO", 1);
  const char* last = OptionKeys[std::size(OptionKeys) - 1];
  for (const char* key : OptionKeys) SayMessage(key, key == last ? 2 : 1);
}

char MainPopupMenu() {
  PopupOpen(ConsoleWhereX(), ConsoleWhereY(), 50, static_cast<int>(PopupKeys.size()), 4);
  for (const char* key : OptionKeys) MenuAddMessage(key);
  const int chosen = PopupRun();
  return chosen < 1 ? ' ' : PopupKeys[static_cast<std::size_t>(chosen - 1)];
}

void ShowPicture(std::string_view fileName) {
  JpegPicture picture;  // a missing file is no picture: nothing is drawn
  if (!JpegDecodeFile(NativeReadPath(fileName), picture)) return;
  // The last column and the last row are left out of the copy.
  const int width = picture.width - 1;
  const int height = picture.height - 1;
  if (width < 1 || height < 1) return;
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {
    const auto* from = picture.rgb.data() + static_cast<std::size_t>(row) * picture.width * 3;
    std::copy(from, from + width * 3, shown.data() + static_cast<std::size_t>(row) * width * 3);
  }
  ConsoleDrawPicture(shown.data(), width, height, ConsolePixelWidth() - 2 * picture.width - 50, 30);
}

int RunProgram(std::string_view program, std::string_view directory, std::string_view parameters,
               int /*showMode: windows here have no start-up show state*/) {
  std::string_view path = TrimBlanks(program);
  std::string allParameters(parameters);
  if (path.size() > 1 && path.front() == '"') {
    const auto closing = path.find('"', 1);
    if (closing != std::string_view::npos) {
      const std::string_view options = TrimBlanks(path.substr(closing + 1));
      if (!options.empty()) {
        allParameters = std::string(options) + (parameters.empty() ? "" : " ") + allParameters;
      }
      path = path.substr(1, closing - 1);
    }
  }
  const std::string folder = directory.empty() ? std::string() : NativePath(directory);
  return ProcessStart(NativeProgramPath(path), splitArguments(allParameters), folder);
}

int ProgramReturnPause() {
  const std::optional<int> pause = SuiteIniReadNumber("TECORA", "TEMPOESPERAPROGVOLTAR");
  return pause && *pause >= 0 && *pause <= 1000 ? *pause : 1000;
}

void WaitProgramReturn() {
  // The started program gets up to 5 s to come to the front.
  for (int step = 0; step < 50; ++step) {
    ConsoleDelay(100);
    if (!ConsoleHasFocus()) break;
  }
  while (!ConsoleHasFocus()) ConsoleDelay(100);
  ConsoleDelay(static_cast<unsigned>(ProgramReturnPause()));
}
