// Golden sentences through the voice's real data: the exact token list, intonation list,
// phoneme list and phonetic score of each sentence are in golden.txt (UTF-8), sections:
//   == sentence
//   -- tokens / -- intonation / -- phonemes / -- score, one line each below
// After a deliberate change of the data, TECORA_GOLDEN_UPDATE=1 rewrites the file; review the
// diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "portug_fixture.h"
#include "tradutor/portug/pipeline.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"
#include "tradutor/portug/stress.h"

namespace {

using Lines = std::vector<std::string>;
const char* const Stages[] = {"tokens", "intonation", "phonemes", "score"};

std::map<std::string, Lines> stagesOf(const std::string& sentence) {
  Lines tokens = TokeniseText(TextPreprocess(Cp(sentence)));
  Lines intonation = AssignIntonation(tokens, true);
  Lines phonemes = TranscribeTokens(intonation);
  Lines score = TimeAndPitch(phonemes, 1.0, 1.0);
  return {{"tokens", Utf(tokens)}, {"intonation", Utf(intonation)},
          {"phonemes", Utf(phonemes)}, {"score", Utf(score)}};
}

std::string goldenPath() {
  const char* source = std::getenv("TECORA_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/tests/tradutor/portug/golden.txt";
}

struct Golden {
  std::vector<std::string> sentences;
  std::map<std::string, std::map<std::string, Lines>> expected;
};

Golden readGolden() {
  Golden golden;
  std::ifstream file(goldenPath());
  std::string line, sentence, stage;
  while (std::getline(file, line)) {
    if (line.starts_with("== ")) {
      sentence = line.substr(3);
      golden.sentences.push_back(sentence);
    } else if (line.starts_with("-- ")) {
      stage = line.substr(3);
      golden.expected[sentence][stage];
    } else if (!sentence.empty() && !stage.empty()) {
      golden.expected[sentence][stage].push_back(line);
    }
  }
  return golden;
}

class GoldenSentences : public ::testing::Test {
 protected:
  void SetUp() override { LoadRealVoice(); }
  void TearDown() override { PortugDiscard(); }
};

TEST_F(GoldenSentences, EveryStageAsRecorded) {
  Golden golden = readGolden();
  ASSERT_GE(golden.sentences.size(), 10u) << goldenPath();
  if (std::getenv("TECORA_GOLDEN_UPDATE") != nullptr) {
    std::ofstream out(goldenPath());
    for (const std::string& sentence : golden.sentences) {
      out << "== " << sentence << "\n";
      auto stages = stagesOf(sentence);
      for (const char* stage : Stages) {
        out << "-- " << stage << "\n";
        for (const std::string& line : stages[stage]) out << line << "\n";
      }
    }
    return;
  }
  for (const std::string& sentence : golden.sentences) {
    auto stages = stagesOf(sentence);
    for (const char* stage : Stages)
      EXPECT_EQ(stages[stage], golden.expected[sentence][stage]) << sentence << " / " << stage;
  }
}

}  // namespace
