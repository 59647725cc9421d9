// Every diphone the Portuguese voice asks for while reading the whole wbrazilian word list is in
// the built database's list, so no word has a missing-diphone silence or a bridge inside it.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/paths.h"
#include "platform/text.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/prosody.h"

namespace {

TEST(TtsCoverage, EveryDiphoneOfTheWordListIsInTheDatabase) {
  const std::string folder = InstalledDataRoot() + "/kalimu/doraltts/";
  ASSERT_EQ(PortugLoad(folder), "");
  ASSERT_TRUE(DiphoneListLoad(folder + "portug.dfn"));
  std::ifstream list("/usr/share/dict/brazilian");
  ASSERT_TRUE(list) << "the wbrazilian word list is missing";
  std::map<std::string, std::string> missing;  // diphone -> first word asking for it
  int words = 0;
  for (std::string word; std::getline(list, word);) {
    ++words;
    std::string previous = "_";
    // The phoneme list, before the timing stage would bridge a missing diphone.
    for (const std::string& line : PortugPhonemes(Cp1252FromUtf8(word))) {
      if (line.empty() || line[0] == ';') continue;
      const std::size_t start = line.find_first_not_of(">\xA8");
      if (start == std::string::npos) continue;
      std::string name = line.substr(start);
      if (name[0] == '_') name = "_";
      if (!DiphoneListHas(previous + "-" + name)) missing.emplace(previous + "-" + name, word);
      previous = name;
    }
  }
  PortugDiscard();
  EXPECT_GT(words, 100000);
  for (const auto& [diphone, word] : missing) ADD_FAILURE() << diphone << " (first in " << word << ")";
}

}  // namespace
