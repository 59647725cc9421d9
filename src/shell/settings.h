#pragma once
// The one mail account kept for the whole run, its settings in section "FOLIMO", and the
// configuration menu.

#include <string>
#include <string_view>

#include "mail/account.h"


Account& AccountSettings();
void LoadSettings(std::string_view section);
void SaveSettings();
void ConfigMenu();
void ConfigureAccount();
void VolumeTest();
