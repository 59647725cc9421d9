// Braille output against a real braille daemon: BRLTTY started by the test with its virtual
// display driver, whose display is this test (it reads the cells BRLTTY shows and sends the
// display's keys), and BrlAPI on a loopback port with a key file of the test's own.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/braille.h"
#include "console/braille_translate.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "platform/braille_display.h"
#include "support/flow.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int BrlapiFirstPort = 4101;  // BrlAPI's host ":n" is TCP port 4101 + n

// A loopback port that nobody listens on right now.
int freePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

std::string randomKey() {
  std::random_device random;
  std::string key;
  for (int i = 0; i < 32; ++i) key += "0123456789abcdef"[random() % 16];
  return key;
}

// The dots of cells as "46 14 1", "0" for a blank cell.
std::string dotNumbers(const std::vector<std::uint8_t>& cells) {
  std::string written;
  for (const std::uint8_t cell : cells) {
    if (!written.empty()) written += ' ';
    if (cell == 0) written += '0';
    for (int dot = 0; dot < 8; ++dot) {
      if (cell & (1 << dot)) written += static_cast<char>('1' + dot);
    }
  }
  return written;
}

// BRLTTY with the virtual display driver, whose display is this object.
class BrailleDaemon {
 public:
  BrailleDaemon() = default;
  BrailleDaemon(const BrailleDaemon&) = delete;
  BrailleDaemon& operator=(const BrailleDaemon&) = delete;
  ~BrailleDaemon() { stop(); }

