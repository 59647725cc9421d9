// The network channel against real peers on loopback (a scripted Python peer, plain or TLS
// with a throw-away certificate authority from tests/peers/ca.sh): lines across packet
// boundaries, long lines and odd bytes, closed and silent peers, the wait setting, and TLS
// verification of the server's chain and name.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/window.h"
#include "mail/channel.h"
#include "mail/tls_library.h"
#include "mail/tls_session.h"
#include "support/flow.h"
#include "support/memory_peak.h"
#include "support/test_authority.h"

namespace fs = std::filesystem;

namespace {

std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string sourceDir() {
  const char* dir = std::getenv("TECORA_SOURCE_DIR");
  return dir ? dir : ".";
}

std::string hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// One scripted peer process; it reports its port first, then what it received.
class Peer {
 public:
  Peer(const fs::path& folder, const std::string& script, const std::string& options) {
    static int count = 0;
    const fs::path scriptFile = folder / ("script" + std::to_string(++count) + ".json");
    std::ofstream(scriptFile) << script;
    const std::string command = "exec /usr/bin/python3 " + shellQuoted(sourceDir() + "/tests/mail/channel_peer.py") +
                                " --script " + shellQuoted(scriptFile) + " " + options;
    output_ = popen(command.c_str(), "r");
    char line[128] = {};
    if (output_ && std::fgets(line, sizeof line, output_)) std::sscanf(line, "port %d pid %d", &port_, &pid_);
  }
  ~Peer() {
    if (!output_) return;
    if (!finished_ && pid_ > 0) kill(pid_, SIGTERM);
    pclose(output_);
  }
  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
  // Waits for the peer to end and gives its report lines ("line <hex>", "closed", ...).
  std::vector<std::string> report() {
    std::vector<std::string> lines;
    char line[65536];
    while (output_ && std::fgets(line, sizeof line, output_)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    finished_ = true;
    return lines;
  }

 private:
  std::FILE* output_ = nullptr;
  int port_ = 0;
  int pid_ = 0;
  bool finished_ = false;
};

// A fresh home and the real console for every test: the channel's waits pump its window.
class Channel : public FlowTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(NetStartup()); }

  void SetUp() override {
    FlowTest::SetUp();
    ca_ = SharedTestAuthority();
    ASSERT_FALSE(ca_.empty()) << "tests/peers/ca.sh could not make the test authority";
    setenv("SSL_CERT_FILE", (ca_ / "ca.pem").c_str(), 1);
  }

  std::unique_ptr<Peer> peer(const std::string& script, const std::string& certificate = {},
                             const std::string& extra = {}) {
    std::string options = extra;
    if (!certificate.empty())
      options += " --cert " + shellQuoted(ca_ / (certificate + ".pem")) + " --key " + shellQuoted(ca_ / (certificate + ".key"));
    auto p = std::make_unique<Peer>(Home(), script, options);
    EXPECT_GT(p->port(), 0) << "the peer did not start";
    return p;
  }

  fs::path ca_;
};

// Lines shown short: a 10 000-character line would drown the failure message.
std::string summary(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines)
    out += "[" + std::to_string(line.size()) + "] " + hex(line.substr(0, 24)) + (line.size() > 24 ? "...\n" : "\n");
  return out;
}

// Reads lines until the reader gives up; each read with the protocols' budget.
std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (NetReadLine(reader, line, 10)) lines.push_back(line);
  EXPECT_EQ(line, "");
  return lines;
}

// The first line a plain connection to the host and port reads, with the protocols' budget.
std::string firstLineFrom(const char* host, int port) {
  const int socket = NetConnect(host, static_cast<std::uint16_t>(port));
  if (socket < 0) return "(no connection)";
  LineReader* reader = LineReaderCreate(socket);
  std::string line;
  if (!NetReadLine(*reader, line, 10)) line = "(no line)";
  LineReaderFree(reader);
  NetClose(socket);
  return line;
}

const std::string LongLine(10000, 'x');

