#pragma once
// What the benchmark programs share: a scratch home for their settings (the data is read from the
// installed tree) and the steady clock in nanoseconds, the clock the sound device stamps its
// blocks with (AudioOutLastBlockStart).

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "console/suite_ini.h"

// Made once per process under the temporary folder ("bench-<name>-<pid>"), with SDL's dummy
// drivers unless others are chosen and the recorded letters where the voice pack puts them.
inline void BenchScratchHome(std::string_view name) {
  static bool made = false;
  if (made) return;
  made = true;
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("bench-" + std::string(name) + "-" + std::to_string(::getpid()));
  for (const char* sub : {"root", "config", "sys"}) std::filesystem::create_directories(home / sub);
  setenv("TECORA_ROOT", (home / "root").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("TECORA_SYSDIR", (home / "sys").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SuiteIniWrite("TRADUTOR", "DIRLETRAS", "c:\\kalimu\\som\\letras");
}

inline std::int64_t BenchNowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
