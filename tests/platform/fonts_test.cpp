#include <gtest/gtest.h>

#include <string>

#include "platform/fonts.h"

namespace {

TEST(Fonts, FamiliesByNameAndWeightWithAFixedPitchFallback) {
  const struct {
    const char* family;
    int weight;
    const char* file;  // the end of the file's name
    bool bold;
  } cases[] = {
      {"DejaVu Sans Mono", 700, "DejaVuSansMono-Bold.ttf", true},
      {"dejavu sans mono", 400, "DejaVuSansMono.ttf", false},
      {"DejaVu Sans", 400, "DejaVuSans.ttf", false},
      // A family that is not installed (the settings' default, made for another desktop) and
      // no family at all take the fixed-pitch fallback, not fontconfig's proportional default.
      {"Lucida Console", 700, "DejaVuSansMono-Bold.ttf", true},
      {"", 400, "DejaVuSansMono.ttf", false},
      {"No Such Face", -5, "DejaVuSansMono.ttf", false},
  };
  for (const auto& c : cases) {
    const FontFile found = FontFind(c.family, c.weight);
    const std::string path = found.path;
    const std::string ending = c.file;
    ASSERT_GE(path.size(), ending.size()) << c.family;
    EXPECT_EQ(path.substr(path.size() - ending.size()), ending) << c.family << " " << c.weight;
    EXPECT_EQ(found.bold, c.bold) << c.family;
  }
}

}  // namespace
