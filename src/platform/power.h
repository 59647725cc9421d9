#pragma once
// The computer's power status, read from the kernel's power-supply folder.

#include <string_view>

struct PowerStatus {
  bool hasBattery = false;  // a system battery is present
  int percent = 0;          // its charge, 0-100 (the mean over several batteries)
  bool onMains = true;      // false only when a mains supply is known to be off line
};

// folder: the power-supply class folder (tests point it elsewhere).
PowerStatus PowerRead(std::string_view folder = "/sys/class/power_supply");
