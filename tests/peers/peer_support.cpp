#include "peer_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "mail/channel.h"
#include "platform/paths.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/test_authority.h"

extern char** environ;

namespace {

pid_t spawn(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  if (script.starts_with('/')) {
    words.push_back(script);
  } else {
    words.push_back(TECORA_PYTHON);
    words.push_back(std::string(TECORA_PEERS_DIR) + "/" + script);
  }
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

PeerProcess::~PeerProcess() { stop(); }

void PeerProcess::stop() {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

::testing::AssertionResult PeerProcess::start(const std::string& script,
                                              std::vector<std::string> arguments,
                                              const std::filesystem::path& portFile) {
  stop();
  ports.clear();
  std::filesystem::remove(portFile);
  arguments.push_back("--port-file");
  arguments.push_back(portFile.string());
  pid = spawn(script, arguments);
  if (pid <= 0) return ::testing::AssertionFailure() << "cannot start " << script;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return ::testing::AssertionFailure() << script << " exited before it listened";
    }
    std::ifstream in(portFile);
    int port = 0;
    while (in >> port) ports.push_back(port);
    if (!ports.empty()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop();
  return ::testing::AssertionFailure() << script << " did not listen within 30 s";
}

int RunPeerScript(const std::string& script, const std::vector<std::string>& arguments) {
  pid_t pid = spawn(script, arguments);
  if (pid <= 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::string jsonString(std::string_view bytes) {
  std::string json = "\"";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127 || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace

::testing::AssertionResult StartScriptedPeer(PeerProcess& peer, const std::filesystem::path& folder,
                                             const std::string& greeting,
                                             const std::vector<ScriptRule>& rules) {
  std::filesystem::create_directories(folder);
  std::string json = "{\"greeting\": " + jsonString(greeting) + ", \"rules\": [";
  bool tls = false;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    json += (i ? ", [" : "[") + jsonString(rules[i].prefix) + ", " + jsonString(rules[i].answer) +
            (rules[i].close ? ", \"close\"" : rules[i].startTls ? ", \"tls\"" : ", null") +
            (rules[i].padding ? ", " + std::to_string(rules[i].padding) + "]" : "]");
    tls = tls || rules[i].startTls;
  }
  json += "]";
  if (tls) json += ", \"certificate\": " + jsonString((TestAuthority() / "server").string());
  json += "}";
  std::ofstream(folder / "script.json", std::ios::binary) << json;
  std::filesystem::remove(folder / "received.log");
  return peer.start("scripted_peer.py",
                    {"--script", (folder / "script.json").string(), "--log",
                     (folder / "received.log").string()},
                    folder / "port");
}

std::vector<std::string> ScriptedPeerLog(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  std::ifstream in(folder / "received.log", std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<ScriptRule> StartTlsServerRefusingMail(const std::string& injected) {
  return {{"HELO", "250 ok\r\n"},
          {.prefix = "STARTTLS", .answer = "220 go ahead\r\n" + injected, .startTls = true},
          {"EHLO", "250-hello\r\n250 AUTH LOGIN\r\n"},
          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
          {"am9hbw==", "334 UGFzc3dvcmQ6\r\n"},
          {"c2VncmVkbw==", "235 ok\r\n"},
          {"MAIL", "550 not from you\r\n"},
          {"RCPT", "550 no such user\r\n"},
          {"DATA", "554 no\r\n"},
          {"QUIT", "221 bye\r\n", true}};
}

const std::string InjectedAcceptance =
    "250 hello\r\n334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n235 ok\r\n"
    "250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n";

std::filesystem::path TestAuthority() {
  static const std::filesystem::path folder = SharedTestAuthority();
  EXPECT_FALSE(folder.empty()) << "ca.sh failed";
  ::setenv("SSL_CERT_FILE", (folder / "ca.pem").c_str(), 1);
  return folder;
}

void PeerTest::SetUp() {
  FlowTest::SetUp();
  home = Home();
  previous = std::filesystem::current_path();
  AccountSettings() = Account{};
  AccountSettings().userName = "Jo\xE3o";
  AccountSettings().userAddress = "joao@example.test";
  AccountSettings().smtpHost = "localhost";
  AccountSettings().popHost = "localhost";
  std::filesystem::create_directories(messageFolder());
  ASSERT_TRUE(ChangeDirectory("c:\\kalimu\\folimos"));
  ASSERT_TRUE(NetStartup());
}

void PeerTest::TearDown() {
  NetCleanup();
  std::filesystem::current_path(previous);
  FlowTest::TearDown();
}

::testing::AssertionResult StartDovecotPeer(PeerProcess& peer, const std::filesystem::path& folder,
                                            const std::filesystem::path& portFile, const std::string& password,
                                            const std::string& certificate) {
  const std::filesystem::path authority = TestAuthority();
  return peer.start("pop3_peer.py",
                    {"start", "--dir", folder.string(), "--cert", (authority / (certificate + ".pem")).string(), "--key",
                     (authority / (certificate + ".key")).string(), "--login", "joao", "--password", password},
                    portFile);
}

std::vector<std::string> DovecotMailbox(const std::filesystem::path& folder) {
  std::vector<std::string> messages;
  for (const char* box : {"new", "cur"}) {
    const std::filesystem::path maildir = folder / "home" / "Maildir" / box;
    if (!std::filesystem::exists(maildir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(maildir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      messages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return messages;
}

void PeerTest::writeSendingAccount() {
  WriteSetting("FOLIMO", "NOMEUSUARIO", "Jo\xE3o");
  WriteSetting("FOLIMO", "ENDERUSUARIO", "joao@example.test");
  WriteSetting("FOLIMO", "SERVIDORSMTP", "localhost");
  WriteSetting("FOLIMO", "DIRFOLIMOS", "c:\\kalimu\\folimos");
}

std::vector<std::string> PeerTest::deliveredMessages() const {
  std::vector<std::string> messages;
  if (!std::filesystem::exists(delivered())) return messages;
  for (const auto& entry : std::filesystem::directory_iterator(delivered())) {
    if (entry.path().extension() == ".eml") messages.push_back(readFile(entry.path()));
  }
  return messages;
}

void PeerTest::startProgramInTest() {
  SpeechDone();
  NetCleanup();
  ProgramStart();
}

void PeerTest::writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string PeerTest::readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> PeerTest::messageFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(messageFolder())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