// The awkward lines every connection must hand out intact, sent in uneven pieces.
const std::string AwkwardScript = R"([
  ["send", "22"], ["sleep", 0.05], ["send", "0 fi"], ["sleep", 0.05], ["send", "rst\r"],
  ["sleep", 0.05], ["send", "\n"],
  ["send", "lf only\ntwo crs\r\r\n\r\n"],
  ["send", "nul\u0000 and high \u00e9\u00ff\u0080\r\n"],
  ["send", ")" + LongLine + R"(\r\n"],
  ["send", "partial without end"], ["close"]])";

const std::vector<std::string> AwkwardLines = {
    "220 first", "lf only", "two crs\r", "", std::string("nul\0 and high \xE9\xFF\x80", 17), LongLine,
    "partial without end"};

}  // namespace

TEST_F(Channel, ResolvesDottedAddressesAndNames) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"127.0.0.1", 0x7F000001}, {"10.1.2.3", 0x0A010203}, {"localhost", 0x7F000001},
      {"1localhost", 0},  // begins with a digit: never looked up by name
      {"256.1.1.1", 0},   {"", 0}, {"no-such-host.invalid", 0},
  };
  for (const auto& [host, address] : cases) EXPECT_EQ(ResolveHost(host), address) << host;
}

TEST_F(Channel, ReadsLinesAcrossPacketsWithTheirOddBytes) {
  auto server = peer(AwkwardScript);
  const int socket = NetConnect("127.0.0.1", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  const auto lines = readAll(*reader);
  EXPECT_TRUE(lines == AwkwardLines) << summary(lines);
  LineReaderFree(reader);
  NetClose(socket);
}

TEST_F(Channel, ReplyLinesUpToTheLimitAreReadAndALongerOneBreaksTheReader) {
  const struct {
    std::size_t length;
    const char* end;
    bool read;
  } cases[] = {{ReplyLineLimit, "\\r\\n", true}, {ReplyLineLimit, "\\n", true}, {ReplyLineLimit + 1, "\\r\\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto server = peer(R"([["repeat", "a", )" + std::to_string(c.length) + R"(], ["send", ")" + c.end +
                       R"(250 after\r\n"], ["drain"]])");
    const int socket = NetConnect("127.0.0.1", server->port());
    ASSERT_GE(socket, 0);
    LineReader* reader = LineReaderCreate(socket);
    std::string line;
    EXPECT_EQ(NetReadLine(*reader, line, 10), c.read);
    EXPECT_EQ(line, c.read ? std::string(c.length, 'a') : "");
    // After a line that was too long nothing more is handed out: its rest is not a reply.
    EXPECT_EQ(NetReadLine(*reader, line, 10), c.read);
    EXPECT_EQ(line, c.read ? "250 after" : "");
    LineReaderFree(reader);
    NetClose(socket);
  }
}

TEST_F(Channel, AReplyLineOfAGigabyteEndsTheReadWithMemoryBounded) {
  auto server = peer(R"([["send", "250 "], ["repeat", "x", 1073741824], ["send", "\r\n250 ok\r\n"]])");
  const int socket = NetConnect("127.0.0.1", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  MemoryPeakReset();
  const std::uint64_t before = MemoryResidentBytes();
  std::string line;
  EXPECT_FALSE(NetReadLine(*reader, line, 10));
  EXPECT_FALSE(NetReadLine(*reader, line, 10));
  EXPECT_EQ(line, "");
  RecordProperty("peak_growth_kib", std::to_string((MemoryPeakBytes() - before) >> 10));
  EXPECT_LT(MemoryPeakBytes() - before, 64u << 20);
  LineReaderFree(reader);
  NetClose(socket);
}

TEST_F(Channel, LinePiecesKeepEveryByteAndTakeTheLineEndOnlyAtTheEnd) {
  // Pieces of at most 4 bytes: a CR that fills a piece waits for the next one, where an LF
  // may make it the line end.
  auto server = peer(R"([["send", "abcdefghij\r\nabc\r"], ["sleep", 0.05], ["send", "\nab\rc\r\r\nxy"], ["close"]])");
  const int socket = NetConnect("127.0.0.1", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  std::vector<std::pair<std::string, bool>> pieces;
  std::string piece;
  bool ended = false;
  while (NetReadLinePiece(*reader, piece, 4, ended, 10)) pieces.emplace_back(piece, ended);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"abcd", false}, {"efgh", false}, {"ij", true},  {"abc", false},
      {"", true},      {"ab\rc", false}, {"\r", true}, {"xy", true}};
  EXPECT_EQ(pieces, expected);
  LineReaderFree(reader);
  NetClose(socket);
}

TEST_F(Channel, SendsLinesAndRawTextAsGiven) {
  auto server = peer(R"([["expect", 4], ["send", "250 ok\r\n"]])");
  const int socket = NetConnect("localhost", server->port());
  ASSERT_GE(socket, 0);
  EXPECT_TRUE(NetSendLine(socket, "HELO ZORP"));
  EXPECT_TRUE(NetSendRaw(socket, std::string("raw \xE9\0 text\r\n", 13) + LongLine + "\r\n"));
  EXPECT_TRUE(NetSendLine(socket, ""));
  LineReader* reader = LineReaderCreate(socket);
  std::string reply;
  EXPECT_TRUE(NetReadLine(*reader, reply, 10));
  EXPECT_EQ(reply, "250 ok");
  LineReaderFree(reader);
  NetClose(socket);
  const std::vector<std::string> expected = {"line " + hex("HELO ZORP"), "line " + hex(std::string("raw \xE9\0 text", 11)),
                                             "line " + hex(LongLine), "line ", "done"};
  const auto report = server->report();
  EXPECT_TRUE(report == expected) << summary(report);
}

TEST_F(Channel, PeerClosingBeforeAnyByteEndsTheReadAtOnce) {
  auto server = peer(R"([["close"]])");
  const int socket = NetConnect("127.0.0.1", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  const auto start = std::chrono::steady_clock::now();
  std::string line = "stale";
  EXPECT_FALSE(NetReadLine(*reader, line, 10));
  EXPECT_EQ(line, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  LineReaderFree(reader);
  NetClose(socket);
}

TEST_F(Channel, SilentPeerRunsOutTheWaitBudget) {
  auto server = peer(R"([["send", "half a li"], ["drain"]])");
  const int socket = NetConnect("127.0.0.1", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  std::string line;
  // Budget 1: the time of 10 empty waits (each a 100 ms pause and a 20 ms readiness test) ends
  // the read.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(NetReadLine(*reader, line, 1));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(line, "") << "a line that did not complete is not handed out";
  EXPECT_GE(elapsed, std::chrono::milliseconds(1100));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
  LineReaderFree(reader);
  NetClose(socket);
}

// A conversation: each command answered by one reply after a short think. Every reply is read
// as it arrives; a reader that paused a fixed 100 ms whenever no byte was there at once (after a
// readiness test of TIMEOUT_REDE) would spend at least 50 x 100 ms on the pauses alone. The
// bound is half that minimum, far above what the peer's thinking and a busy machine cost, so it
// tells the two designs apart without timing the wire.
TEST_F(Channel, RepliesAreReadTheMomentTheyArrive) {
  const struct {
    const char* certificate;
    const char* timeoutRede;  // the readiness test: 0, or 20 ms (the default) shorter than the think
    const char* think;        // seconds
    std::chrono::milliseconds oldMinimum;
  } cases[] = {
      {"", "0", "0", std::chrono::milliseconds(50 * 100)},
      {"", "", "0.03", std::chrono::milliseconds(50 * 120)},
      {"server", "", "0.03", std::chrono::milliseconds(50 * 120)},
  };
  constexpr int Exchanges = 50;
  for (const auto& c : cases) {
    WriteSetting("TECORA", "TIMEOUT_REDE", c.timeoutRede);
    std::string script = "[";
    for (int i = 0; i < Exchanges; ++i)
      script += std::string(i ? ", " : "") + R"(["expect", 1], ["sleep", )" + c.think + R"(], ["send", "250 ok )" +
                std::to_string(i) + R"(\r\n"])";
    auto server = peer(script + "]", c.certificate);
    const bool tls = *c.certificate != 0;
    const int socket = tls ? NetConnectTls("localhost", server->port()) : NetConnect("localhost", server->port());
    ASSERT_GE(socket, 0);
    LineReader* reader = LineReaderCreate(socket);
    const auto start = std::chrono::steady_clock::now();
    int answered = 0;
    std::string line;
    for (int i = 0; i < Exchanges; ++i) {
      ASSERT_TRUE(NetSendLine(socket, "NOOP"));
      if (NetReadLine(*reader, line, 10) && line == "250 ok " + std::to_string(i)) ++answered;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(answered, Exchanges);
    EXPECT_LT(elapsed, c.oldMinimum / 2) << (tls ? "TLS" : "plain") << ", think " << c.think;
    std::printf("%s, TIMEOUT_REDE \"%s\", think %s s: %d replies in %.0f ms\n", tls ? "TLS" : "plain", c.timeoutRede,
                c.think, Exchanges, std::chrono::duration<double, std::milli>(elapsed).count());
    LineReaderFree(reader);
    NetClose(socket);
  }
}

// One byte every 50 ms: the line comes whole when it fits in the time-out; one that does not is
// given up at the time-out of the whole line (budget 1: 10 x 120 ms), not of each gap.
TEST_F(Channel, TricklingServerIsReadWholeWithinTheSameTimeOut) {
  const auto trickle = [](const std::string& text) {
    std::string script = "[";
    for (const char c : text) script += R"(["send", ")" + std::string(c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c)) + R"("], ["sleep", 0.05], )";
    return script + R"(["drain"]])";
  };
  {
    auto server = peer(trickle("+OK slowly\r\n"));
    EXPECT_EQ(firstLineFrom("127.0.0.1", server->port()), "+OK slowly");
  }
  auto server = peer(trickle(std::string(60, 'z') + "\r\n"));  // 3 s of bytes
  const int socket = NetConnect("127.0.0.1", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  std::string line;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(NetReadLine(*reader, line, 1));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(line, "");
  EXPECT_GE(elapsed, std::chrono::milliseconds(1200));
  EXPECT_LT(elapsed, std::chrono::milliseconds(2900)) << "the bytes kept coming, yet the line had its time";
  LineReaderFree(reader);
  NetClose(socket);
}

TEST_F(Channel, WaitComesFromTimeoutRedeWhenItIsAWholeNumber) {
  const std::pair<const char*, int> cases[] = {{"", 20000}, {"5000", 5000}, {"abc", 20000}, {"12ab", 20000},
                                               {"-5", 20000}, {" 7000 ", 7000}, {"0", 0}};
  for (const auto& [setting, micros] : cases) {
    WriteSetting("TECORA", "TIMEOUT_REDE", setting);
    auto server = peer(R"([["close"]])");
    const int socket = NetConnect("127.0.0.1", server->port());
    ASSERT_GE(socket, 0);
    EXPECT_EQ(NetWaitMicros(), micros) << "TIMEOUT_REDE=" << setting;
    NetClose(socket);
  }
}

TEST_F(Channel, ConnectionFailuresGiveMinusOne) {
  int freePort = 0;
  {
    auto server = peer(R"([["close"]])");
    freePort = server->port();
    const int socket = NetConnect("127.0.0.1", server->port());
    NetClose(socket);
  }
  EXPECT_EQ(NetConnect("127.0.0.1", static_cast<std::uint16_t>(freePort)), -1) << "nobody listens any more";
  EXPECT_EQ(NetConnect("no-such-host.invalid", 25), -1);
  EXPECT_EQ(NetConnect("1.2.3", 25), -1);
  EXPECT_EQ(NetConnectTls("127.0.0.1", static_cast<std::uint16_t>(freePort)), -1);
  EXPECT_EQ(TlsSocket(), -1);
}

TEST_F(Channel, TlsCarriesTheSameLinesWhenTheServerIsTrusted) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    auto server = peer(std::string(R"([["expect", 1], )") + AwkwardScript.substr(1), "server");
    const int socket = NetConnectTls(host, server->port());
    ASSERT_GE(socket, 0) << host;
    EXPECT_EQ(TlsSocket(), socket);
    EXPECT_TRUE(NetSendLine(socket, "STAT \xE9"));
    LineReader* reader = LineReaderCreate(socket);
    const auto lines = readAll(*reader);
    EXPECT_TRUE(lines == AwkwardLines) << host << "\n" << summary(lines);
    LineReaderFree(reader);
    NetClose(socket);
    EXPECT_EQ(TlsSocket(), -1);
    const auto report = server->report();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front(), "line " + hex("STAT \xE9"));
  }
}

bool screenShows(const std::string& text) {
  for (int row = 1; row <= ConsoleRows; ++row)
    if (ScreenLine(row).find(text) != std::string::npos) return true;
  return false;
}

TEST_F(Channel, TlsCloseIsSilentWhenCleanAndReportedWhenAbrupt) {
  for (const char* ending : {"goodbye", "close"}) {
    auto server = peer(std::string(R"([["send", "+OK last words"], [")") + ending + R"("]])", "server");
    const int socket = NetConnectTls("localhost", server->port());
    ASSERT_GE(socket, 0);
    LineReader* reader = LineReaderCreate(socket);
    std::string line;
    EXPECT_TRUE(NetReadLine(*reader, line, 10)) << ending;
    EXPECT_EQ(line, "+OK last words");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NetReadLine(*reader, line, 10)) << ending;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "a closed session has nothing to wait for";
    LineReaderFree(reader);
    NetClose(socket);
    // A connection cut without the TLS goodbye is the library's error class 1.
    EXPECT_EQ(screenShows("Erro SSL: 1"), std::string(ending) == "close") << ending;
  }
}

TEST_F(Channel, TlsRefusesWrongHostAndUnknownAuthority) {
  for (const char* certificate : {"wronghost", "unknown"}) {
    auto server = peer(R"([["send", "+OK never seen\r\n"]])", certificate);
    EXPECT_EQ(NetConnectTls("localhost", server->port()), -1) << certificate;
    EXPECT_EQ(TlsSocket(), -1);
    EXPECT_EQ(server->report().front(), "handshake-failed") << certificate;
  }
  // The name check is for the host the user gave: a certificate for localhost does not do for
  // a different name of the same machine.
  auto server = peer(R"([["send", "+OK never seen\r\n"]])", "server");
  EXPECT_EQ(NetConnectTls("127.0.0.2", server->port()), -1);
}

TEST_F(Channel, TlsToAPlainServerFails) {
  auto server = peer(R"([["send", "220 plain server speaking\r\n"], ["drain"]])");
  EXPECT_EQ(NetConnectTls("localhost", server->port()), -1);
  EXPECT_EQ(TlsSocket(), -1);
}

TEST_F(Channel, StartTlsUpgradesTheOpenConnection) {
  const std::string options = " --starttls-cert " + shellQuoted(ca_ / "server.pem") + " --starttls-key " + shellQuoted(ca_ / "server.key");
  auto server = peer(R"([["send", "220 hello\r\n"], ["expect", 1], ["send", "220 go ahead\r\n"], ["starttls"],
                         ["expect", 1], ["send", "250 secret ok\r\n"]])",
                     {}, options);
  const int socket = NetConnect("localhost", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  std::string line;
  ASSERT_TRUE(NetReadLine(*reader, line, 10));
  EXPECT_TRUE(NetSendLine(socket, "STARTTLS"));
  ASSERT_TRUE(NetReadLine(*reader, line, 10));
  EXPECT_EQ(line, "220 go ahead");
  ASSERT_TRUE(TlsStart(socket, "localhost"));
  EXPECT_TRUE(NetSendLine(socket, "EHLO ZORP"));
  ASSERT_TRUE(NetReadLine(*reader, line, 10));
  EXPECT_EQ(line, "250 secret ok");
  LineReaderFree(reader);
  NetClose(socket);
  const std::vector<std::string> expected = {"line " + hex("STARTTLS"), "line " + hex("EHLO ZORP"), "done"};
  EXPECT_EQ(server->report(), expected);
}

