// Base64, quoted-printable and the header word: RFC vectors, file line layout, bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "mail/mime.h"
#include "platform/base64.h"

namespace fs = std::filesystem;

namespace {

std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

class Base64File : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TECORA_TEST_SCRATCH");
    dir_ = fs::path(base ? base : fs::temp_directory_path().string()) /
           ("codecs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

}  // namespace

TEST(Base64Text, EncodesRfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\xFD", "//79"}, {"Jo\xE3o", "Sm/jbw=="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64EncodeText(plain), encoded) << plain;
    EXPECT_EQ(Base64DecodeText(encoded), plain) << encoded;
    EXPECT_EQ(Base64DecodeWord(encoded), plain) << encoded;
  }
}

TEST(Base64Text, RoundTripsEveryByteValueAndLength) {
  const std::string bytes = allBytes() + randomBytes(1000, 7);
  for (std::size_t n = 0; n < 70; ++n) {
    const std::string part = bytes.substr(n * 13, n);
    const std::string encoded = Base64EncodeText(part);
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(Base64DecodeText(encoded), part) << n;
  }
}

TEST(Base64Text, TextDecoderSkipsEverythingOutsideTheAlphabet) {
  const std::string plain = "Folimo de Jo\xE3o";
  const std::string encoded = Base64EncodeText(plain);
  std::string noisy;
  for (char c : encoded) noisy += std::string(" \r\n=\xE9") + c;
  EXPECT_EQ(Base64DecodeText(noisy), plain);
}

TEST(Base64Text, WordDecoderStopsAtTheFirstPadding) {
  EXPECT_EQ(Base64DecodeWord("Zm9v YmE=IGlnbm9yZWQ="), "fooba");
  EXPECT_EQ(Base64DecodeWord("Zg==Zm9v"), "f");
  EXPECT_EQ(Base64DecodeWord("Zm9v\xE9Ym\r\nFy"), "foobar");
}

TEST(Base64Text, LeftoverValuesFollowTheDecodingRule) {
  // Three leftover values give two bytes, two give one, a single one is dropped.
  EXPECT_EQ(Base64DecodeText("Zm9vYmE"), "fooba");
  EXPECT_EQ(Base64DecodeText("Zm9vYg"), "foob");
  EXPECT_EQ(Base64DecodeText("Zm9vY"), "foo");
  EXPECT_EQ(Base64DecodeText("Z"), "");
  EXPECT_EQ(Base64DecodeText("====  \r\n"), "");
}

TEST_F(Base64File, EncodeFileWritesLinesOf64Characters) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> lineLengths;
  };
  const Case cases[] = {
      {0, {}}, {1, {4}}, {47, {64}}, {48, {64}}, {49, {64, 4}}, {96, {64, 64}}, {100, {64, 64, 8}},
      {48 * 1024, std::vector<std::size_t>(1024, 64)},
  };
  const std::string source = randomBytes(48 * 1024 + 1000, 3);
  for (const auto& c : cases) {
    const std::string bytes = source.substr(0, c.size);
    write("in.bin", bytes);
    ASSERT_TRUE(Base64EncodeFile(path("in.bin"), path("out.txt"))) << c.size;
    const std::string text = read("out.txt");
    std::vector<std::size_t> lengths;
    std::string joined;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
      lengths.push_back(end - start);
      joined += text.substr(start, end - start);
      start = end + 2;
    }
    EXPECT_EQ(lengths, c.lineLengths) << c.size;
    EXPECT_EQ(joined, Base64EncodeText(bytes)) << c.size;
  }
  write("in.bin", source.substr(0, 49));
  ASSERT_TRUE(Base64EncodeFile(path("in.bin"), path("out.txt")));
  EXPECT_EQ(read("out.txt").substr(64), "\r\n" + Base64EncodeText(source.substr(48, 1)) + "\r\n");
  EXPECT_EQ(read("out.txt").substr(66, 4).substr(2), "==");
}

