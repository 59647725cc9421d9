#pragma once
// The sending step of the compose flows, spoken: asks to confirm, writes the pending file,
// sends it with the account of the settings, says what went wrong, and marks the file sent
// (recorded in the journal of deliveries first, so that it is never sent twice).

#include <string_view>

#include "mail/smtp.h"
#include "store/sent_journal.h"

// Removes the note and sound files once the pending file holds them; true when the server
// accepted the message (the pending file then becomes .ENV).
bool SendMessage(std::string_view noteFile, std::string_view soundFile, std::string_view destination);
// Says why a message was not sent, and that it stays pending (nothing for Sent).
void SaySendFailure(SmtpSendResult result);
// Says that a message the server accepted could not be marked sent (nothing for Marked).
void SaySentMark(SentMark mark);
