// The fault suite: the send flow against servers that refuse at every step, fall silent or hang
// up, flood a reply line or show a bad certificate. For each: what the user heard (the prompts
// played), whether the server took the message, and what the message folder keeps; a key typed
// while the server keeps the program waiting is answered, and Esc ends the wait. Each case
// prints its row of the table: fault | heard | server | folder.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "console/suite_ini.h"
#include "mail/channel.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/audio_out.h"
#include "platform/tempfile.h"
#include "shell/message_texts.h"
#include "shell/monitor.h"
#include "shell/send.h"
#include "shell/settings.h"
#include "speech/speech.h"
#include "support/heard.h"

namespace {

namespace fs = std::filesystem;

// The conversation of an account that logs in as "joao" with "segredo", step by step, each
// with the answer a willing server gives.
struct Step {
  const char* name;
  std::string prefix, answer;
};
const std::vector<Step> conversation = {
    {"EHLO", "EHLO", "250-hello\r\n250 AUTH LOGIN\r\n"},
    {"AUTH", "AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
    {"account", "am9hbw==", "334 UGFzc3dvcmQ6\r\n"},
    {"password", "c2VncmVkbw==", "235 ok\r\n"},
    {"MAIL", "MAIL", "250 ok\r\n"},
    {"RCPT", "RCPT", "250 ok\r\n"},
    {"DATA", "DATA", "354 go\r\n"},
    {"end of data", ".$", "250 queued\r\n"},
    {"QUIT", "QUIT", "221 bye\r\n"},
};

// The willing server's rules with the step's answer replaced (nullptr: no step changed).
std::vector<ScriptRule> serverWith(const char* step, const ScriptRule& instead) {
  std::vector<ScriptRule> rules;
  for (const Step& s : conversation) {
    ScriptRule rule{s.prefix, s.answer, s.prefix == "QUIT"};
    if (step != nullptr && std::string_view(s.name) == step) {
      rule = instead;
      rule.prefix = s.prefix;
    }
    rules.push_back(rule);
  }
  return rules;
}

// The prompts that tell a send's outcome, in the order heard.
const std::vector<std::string> outcomeKeys = {"LPSRVNGO", "FLERRCON", "FLERRTLS", "FLERRLGN", "FLRECREM",
                                              "FLRECDST", "FLRECFOL", "FLNAOCNF", "FLINTERR", "FLCONTPE"};

// The catalogue key of a text heard, or the text itself when no prompt says it.
std::string promptOf(const std::string& text) {
  for (std::string_view key : MessageKeys()) {
    if (MessageText(key) == text) return std::string(key);
  }
  return text;
}

// Whether a speech trace entry is the prompt heard (from its recording or read aloud).
bool saysPrompt(std::string_view entry, std::string_view key) {
  return entry == "sound " + std::string(key) || entry == "text " + MessageText(key);
}

long timesHeard(std::string_view key) {
  const std::vector<std::string> heard = HeardTexts();
  return std::count(heard.begin(), heard.end(), MessageText(key));
}

// Presses a key when the program says what it waits for: "x" the first time (to be answered
// with the same again), Esc the second.
int waitNotices = 0;
void keyOnWaitNotice(std::string_view entry) {
  if (!saysPrompt(entry, "FLAGCONF") && !saysPrompt(entry, "FLAGUSRV")) return;
  ++waitNotices;
  if (waitNotices == 1) PressKey(SDLK_x);
  if (waitNotices == 2) PressKey(SDLK_ESCAPE);
}

long peakMemoryKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class FaultTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    AudioOutUseInstant(true);
    Account& account = AccountSettings();
    account.smtpAuth = true;
    account.login = "joao";
    account.password = "segredo";
    note = MakeTempName("txt");
  }
  void TearDown() override {
    SpeechTraceWatch(nullptr);
    SpeechTraceStop();
    SpeechDone();
    fs::remove(note);
    PeerTest::TearDown();
  }

