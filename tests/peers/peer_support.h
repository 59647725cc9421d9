#pragma once
// Running the loopback peers of these tests: the SMTP server, the Dovecot POP3 server and the
// scripted server (Python scripts beside this file), each started as a child process and
// stopped when its handle goes away; a scratch home with the program's settings pointing at
// them; and a throw-away certificate authority trusted through SSL_CERT_FILE.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/flow.h"

// A child process started from a peer script, which writes its port(s) to a file once it
// accepts connections. Stopped with SIGTERM (and waited for) on destruction.
class PeerProcess {
 public:
  PeerProcess() = default;
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  ~PeerProcess();
  // Runs the script with the arguments and "--port-file"; false (with a reason) when it exits
  // or has not written its ports within 30 s.
  ::testing::AssertionResult start(const std::string& script, std::vector<std::string> arguments,
                                   const std::filesystem::path& portFile);
  void stop();
  int port(int index = 0) const { return ports.at(index); }

 private:
  pid_t pid = -1;
  std::vector<int> ports;
};

// Runs a peer script (or another program when script is absolute) to its end; its exit code.
int RunPeerScript(const std::string& script, const std::vector<std::string>& arguments);

// The scripted server: a greeting, then for each line received the first rule whose prefix
// begins it (a prefix ending in "$": that is the whole line) answers (bytes sent as they are); a rule with close ends the connection after its
// answer. Every line received is appended to the log, one per line.
struct ScriptRule {
  std::string prefix, answer;
  bool close = false;
};
::testing::AssertionResult StartScriptedPeer(PeerProcess& peer, const std::filesystem::path& folder,
                                             const std::string& greeting,
                                             const std::vector<ScriptRule>& rules);
std::vector<std::string> ScriptedPeerLog(const std::filesystem::path& folder);

// The certificate authority folder (ca.sh), made once per test program; SSL_CERT_FILE points
// at its ca.pem, so the program trusts exactly this authority.
std::filesystem::path TestAuthority();

// A flow-test home whose message directory is "c:\kalimu\folimos" (existing, current).
class PeerTest : public FlowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void writeFile(const std::filesystem::path& path, const std::string& content);
  static std::string readFile(const std::filesystem::path& path);
  std::filesystem::path messageFolder() const { return home / "root" / "kalimu" / "folimos"; }
  std::vector<std::string> messageFiles() const;  // names in the message folder, sorted
  std::filesystem::path home;

 private:
  std::filesystem::path previous;
};
