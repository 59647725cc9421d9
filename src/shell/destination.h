#pragma once
// The destination of a new message: an address typed at the prompt, or an entry chosen from the
// aliases file, the address book of the suite's e-mail program ("APELIDOS" of "LUPINETA").

#include <string>
#include <string_view>
#include <vector>

// One entry of the aliases file: the name shown in the list and the destination it gives.
struct Alias {
  std::string name;
  std::string value;
};

// The aliases file's name: "APELIDOS" of "LUPINETA", or "c:\kalimu\apelidos.ini" when empty.
std::string AliasesFileName();
// The entries of an aliases text, sorted by name without regard to case. A line that is empty
// after trimming or begins with "[", ";" or "*" is no entry; "name=value" shows the name and
// gives everything after the first "="; a line without "=" is both. Entries that give no usable
// destination (empty, control characters, longer than a destination may be) are left out.
std::vector<Alias> ParseAliases(std::string_view text);
// The entries of the aliases file; none when it is missing or unreadable.
std::vector<Alias> LoadAliases();

// Whether a destination can be written into a message: not empty, at most DestinationMaxLength
// characters, and no control characters (which would break the envelope and the file name).
constexpr std::size_t DestinationMaxLength = 255;
bool DestinationIsUsable(std::string_view destination);

// Asks for the destination below the cursor: typed and ended with Enter (or Esc), or chosen from
// the aliases when the field is left empty, starts with "*" or is ended with another key (an
// arrow). Returns the destination, empty when the user chose none (a list without entries is
// said aloud). The rows used are cleared and the destination is written in their place.
std::string AskDestination();
