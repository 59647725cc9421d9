// Server capabilities as a parsed set: EHLO reply lines and CAPA lines, case, odd lines, and a
// server that names more than anyone needs.
#include <gtest/gtest.h>

#include "mail/capabilities.h"

namespace {

TEST(Capabilities, EhloLinesAfterTheFirstAreKeywordsWithParameters) {
  const Capabilities found = CapabilitiesFromEhlo({"250-mail.example.test Hello [127.0.0.1]", "250-size 1000",
                                                   "250-8BITMIME", "250-", "354-NOT A CAPABILITY", "250-  ",
                                                   "250 Auth login Plain"});
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].keyword, "SIZE");
  EXPECT_EQ(found[0].parameters, std::vector<std::string>{"1000"});
  EXPECT_TRUE(CapabilitiesHave(found, "8bitmime"));
  EXPECT_TRUE(CapabilitiesHaveParameter(found, "AUTH", "LOGIN"));
  EXPECT_TRUE(CapabilitiesHaveParameter(found, "auth", "plain"));
  EXPECT_FALSE(CapabilitiesHaveParameter(found, "AUTH", "XOAUTH2"));
  EXPECT_FALSE(CapabilitiesHave(found, "MAIL.EXAMPLE.TEST"));  // the server's name is no capability
  EXPECT_FALSE(CapabilitiesHave(found, "NOT"));
  EXPECT_TRUE(CapabilitiesFromEhlo({"250 mail.example.test"}).empty());
  EXPECT_TRUE(CapabilitiesFromEhlo({}).empty());
}

TEST(Capabilities, CapaLinesAreOneCapabilityEach) {
  const Capabilities found = CapabilitiesFromCapa({"TOP", "UIDL", "SASL PLAIN XOAUTH2", "", "stls"});
  ASSERT_EQ(found.size(), 4u);
  EXPECT_TRUE(CapabilitiesHave(found, "STLS"));
  EXPECT_TRUE(CapabilitiesHaveParameter(found, "SASL", "xoauth2"));
  EXPECT_FALSE(CapabilitiesHaveParameter(found, "TOP", "UIDL"));
}

TEST(Capabilities, AFloodOfLinesKeepsOnlyTheFirstOnes) {
  std::vector<std::string> reply{"250-mail.example.test"};
  for (int i = 0; i < 10000; ++i) reply.push_back("250-X" + std::to_string(i));
  reply.push_back("250 AUTH LOGIN");
  const Capabilities found = CapabilitiesFromEhlo(reply);
  EXPECT_EQ(found.size(), MaxCapabilities);
  EXPECT_TRUE(CapabilitiesHave(found, "X0"));
  EXPECT_FALSE(CapabilitiesHave(found, "AUTH"));
}

}  // namespace