  ::testing::AssertionResult serve(const std::string& greeting, const std::vector<ScriptRule>& rules) {
    auto started = StartScriptedPeer(peer, home / "script", greeting, rules);
    AccountSettings().smtpPort = started ? peer.port() : 0;
    return started;
  }
  // The send flow, confirmed; Enter answers the "Aperte enter" of a failure.
  bool send() {
    for (const auto& entry : fs::directory_iterator(messageFolder())) fs::remove(entry.path());
    std::ofstream(note, std::ios::binary) << "Ol\xE1 Maria\r\n";
    KeysOnDemand({[] { TypeText("s"); }, [] { PressKey(SDLK_RETURN); }});
    SpeechTraceStart();
    bool sent = false;
    EXPECT_EQ(RunFlow([&] { sent = SendMessage(note, "", "Maria <maria@example.test>"); }, 120), FlowReturned);
    return sent;
  }
  static std::vector<std::string> outcomeHeard() {
    std::vector<std::string> heard;
    for (const std::string& text : HeardTexts()) {
      const std::string key = promptOf(text);
      if (std::find(outcomeKeys.begin(), outcomeKeys.end(), key) != outcomeKeys.end()) heard.push_back(key);
    }
    return heard;
  }
  // Whether the scripted server answered the final dot with 250: the one way it holds the message.
  bool serverTookIt(const std::string& dotAnswer) const {
    const std::vector<std::string> wire = ScriptedPeerLog(home / "script");
    return std::find(wire.begin(), wire.end(), ".") != wire.end() && dotAnswer.starts_with("250");
  }
  std::string folder() const {
    std::string names;
    for (const std::string& name : messageFiles()) {
      names += (names.empty() ? "" : ", ") + std::string(name.ends_with(".CPR") ? ".CPR" : name.ends_with(".ENV") ? ".ENV" : name);
    }
    return names.empty() ? "nothing" : names;
  }
  static std::string screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += ScreenLine(row) + "\n";
    return text;
  }
  static void printRow(const std::string& fault, const std::vector<std::string>& heard, const std::string& server,
                       const std::string& folder) {
    std::string keys;
    for (const std::string& key : heard) keys += (keys.empty() ? "" : " ") + key;
    std::printf("| %s | %s | %s | %s |\n", fault.c_str(), keys.c_str(), server.c_str(), folder.c_str());
  }
  // What every failure that keeps the message leaves: its pending file alone, and the user told.
  void expectPending(bool sent) {
    EXPECT_FALSE(sent) << "reported sent";
    EXPECT_EQ(folder(), ".CPR");
    const std::vector<std::string> heard = outcomeHeard();
    EXPECT_TRUE(!heard.empty() && heard.back() == "FLCONTPE") << "not told that it stays pending";
  }

  PeerProcess peer;
  std::string note;
};

TEST_F(FaultTest, RefusalAtEveryStepIsSaidForWhatItIsAndOnlyTheAcceptedMessageCountsAsSent) {
  struct Expected {
    const char* step;
    std::vector<std::string> heard;
  };
  const std::vector<Expected> steps = {
      {"greeting", {"FLERRCON", "FLCONTPE"}},
      {"EHLO", {"LPSRVNGO", "FLERRLGN", "FLCONTPE"}},
      {"AUTH", {"LPSRVNGO", "FLERRLGN", "FLCONTPE"}},
      {"account", {"LPSRVNGO", "FLERRLGN", "FLCONTPE"}},
      {"password", {"LPSRVNGO", "FLERRLGN", "FLCONTPE"}},
      {"MAIL", {"LPSRVNGO", "FLRECREM", "FLCONTPE"}},
      {"RCPT", {"LPSRVNGO", "FLRECDST", "FLCONTPE"}},
      {"DATA", {"LPSRVNGO", "FLRECFOL", "FLCONTPE"}},
      {"end of data", {"LPSRVNGO", "FLRECFOL", "FLCONTPE"}},
      {"QUIT", {}},
  };
  for (const char* code : {"451 try later", "554 refused"}) {
    for (const Expected& step : steps) {
      const std::string fault = std::string(code).substr(0, 3) + " to " + step.step;
      SCOPED_TRACE(fault);
      const std::string refusal = std::string(code) + "\r\n";
      const bool greeting = std::string_view(step.step) == "greeting";
      ASSERT_TRUE(serve(greeting ? refusal : "220 hi\r\n",
                        serverWith(greeting ? nullptr : step.step, {"", refusal, true})));
      const bool sent = send();
      const std::vector<std::string> heard = outcomeHeard();
      EXPECT_EQ(heard, step.heard);
      const bool quit = std::string_view(step.step) == "QUIT";
      if (quit) {
        EXPECT_TRUE(sent) << "the server took it: a refused QUIT changes nothing";
        EXPECT_EQ(folder(), ".ENV");
      } else {
        expectPending(sent);
        if (!greeting) {
          EXPECT_NE(screen().find(code), std::string::npos) << screen();
        }
      }
      if (std::string_view(step.step) == "RCPT") {
        EXPECT_NE(screen().find("destinat\xE1rio: <maria@example.test>"), std::string::npos) << screen();
      }
      const std::string dotAnswer = std::string_view(step.step) == "end of data" ? refusal : "250";
      EXPECT_EQ(serverTookIt(dotAnswer), quit);
      printRow(fault, heard, serverTookIt(dotAnswer) ? "message accepted" : "nothing accepted", folder());
    }
  }
}

