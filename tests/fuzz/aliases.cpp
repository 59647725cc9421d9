// The aliases file: every entry read is a usable name and destination, the list is in order of
// the names without regard to case, and the list written out as a file reads back the same.

#include <algorithm>

#include "fuzz_support.h"
#include "platform/text.h"
#include "shell/destination.h"

namespace {

bool notAfter(const Alias& a, const Alias& b) {
  return !std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(), [](char x, char y) {
    return UpperCp1252(static_cast<unsigned char>(x)) < UpperCp1252(static_cast<unsigned char>(y));
  });
}

bool sameEntries(const std::vector<Alias>& a, const std::vector<Alias>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Alias& x, const Alias& y) { return x.name == y.name && x.value == y.value; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = FuzzText(data, size);
  const std::vector<Alias> aliases = ParseAliases(input);
  FuzzCheck(aliases.size() <= static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1,
            "at most one entry a line");
  std::string written;
  for (std::size_t i = 0; i < aliases.size(); ++i) {
    FuzzCheck(DestinationIsUsable(aliases[i].name) && DestinationIsUsable(aliases[i].value),
              "every entry has a usable name and destination");
    FuzzCheck(i == 0 || notAfter(aliases[i - 1], aliases[i]), "the entries are in order of their names");
    written += aliases[i].name + "=" + aliases[i].value + "\r\n";
  }
  FuzzCheck(sameEntries(ParseAliases(written), aliases), "the entries written out read back the same");
  return 0;
}
