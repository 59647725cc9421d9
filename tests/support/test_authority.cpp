#include "support/test_authority.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path fromEnvironment(const char* name, const fs::path& fallback) {
  const char* value = std::getenv(name);
  return value ? fs::path(value) : fallback;
}

std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

fs::path SharedTestAuthority() {
  const fs::path scratch = fromEnvironment("TECORA_TEST_SCRATCH", fs::temp_directory_path());
  // Its certificates last two days: a build folder kept longer makes a new authority, named by
  // the day. The last file ca.sh makes tells a folder of an older ca.sh that lacks some.
  const std::time_t now = std::time(nullptr);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", std::gmtime(&now));
  const fs::path folder = scratch / ("ca-" + std::string(day));
  if (fs::exists(folder / "selfsigned.pem")) return folder;
  const fs::path mine = scratch / ("ca." + std::to_string(::getpid()));
  const fs::path script = fromEnvironment("TECORA_SOURCE_DIR", ".") / "tests" / "peers" / "ca.sh";
  const std::string command = "sh " + shellQuoted(script) + " " + shellQuoted(mine);
  if (std::system(command.c_str()) != 0) return {};
  std::error_code error;
  fs::rename(mine, folder, error);
  if (!error) return folder;
  if (!fs::exists(folder / "selfsigned.pem")) return mine;  // an older ca.sh's folder is in the way
  fs::remove_all(mine);  // another process put its own in place first
  return folder;
}
