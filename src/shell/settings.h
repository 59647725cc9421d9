#pragma once
// The one mail account kept for the whole run, its settings in section "FOLIMO", and the
// configuration menu (its microphone test is in volume_test.h).

#include <string>
#include <string_view>

#include "mail/account.h"


Account& AccountSettings();
void LoadSettings(std::string_view section);
// The settings a new user starts with (a settings file without them reads as it always did):
// punctuation in running text heard as pauses.
void WriteNewUserSettings();
// An account without a user name is shown and sent as "Desconhecido" (the file keeps it empty).
void NameUnknownUser();
void SaveSettings();  // also makes a message directory that does not exist yet
// Creates the account's message directory when it does not exist yet and says so ("FLDIRCRI");
// a folder that cannot be made is left for the flows to report.
void CreateMissingMessageDirectory();
void ConfigMenu();
// The account form; an address given (by the sign-in, for a provider it does not know) is put
// in the form's e-mail field, and in its login field when that is empty.
void ConfigureAccount(std::string_view address = {});
// Offers the four punctuation levels of the voice, the current one said first.
void ChoosePunctuationLevel();
