#pragma once
// The SMTP sender. A message is first written as a pending file (.CPR) in the message
// directory that holds, line by line, the envelope commands, DATA and the whole MIME message;
// sending logs in and replays that file. A sent file becomes .ENV.

#include <string>
#include <string_view>

// The last reply line read from the server; shown when the login fails.
const std::string& LastSmtpReply();
void SetHeloName(std::string_view name);  // the word sent with HELO and EHLO ("ZORP")

// Ten pseudo-random whole numbers 0..254 in decimal, joined (10 to 30 digits).
std::string MakeBoundary();
// A new unique name with the given extension in the user's temporary folder; no file of that
// name exists when it returns. Empty when the temporary folder cannot be written.
std::string MakeTempName(std::string_view extension);
std::string TwoDigits(int number);
// The name part of an address: the text before "<", trimmed, one pair of enclosing double
// quotes removed; an address without "<" trimmed.
std::string DisplayName(std::string_view address);
// Writes the pending file for the destination with the note (text file) and the sound (MP3)
// when given, in the current directory, and returns its name; empty when the file could not
// be written completely (nothing is left behind then).
std::string ComposeMessageFile(std::string_view noteFile, std::string_view soundFile,
                               std::string_view destination);

// The conversation, one connection at a time (settings of AccountSettings).
bool SmtpConnect();  // connected and greeted with 220
bool SmtpCommand(std::string_view command, std::string_view expectedCode);
bool SmtpLogin();  // HELO, or STARTTLS and/or EHLO + AUTH LOGIN; says the refusal
void SmtpQuit();   // QUIT and close
// Logs in and sends the pending file; true when the end of data was answered with 250.
bool SendMessageFile(std::string_view pendingFile);
// The sending step of the compose flows: asks to confirm, composes, sends, removes the note
// and sound files once the pending file holds them, and marks the file sent.
bool SendMessage(std::string_view noteFile, std::string_view soundFile,
                 std::string_view destination);