TEST_F(Channel, ClosingTheTlsSocketLeavesTheNextConnectionPlain) {
  auto secure = peer(R"([["send", "+OK secure\r\n"], ["drain"]])", "server");
  auto plain = peer(R"([["send", "+OK plain\r\n"], ["drain"]])");
  const int first = NetConnectTls("localhost", secure->port());
  ASSERT_GE(first, 0);
  NetClose(first);
  const int second = NetConnect("localhost", plain->port());
  ASSERT_GE(second, 0);
  EXPECT_EQ(second, first) << "the system hands out the lowest free descriptor again";
  LineReader* reader = LineReaderCreate(second);
  std::string line;
  EXPECT_TRUE(NetReadLine(*reader, line, 10));
  EXPECT_EQ(line, "+OK plain");
  LineReaderFree(reader);
  NetClose(second);
}

TEST_F(Channel, WithoutTheTlsLibrarySecureConnectionsFailAndPlainOnesWork) {
  TlsLibraryUnload();
  TlsLibraryUseFiles("libcrypto.so.3", "libtecora-missing-ssl.so");
  auto secure = peer(R"([["drain"]])", "server");
  EXPECT_EQ(NetConnectTls("localhost", secure->port()), -1);
  auto plain = peer(R"([["send", "+OK plain\r\n"], ["drain"]])");
  EXPECT_EQ(firstLineFrom("localhost", plain->port()), "+OK plain");
  TlsLibraryUseFiles("", "");
}

