#pragma once
// What a server says it can do, as a parsed set: the keywords of an SMTP EHLO reply (each line
// after the first, "250-KEYWORD parameters", RFC 5321 4.1.1.1) and of a POP3 CAPA answer (one
// capability a line, RFC 2449), each with its parameters. Keywords and parameters compare
// without case. Nothing here speaks or talks to the server.

#include <string>
#include <string_view>
#include <vector>

struct Capability {
  std::string keyword;                  // upper case
  std::vector<std::string> parameters;  // upper case, in the server's order
};
using Capabilities = std::vector<Capability>;

// The reply lines of EHLO as read, codes included ("250-mail.example.test", "250-SIZE 1000",
// "250 AUTH LOGIN PLAIN"); the first line names the server and is no capability. A line that
// is not "250" with a keyword is left out, and so is everything past the first MaxCapabilities.
Capabilities CapabilitiesFromEhlo(const std::vector<std::string>& reply);
// The lines of a CAPA answer between its "+OK" and its ".", as read.
Capabilities CapabilitiesFromCapa(const std::vector<std::string>& lines);
constexpr std::size_t MaxCapabilities = 64;

// The capability of the keyword (the first one named); nullptr when the server did not name it.
const Capability* CapabilitiesFind(const Capabilities& capabilities, std::string_view keyword);
bool CapabilitiesHave(const Capabilities& capabilities, std::string_view keyword);
bool CapabilitiesHaveParameter(const Capabilities& capabilities, std::string_view keyword,
                               std::string_view parameter);
