#include "mail/presets.h"

#include <algorithm>

#include "mail/trace.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

constexpr std::size_t MaxAddressLength = 254;
constexpr std::string_view NoServer = "nenhum";

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The words of a value, split at blanks and commas.
std::vector<std::string> words(std::string_view value) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < value.size()) {
    const std::size_t start = value.find_first_not_of(" \t,", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(value.find_first_of(" \t,", start), value.size());
    found.emplace_back(value.substr(start, end - start));
    at = end;
  }
  return found;
}

// A domain name as the table and the lookup hold it: labels of letters, digits and inner
// hyphens, at least two of them.
bool isDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > MaxAddressLength) return false;
  int labels = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(domain.find('.', at), domain.size());
    const std::string_view label = domain.substr(at, end - at);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!letterOrDigit && c != '-') return false;
    }
    ++labels;
    if (end == domain.size()) break;
    at = end + 1;
  }
  return labels >= 2;
}

// Pages the program opens or posts to are https; a help page may be a plain http one.
bool isWebPage(std::string_view value, bool secure = true) {
  const std::string_view scheme = value.starts_with("https://") ? "https://" : "http://";
  if (secure && scheme != "https://") return false;
  return value.starts_with(scheme) && value.size() > scheme.size() && value.find(' ') == std::string_view::npos;
}

bool isDate(std::string_view value) {
  if (value.size() != 10 || value[4] != '-' || value[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (value[i] < '0' || value[i] > '9') return false;
  }
  return true;
}

// The first value of the key in the entry; empty when it is missing.
std::string valueOf(const Entries& entries, std::string_view key) {
  for (const auto& [entryKey, value] : entries) {
    if (EqualIgnoringCase(entryKey, key)) return value;
  }
  return {};
}

// "host port ssl" or "host port starttls"; "nenhum" when noneAllowed.
bool readServer(std::string_view value, bool noneAllowed, PresetServer& server) {
  if (noneAllowed && EqualIgnoringCase(TrimBlanks(value), NoServer)) return true;
  const std::vector<std::string> parts = words(value);
  if (parts.size() != 3 || !isDomain(parts[0])) return false;
  const std::optional<int> port = ParseWholeNumber(parts[1]);
  if (!port || *port <= 0 || *port > 65535) return false;
  if (!EqualIgnoringCase(parts[2], "ssl") && !EqualIgnoringCase(parts[2], "starttls")) return false;
  server = PresetServer{lowerAscii(parts[0]), *port, EqualIgnoringCase(parts[2], "ssl")};
  return true;
}

bool readLogins(std::string_view value, ProviderPreset& preset) {
  const std::vector<std::string> logins = words(value);
  if (logins.empty()) return false;
  for (const std::string& login : logins) {
    if (EqualIgnoringCase(login, "senha")) preset.password = true;
    else if (EqualIgnoringCase(login, "senha-de-app")) preset.appPassword = true;
    else if (EqualIgnoringCase(login, "oauth")) preset.oauth = true;
    else return false;
  }
  return true;
}

// Fills the preset from the entry; answers what is wrong with it, empty when nothing is.
std::string readPreset(const IniSection& section, ProviderPreset& preset) {
  const Entries& entries = section.entries;
  preset.id = section.name;
  preset.name = valueOf(entries, "NOME");
  if (preset.name.empty()) return "sem NOME";
  for (const std::string& domain : words(valueOf(entries, "DOMINIOS"))) {
    if (!isDomain(domain)) return "dom\xEDnio malformado " + domain;
    preset.domains.push_back(lowerAscii(domain));
  }
  if (preset.domains.empty()) return "sem DOMINIOS";
  if (!readServer(valueOf(entries, "SMTP"), false, preset.smtp)) return "SMTP malformado";
  if (!readServer(valueOf(entries, "POP3"), true, preset.pop)) return "POP3 malformado";
  if (!readServer(valueOf(entries, "IMAP"), false, preset.imap)) return "IMAP malformado";
  if (!readLogins(valueOf(entries, "ENTRADA"), preset)) return "ENTRADA malformada";
  preset.appPasswordPage = valueOf(entries, "PAGINA_SENHA_APP");
  preset.steps = valueOf(entries, "PASSOS");
  if (preset.appPassword && (!isWebPage(preset.appPasswordPage) || preset.steps.empty())) {
    return "senha de app sem PAGINA_SENHA_APP ou PASSOS";
  }
  preset.oauthAuthorize = valueOf(entries, "OAUTH_AUTORIZACAO");
  preset.oauthToken = valueOf(entries, "OAUTH_TOKEN");
  preset.oauthDevice = valueOf(entries, "OAUTH_DISPOSITIVO");
  preset.smtpScope = valueOf(entries, "OAUTH_ESCOPO_SMTP");
  preset.popScope = valueOf(entries, "OAUTH_ESCOPO_POP3");
  preset.imapScope = valueOf(entries, "OAUTH_ESCOPO_IMAP");
  if (preset.oauth) {
    const bool endpoints = isWebPage(preset.oauthAuthorize) && isWebPage(preset.oauthToken) &&
                           (preset.oauthDevice.empty() || isWebPage(preset.oauthDevice));
    const bool scopes = !preset.smtpScope.empty() && !preset.imapScope.empty() &&
                        (preset.pop.host.empty() || !preset.popScope.empty());
    if (!endpoints || !scopes) return "OAuth sem endere\xE7os ou escopos";
  }
  preset.before = valueOf(entries, "ANTES");
  preset.source = valueOf(entries, "FONTE");
  if (!isWebPage(preset.source, false)) return "sem FONTE";
  preset.readOn = valueOf(entries, "LIDO_EM");
  if (!isDate(preset.readOn)) return "LIDO_EM malformado";
  const std::string verified = valueOf(entries, "VERIFICADO");
  if (!EqualIgnoringCase(verified, "sim") && !EqualIgnoringCase(verified, "nao")) return "VERIFICADO malformado";
  preset.verified = EqualIgnoringCase(verified, "sim");
  return {};
}

bool endsWithDomain(std::string_view domain, std::string_view listed) {
  if (domain.size() == listed.size()) return EqualIgnoringCase(domain, listed);
  return domain.size() > listed.size() && domain[domain.size() - listed.size() - 1] == '.' &&
         EqualIgnoringCase(domain.substr(domain.size() - listed.size()), listed);
}

}  // namespace

