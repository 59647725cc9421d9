#include "store/message_file.h"

#include "store/message_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <string>

#include "../platform/scratch_home.h"

namespace {

namespace fs = std::filesystem;

// A sent message as the program writes it: envelope, header, text part, audio part.
const MessageLines SentMessage = {
    "MAIL FROM:<ana@example.org>",                           // 0
    "RCPT TO:<bia@example.org>",                             // 1
    "DATA",                                                  // 2
    "MIME-Version: 1.0",                                     // 3
    "X-Mailer: Folimo v.1.0",                                // 4
    "From: Ana <ana@example.org>",                           // 5
    "To: Bia Souza <bia@example.org>",                       // 6
    "Content-Type: multipart/mixed; boundary=123",           // 7
    "",                                                      // 8
    "--123",                                                 // 9
    "Content-Type: text/plain; charset=ISO-8859-1",          // 10
    "Content-Transfer-Encoding: quoted-printable",           // 11
    "",                                                      // 12
    "Folimo de Ana em 05/01/2026 - 09:05",                   // 13
    "Ol=E1, tudo bem?",                                      // 14
    "--123",                                                 // 15
    "Content-Type: audio/mpeg; name=\"folimo.mp3\"",         // 16
    "Content-Disposition: attachment; filename=\"folimo.mp3\"",
    "Content-Transfer-Encoding: base64",                     // 18
    "",                                                      // 19
    "AAEC",                                                  // 20
    "AwQ=",                                                  // 21
    "--123--"};                                              // 22

TEST(HeaderValue, FirstLineBeginningWithTheNameInAnyCaseTrimmed) {
  const MessageLines lines = {"MAIL FROM:<x@y>", "from:   Ana <ana@example.org>  ",
                              "Reply-To: ana.casa@example.org", "From: second"};
  EXPECT_EQ(HeaderValue(lines, "From:"), "Ana <ana@example.org>");
  EXPECT_EQ(HeaderValue(lines, "Reply-to:"), "ana.casa@example.org");
  EXPECT_EQ(HeaderValue(lines, "Cc:"), "");
  EXPECT_EQ(HeaderValue({}, "From:"), "");
}

TEST(HeaderValue, ContinuationLinesAreJoinedAndEncodedWordsDecoded) {
  const MessageLines lines = {"From: =?UTF-8?Q?Jo=C3=A3o_da?=", "\t=?UTF-8?Q?_Concei=C3=A7=C3=A3o?=",
                              " <joao@example.org>", "Reply-To: Jo\xE3o <casa@example.org>", "To: eu"};
  EXPECT_EQ(HeaderValue(lines, "From:"), "Jo\xE3o da Concei\xE7\xE3o <joao@example.org>");
  EXPECT_EQ(HeaderValue(lines, "Reply-to:"), "Jo\xE3o <casa@example.org>");  // raw, as older files hold
  EXPECT_EQ(HeaderValue(lines, "To:"), "eu");
}

class MessageFileTest : public ScratchHome {};

struct PersonCase {
  const char* file;
  const char* text;
  bool match;
};
void expectMatches(std::initializer_list<PersonCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(MatchesPerson(c.file, c.text), c.match) << c.file << " " << c.text;
}

TEST_F(MessageFileTest, MatchesPersonLooksAtTheFromAndToLinesOfTheHeaderInAnyCase) {
  writeFile(home / "a.ENV", "MAIL FROM:<ana@example.org>\r\nRCPT TO:<bia@example.org>\r\nDATA\r\n"
                            "From: Ana <ana@example.org>\r\nTo: Bia Souza <bia@example.org>\r\n"
                            "\r\nFrom: Carlos in the body\r\n");
  writeFile(home / "b.REC", "Subject: x\nFrom: Jo\xE3o <joao@example.org>\nTo: ana@example.org\n\n");
  expectMatches({
      {"a.ENV", "ana", true},       {"a.ENV", "  SOUZA ", true},   {"a.ENV", "bIa@", true},
      {"a.ENV", "carlos", false},   // after the header
      {"a.ENV", "ROM", false},      // inside "FROM:" itself
      {"b.REC", "JO\xC3O", true},   // accented letters in either case
      {"b.REC", "ana@example", true},
      {"b.REC", "pedro", false},    {"missing.REC", "ana", false},
      {"B.rec", "ana@example", true},  // another case: the name as the mapping finds it
  });
}

// A phone sends the name in UTF-8 encoded words, split inside a character and folded; files
// stored before names were encoded hold the raw Windows-1252 bytes. Both match by person.
TEST_F(MessageFileTest, MatchesPersonDecodesFoldedEncodedWordsAndStillReadsRawNames) {
  writeFile(home / "phone.REC", "Subject: =?UTF-8?B?w6F1ZGlv?=\r\n"
                                "From: =?UTF-8?B?Sm/D?=\r\n =?UTF-8?B?o28gZGEgQ29uY2Vp?=\r\n"
                                "\t=?UTF-8?B?w6fDo28=?= <joao@example.org>\r\n"
                                "To: =?iso-8859-1?Q?Z=E9?= <ze@example.org>\r\n\r\n");
  writeFile(home / "old.LID", "Return-Path: <x@example.org>\r\nFrom: Concei\xE7\xE3o <c@example.org>\r\n"
                              "To: Z\xE9 Grilo <ze@example.org>\r\n\r\n");
  expectMatches({
      {"phone.REC", "jo\xE3o da", true},  // across the split and the fold
      {"phone.REC", "CONCEI\xC7\xC3O", true},
      {"phone.REC", "joao@", true},
      {"phone.REC", "z\xE9", true},
      {"phone.REC", "=?UTF", false},  // the encoded form itself is no name
      {"phone.REC", "\xE1udio", false},  // the subject is not searched
      {"old.LID", "concei\xE7\xE3o", true},
      {"old.LID", "Z\xC9 GRILO", true},
      {"old.LID", "maria", false},
  });
}

// The header is read block by block only as far as its end: a long one is read on past the
// first block, and the whole file when it has no empty line.
TEST_F(MessageFileTest, MatchesPersonReadsALongHeaderToItsEndAndNoFurther) {
  std::string received;
  for (int i = 0; i < 400; ++i) received += "Received: from relay" + std::to_string(i) + ".example.org\r\n";
  writeFile(home / "long.REC", received + "From: Carla <carla@example.org>\r\n\r\nTo: body@example.org\r\n");
  // The LF before the empty line is the last byte of the first 4 096; the empty line follows.
  const std::string filler(4096 - std::string("From: Dora\r\nX-Filler: \r\n").size(), 'x');
  writeFile(home / "edge.REC", "From: Dora\r\nX-Filler: " + filler + "\r\n\r\nTo: body@example.org\r\n");
  writeFile(home / "flat.REC", received + "To: Eva <eva@example.org>");
  // Names on the disk in UTF-8, asked for in Windows-1252; one holds a ":".
  writeFile(home / "Re: ol\xC3\xA1.ENV", "From: F\xE1" "bio <fabio@example.org>\r\n\r\n");
  writeFile(home / "Jo\xC3\xA3o.REC", "To: Gil <gil@example.org>\r\n\r\n");
  expectMatches({
      {"long.REC", "carla", true},  {"long.REC", "body@", false},
      {"edge.REC", "dora", true},   {"edge.REC", "body@", false},
      {"flat.REC", "eva@", true},   {"Re: ol\xE1.ENV", "F\xC1" "BIO", true},
      {"Jo\xE3o.REC", "gil", true},
  });
}

TEST_F(MessageFileTest, LoadsLinesWithEitherLineEnd) {
  writeFile(home / "m.REC", "one\r\ntwo\nthree\r\n\r\nlast\r");
  LoadedMessage message;
  ASSERT_TRUE(LoadMessage("m.REC", message));
  EXPECT_EQ(message.lines, (MessageLines{"one", "two", "three", "", "last"}));
  EXPECT_EQ(message.parts.text, -1);
  EXPECT_EQ(message.parts.audio, -1);
  EXPECT_FALSE(LoadMessage("none.REC", message));
  EXPECT_TRUE(message.lines.empty());
}

// The message written with CR LF line ends, loaded back; sound gets the bytes of its span.
LoadedMessage loadLines(const std::filesystem::path& file, const MessageLines& lines, std::string& sound) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::ofstream(file, std::ios::binary) << text;
  LoadedMessage message;
  EXPECT_TRUE(LoadMessage(file.filename().string(), message));
  EXPECT_LE(message.sound.begin, message.sound.end);
  EXPECT_LE(message.sound.end, text.size());
  sound = text.substr(message.sound.begin, message.sound.end - message.sound.begin);
  return message;
}

