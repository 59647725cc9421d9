#include "shell/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Lookup {
  const char* key;
  const char* text;  // Windows-1252
};

// Texts with accents (stored as single Windows-1252 bytes) and with the leading or trailing
// blanks that the number, name or echoed key after them relies on.
const Lookup KnownTexts[] = {
    {"FLINIC", "Folimo Kel - vers\xE3o "},
    {"FLOPCAO", "Op\xE7\xE3o de folimo: "},
    {"FLOPINV", "Op\xE7\xE3o inv\xE1lida, F1 ajuda."},
    {"FLOP_C", "C - configura\xE7\xF5" "es"},
    {"FLHAPEND", " folimos pendentes para envio"},
    {"FLMUIBAI", "Est\xE1 muito baixo."},
    {"FLNAOLID", " folimos n\xE3o lidos, "},
    {"FLSMTPSSL", "SMTP com seguran\xE7" "a?"},
    {"LPSRVNGO", "Servidor n\xE3o gostou dessa conex\xE3o, ele mandou esta mensagem:"},
    {"FLCNTFOL", "Continue folheando..."},
    {"FLSEMAUD", "O folimo original n\xE3o continha \xE1udio."},
    {"FLFIM", "Fim do Folimo Kel"},
};

TEST(MessageText, KnownKeysGiveTheirWindows1252Text) {
  for (const Lookup& entry : KnownTexts) {
    EXPECT_EQ(MessageText(entry.key), entry.text) << entry.key;
  }
}

TEST(MessageText, AnyOtherKeyGivesTheInvalidMessageWithTheKey) {
  for (const char* key : {"flinic", "FLINIC ", " FLINIC", "FLINI", "FLINICX", "FLNOSUCH", ""}) {
    EXPECT_EQ(MessageText(key), std::string("--> Mensagem inv\xE1lida: ") + key) << key;
  }
}

TEST(MessageKeys, EveryKeyHasTheCatalogueShapeAndItsOwnText) {
  const auto keys = MessageKeys();
  std::set<std::string_view> seen;
  for (std::string_view key : keys) {
    EXPECT_TRUE(seen.insert(key).second) << "duplicate " << key;
    EXPECT_LE(key.size(), 9u) << key;
    EXPECT_TRUE(key.starts_with("FL") || key == "LPSRVNGO") << key;
    for (char c : key) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << key;
    const std::string text = MessageText(key);
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_FALSE(text.starts_with("--> ")) << key;
    for (unsigned char c : text) EXPECT_GE(c, 32) << key;
  }
  EXPECT_EQ(keys.size(), 141u);
}

}  // namespace
