#include "store/message_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail/pop3.h"
#include "message_folder_fixture.h"

namespace {

TEST(MessageName, TheProgramsOwnNamesAreReadAndOthersAreNot) {
  const struct {
    std::string name;
    MessageState state;
    std::string who;
    int day, month, year, hours, minutes;
  } cases[] = {
      {"Maria Silva em 05-12-2026 - 10.32.REC", MessageState::Unread, "Maria Silva", 5, 12, 2026, 10, 32},
      {"Maria Silva em 05-12-2026 - 10.32 (2).lid", MessageState::Read, "Maria Silva", 5, 12, 2026, 10, 32},
      {"Jo\xE3o em 29-02-2028 - 00.05.ENV", MessageState::Sent, "Jo\xE3o", 29, 2, 2028, 0, 5},
      {"Jo\xE3o em 01-01-2026 - 23.59 (12).CPR.ENV", MessageState::Sent, "Jo\xE3o", 1, 1, 2026, 23, 59},
      {"Jo\xE3o em casa em 01-01-2026 - 09.00.CPR", MessageState::Pending, "Jo\xE3o em casa", 1, 1, 2026, 9, 0},
      {"ana.lima@example.org em 10-10-2025 - 08.15.REC", MessageState::Unread, "ana.lima@example.org", 10, 10, 2025, 8, 15},
  };
  for (const auto& c : cases) {
    MessageName parsed;
    ASSERT_TRUE(MessageNameRead(c.name, parsed)) << c.name;
    EXPECT_EQ(parsed.state, c.state) << c.name;
    EXPECT_EQ(parsed.who, c.who) << c.name;
    EXPECT_EQ((std::vector<int>{parsed.day, parsed.month, parsed.year, parsed.hours, parsed.minutes}),
              (std::vector<int>{c.day, c.month, c.year, c.hours, c.minutes}))
        << c.name;
  }
  const char* const rejected[] = {
      // Like the program's own, but not: no such day, no such time, no " em ", digits only, an
      // unknown extension or none, nobody before " em ", a number in brackets that is not one.
      "Maria em 31-02-2026 - 10.32.REC",
      "Maria em 05-12-2026 - 25.61.REC",
      "Maria em 5-12-2026 - 10.32.REC",
      "Maria em 05/12/2026 - 10.32.REC",
      "Maria 05-12-2026 - 10.32.REC",
      "20261205103200.REC",
      "Maria em 05-12-2026 - 10.32.TXT",
      "Maria em 05-12-2026 - 10.32",
      " em 05-12-2026 - 10.32.REC",
      "Maria em 05-12-2026 - 10.32 (x).REC",
      "Maria em 05-12-2026 - 10.32.5.REC",
      ".REC",
      "",
  };
  for (const char* name : rejected) {
    MessageName parsed;
    EXPECT_FALSE(MessageNameRead(name, parsed)) << name;
  }
  // A name of any length costs one pass and is read or not, never a fault.
  MessageName parsed;
  EXPECT_TRUE(MessageNameRead(std::string(300, 'M') + " em 05-12-2026 - 10.32.REC", parsed));
  EXPECT_EQ(parsed.who.size(), 300u);
  EXPECT_FALSE(MessageNameRead(std::string(300, '9'), parsed));
}

// The name a fetched message is stored under is one that is read back.
TEST(MessageName, AReceivedMessagesStoredNameIsReadBack) {
  const std::string name = ReceivedFileName("Folimo de Maria Silva em 05/12/2026 - 10:32") + ".REC";
  MessageName parsed;
  ASSERT_TRUE(MessageNameRead(name, parsed)) << name;
  EXPECT_EQ(parsed.who, "Maria Silva");
  EXPECT_EQ(parsed.hours, 10);
  EXPECT_EQ(parsed.minutes, 32);
}

using MessageOrder = MessageFolderTest;

TEST_F(MessageOrder, NewestFirstByTheNameElseByTheFilesTimeAndByNameInEitherCase) {
  namespace fs = std::filesystem;
  std::vector<std::string> names = {"Bia em 05-12-2025 - 10.32.LID", "ana em 05-12-2026 - 09.00.REC",
                                    "avulso.txt", "Caio em 05-12-2026 - 10.32.ENV",
                                    "Ana em 05-12-2026 - 10.32.REC", "sem data.REC"};
  for (const std::string& name : names) put(name, "x");
  // The undated files: one from a day between the two years' messages, one older than all.
  const auto at = [](int year, int month, int day) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = 12;
    time.tm_isdst = -1;
    return fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&time)));
  };
  fs::last_write_time(folder / "avulso.txt", at(2026, 6, 1));
  fs::last_write_time(folder / "sem data.REC", at(2020, 1, 1));

  std::vector<std::string> newest = names;
  MessageNamesNewestFirst(newest);
  EXPECT_EQ(newest, (std::vector<std::string>{"Ana em 05-12-2026 - 10.32.REC", "Caio em 05-12-2026 - 10.32.ENV",
                                              "ana em 05-12-2026 - 09.00.REC", "avulso.txt",
                                              "Bia em 05-12-2025 - 10.32.LID", "sem data.REC"}));
  std::vector<std::string> byName = names;
  MessageNamesByName(byName);
  EXPECT_EQ(byName, (std::vector<std::string>{"ana em 05-12-2026 - 09.00.REC", "Ana em 05-12-2026 - 10.32.REC",
                                              "avulso.txt", "Bia em 05-12-2025 - 10.32.LID",
                                              "Caio em 05-12-2026 - 10.32.ENV", "sem data.REC"}));
}

}  // namespace
