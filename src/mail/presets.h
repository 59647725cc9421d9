#pragma once
// Provider presets: what a known mail provider's servers are and how one signs in there, read
// from the data file (one section per provider, "c:\kalimu\provedores.ini"), and the lookup of
// the preset that an address's domain belongs to. Nothing here speaks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view PresetsFile = "c:\\kalimu\\provedores.ini";

struct PresetServer {
  std::string host;  // empty: the provider has no server for this protocol
  int port = 0;
  bool implicitTls = false;  // TLS from the first byte; false: STARTTLS on the plain port
};

struct ProviderPreset {
  std::string id;    // the section name
  std::string name;  // said to the user
  std::vector<std::string> domains;  // lower case; subdomains belong to them too
  PresetServer smtp, pop, imap;
  // The logins the provider takes: the account's own password, an app password made on the
  // provider's page, OAuth 2.0.
  bool password = false, appPassword = false, oauth = false;
  std::string appPasswordPage;
  std::string oauthAuthorize, oauthToken, oauthDevice;  // the device endpoint may be empty
  std::string smtpScope, popScope, imapScope;
  std::string before;  // what the user must do first at the provider (may be empty)
  std::string steps;   // the short steps of making an app password (with an app password)
  std::string source;  // the public help page the facts were read on
  std::string readOn;  // when, as YYYY-MM-DD
  bool verified = false;  // false: the facts could not be checked there
};

struct PresetTable {
  std::vector<ProviderPreset> presets;
  std::vector<std::string> skipped;  // the broken entries, each "section: what is wrong"
};

// Reads every entry of the file. An entry that is incomplete or malformed is left out of the
// table, named in skipped and noted once in the trace; the others are read as usual. A missing
// file gives an empty table.
PresetTable PresetsLoad(std::string_view file = PresetsFile);
// The domain of an address ("Maria@GMAIL.com." gives "gmail.com"): blanks at both ends aside,
// exactly one "@" with something before it, a domain of dot-separated labels of letters, digits
// and hyphens (one trailing dot dropped), in lower case; no more than the 254 characters an
// address can have. Empty for anything else.
std::optional<std::string> PresetAddressDomain(std::string_view address);
// The address as it is stored: trimmed, its domain as PresetAddressDomain gives it. The address
// must be one that PresetAddressDomain accepts.
std::string PresetNormalAddress(std::string_view address);
// The preset that lists the domain or a domain the given one is a subdomain of; nullptr when
// none does.
const ProviderPreset* PresetFind(const PresetTable& table, std::string_view domain);
