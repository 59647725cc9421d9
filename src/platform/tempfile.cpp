/*
 * Builds a path template in the temporary folder and lets mkstemps choose the name and create the
 * file in one step.
 */
#include "platform/tempfile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

std::string TempFileCreate(std::string_view prefix, std::string_view suffix) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = (folder && *folder) ? folder : "/tmp";
  name += "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  // The suffix length shows mkstemps where the six X's end; it overwrites them in name itself.
  int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  ::close(fd);
  return name;
}
