// Both voices' letter-to-phoneme stages on the hand-transcribed sample
// (tests/pronunciation/sample.tsv): pronunciation_check.py fails when a voice's word error rate
// goes above its limit in tests/pronunciation/limits.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Pronunciation, NoVoiceGetsWorseOnTheSample) {
  const char* source = std::getenv("TECORA_SOURCE_DIR");
  const char* build = std::getenv("TECORA_BUILD_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(build, nullptr);
  const std::string src(source);
  std::string command = "/usr/bin/python3 '" + src + "/tools/portug/pronunciation_check.py' --tool '" +
                        build + "/bin/portug_words' --source '" + src + "' --no-espeak --limits '" +
                        src + "/tests/pronunciation/limits.txt'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
