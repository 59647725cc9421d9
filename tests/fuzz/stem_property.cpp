#include "stem_property.h"

#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// A whole name on Linux; the stem leaves room for " (99).CPR.ENV" and the like.
constexpr std::size_t NameLimitBytes = 255;
constexpr std::string_view LongestEnding = " (99999).CPR.ENV";

bool driveLike(std::string_view stem) {
  const auto first = static_cast<unsigned char>(stem.empty() ? '\0' : stem[0]);
  return stem.size() >= 2 && stem[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
}

}  // namespace

void FuzzCheckStem(std::string_view stem) {
  static const std::string folder = [] {
    const std::string scratch = FuzzScratchFolder() + "/folimos";
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    return std::filesystem::current_path().string();
  }();
  FuzzCheck(!stem.empty(), "a stem is never empty");
  FuzzCheck(stem.find_first_of("/\\") == std::string_view::npos, "a stem holds no separator");
  FuzzCheck(stem.front() != '.', "a stem does not begin with \".\"");
  FuzzCheck(!driveLike(stem), "a stem does not begin like a drive (\"x:\")");
  for (const char c : stem) {
    FuzzCheck(static_cast<unsigned char>(c) >= 32 && c != 127, "a stem holds no control byte");
  }
  const std::string name = Utf8FromCp1252(stem) + std::string(LongestEnding);
  FuzzCheck(name.size() <= NameLimitBytes, "a stem leaves room for its endings in a file name");
  for (const std::string_view extension : {".CPR", ".REC", ".CPR.ENV"}) {
    const std::string file = std::string(stem) + std::string(extension);
    FuzzCheck(NativePath(file) == folder + "/" + Utf8FromCp1252(file), "the file lies directly in the folder");
  }
}
