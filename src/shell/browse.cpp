#include "shell/browse.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "platform/scoped_switch.h"
#include "platform/text.h"
#include "shell/catalogue.h"
#include "shell/item_reading.h"
#include "shell/message_actions.h"
#include "shell/read_message.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "store/message_dir.h"
#include "store/message_file.h"
#include "store/message_name.h"
#include "widgets/line_editor.h"
#include "widgets/list.h"
#include "widgets/popup.h"

namespace {

// The browse menu's options, in the order they are listed and offered; popup item n stands for
// character n of BrowseKeys.
constexpr const char* BrowseOptionKeys[] = {"FLFOLTOD", "FLFOLNAO", "FLFOLIND",
                                            "FLFOLENV", "FLFOLPEN", "FLOP_ESC"};
constexpr std::string_view BrowseKeys = "TNIEP\x1b";
// Stops the build when an option is added to one list and not to the other; the order still has to
// be kept by hand.
static_assert(std::size(BrowseOptionKeys) == BrowseKeys.size());
// The commands on a chosen message, likewise.
constexpr const char* CommandKeys[] = {"FLFLEREC", "FLFTEXTO", "FLFAPAGA",
                                       "FLRESPON", "FLSALVAS", "FLOP_ESC"};
constexpr std::string_view CommandLetters = "LTARS\x1b";
static_assert(std::size(CommandKeys) == CommandLetters.size());

constexpr std::uint8_t ExtendedF7 = 65;
constexpr std::uint8_t KeyEnter = 13;
constexpr int PopupWidth = 50;
constexpr int CommandPopupColumn = 50, CommandPopupRow = 8, CommandPopupWidth = 30;
constexpr int PopupBackground = 4;
constexpr int ListBottom = 19, RuleRow = 20, ActionRow = 21;
constexpr std::uint8_t SortKey = 'O';

// While skimming, lists are by name once the sort key asked for it (for the rest of the run).
bool byName = false;

// Changes only a to z; digits, control keys and accented letters pass as they are.
std::uint8_t upperKey(std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}

// A popup of the catalogue items at (column, row); the letter of the chosen item, or a space.
std::uint8_t choose(int column, int row, int width, const char* const* items,
                    std::string_view letters) {
  PopupOpen(column, row, width, static_cast<int>(letters.size()), PopupBackground);
  for (std::size_t i = 0; i < letters.size(); ++i) MenuAddMessage(items[i]);
  const int chosen = PopupRun();
  // Popup items count from 1 and letters from 0, so choice 3 of the browse menu gives letter 2,
  // 'I'. The space for no choice matches no command and ends in the callers' default case.
  return chosen < 1 ? ' ' : static_cast<std::uint8_t>(letters[static_cast<std::size_t>(chosen - 1)]);
}

void showBrowseOptions() {
  ClearBelowCursor();
  ConsoleWriteLn();
  SayMessage("FLOPSAO", 1);
  // The last option gets two line ends, which leaves a blank line after the list.
  for (const char* key : BrowseOptionKeys) SayMessage(key, key == BrowseOptionKeys[5] ? 2 : 1);
}

enum class ListEnd { Stay, Leave, Reordered };

// Acts on the key that chose the file; answers whether browsing goes on. position steps back
// after a deletion so that the list stays on an item.
ListEnd act(std::uint8_t key, std::uint8_t extended, const std::string& file, int& position, bool skims) {
  if (key == 0) {
    if (extended == ExtendedF1) {
      for (const char* item : CommandKeys) {
        if (item != CommandKeys[5]) SayMessage(item, 1);
      }
      if (skims) SayMessage("FLORDENA", 1);
      return ListEnd::Stay;
    }
    if (extended == ExtendedF7) {
      key = 'A';
    } else if (extended == ExtendedF9) {
      key = choose(CommandPopupColumn, CommandPopupRow, CommandPopupWidth, CommandKeys,
                   CommandLetters);
    } else {
      return ListEnd::Stay;
    }
  }
  if (skims && upperKey(key) == SortKey) {
    byName = !byName;
    SayMessage(byName ? "FLORDNOM" : "FLORDDAT", -1);
    position = 1;
    return ListEnd::Reordered;
  }
  switch (upperKey(key)) {
    case KeyEnter:
    case 'L':
      ListenMessage(file);
      break;
    case 'T':
      ViewMessageText(file);
      break;
    case 'A':
      DeleteMessage(file);
      if (position > 1) --position;
      break;
    case 'R':
      ReplyToMessage(file);
      break;
    case 'S':
      SaveMessageSound(file);
      break;
    case KeyByteEscape:
      return ListEnd::Leave;
    default:
      SayMessage("FLOPINV", 0);
  }
  return ListEnd::Stay;
}

}  // namespace