TEST_F(MessageFileTest, LoadingFindsThePartsAndLeavesTheSoundInTheFile) {
  const MessageLines note = {"Folimo de Ana em 05/01/2026 - 09:05", "Ol=E1, tudo bem?"};
  MessageLines withoutSound = SentMessage;
  withoutSound.erase(withoutSound.begin() + 20, withoutSound.begin() + 22);
  MessageLines textOnly(SentMessage.begin(), SentMessage.begin() + 15);
  textOnly.push_back("--123--");
  MessageLines cut(SentMessage.begin() + 3, SentMessage.begin() + 21);
  cut.push_back(".");
  MessageLines cutWithoutSound(cut.begin(), cut.begin() + 17);
  cutWithoutSound.push_back(".");
  MessageLines dotInside(SentMessage.begin() + 3, SentMessage.begin() + 21);
  dotInside.insert(dotInside.end(), {".", "AwQ="});
  const MessageLines lowerCase = {"--b", "content-type: text/plain; charset=x", "", "a",
                                  "--b", " Content-Type: audio/mpeg", "", "b"};
  const struct {
    const char* name;
    MessageLines lines, kept;
    int text, audio;
    std::string delimiter;
    MessageLines textLines;
    std::string sound;
  } cases[] = {
      {"as sent", SentMessage, withoutSound, 13, 20, "--123", note, "AAEC\r\nAwQ=\r\n"},
      {"text only", textOnly, textOnly, 13, -1, "--123", note, ""},
      {"neither part", {"just", "some", "", "text"}, {"just", "some", "", "text"}, -1, -1, "", {}, ""},
      // A received message cut inside its sound, without closing delimiter: the end-of-retrieval
      // line is not sound, and stays a line.
      {"cut", cut, cutWithoutSound, 10, 17, "--123", note, "AAEC\r\n"},
      {"a dot inside the sound", dotInside, MessageLines(dotInside.begin(), dotInside.begin() + 17), 10, 17,
       "--123", note, "AAEC\r\n.\r\nAwQ=\r\n"},
      {"a part header that never ends", {"--b", "Content-Type: audio/mpeg", "x: y"},
       {"--b", "Content-Type: audio/mpeg", "x: y"}, -1, 3, "--b", {}, ""},
      {"types in another case or not at the start", lowerCase, lowerCase, -1, -1, "", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sound;
    const LoadedMessage message = loadLines(home / "m.LID", c.lines, sound);
    EXPECT_EQ(message.lines, c.kept);
    EXPECT_EQ(message.parts.text, c.text);
    EXPECT_EQ(message.parts.audio, c.audio);
    EXPECT_EQ(message.parts.delimiter, c.delimiter);
    EXPECT_EQ(TextPartLines(message.lines, message.parts), c.textLines);
    EXPECT_EQ(sound, c.sound);
  }
}

TEST_F(MessageFileTest, ASoundLineLongerThanAReadIsNeverHeldAndALongLineAfterItIsKeptWhole) {
  const std::string soundLine(3 << 20, 'A');
  const std::string longAfter = "--123--" + std::string(200000, '-');
  MessageLines lines(SentMessage.begin(), SentMessage.begin() + 20);
  lines.insert(lines.end(), {soundLine, "AwQ=", longAfter, "epilogue"});
  std::string sound;
  const LoadedMessage message = loadLines(home / "big.LID", lines, sound);
  EXPECT_EQ(sound, soundLine + "\r\nAwQ=\r\n");
  MessageLines kept(SentMessage.begin(), SentMessage.begin() + 20);
  kept.insert(kept.end(), {longAfter, "epilogue"});
  EXPECT_TRUE(message.lines == kept);
  EXPECT_EQ(message.parts.audio, 20);
}

TEST_F(MessageFileTest, OnlyAReceivedUnreadMessageGetsTheReadMark) {
  for (const char* name : {"Ana em 05-01-2026 - 09.05.REC", "b.LID", "c.ENV", "d.mp3"}) {
    writeFile(home / name, "x");
  }
  EXPECT_TRUE(MarkMessageRead("Ana em 05-01-2026 - 09.05.REC"));
  EXPECT_TRUE(fs::exists(home / "Ana em 05-01-2026 - 09.05.LID"));
  EXPECT_FALSE(fs::exists(home / "Ana em 05-01-2026 - 09.05.REC"));
  for (const char* name : {"b.LID", "c.ENV", "d.mp3"}) {
    EXPECT_FALSE(MarkMessageRead(name)) << name;
    EXPECT_TRUE(fs::exists(home / name)) << name;
  }
  EXPECT_FALSE(MarkMessageRead("gone.REC"));  // the rename fails: nothing else happens
}

TEST_F(MessageFileTest, ListsNormalFilesOfAKindIncludingRetriedSentOnes) {
  for (const char* name : {"a.ENV", "b.CPR.ENV", "c.env", "d.CPR", "e.REC", ".f.ENV"}) {
    writeFile(home / name, "x");
  }
  fs::create_directories(home / "g.ENV");
  // Links count as what they point to; a pipe is no message (reading it would block).
  fs::create_symlink(home / "a.ENV", home / "h.ENV");
  fs::create_directory_symlink(home / "g.ENV", home / "i.ENV");
  ASSERT_EQ(mkfifo((home / "j.ENV").c_str(), 0600), 0);
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(sorted(MessageFileNames("ENV")), (std::vector<std::string>{"a.ENV", "b.CPR.ENV", "c.env", "h.ENV"}));
  EXPECT_EQ(sorted(MessageFileNames("*")).size(), 6u);
}

}  // namespace
