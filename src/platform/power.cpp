/*
 * Makes one pass over the supply entries, gathering battery charge and mains flags from one-line
 * text files, and derives the status only after the last entry.
 */
#include "platform/power.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <cstdlib>

namespace {

// A file that cannot be read gives an empty string, which matches none of the values tested below.
std::string firstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

PowerStatus PowerRead(std::string_view folder) {
  PowerStatus status;
  std::error_code error;
  int batteries = 0;
  int charge = 0;
  bool mainsSeen = false;
  bool mainsOnline = false;
  bool discharging = false;
  // With the error argument an unreadable folder gives no entries instead of throwing, leaving no
  // battery and mains on.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string type = firstLine(entry.path() / "type");
    if (type == "Battery") {
      // Device batteries (mice, headsets) say scope "Device"; only system ones count.
      if (firstLine(entry.path() / "scope") == "Device") continue;
      std::string capacity = firstLine(entry.path() / "capacity");
      // Counting a battery without a reading would pull the mean down.
      if (capacity.empty()) continue;
      ++batteries;
      if (firstLine(entry.path() / "status") == "Discharging") discharging = true;
      charge += std::atoi(capacity.c_str());
    } else if (type == "Mains" || type == "USB" || type == "USB_C") {
      mainsSeen = true;
      if (firstLine(entry.path() / "online") == "1") mainsOnline = true;
    }
  }
  if (batteries > 0) {
    status.hasBattery = true;
    // Integer division: 80 and 45 give 62.
    status.percent = charge / batteries;
  }
  // Without a mains entry the battery's own state tells.
  status.onMains = mainsSeen ? mainsOnline : !discharging;
  return status;
}
