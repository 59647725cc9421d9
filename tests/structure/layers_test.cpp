// The folders of src/ are layers: a file may include headers of its own folder and of the
// folders below it, never of a folder above. src/mbrola is a library of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top.
constexpr std::array<std::string_view, 10> Layers = {"platform", "console",   "audio", "tradutor", "speech",
                                                     "widgets",  "texttools", "store", "mail",     "shell"};
// Folders that stand alone: they include nothing of the others and nothing includes them.
constexpr std::array<std::string_view, 1> Separate = {"mbrola"};

int rankOf(std::string_view folder) {
  auto at = std::find(Layers.begin(), Layers.end(), folder);
  return at == Layers.end() ? -1 : static_cast<int>(at - Layers.begin());
}

bool isSeparate(std::string_view folder) {
  return std::find(Separate.begin(), Separate.end(), folder) != Separate.end();
}

fs::path sourceRoot() {
  const char* root = std::getenv("TECORA_SOURCE_DIR");
  return fs::path(root != nullptr ? root : ".") / "src";
}

struct Include {
  std::string file;    // relative to src/
  std::string target;  // as written between the quotes
};

std::vector<Include> includesUnder(const fs::path& root) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
      if (std::regex_search(line, match, quoted))
        found.push_back({fs::relative(entry.path(), root).generic_string(), match[1]});
  }
  return found;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.find('/')); }

// Empty when the include keeps to the layers, else why not.
std::string breach(const Include& include) {
  const std::string from = folderOf(include.file);
  if (include.target.find('/') == std::string::npos) return {};  // a header beside the file
  const std::string to = folderOf(include.target);
  if (from == to) return {};
  if (isSeparate(from) || isSeparate(to)) return from + "/ and " + to + "/ must not include each other";
  if (rankOf(from) < 0) return "src/" + from + "/ is not in the list of layers";
  if (rankOf(to) < 0) return to + "/ is not in the list of layers";
  if (rankOf(to) > rankOf(from)) return to + "/ is above " + from + "/";
  return {};
}

TEST(Layers, NoFileIncludesAFolderAboveItsOwn) {
  const std::vector<Include> includes = includesUnder(sourceRoot());
  ASSERT_GT(includes.size(), 100u) << "no sources found under " << sourceRoot();
  for (const Include& include : includes) {
    const std::string why = breach(include);
    EXPECT_TRUE(why.empty()) << include.file << " includes \"" << include.target << "\": " << why;
  }
}

TEST(Layers, BreachesAreRecognised) {
  const std::pair<Include, bool> cases[] = {
      {{"audio/wave.cpp", "console/keyboard.h"}, false},
      {{"audio/wave.cpp", "speech/speech.h"}, true},
      {{"mail/pop3.cpp", "shell/settings.h"}, true},
      {{"shell/program.cpp", "platform/text.h"}, false},
      {{"mbrola/synth.cpp", "platform/text.h"}, true},
      {{"tradutor/portug/tts.cpp", "tradutor/numbers.h"}, false},
      {{"console/window.cpp", "nowhere/thing.h"}, true},
      {{"voicepack/tool.cpp", "local.h"}, false},
  };
  for (const auto& [include, isBreach] : cases)
    EXPECT_EQ(!breach(include).empty(), isBreach) << include.file << " -> " << include.target;
}

// The voice-pack tool writes sound files: it needs the voices and the catalogue's texts, never
// the window, the speech front-end or the mail code.
TEST(Layers, VoicePackToolLinksNoConsoleSpeechOrMailCode) {
  const char* build = std::getenv("TECORA_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const fs::path tool = fs::path(build) / "bin" / "voicepack";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  const std::string command = "nm -C --defined-only '" + tool.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  static const std::regex forbidden(R"( (Console|Speech|Speak|Say|Wave|Smtp|Pop|Net)[A-Z][A-Za-z]*\()");
  std::vector<std::string> linked;
  int symbols = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    ++symbols;
    if (std::regex_search(line, forbidden)) linked.emplace_back(line);
  }
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_GT(symbols, 100);
  EXPECT_TRUE(linked.empty()) << linked.size() << " symbols, the first: " << linked.front();
}

}  // namespace
