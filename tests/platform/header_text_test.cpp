#include "platform/header_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(HeaderText, DecodesTheEncodedWordsOfEveryCommonCharsetIntoTheCodePage) {
  const struct {
    std::string value, decoded;
  } cases[] = {
      {"Ana Lima <ana@example.org>", "Ana Lima <ana@example.org>"},
      {"=?UTF-8?B?Sm/Do28=?= <j@x>", "Jo\xE3o <j@x>"},
      // A phone splits a character between two words, and folds the header between them.
      {"=?utf-8?B?Sm/D?= =?utf-8?B?o28=?=", "Jo\xE3o"},
      {"=?utf-8?Q?Jo=C3=A3o_da?=\r\n =?utf-8?Q?_Concei=C3=A7=C3=A3o?= <j@x>", "Jo\xE3o da Concei\xE7\xE3o <j@x>"},
      {"=?iso-8859-1?q?Jos=E9?=", "Jos\xE9"},
      {"=?ISO-8859-15?Q?=A4_5_=BC?=", "\x80 5 \x8C"},
      {"=?windows-1252?Q?=93Oi=94?= =?iso-8859-1?Q?_Z=E9?=", "\x93Oi\x94 Z\xE9"},
      {"=?US-ASCII*EN?Q?Keith_Moore?=", "Keith Moore"},
      // Text between words stays, blanks included; only blanks between two words go.
      {"=?utf-8?Q?Ana?= e =?utf-8?Q?Bia?=", "Ana e Bia"},
      {"\"=?utf-8?Q?Ana?=\" <a@x>", "\"Ana\" <a@x>"},
      // Raw header bytes: UTF-8 from a client that sends it unencoded, Latin-1 from older files.
      {"Jo\xC3\xA3o <j@x>", "Jo\xE3o <j@x>"},
      {"Jo\xE3o <j@x>", "Jo\xE3o <j@x>"},
      // Unknown charsets and malformed words stay as written.
      {"=?koi8-r?B?4sXM2Q==?=", "=?koi8-r?B?4sXM2Q==?="},
      {"=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
      {"=?utf-8?Q?no end", "=?utf-8?Q?no end"},
      {"=?utf-8?Q?a b?=", "=?utf-8?Q?a b?="},
      // A line break inside a word would make a second header line of a reply.
      {"=?utf-8?Q?a=0D=0Ab?=", "a  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderTextDecode(c.value), c.decoded) << c.value;
}

TEST(HeaderText, NamesWhatTheCodePageLacksInsteadOfDroppingIt) {
  const struct {
    std::string value, decoded;
  } cases[] = {
      {"=?UTF-8?B?T2kg8J+YgPCfkY3wn4+9?=", "Oi [emoji]"},  // two emoji, one with a skin tone
      {"\xF0\x9F\x98\x80 x \xF0\x9F\x98\x80", "[emoji] x [emoji]"},
      {"=?utf-8?B?55Sw5Lit?= <t@x>", "[s\xEDmbolo] <t@x>"},
      {"=?utf-8?B?xYF1a2FzeiBEdm/FmcOhaw==?=", "Lukasz Dvor\xE1k"},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderTextDecode(c.value), c.decoded) << c.value;
}

TEST(HeaderText, HugeAndHostileValuesDecodeToBoundedText) {
  const std::string word = "=?utf-8?B?" + std::string(100000, 'Q') + "?=";
  EXPECT_EQ(HeaderTextDecode(word).size(), 75000u);
  // Many starts of words that never end: read once, given back as they are.
  std::string starts;
  for (int i = 0; i < 20000; ++i) starts += "=?a?B?x";
  EXPECT_EQ(HeaderTextDecode(starts), starts);
  std::string blanks;
  for (int i = 0; i < 20000; ++i) blanks += "=?utf-8?B?x y";
  EXPECT_EQ(HeaderTextDecode(blanks + "?="), blanks + "?=");
}

}  // namespace