PresetTable PresetsLoad(std::string_view file) {
  PresetTable table;
  for (const IniSection& section : IniReadSections(file)) {
    ProviderPreset preset;
    const std::string fault = readPreset(section, preset);
    if (fault.empty()) {
      table.presets.push_back(std::move(preset));
      continue;
    }
    table.skipped.push_back(section.name + ": " + fault);
    TraceNote("provedores: entrada " + section.name + " ignorada, " + fault);
  }
  return table;
}

std::optional<std::string> PresetAddressDomain(std::string_view address) {
  address = TrimBlanks(address);
  const std::size_t at = address.find('@');
  if (address.size() > MaxAddressLength || at == 0 || at == std::string_view::npos ||
      address.find('@', at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view domain = address.substr(at + 1);
  if (domain.ends_with('.')) domain.remove_suffix(1);
  if (!isDomain(domain) || address.substr(0, at).find(' ') != std::string_view::npos) return std::nullopt;
  return lowerAscii(domain);
}

std::string PresetNormalAddress(std::string_view address) {
  address = TrimBlanks(address);
  return std::string(address.substr(0, address.find('@') + 1)) + PresetAddressDomain(address).value_or("");
}

const ProviderPreset* PresetFind(const PresetTable& table, std::string_view domain) {
  for (const ProviderPreset& preset : table.presets) {
    for (const std::string& listed : preset.domains) {
      if (endsWithDomain(domain, listed)) return &preset;
    }
  }
  return nullptr;
}
