#include "shell/settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "console/suite_ini.h"
#include "platform/base64.h"
#include "support/flow.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SettingsTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    home = Home();
    AccountSettings() = Account{};
  }
  std::filesystem::path home;
  std::filesystem::path iniFile() const { return home / "config" / "Tecora" / "Tecora.ini"; }
  void writeSection(const std::string& section, const std::string& lines) {
    writeFile(iniFile(), "[" + section + "]\r\n" + lines);
  }
};

TEST_F(SettingsTest, FlagIsTrueOnlyWhenItBeginsWithCapitalS) {
  const struct {
    const char* stored;
    bool expected;
  } cases[] = {{"USASSL=SIM\r\n", true},   {"USASSL=S\r\n", true},
               {"USASSL=Sim\r\n", true},   {"USASSL=sim\r\n", false},
               {"USASSL=N\xC3O\r\n", false}, {"USASSL=\r\n", false},
               {"", false},                {"USASSL=yes\r\n", false}};
  for (const auto& c : cases) {
    writeSection("FOLIMO", c.stored);
    LoadSettings("FOLIMO");
    EXPECT_EQ(AccountSettings().popTls, c.expected) << c.stored;
  }
}

TEST_F(SettingsTest, PortsThatAreNoWholeNumberOrNoTcpPortTakeTheDefault) {
  const struct {
    const char* stored;
    int pop, smtp;
  } cases[] = {{"PORTAPOP3=abc\r\nPORTASMTP=587\r\n", 110, 587},
               {"PORTAPOP3=\r\nPORTASMTP=\r\n", 110, 25},
               {"PORTAPOP3=995\r\nPORTASMTP=12x\r\n", 995, 25},
               {"PORTAPOP3=-5\r\nPORTASMTP=70000\r\n", 110, 25},
               {"PORTAPOP3=99999999999999999999\r\nPORTASMTP=0\r\n", 110, 25},
               {"", 110, 25}};
  for (const auto& c : cases) {
    writeSection("FOLIMO", c.stored);
    LoadSettings("FOLIMO");
    EXPECT_EQ(AccountSettings().popPort, c.pop) << c.stored;
    EXPECT_EQ(AccountSettings().smtpPort, c.smtp) << c.stored;
  }
}

TEST_F(SettingsTest, MissingValuesTakeTheDefaultsAndLongTextIsCut) {
  writeSection("LUPINETA", "NOMEUSUARIO=" + std::string(400, 'x') + "\r\nSERVIDORSMTP=smtp.test\r\n");
  AccountSettings().messageDir = "elsewhere";
  AccountSettings().password = "old";
  LoadSettings("LUPINETA");
  const Account& account = AccountSettings();
  EXPECT_LE(account.userName.size(), 255u);
  EXPECT_GE(account.userName.size(), 254u);
  EXPECT_EQ(account.smtpHost, "smtp.test");
  EXPECT_EQ(account.messageDir, "c:\\kalimu\\folimos");
  EXPECT_EQ(account.password, "");
  EXPECT_FALSE(account.smtpAuth);
}

TEST_F(SettingsTest, PlainBase64PasswordOfTheSiblingProgramIsRead) {
  writeSection("LUPINETA", "SCCV=" + Base64EncodeText("s\xEAnha 1") + "\r\n");
  LoadSettings("LUPINETA");
  EXPECT_EQ(AccountSettings().password, "s\xEAnha 1");
}

TEST_F(SettingsTest, SavedPasswordIsProtectedAndReadBack) {
  Account& account = AccountSettings();
  account.userName = "Jo\xE3o";
  account.userAddress = "joao@example.test";
  account.login = "joao";
  account.password = "segredo-123";
  account.smtpHost = "smtp.example.test";
  account.popHost = "pop.example.test";
  account.popPort = 995;
  account.popTls = true;
  account.smtpPort = 587;
  account.smtpStartTls = true;
  account.messageDir = "c:\\kalimu\\folimos";
  const Account saved = account;
  SaveSettings();

  std::string file = readFile(iniFile());
  EXPECT_EQ(file.find("segredo-123"), std::string::npos);
  EXPECT_EQ(file.find(Base64EncodeText("segredo-123")), std::string::npos);
  EXPECT_NE(file.find("USASSL=SIM\r\n"), std::string::npos);
  EXPECT_NE(file.find("SMTPCOMSENHA=N\xC3O\r\n"), std::string::npos);
  EXPECT_NE(file.find("PORTASMTP=587\r\n"), std::string::npos);

  struct stat key {};
  ASSERT_EQ(::stat((home / "config" / "Tecora" / "secret.key").c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u);

  account = Account{};
  LoadSettings("FOLIMO");
  EXPECT_EQ(account.password, "segredo-123");
  EXPECT_EQ(account.userName, saved.userName);
  EXPECT_EQ(account.popPort, 995);
  EXPECT_TRUE(account.popTls);
  EXPECT_TRUE(account.smtpStartTls);
  EXPECT_FALSE(account.smtpImplicitTls);

  // Another user's key (here: a new key) cannot open it; the password is then not revealed.
  std::filesystem::remove(home / "config" / "Tecora" / "secret.key");
  LoadSettings("FOLIMO");
  EXPECT_NE(account.password, "segredo-123");
}

TEST_F(SettingsTest, EmptyPasswordIsStoredEmpty) {
  AccountSettings().password.clear();
  SaveSettings();
  EXPECT_EQ(SuiteIniRead("FOLIMO", "SCCV"), "");
  LoadSettings("FOLIMO");
  EXPECT_EQ(AccountSettings().password, "");
}

}  // namespace
