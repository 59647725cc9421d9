// Provider presets: the shipped table is complete, an address finds its provider whatever its
// case or subdomain, and a broken entry costs only itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "mail/presets.h"

namespace fs = std::filesystem;

namespace {

PresetTable shippedTable() {
  return PresetsLoad((fs::path(std::getenv("TECORA_SOURCE_DIR")) / "data" / "provedores.ini").string());
}

const ProviderPreset* presetFor(const PresetTable& table, std::string_view address) {
  const std::optional<std::string> domain = PresetAddressDomain(address);
  return domain ? PresetFind(table, *domain) : nullptr;
}

TEST(Presets, EveryShippedEntryIsCompleteAndEachDomainHasOneProvider) {
  const PresetTable table = shippedTable();
  EXPECT_TRUE(table.skipped.empty()) << ::testing::PrintToString(table.skipped);
  std::map<std::string, const ProviderPreset*> byId;
  std::set<std::string> domains;
  for (const ProviderPreset& preset : table.presets) {
    byId[preset.id] = &preset;
    EXPECT_TRUE(preset.password || preset.appPassword || preset.oauth) << preset.id;
    EXPECT_FALSE(preset.smtp.host.empty()) << preset.id;
    EXPECT_FALSE(preset.imap.host.empty()) << preset.id;
    for (const std::string& domain : preset.domains) EXPECT_TRUE(domains.insert(domain).second) << domain;
  }
  for (const char* id : {"GMAIL", "OUTLOOK", "MICROSOFT365", "YAHOO", "ICLOUD", "UOL", "BOL", "TERRA", "ZOHO", "GMX"}) {
    EXPECT_TRUE(byId.contains(id)) << id;
  }
  ASSERT_EQ(byId.size(), table.presets.size());
  // The facts the sign-in's paths turn on.
  EXPECT_TRUE(byId["ICLOUD"]->pop.host.empty());
  EXPECT_EQ(byId["ICLOUD"]->smtp.host, "smtp.mail.me.com");
  EXPECT_FALSE(byId["ICLOUD"]->smtp.implicitTls);
  for (const char* id : {"OUTLOOK", "MICROSOFT365"}) {
    EXPECT_TRUE(byId[id]->oauth && !byId[id]->password && !byId[id]->appPassword) << id;
    EXPECT_NE(byId[id]->popScope.find("POP.AccessAsUser.All"), std::string::npos) << id;
  }
  EXPECT_TRUE(byId["GMAIL"]->appPassword && byId["GMAIL"]->oauth && !byId["GMAIL"]->password);
  EXPECT_EQ(byId["GMAIL"]->pop.port, 995);
  EXPECT_TRUE(byId["GMAIL"]->pop.implicitTls);
}

TEST(Presets, AnAddressFindsItsProviderWhateverItsCaseOrSubdomain) {
  const PresetTable table = shippedTable();
  const struct {
    const char* address;
    const char* id;  // nullptr: no preset
  } cases[] = {
      {"Maria@GMAIL.com", "GMAIL"},
      {"  ana@gmail.com.  ", "GMAIL"},
      {"ana@live.com", "OUTLOOK"},
      {"ana@outlook.com.br", "OUTLOOK"},
      {"ana@Hotmail.Com", "OUTLOOK"},
      {"ana@bol.com.br", "BOL"},
      {"ana@uol.com.br", "UOL"},
      {"ana@empresa.onmicrosoft.com", "MICROSOFT365"},
      {"ana@correio.terra.com.br", "TERRA"},
      {"ana@me.com", "ICLOUD"},
      {"ana@yahoo.com.br", "YAHOO"},
      // A name that only ends like a provider's, or holds it inside, is someone else's.
      {"ana@notgmail.com", nullptr},
      {"ana@gmail.com.exemplo.net", nullptr},
      {"ana@exemplo.com.br", nullptr},
  };
  for (const auto& c : cases) {
    const ProviderPreset* found = presetFor(table, c.address);
    if (c.id == nullptr) {
      EXPECT_EQ(found, nullptr) << c.address << " gave " << found->id;
    } else {
      ASSERT_NE(found, nullptr) << c.address;
      EXPECT_EQ(found->id, c.id) << c.address;
    }
  }
}

TEST(Presets, WhatIsNoAddressHasNoDomain) {
  const std::string longAddress = std::string(290, 'a') + "@gmail.com";
  for (const std::string& address : {std::string("maria.gmail.com"), std::string("a@b@gmail.com"), longAddress,
                                     std::string("@gmail.com"), std::string("maria@"), std::string("maria@gmail"),
                                     std::string("maria@.gmail.com"), std::string("maria@gmail..com"),
                                     std::string("maria@gmail.com.."), std::string("ma ria@gmail.com"),
                                     std::string("maria@gm ail.com"), std::string("maria@-gmail.com"),
                                     std::string("")}) {
    EXPECT_EQ(PresetAddressDomain(address), std::nullopt) << address;
  }
  EXPECT_EQ(PresetAddressDomain(" Maria@GMAIL.com. "), "gmail.com");
  EXPECT_EQ(PresetNormalAddress(" Maria@GMAIL.com. "), "Maria@gmail.com");
}

TEST(Presets, ABrokenEntryIsSkippedAndTheOthersStillWork) {
  const fs::path file = fs::temp_directory_path() / ("presets-" + std::to_string(::getpid()) + ".ini");
  const std::string tail = "ENTRADA=senha\r\nFONTE=https://ajuda.exemplo/\r\nLIDO_EM=2027-01-01\r\nVERIFICADO=nao\r\n";
  const std::string servers = "SMTP=smtp.um.example 587 starttls\r\nPOP3=pop.um.example 995 ssl\r\nIMAP=imap.um.example 993 ssl\r\n";
  std::ofstream(file, std::ios::binary)
      << "[UM]\r\nNOME=Um\r\nDOMINIOS=um.example\r\n" << servers << tail
      << "[SEMPORTA]\r\nNOME=Sem porta\r\nDOMINIOS=semporta.example\r\nSMTP=smtp.semporta.example starttls\r\n"
      << "POP3=nenhum\r\nIMAP=imap.semporta.example 993 ssl\r\n" << tail
      << "[OAUTHSEMTOKEN]\r\nNOME=Sem token\r\nDOMINIOS=semtoken.example\r\n" << servers
      << "ENTRADA=oauth\r\nOAUTH_AUTORIZACAO=https://login.example/a\r\nOAUTH_ESCOPO_SMTP=s\r\n"
      << "OAUTH_ESCOPO_POP3=p\r\nOAUTH_ESCOPO_IMAP=i\r\nFONTE=https://ajuda.exemplo/\r\nLIDO_EM=2027-01-01\r\nVERIFICADO=sim\r\n"
      << "[DOIS]\r\nNOME=Dois\r\nDOMINIOS=dois.example, dois.example.br\r\n" << servers << tail;
  const PresetTable table = PresetsLoad(file.string());
  fs::remove(file);
  ASSERT_EQ(table.presets.size(), 2u);
  EXPECT_EQ(table.presets[0].id, "UM");
  EXPECT_EQ(table.presets[1].id, "DOIS");
  ASSERT_EQ(table.skipped.size(), 2u);
  EXPECT_TRUE(table.skipped[0].starts_with("SEMPORTA: SMTP")) << table.skipped[0];
  EXPECT_TRUE(table.skipped[1].starts_with("OAUTHSEMTOKEN: OAuth")) << table.skipped[1];
  ASSERT_NE(presetFor(table, "x@dois.example.br"), nullptr);
  EXPECT_EQ(presetFor(table, "x@semporta.example"), nullptr);
  EXPECT_TRUE(PresetsLoad("/nonexistent/provedores.ini").presets.empty());
}

}  // namespace
