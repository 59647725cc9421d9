#pragma once
// Per-user secret protection: a secret sealed with a key that only this user can read (a
// libsodium secretbox with a random key in the file "secret.key", mode 0600, in the user's
// application-data folder "Tecora"). The sealed form is bytes; callers store it in base64.

#include <string>
#include <string_view>

// Seals the secret, creating the key file on first use. False when no key can be had (the
// folder cannot be written); sealed is then left empty.
bool SecretProtect(std::string_view secret, std::string& sealed);
// Opens what SecretProtect sealed for this user. False for anything else (another user's or
// another key's value, a plain value, damaged bytes); secret is then left empty.
bool SecretUnprotect(std::string_view sealed, std::string& secret);
