#pragma once
// Running the loopback peers of these tests: the SMTP server, the Dovecot POP3 server and the
// scripted server (Python scripts beside this file), each started as a child process and
// stopped when its handle goes away; a scratch home with the program's settings pointing at
// them; and a throw-away certificate authority trusted through SSL_CERT_FILE.

#include <sys/types.h>

#include <cstdint>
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
// begins it (a prefix ending in "$": that is the whole line) answers (bytes sent as they are,
// in one send); a rule with close ends the connection after its answer, one with startTls then
// runs a real TLS handshake as the test authority's "server" and the rules go on inside TLS.
// Every line received is appended to the log, one per line.
// A rule with padding sends that many bytes of "x" and CR LF after its answer.
struct ScriptRule {
  std::string prefix, answer;
  bool close = false;
  bool startTls = false;
  std::uint64_t padding = 0;
};
::testing::AssertionResult StartScriptedPeer(PeerProcess& peer, const std::filesystem::path& folder,
                                             const std::string& greeting,
                                             const std::vector<ScriptRule>& rules);
std::vector<std::string> ScriptedPeerLog(const std::filesystem::path& folder);
// An SMTP server that offers STARTTLS, logs "joao" with "segredo" in inside TLS and then
// refuses the mail (550 to MAIL and RCPT, "554 no" to DATA). The injected bytes follow its
// "220 go ahead" to STARTTLS in the same send, before the handshake.
std::vector<ScriptRule> StartTlsServerRefusingMail(const std::string& injected);
// Everything the client would believe, injected after the 220 to STARTTLS: a login that
// succeeds and a message accepted, so that a client that believes it reports the mail as sent.
extern const std::string InjectedAcceptance;

// The messages in the Maildir of the Dovecot peer (pop3_peer.py start --dir folder), read whole.
std::vector<std::string> DovecotMailbox(const std::filesystem::path& folder);
// Starts the Dovecot peer (pop3_peer.py) on the Maildir folder for the login "joao" with the
// password, with TLS by the test authority's certificate of that name ("server", "selfsigned").
::testing::AssertionResult StartDovecotPeer(PeerProcess& peer, const std::filesystem::path& folder,
                                            const std::filesystem::path& portFile, const std::string& password,
                                            const std::string& certificate = "server");

// The certificate authority folder (ca.sh), made once per test program; SSL_CERT_FILE points
// at its ca.pem, so the program trusts exactly this authority.
std::filesystem::path TestAuthority();

// A flow-test home whose message directory is "c:\kalimu\folimos" (existing, current), with
// the sockets service started as the program starts it, and cleaned up after the test.
class PeerTest : public FlowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void writeFile(const std::filesystem::path& path, const std::string& content);
  static std::string readFile(const std::filesystem::path& path);
  std::filesystem::path messageFolder() const { return home / "root" / "kalimu" / "folimos"; }
  std::vector<std::string> messageFiles() const;  // names in the message folder, sorted
  // The sender's account in the settings file, as the program reads it when it starts: João
  // <joao@example.test> through the SMTP server on localhost, messages in "c:\kalimu\folimos".
  void writeSendingAccount();
  // The folder where the SMTP peer (smtp_peer.py --dir) delivers, and what it holds, one
  // message per .eml file.
  std::filesystem::path delivered() const { return home / "delivered"; }
  std::vector<std::string> deliveredMessages() const;
  // The start of the program inside the test: the program starts the sockets service and the
  // speech itself, so the fixture's are ended first.
  static void startProgramInTest();
  std::filesystem::path home;

 private:
  std::filesystem::path previous;
};
