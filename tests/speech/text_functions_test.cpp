// Upper-casing of Windows-1252 text and the WAV header the voice builds.

#include <gtest/gtest.h>

#include "platform/wav.h"
#include "speech/speech.h"

namespace {

TEST(TextFunctions, UpperTextRaisesAsciiAndAccentedLetters) {
  EXPECT_EQ(UpperText("Jo\xe3o a\xe7\xfa\xe9 z{1}"), "JO\xc3O A\xc7\xda\xc9 Z{1}");
  EXPECT_EQ(UpperText("\xff\xe0\xdf\x80"), "\xdf\xc0\xdf\x80");
}

TEST(TextFunctions, UpperPlainMapsAccentedLettersOfBothCodePagesToPlainCapitals) {
  const std::pair<std::string, std::string> cases[] = {
      {"Jo\xe3o", "JOAO"},
      {"a\xe7\xe3o \xc9\xea\xed\xf3\xfa\xfc\xf1", "ACAO EEIOUUN"},
      {"\xc6\xe6\xd7\xf7\xdd\xfd", "\x91\x91XXYY"},
      {"\x80\x81\x82\x83\x87\x8b\x8e\x90\x93\x96\x98\x99\x9a\xa0\xa1\xa2\xa3\xa4\xa5", "CUEACIAEOUYOUAIOUNN"},
      {"\x91\x9b\xa6\xbf\xd0\xd8\xde\xdf\xf0\xf8\xfe\xff", std::string(12, '\xfe')},
      {"abc XYZ 09!", "ABC XYZ 09!"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(UpperPlain(text), expected) << text;
}

TEST(TextFunctions, WavHeaderIsTheCanonicalPcmHeader) {
  std::uint8_t header[44];
  MakeWavHeader(header, 1000, 22050, 1, 16);
  const std::uint8_t expected[44] = {'R', 'I', 'F', 'F', 0x0C, 0x04, 0, 0, 'W', 'A', 'V', 'E',
                                     'f', 'm', 't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                     0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2,   0,   16,  0,
                                     'd', 'a', 't', 'a', 0xE8, 0x03, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(header, header + 44), std::vector<std::uint8_t>(expected, expected + 44));
}

}  // namespace