// At the punctuation levels below "toda" the server's own line (English, codes) is written for
// the review key but not heard: a refused login and a refused recipient are said in Portuguese.
TEST_F(FaultTest, BelowEverySignTheServersOwnLineIsShownNotHeard) {
  SuiteIniWrite("TRADUTOR", "PONTUACAO", "ALGUMA");
  SpeechDone();
  SpeechInit(3, "");
  struct Case {
    const char* step;
    std::vector<std::string> heard;
  };
  for (const Case& test : {Case{"password", {"FLERRLGN", "FLCONTPE"}}, Case{"RCPT", {"FLRECDST", "FLCONTPE"}}}) {
    SCOPED_TRACE(test.step);
    ASSERT_TRUE(serve("220 hi\r\n", serverWith(test.step, {"", "550 5.7.1 Unauthenticated relay denied\r\n", true})));
    expectPending(send());
    EXPECT_EQ(outcomeHeard(), test.heard);
    for (const std::string& text : HeardTexts()) {
      EXPECT_EQ(text.find("relay"), std::string::npos) << text;
      EXPECT_EQ(text.find("550"), std::string::npos) << text;
    }
    EXPECT_NE(screen().find("550 5.7.1 Unauthenticated relay denied"), std::string::npos) << screen();
    EXPECT_NE(screen().find(MessageText("LPSRVNGO")), std::string::npos) << screen();
  }
}