  // Starts the daemon in the folder and connects as a display of `cells` cells; succeeds once
  // the daemon shows its first line (a display without cells shows none: then once BrlAPI
  // answers on its port).
  ::testing::AssertionResult start(const fs::path& folder, int cells) {
    const int port = freePort();
    if (port <= BrlapiFirstPort) return ::testing::AssertionFailure() << "no loopback port above 4101";
    host = "127.0.0.1:" + std::to_string(port - BrlapiFirstPort);
    const fs::path keyFile = folder / "brlapi.key";
    std::ofstream(keyFile) << randomKey();
    fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
    auth = "keyfile:" + keyFile.string();
    const fs::path socketPath = folder / "display.socket";
    log = folder / "brltty.log";
    std::vector<std::string> arguments = {
        "brltty", "-n", "-e", "-l", "info", "-Z", "-f", "/dev/null",
        "-F", (folder / "brltty.prefs").string(), "-U", folder.string(), "-W", folder.string(),
        "-P", (folder / "brltty.pid").string(), "-b", "vr", "-d", "server:" + socketPath.string(),
        "-x", "no", "-s", "no", "-A", "auth=" + auth + ",host=" + host,
    };
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int spawned = posix_spawnp(&pid, "brltty", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid = -1;
      return ::testing::AssertionFailure() << "brltty (package brltty) cannot be started: " << std::strerror(spawned);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (display < 0 && Clock::now() < deadline) {
      const int candidate = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
      if (connect(candidate, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        display = candidate;
      } else {
        close(candidate);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (display < 0) return ::testing::AssertionFailure() << "the daemon did not open its display socket\n" << logText();
    send("cells " + std::to_string(cells));
    if (cells == 0) return waitForBrlapi(port, deadline);
    if (!nextCells(deadline)) return ::testing::AssertionFailure() << "the daemon showed nothing\n" << logText();
    return ::testing::AssertionSuccess();
  }

  // Points the program's BrlAPI connection at this daemon; the program has no window on an X
  // display, so it takes the daemon's terminal 1.
  void useFromProgram() const {
    setenv("BRLAPI_HOST", host.c_str(), 1);
    setenv("BRLAPI_AUTH", auth.c_str(), 1);
    setenv("CONTROLVT", "1", 1);
    unsetenv("WINDOWID");
    unsetenv("WINDOWPATH");
    unsetenv("XDG_VTNR");
    unsetenv("TECORA_BRAILLE");
  }

  // A command line to the daemon, as the display's keys send them ("LnUp", "PASSDOTS 13").
  void send(const std::string& command) {
    const std::string line = command + "\n";
    [[maybe_unused]] const ssize_t sent = ::send(display, line.data(), line.size(), MSG_NOSIGNAL);
  }

  // Waits until the display shows the cells; false (the cells last shown in lastShown) when it
  // has not within the seconds.
  bool waitForCells(const std::vector<std::uint8_t>& cells, std::string& lastShown, int seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (const auto shown = nextCells(deadline)) {
      lastShown = dotNumbers(*shown);
      if (*shown == cells) return true;
    }
    return false;
  }

  void pause() const { kill(pid, SIGSTOP); }
  void stop() {
    if (display >= 0) close(display);
    display = -1;
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }

  std::string logText() const {
    std::ifstream file(log);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::string host, auth;

 private:
  ::testing::AssertionResult waitForBrlapi(int port, Clock::time_point deadline) const {
    while (Clock::now() < deadline) {
      const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      const bool answered = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(probe);
      if (answered) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "BrlAPI did not answer\n" << logText();
  }

  // The cells of the next "Braille" line the daemon sends to the display.
  std::optional<std::vector<std::uint8_t>> nextCells(Clock::time_point deadline) {
    for (;;) {
      const std::size_t end = received.find('\n');
      if (end != std::string::npos) {
        const std::string line = received.substr(0, end);
        received.erase(0, end + 1);
        if (line.rfind("Braille \"", 0) != 0) continue;
        std::vector<std::uint8_t> cells;
        std::uint8_t cell = 0;
        for (std::size_t i = 9; i < line.size(); ++i) {
          if (line[i] >= '1' && line[i] <= '8') cell = static_cast<std::uint8_t>(cell | 1 << (line[i] - '1'));
          if (line[i] == '|' || line[i] == '"') {
            cells.push_back(cell);
            cell = 0;
          }
        }
        return cells;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{display, POLLIN, 0};
      if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char bytes[4096];
      const ssize_t count = recv(display, bytes, sizeof bytes, 0);
      if (count <= 0) return std::nullopt;
      received.append(bytes, static_cast<std::size_t>(count));
    }
  }

  pid_t pid = -1;
  int display = -1;
  fs::path log;
  std::string received;
};

class BrailleDisplay : public FlowTest {
 protected:
  // The daemon's folder is short and of its own: the display's socket path must fit a socket
  // address.
  void SetUp() override {
    FlowTest::SetUp();
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") + "/brl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }

  void TearDown() override {
    FlowTest::TearDown();
    daemon.stop();
    setenv("TECORA_BRAILLE", "none", 1);
    for (const char* name : {"BRLAPI_HOST", "BRLAPI_AUTH", "CONTROLVT"}) unsetenv(name);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // The cells the display must show for a screen row.
  static std::vector<std::uint8_t> rowCells(int row, int cells) { return BrailleCells(ScreenRow(row), cells); }

  // The next key of the queue, waited for as the program waits; -1 after a few seconds.
  static int nextKeyByte() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      if (ConsoleKeyPressed()) return ConsoleReadKey();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

  // The window, and the braille display that its first wait opens.
  static void openWindow() {
    ConsoleOpen();
    ConsoleDelay(1);
  }

  fs::path folder;
  BrailleDaemon daemon;
};

void write(std::string_view text) { ConsoleWriteText(text.data(), text.size()); }

TEST_F(BrailleDisplay, TheCurrentRowAppearsInBrailleAndACursorMoveSendsItsRow) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  openWindow();
  ASSERT_TRUE(BrailleIsOn()) << daemon.logText();
  EXPECT_EQ(BrailleDescription(), "Virtual 40 Blue");

  std::string shown;
  write("Casa 2003 (3) ONUs");
  // The whole row is wider than the display: cut to its 40 cells.
  std::vector<std::uint8_t> expected = rowCells(1, 40);
  EXPECT_TRUE(dotNumbers(expected).starts_with(
      "46 14 1 234 1 0 3456 12 245 245 14 0 126 3456 14 345 0 46 46 135 1345 136 5 234 0 0"));
  EXPECT_TRUE(daemon.waitForCells(expected, shown)) << shown;

  ConsoleGotoXY(1, 3);
  write("1\xBA 12.05");
  EXPECT_TRUE(daemon.waitForCells(rowCells(3, 40), shown)) << shown;
  // Moving the cursor alone sends the row it lands on.
  ConsoleGotoXY(10, 1);
  EXPECT_TRUE(daemon.waitForCells(rowCells(1, 40), shown)) << shown;
  // The row is the screen's whatever the text window is.
  ConsoleSetWindow(41, 5, 80, 6);
  write("dentro");
  EXPECT_TRUE(daemon.waitForCells(BrailleCells(ScreenRow(5), 40), shown)) << shown;
}

// The first screen is painted before the daemon is asked: the display opens at the window's
// first wait and shows the row written last before it opened (the cursor is on the next one).
TEST_F(BrailleDisplay, OpensAtTheFirstWaitShowingTheRowWrittenLast) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  ConsoleOpen();
  ConsoleWriteLn("Folimo Kel");
  EXPECT_FALSE(BrailleIsOn());
  ConsoleDelay(1);
  ASSERT_TRUE(BrailleIsOn()) << daemon.logText();
  std::string shown;
  EXPECT_TRUE(daemon.waitForCells(rowCells(1, 40), shown)) << shown;
}

TEST_F(BrailleDisplay, ALineShorterThanALargeDisplayIsPaddedWithBlankCells) {
  ASSERT_TRUE(daemon.start(folder, 200));
  daemon.useFromProgram();
  openWindow();
  ASSERT_TRUE(BrailleIsOn()) << daemon.logText();
  EXPECT_EQ(BrailleDescription(), "Virtual 200 Blue");
  write("Casa");
  std::vector<std::uint8_t> expected{0x28, 0x09, 0x01, 0x0E, 0x01};
  expected.resize(200, 0);
  std::string shown;
  EXPECT_TRUE(daemon.waitForCells(expected, shown)) << shown;
}

TEST_F(BrailleDisplay, KeysOfTheDisplayArriveAsQueueBytes) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  openWindow();
  ASSERT_TRUE(BrailleIsOn()) << daemon.logText();
  write("teclas");
  std::string shown;
  ASSERT_TRUE(daemon.waitForCells(rowCells(1, 40), shown)) << shown;

  struct KeyCase {
    const char* command;
    std::vector<int> bytes;
  };
  const KeyCase cases[] = {
      {"LnUp", {0, 72}},      {"LnDn", {0, 80}},      {"FWinLt", {0, 72}},     {"FWinRt", {0, 80}},
      {"Top", {0, 71}},       {"LnEnd", {0, 79}},     {"PASSDOTS 13", {'m'}},  {"PASSDOTS 4", {'.'}},
      {"KEY_BACKSPACE", {8}}, {"KEY_ENTER", {13}},    {"KEY_ESCAPE", {27}},    {"KEY_CURSOR_LEFT", {0, 75}},
      {"KEY_DELETE", {0, 83}}, {"Route 3", {'?'}},
  };
  for (const KeyCase& key : cases) {
    daemon.send(key.command);
    std::vector<int> bytes;
    for (std::size_t i = 0; i < key.bytes.size(); ++i) bytes.push_back(nextKeyByte());
    EXPECT_EQ(bytes, key.bytes) << key.command;
  }

  // Left to the daemon, the keys no longer reach the queue.
  BrailleKeysOn(false);
  daemon.send("LnDn");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(ConsoleKeyPressed());
  BrailleKeysOn(true);
  daemon.send("LnDn");
  EXPECT_EQ(nextKeyByte(), 0);
  EXPECT_EQ(nextKeyByte(), 80);
}

TEST_F(BrailleDisplay, ADaemonThatGoesAwayLeavesBrailleQuietAndTheWindowWorking) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  openWindow();
  ASSERT_TRUE(BrailleIsOn()) << daemon.logText();
  daemon.stop();
  const auto start = Clock::now();
  for (int line = 0; line < 200; ++line) write("linha " + std::to_string(line) + "\n");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (BrailleDisplayConnected() && Clock::now() < deadline) ConsoleDelay(20);
  EXPECT_FALSE(BrailleDisplayConnected());
  PressKey(SDLK_x);
  EXPECT_EQ(nextKeyByte(), 'x');
}

// Braille stays off, at once and without a word, when the daemon cannot be used.
class BrailleUnavailable : public BrailleDisplay {
 protected:
  void expectOffQuickly() {
    const auto start = Clock::now();
    openWindow();
    EXPECT_FALSE(BrailleIsOn());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(BrailleDisplayOpenTimeoutMs + 500));
    write("sem braille");
    EXPECT_EQ(ScreenLine(1), "sem braille");
  }
};

TEST_F(BrailleUnavailable, NoDaemon) {
  setenv("BRLAPI_HOST", ("127.0.0.1:" + std::to_string(freePort() - BrlapiFirstPort)).c_str(), 1);
  setenv("BRLAPI_AUTH", "none", 1);
  unsetenv("TECORA_BRAILLE");
  expectOffQuickly();
}

TEST_F(BrailleUnavailable, AKeyFileThatCannotBeRead) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  setenv("BRLAPI_AUTH", ("keyfile:" + (folder / "missing.key").string()).c_str(), 1);
  expectOffQuickly();
}

TEST_F(BrailleUnavailable, AKeyThatTheDaemonRefuses) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  std::ofstream(folder / "other.key") << randomKey();
  setenv("BRLAPI_AUTH", ("keyfile:" + (folder / "other.key").string()).c_str(), 1);
  expectOffQuickly();
}

TEST_F(BrailleUnavailable, ADisplayWithoutCells) {
  ASSERT_TRUE(daemon.start(folder, 0));
  daemon.useFromProgram();
  expectOffQuickly();
}

TEST_F(BrailleUnavailable, ADaemonThatDoesNotAnswer) {
  ASSERT_TRUE(daemon.start(folder, 40));
  daemon.useFromProgram();
  daemon.pause();
  expectOffQuickly();
}

}  // namespace