// Blocks cut anywhere (inside a group, between a CR and its LF, inside the padding) decode to
// the bytes of the whole text decoded at once.
TEST(Base64Stream, BlocksOfAnySizeDecodeLikeTheWholeText) {
  std::mt19937 gen(11);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}, std::size_t{70001}}) {
    const std::string bytes = randomBytes(size, static_cast<unsigned>(size + 1));
    std::string text;
    const std::string plain = Base64EncodeText(bytes);
    for (std::size_t i = 0; i < plain.size(); i += 64) text += plain.substr(i, 64) + "\r\n";
    for (const std::size_t maxBlock : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{65536}}) {
      Base64Stream stream;
      std::string decoded, out;
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t count = std::min(text.size() - start, 1 + gen() % maxBlock);
        out.resize(count / 4 * 3 + 3);
        decoded.append(out.data(), Base64DecodeBlock(stream, std::string_view(text).substr(start, count), out.data()));
        start += count;
      }
      out.resize(2);
      decoded.append(out.data(), Base64DecodeFinish(stream, out.data()));
      ASSERT_EQ(decoded, bytes) << size << " in blocks up to " << maxBlock;
      EXPECT_EQ(stream.values, 0);
    }
  }
}

TEST_F(Base64File, FileRoundTripKeepsEveryByte) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{65536 / 4 * 3 + 1},
                           std::size_t{300000}}) {
    const std::string bytes = randomBytes(size, static_cast<unsigned>(size));
    write("in.mp3", bytes);
    ASSERT_TRUE(Base64EncodeFile(path("in.mp3"), path("mid.txt")));
    ASSERT_TRUE(Base64DecodeFile(path("mid.txt"), path("out.mp3")));
    EXPECT_EQ(read("out.mp3"), bytes) << size;
  }
}

TEST_F(Base64File, DecodeFileSkipsLineEndsAndStopsAtPadding) {
  write("in.txt", "Zm9v\r\nYm Fy\r\nYg==\r\nZm9vYmFy\r\n");
  ASSERT_TRUE(Base64DecodeFile(path("in.txt"), path("out.bin")));
  EXPECT_EQ(read("out.bin"), "foobarb");
}

TEST_F(Base64File, FileCodecsReportFilesTheyCannotUse) {
  EXPECT_FALSE(Base64DecodeFile(path("missing.txt"), path("out.bin")));
  EXPECT_FALSE(fs::exists(path("out.bin")));
  write("in.txt", "Zm9v");
  EXPECT_FALSE(Base64DecodeFile(path("in.txt"), path("no/such/dir/out.bin")));
  EXPECT_FALSE(Base64EncodeFile(path("missing.bin"), path("out.txt")));
  EXPECT_FALSE(Base64EncodeFile(path("in.txt"), path("no/such/dir/out.txt")));
  // A full disk: every write fails and the codecs say so.
  if (fs::exists("/dev/full")) {
    write("big.bin", randomBytes(200000, 1));
    EXPECT_FALSE(Base64EncodeFile(path("big.bin"), "/dev/full"));
    ASSERT_TRUE(Base64EncodeFile(path("big.bin"), path("big.txt")));
    EXPECT_FALSE(Base64DecodeFile(path("big.txt"), "/dev/full"));
  }
}

TEST(QuotedPrintable, EncodesLinesAsTheNoteFormatGivesThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Ol\xE1, tudo bem?", "Ol=E1, tudo bem?"},
      {"a = b", "a =3D b"},
      {"tab\there\x7F", "tab=09here=7F"},
      {"  spaces kept at the end  ", "  spaces kept at the end  "},
      {"~ plain ASCII !\"#$%&'()*+,-./09:;<>?@AZ[\\]^_`az{|}", "~ plain ASCII !\"#$%&'()*+,-./09:;<>?@AZ[\\]^_`az{|}"},
      {".", "=2E"},
      {"..", ".."},
      {".net", ".net"},
      {std::string("nul\0!", 5), "nul=00!"},
  };
  for (const auto& [line, encoded] : cases) {
    EXPECT_EQ(QuotedPrintableEncodeLine(line), encoded) << line;
    EXPECT_EQ(QuotedPrintableDecodeLine(encoded), line) << encoded;
  }
}