TEST_F(Channel, CleanupEndsTheSessionAndUnloadsTheLibrary) {
  auto server = peer(R"([["drain"]])", "server");
  const int socket = NetConnectTls("localhost", server->port());
  ASSERT_GE(socket, 0);
  NetCleanup();
  EXPECT_EQ(TlsSocket(), -1);
  EXPECT_FALSE(TlsPending());
  EXPECT_FALSE(TlsLibraryLoaded());
  NetClose(socket);
  ASSERT_TRUE(NetStartup());
}

TEST_F(Channel, SilentServerDuringTheHandshakeIsGivenUp) {
  auto server = peer(R"([["drain"]])");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NetConnectTls("localhost", server->port()), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// A ten-minute spoken message is about 4 MB of MP3, 5.5 MB as base64 lines.
TEST_F(Channel, CarriesAnAttachmentSizedTransferQuicklyBothWays) {
  const std::string line = std::string(64, 'Q') + "\r\n";
  const int lines = 85000;
  std::string bulk;
  for (int i = 0; i < lines; ++i) bulk += line;
  for (const char* certificate : {"", "server"}) {
    auto server = peer(R"([["sink", )" + std::to_string(bulk.size()) + R"(], ["repeat", "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ\r\n", )" +
                           std::to_string(lines) + R"(], ["send", ".\r\n"], ["drain"]])",
                       certificate);
    const bool tls = *certificate != 0;
    const int socket = tls ? NetConnectTls("localhost", server->port()) : NetConnect("localhost", server->port());
    ASSERT_GE(socket, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(NetSendRaw(socket, bulk));
    LineReader* reader = LineReaderCreate(socket);
    std::string received;
    int count = 0;
    while (NetReadLine(*reader, received, 10) && received != ".") ++count;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(count, lines);
    EXPECT_LT(elapsed, std::chrono::seconds(2)) << (tls ? "TLS" : "plain");
    std::printf("%s: %.0f ms for %zu bytes each way\n", tls ? "TLS" : "plain",
                std::chrono::duration<double, std::milli>(elapsed).count(), bulk.size());
    LineReaderFree(reader);
    NetClose(socket);
    const auto report = server->report();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front().substr(0, 5), "sink ");
  }
}

TEST_F(Channel, SilentTlsPeerRunsOutTheWaitBudgetToo) {
  auto server = peer(R"([["drain"]])", "server");
  const int socket = NetConnectTls("localhost", server->port());
  ASSERT_GE(socket, 0);
  LineReader* reader = LineReaderCreate(socket);
  std::string line;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(NetReadLine(*reader, line, 1));
  // Session tickets arriving after the handshake are no data: the budget still counts.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  LineReaderFree(reader);
  NetClose(socket);
}
