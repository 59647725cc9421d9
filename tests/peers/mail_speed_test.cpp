// A ten-minute spoken message (about 4 MB of MP3) sent to the loopback SMTP server and fetched
// back from the loopback POP3 server: the wall time of each way is measured and printed.

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "mail/pop3.h"
#include "mail/smtp.h"
#include "peer_support.h"
#include "platform/tempfile.h"
#include "shell/settings.h"
#include "store/message_dir.h"

namespace {

constexpr std::size_t TenMinutesOfMp3 = 600 * 56000 / 8;  // 56 kbit/s
// The goal is a second each way. A build with AddressSanitizer (scripts/test-sanitized) runs
// several times slower, on two processors up to about 2 s for the fetch: it is there to check
// memory, so it gets a tenfold bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr double SecondsEachWay = 10.0;
#else
constexpr double SecondsEachWay = 1.0;
#endif

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class MailSpeedTest : public PeerTest {};

TEST_F(MailSpeedTest, TenMinuteSpokenMessageTravelsEachWayWithinASecond) {
  PeerProcess smtp, pop3;
  ASSERT_TRUE(smtp.start("smtp_peer.py", {"--dir", (home / "delivered").string()}, home / "smtp.port"));
  ASSERT_TRUE(StartDovecotPeer(pop3, home / "dovecot", home / "pop3.port", "segredo"));
  Account& account = AccountSettings();
  account.smtpPort = smtp.port();
  account.popPort = pop3.port();
  account.login = "joao";
  account.password = "segredo";

  std::string sound = MakeTempName("mp3");
  {
    std::mt19937 generator(11);
    std::string bytes(TenMinutesOfMp3, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    std::ofstream(sound, std::ios::binary) << bytes;
  }
  std::string pending = ComposeMessageFile("", sound, "maria@example.test", AccountSettings());
  std::filesystem::remove(sound);
  ASSERT_FALSE(pending.empty());

  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SendMessageFile(pending, AccountSettings()), SmtpSendResult::Sent);
  const double sending = secondsSince(start);

  // The message the server accepted goes into the POP3 mailbox as it arrived.
  for (int wait = 0; wait < 100 && !std::filesystem::exists(home / "delivered" / "001.eml"); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(RunPeerScript("pop3_peer.py", {"deliver", "--dir", (home / "dovecot").string(),
                                           (home / "delivered" / "001.eml").string()}),
            0);
  std::filesystem::remove(messageFolder() / pending);

  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PopConnect(AccountSettings()));
  ASSERT_TRUE(PopLogin(AccountSettings()));
  ScanMailbox([] {});
  PopQuit();
  const double fetching = secondsSince(start);

  std::vector<std::string> stored = messageFiles();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_GT(std::filesystem::file_size(messageFolder() / stored[0]), TenMinutesOfMp3 * 4 / 3);
  std::cout << "sending " << TenMinutesOfMp3 << " bytes of MP3: " << sending << " s; fetching: "
            << fetching << " s\n";
  RecordProperty("send_seconds", std::to_string(sending));
  RecordProperty("fetch_seconds", std::to_string(fetching));
  EXPECT_LT(sending, SecondsEachWay);
  EXPECT_LT(fetching, SecondsEachWay);
}

}  // namespace