TEST(QuotedPrintable, DecodesEachEscapeOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"=3D41", "=41"},     {"=3D3D", "=3D"},    {"x=E9y", "x\xE9y"}, {"=e9", "\xE9"},
      {"ab=", "ab="},       {"ab=4", "ab=4"},    {"=ZZ ok", "=ZZ ok"}, {"=", "="},
      {"100%=20", "100% "}, {"=0D=0A", "\r\n"}, {"=3=41", ":"}, {"==4141", "\xA4" "1"},
  };
  for (const auto& [encoded, line] : cases) EXPECT_EQ(QuotedPrintableDecodeLine(encoded), line) << encoded;
}

namespace {

// The walk as the format describes it, one replacement at a time; the decoder must give the same
// bytes for any mix of "=", digits and other bytes.
std::string walkBackwardsReplacing(std::string s) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = s.size() >= 2 ? s.size() - 2 : 0; i-- > 0;) {
    if (s[i] == '=' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
      s.replace(i, 3, 1, static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
    }
  }
  return s;
}

}  // namespace

TEST(QuotedPrintable, DecodeLineWalksBackwardsLikeOneReplacementAtATime) {
  std::mt19937 gen(9);
  constexpr char Pieces[] = "==3D4Ax";
  for (int round = 0; round < 2000; ++round) {
    std::string line(gen() % 12, ' ');
    for (char& c : line) c = Pieces[gen() % (sizeof Pieces - 1)];
    ASSERT_EQ(QuotedPrintableDecodeLine(line), walkBackwardsReplacing(line)) << line;
  }
}

TEST(QuotedPrintable, LinesOverTheMailLimitGetSoftLineBreaks) {
  // 998 encoded characters stay one line; one more and the line is broken.
  const std::string atLimit(MailLineLimit, 'a');
  EXPECT_EQ(QuotedPrintableEncodeLine(atLimit), atLimit);

  std::mt19937 gen(5);
  for (std::size_t size : {MailLineLimit + 1, std::size_t{5000}}) {
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
      const int pick = static_cast<int>(gen() % 4);
      line += pick == 0 ? '\xE7' : pick == 1 ? '=' : static_cast<char>('a' + gen() % 26);
    }
    const std::string encoded = QuotedPrintableEncodeLine(line);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2)
      pieces.push_back(encoded.substr(start, end - start));
    pieces.push_back(encoded.substr(start));
    ASSERT_GT(pieces.size(), 1u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_LE(pieces[i].size(), QuotedPrintableLineLength);
      if (i + 1 < pieces.size()) {
        EXPECT_EQ(pieces[i].back(), '=');
      }
    }
    EXPECT_EQ(QuotedPrintableDecodeLines(pieces), std::vector<std::string>{line});
  }
}

TEST(QuotedPrintable, DecodeLinesJoinsOnlySoftBreaks) {
  // Lines that are only a soft break ("="), and empty lines after a soft break, join on to what
  // came before them.
  const std::vector<std::string> lines = {"Primeira linha =E9", "soft=", "ly joined=", "", "=2E", "x==", "=", "=", "y",
                                          "z===", "", "", "w", "last="};
  const std::vector<std::string> expected = {"Primeira linha \xE9", "softly joined", ".", "x=y", "zw", "last"};
  EXPECT_EQ(QuotedPrintableDecodeLines(lines), expected);
}

TEST(HeaderWord, WrapsBase64InTheLatin1EncodedWord) {
  EXPECT_EQ(EncodeHeaderWord(""), "=?iso-8859-1?B?" "?=");
  EXPECT_EQ(EncodeHeaderWord("Folimo de Jo\xE3o"), "=?iso-8859-1?B?" + Base64EncodeText("Folimo de Jo\xE3o") + "?=");
  EXPECT_EQ(EncodeHeaderWord("fo"), "=?iso-8859-1?B?Zm8=?=");
}
