// The number words of the text pre-processing against an independent implementation:
// number_words_check.py compares 0-1 000 000 (in steps) with num2words (Debian's
// python3-num2words, lang pt_BR), allowing only the voice's documented choices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(PortugNumberWords, AgreeWithNum2wordsBeyondTheDocumentedChoices) {
  const char* source = std::getenv("TECORA_SOURCE_DIR");
  const char* build = std::getenv("TECORA_BUILD_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(build, nullptr);
  std::string command = std::string("/usr/bin/python3 '") + source +
                        "/tests/tradutor/portug/number_words_check.py' '" + build +
                        "/bin/portug_words' '" + source + "/data/portug'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