// Each round draws the screen afresh and asks for one key; when a list ends, control comes back
// here for the next choice. Escape is the only way out.
void BrowseMenu() {
  for (;;) {
    ShowHeader(false);
    ConsoleSetBackColor(1);
    SayMessage("FLOPFOL", 0);
    ConsoleSetBackColor(0);
    ConsoleClearToEol();
    std::uint8_t key = 0;
    std::uint8_t extended = 0;
    ReadKeySpoken(key, extended);
    // Capitals only from here on, which is what the case labels expect.
    key = upperKey(key);
    ConsoleWriteLn();
    ClearBelowCursor();
    if (key == 0 && (extended == ExtendedF1 || extended == ExtendedF9)) {
      // Reads out the options, then goes round again to ask for a key.
      showBrowseOptions();
      continue;
    }
    if (key == 0 && (extended == ExtendedUp || extended == ExtendedDown)) {
      // The arrow keys offer the same options as a popup at the cursor; its letter then goes
      // through the switch like a typed one.
      key = choose(ConsoleWhereX(), ConsoleWhereY(), PopupWidth, BrowseOptionKeys, BrowseKeys);
    }
    switch (key) {
      case KeyByteEscape:
        return;
      case 'T':
        BrowseList(BrowseAll, {});
        break;
      case 'N':
        BrowseList(UnreadExtension, {});
        break;
      case 'I':
        BrowseByPerson();
        break;
      case 'E':
        BrowseList(SentExtension, {});
        break;
      case 'P':
        BrowseList(PendingExtension, {});
        break;
      default:
        SayMessage("FLOPINV", 1);
    }
  }
}

void BrowseByPerson() {
  // Checked before the question, so that nobody types a name for a directory that cannot be
  // opened. BrowseList enters it again for its own callers.
  if (!EnterMessageDirectory(AccountSettings().messageDir)) {
    SayMessage("FLDIRNAO", 2);
    return;
  }
  SayMessage("FLINFNOM", 1);
  const std::string text(TrimBlanks(ReadLineSpoken()));
  // Blanks alone count as giving up, since an empty filter would list every file.
  if (text.empty()) {
    SayMessage("FLDESIST", 1);
    return;
  }
  BrowseList(BrowseAll, text);
}

void BrowseList(std::string_view kind, std::string_view personFilter) {
  if (!EnterMessageDirectory(AccountSettings().messageDir)) {
    SayMessage("FLDIRNAO", 2);
    return;
  }
  const int left = ConsoleWhereX();
  const int top = ConsoleWhereY();
  int position = 1;
  bool quiet = false;  // after a reordering: the list again at once, no prompt
  for (bool first = true;; first = false) {
    const bool skims = ItemReadingSkims(SpeechPunctuationLevel());
    ShowHeader(false);
    ConsoleSetBackColor(5);
    if (!quiet) {
      // A recorded prompt plays while the folder is read: by person at 100 000 messages the
      // reading takes less than "Folheando..." lasts, so it adds no silence of its own. (A
      // prompt spoken by the voice keeps its own pace.)
      const std::string_view prompt = first ? "FLFOLHEN" : "FLCFOLHE";
      const ScopedSwitch inBackground(WaveNoWait, WaveSetNoWait, SoundKeyExists(prompt));
      SayMessage(prompt, 1);
    }
    ConsoleSetBackColor(0);
    ConsoleGotoXY(1, RuleRow);
    ConsoleWrite(std::string(ConsoleColumns, '-'));
    ConsoleGotoXY(left, top);

    std::vector<std::string> names = MessageFileNames(kind);
    if (!personFilter.empty()) {
      std::erase_if(names, [&](const std::string& name) { return !MatchesPerson(name, personFilter); });
    }
    if (skims && byName) {
      MessageNamesByName(names);
    } else if (skims) {
      MessageNamesNewestFirst(names);
    }
    ListOpen(left, top, ConsoleColumns, ListBottom);
    for (const std::string& name : names) ListAdd(name);
    const std::size_t count = names.size();
    std::vector<std::string>().swap(names);
    while (WaveBusy()) ConsoleWaitMessage();  // the list takes keys once the prompt has ended
    if (skims) {
      ListSetItemSpeaker(ItemReadingSpeak);
      if (first || count == 0) ItemReadingSayCount(count);
    }
    std::uint8_t key = 0;
    std::uint8_t extended = 0;
    const bool chosen = ListRun(position, position, key, extended, skims && count > 0);
    std::string file;
    bool marked = false;
    ListItem(position, file, marked);
    ListClose();

    ConsoleGotoXY(1, ActionRow);
    ClearBelowCursor();
    if (SpeechBusy()) SpeechStop();
    if (!chosen) return;
    const ListEnd end = act(key, extended, file, position, skims);
    if (end == ListEnd::Leave) return;
    quiet = end == ListEnd::Reordered;
    if (!quiet) PlaySoundKeyIfPresent("FLCNTFOL");
  }
}
