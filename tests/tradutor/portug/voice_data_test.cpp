// The voice's own data files: where the build installs them, how fast they load, and that the
// rules only produce names of the inventory, each with a duration.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "portug_fixture.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/prosody.h"

namespace {

TEST(VoiceData, InstalledWhereTheSettingsPointByDefault) {
  const char* share = std::getenv("TECORA_SHARE_DIR");
  ASSERT_NE(share, nullptr);
  for (const char* name : {"portug.nrl", "portug.exc", "portug.abr", "portug.pro"})
    EXPECT_TRUE(std::ifstream(std::string(share) + "/kalimu/doraltts/" + name).good()) << name;
  // The program's default folder finds the installed copy.
  EXPECT_EQ(Utf(PortugLoad(PortugDefaultFolder())), "");
  PortugDiscard();
}

TEST(VoiceData, TheFourFilesLoadQuickly) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Utf(PortugLoad(SourceDataFolder())), "");
    best = std::min(best, std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start).count());
  }
  // The goal is under 10 ms (bench_portug measures it); the bound here also holds in sanitizer
  // builds on a busy machine.
  EXPECT_LT(best, 100.0) << "milliseconds to load portug.nrl, .exc, .abr and .pro";
  PortugDiscard();
}

TEST(VoiceData, RulesUseOnlyTheInventoryAndEveryNameHasADuration) {
  ASSERT_EQ(Utf(PortugLoad(SourceDataFolder())), "");
  const std::set<std::string> inventory(InventoryNames().begin(), InventoryNames().end());
  std::ifstream file(SourceDataFolder() + "portug.nrl", std::ios::binary);
  std::string line;
  int rules = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == ';' || line.find('(') == std::string::npos) continue;
    ++rules;
    std::size_t equals = line.find('=', line.find(')'));
    ASSERT_NE(equals, std::string::npos) << line;
    std::string output = line.substr(equals + 1, line.find('|', equals) - equals - 1);
    ASSERT_LE(output.size(), 11u) << line;
    std::size_t start = 0;
    while (!output.empty() && start <= output.size()) {
      std::size_t amp = output.find('&', start);
      std::string name = output.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      EXPECT_TRUE(inventory.contains(name)) << name << " in " << line;
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
  }
  EXPECT_GT(rules, 100);
  std::ifstream prosody(SourceDataFolder() + "portug.pro", std::ios::binary);
  std::string pro((std::istreambuf_iterator<char>(prosody)), std::istreambuf_iterator<char>());
  for (const std::string& name : InventoryNames())
    EXPECT_NE(pro.find("\n" + name + "="), std::string::npos) << name << " has no duration";
  for (const char* pause : {"__", "_,", "_.", "_?", "_!", "_:", "_;", "_(", "_)"})
    EXPECT_GT(PhoneDuration(pause), 100) << pause;
  PortugDiscard();
}

}  // namespace