// Without Esc these waits would last the whole time-out, here made 210 s long; a key typed
// during them hears what is awaited, and Esc ends them at once.
TEST_F(FaultTest, SilentServerIsAnsweredWhileItIsAwaitedAndEscEndsTheWaitLeavingTheMessagePending) {
  WriteSetting("TECORA", "TIMEOUT_REDE", "2000000");
  const struct {
    const char* fault;
    const char* step;
    const char* notice;
    bool tookWholeMessage;
  } cases[] = {{"silence after the dot", "end of data", "FLAGCONF", true},
               {"silence after MAIL", "MAIL", "FLAGUSRV", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(serve("220 hi\r\n", serverWith(c.step, {"", ""})));
    waitNotices = 0;
    SpeechTraceWatch(keyOnWaitNotice);
    const auto start = std::chrono::steady_clock::now();
    const bool sent = send();
    const auto waited = std::chrono::steady_clock::now() - start;
    SpeechTraceWatch(nullptr);
    EXPECT_LT(waited, std::chrono::seconds(60)) << "Esc did not end the wait";
    EXPECT_EQ(timesHeard(c.notice), 2) << "the wait was said, and said again for the key";
    expectPending(sent);
    const std::vector<std::string> heard = outcomeHeard();
    EXPECT_EQ(heard, (std::vector<std::string>{"FLINTERR", "FLCONTPE"}));
    const std::vector<std::string> wire = ScriptedPeerLog(home / "script");
    EXPECT_EQ(std::find(wire.begin(), wire.end(), ".") != wire.end(), c.tookWholeMessage);
    printRow(std::string(c.fault) + ", Esc", heard, c.tookWholeMessage ? "whole message, never confirmed" : "envelope only",
             folder());
  }
}

TEST_F(FaultTest, ServerHangingUpIsAConnectionLostBeforeTheDotAndAnUnconfirmedMessageAfterIt) {
  const struct {
    const char* fault;
    const char* step;
    const char* heard;
  } cases[] = {{"close after the dot", "end of data", "FLNAOCNF"}, {"close after MAIL", "MAIL", "FLERRCON"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(serve("220 hi\r\n", serverWith(c.step, {"", "", true})));
    const bool sent = send();
    expectPending(sent);
    EXPECT_EQ(outcomeHeard(), (std::vector<std::string>{c.heard, "FLCONTPE"}));
    printRow(c.fault, outcomeHeard(), std::string(c.step) == "MAIL" ? "envelope only" : "whole message, never confirmed",
             folder());
  }
}

// Needs the bound on reply lines in NetReadLine: without it the line is read whole into memory.
TEST_F(FaultTest, ReplyLineOfOneGibibyteEndsTheConversationWithMemoryBounded) {
  ASSERT_TRUE(serve("220 hi\r\n", serverWith("EHLO", {.prefix = "", .answer = "250 ", .padding = std::uint64_t{1} << 30})));
  const long before = peakMemoryKilobytes();
  const bool sent = send();
  const long grown = peakMemoryKilobytes() - before;
  expectPending(sent);
  EXPECT_EQ(outcomeHeard(), (std::vector<std::string>{"FLERRCON", "FLCONTPE"}));
  EXPECT_LT(grown, 64 * 1024) << "kilobytes above the peak before the send";
  const std::vector<std::string> wire = ScriptedPeerLog(home / "script");
  EXPECT_EQ(std::find_if(wire.begin(), wire.end(), [](const std::string& l) { return l.starts_with("MAIL"); }),
            wire.end());
  printRow("1 GiB reply line", outcomeHeard(), "nothing accepted", folder());
}

// The real server with a certificate that is not to be trusted, with TLS from the start and
// with STARTTLS: the message never goes out, and the user hears that the safe connection failed.
TEST_F(FaultTest, UntrustedCertificateIsSaidAsAFailedSafeConnection) {
  const fs::path authority = TestAuthority();
  for (const char* certificate : {"expired", "selfsigned", "wronghost"}) {
    for (const bool startTls : {false, true}) {
      const std::string fault = std::string(certificate) + (startTls ? " (STARTTLS)" : " (TLS)");
      SCOPED_TRACE(fault);
      PeerProcess server;
      ASSERT_TRUE(server.start("smtp_peer.py",
                               {"--dir", delivered().string(), "--tls", startTls ? "starttls" : "implicit", "--cert",
                                (authority / (std::string(certificate) + ".pem")).string(), "--key",
                                (authority / (std::string(certificate) + ".key")).string(), "--login", "joao",
                                "--password", "segredo"},
                               home / "smtp.port"));
      AccountSettings().smtpPort = server.port();
      AccountSettings().smtpImplicitTls = !startTls;
      AccountSettings().smtpStartTls = startTls;
      const bool sent = send();
      server.stop();
      expectPending(sent);
      const std::vector<std::string> heard = outcomeHeard();
      ASSERT_GE(heard.size(), 2u);
      EXPECT_EQ(heard[heard.size() - 2], "FLERRTLS");
      EXPECT_TRUE(deliveredMessages().empty());
      printRow("certificate " + fault, heard, deliveredMessages().empty() ? "nothing delivered" : "delivered", folder());
    }
  }
}

// The monitor's mailbox behind a self-signed certificate: told apart from a server not reached.
TEST_F(FaultTest, MonitorSaysAFailedSafeConnectionToTheMailbox) {
  PeerProcess pop3;
  ASSERT_TRUE(StartDovecotPeer(pop3, home / "dovecot", home / "pop3.port", "pop-segredo", "selfsigned"));
  Account& account = AccountSettings();
  account.popTls = true;
  account.popPort = pop3.port(1);
  account.password = "pop-segredo";
  KeysOnDemand({[] { PressKey(SDLK_RETURN); }});
  SpeechTraceStart();
  EXPECT_EQ(RunFlow([] { MonitorMailbox(); }, 120), FlowReturned);
  EXPECT_EQ(timesHeard("FLERRTLS"), 1);
  EXPECT_EQ(timesHeard("FLSRVNAO"), 0);
}

}  // namespace
