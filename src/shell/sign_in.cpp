#include "shell/sign_in.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/keyboard.h"
#include "console/window.h"
#include "mail/presets.h"
#include "platform/text.h"
#include "shell/catalogue.h"
#include "shell/hidden_line.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "widgets/line_editor.h"

namespace {

constexpr std::uint8_t KeyEnter = 13;

// What the window says when it gets the focus back while the sign-in waits for the user (who
// was in the browser); the slot's previous holder still runs first.
std::string_view standingKey;
FocusHandler previousFocusHandler = nullptr;

void sayWhereItStands(bool gained, bool buttonHeld) {
  if (previousFocusHandler != nullptr) previousFocusHandler(gained, buttonHeld);
  if (!gained || standingKey.empty()) return;
  SpeechStopTwice();
  SpeakText(MessageText(standingKey));
}

class FocusReport {
 public:
  explicit FocusReport(std::string_view key) {
    previousFocusHandler = ConsoleGetFocusHandler();
    standingKey = key;
    ConsoleSetFocusHandler(sayWhereItStands);
  }
  ~FocusReport() {
    ConsoleSetFocusHandler(previousFocusHandler);
    standingKey = {};
  }
  FocusReport(const FocusReport&) = delete;
  FocusReport& operator=(const FocusReport&) = delete;
};

// The address as it is stored, asked until it is one; nothing when the user leaves (Esc, or an
// empty line).
std::optional<std::string> askAddress() {
  for (;;) {
    SayMessage("FLENTEND", 0);
    const std::string typed = ReadLineSpoken();
    if (TrimBlanks(typed).empty()) return std::nullopt;
    if (PresetAddressDomain(typed)) return PresetNormalAddress(typed);
    SayMessage("FLENDINV", 1);
  }
}

// Asked again while the answer is empty; nothing at Esc.
std::optional<std::string> askPassword(std::string_view promptKey, bool appPassword) {
  for (;;) {
    SayMessage(promptKey, 0);
    std::optional<std::string> password = HiddenLineReadPasting(appPassword);
    if (!password || !password->empty()) return password;
  }
}

// The provider's app-password page opens when the user is ready for it (Enter); Esc leaves.
bool openAppPasswordPage(const ProviderPreset& preset) {
  SpeakWriteLn(preset.steps);
  for (;;) {
    SayMessage("FLABRPAG", 0);
    std::uint8_t key = 0, extended = 0;
    ReadKeySpoken(key, extended);
    ConsoleWriteLn();
    if (key == KeyByteEscape) return false;
    if (key == KeyEnter) break;
  }
  // Written too, for a sighted helper or a braille display when the browser does not come up.
  ConsoleWriteLn(preset.appPasswordPage);
  OpenLink(preset.appPasswordPage);
  return true;
}

// Says what will happen and takes the password; nothing when the user leaves.
std::optional<std::string> takePassword(const ProviderPreset& preset) {
  SayMessage(preset.password ? "FLVAIPRE" : "FLVAIAPP", 1);
  if (preset.pop.host.empty()) SayMessage("FLSEMPOP", 1);
  if (!preset.before.empty()) SpeakWriteLn(preset.before);
  if (preset.password) return askPassword("FLINFSEN", false);
  if (!openAppPasswordPage(preset)) return std::nullopt;
  const FocusReport report("FLVOLTOU");
  return askPassword("FLCOLSEN", true);
}

// The account the form would hold for this provider: its servers, always with TLS and a login,
// the address as the login; the user's name and message directory stay.
Account accountFor(const ProviderPreset& preset, const std::string& address, const std::string& password) {
  Account account = AccountSettings();
  account.userAddress = address;
  account.login = address;
  account.password = password;
  account.smtpHost = preset.smtp.host;
  account.smtpPort = preset.smtp.port;
  account.smtpImplicitTls = preset.smtp.implicitTls;
  account.smtpStartTls = !preset.smtp.implicitTls;
  account.smtpAuth = true;
  account.popHost = preset.pop.host;
  if (!preset.pop.host.empty()) {
    account.popPort = preset.pop.port;
    account.popTls = true;
  }
  return account;
}

}  // namespace

void SignIn() {
  ConsoleWriteLn();
  const std::optional<std::string> address = askAddress();
  if (!address) {
    SayMessage("FLDESIST", 1);
    return;
  }
  const PresetTable table = PresetsLoad();
  const ProviderPreset* preset = PresetFind(table, PresetAddressDomain(*address).value_or(""));
  if (preset == nullptr) {
    SayMessage("FLSEMPRV", 1);
    ConfigureAccount(*address);
    return;
  }
  SayMessage("FLPRVENC", 0);
  SpeakWriteLn(preset->name + ".");
  // OAuth sign-in is not built in: a provider that also takes an app password gets that path,
  // one that takes nothing else is told what the user can do.
  if (preset->oauth && !preset->password) SayMessage("FLOAUIND", 1);
  if (!preset->password && !preset->appPassword) {
    SayMessage("FLOAUSEM", 1);
    return;
  }
  const std::optional<std::string> password = takePassword(*preset);
  if (!password) {
    SayMessage("FLDESIST", 1);
    return;
  }
  AccountSettings() = accountFor(*preset, *address, *password);
  SaveSettings();
  NameUnknownUser();
}
