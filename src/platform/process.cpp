#include "platform/process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace {

// One small thread per child waits for its end, so no zombie is left behind; the program
// itself never waits for the programs it starts.
void reapWhenDone(pid_t child) {
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
}

}  // namespace

int ProcessStart(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory) {
  if (program.empty()) return 0;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  const bool ready = directory.empty() ||
               posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0;
  pid_t child = 0;
  // posix_spawnp reports a program that cannot be executed (missing, not executable, bad
  // directory) as an error here and reaps that child itself.
  const bool started =
      ready && posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return 0;
  reapWhenDone(child);
  return child;
}
