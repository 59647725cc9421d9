/*
 * Writes a shell script that logs its run, and polls for that log, which appears only when
 * complete.
 */
#include "support/echo_program.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

fs::path WriteEchoProgram(const fs::path& file) {
  fs::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement; Linux refuses to run a file still open
  // for writing.
  std::ofstream(file) << "#!/bin/sh\n"
                         "out=\"$0.out\"\n"
                         "pwd > \"$out.tmp\"\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                         "mv \"$out.tmp\" \"$out\"\n";
  fs::permissions(file, fs::perms::owner_all);
  return file;
}

std::string WaitForFile(const fs::path& file) {
  // 500 waits of 10 ms make the 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
