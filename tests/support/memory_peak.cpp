#include "support/memory_peak.h"

#include <fstream>
#include <string>

namespace {

std::uint64_t statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

}  // namespace

void MemoryPeakReset() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::uint64_t MemoryResidentBytes() { return statusKiB("VmRSS"); }

std::uint64_t MemoryPeakBytes() { return statusKiB("VmHWM"); }
