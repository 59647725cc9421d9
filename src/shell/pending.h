#pragma once
// The retry of pending messages: every .CPR file of the current directory is sent once more,
// as the program ends.

// Sends each pending file in the order the directory lists them; a file the server accepted is
// renamed to its whole name followed by ".ENV". A failure says only what the sending says, and
// the file stays pending for the next retry. A file the server accepted before whose rename
// failed (the journal of deliveries holds it) is not sent again: only its rename is tried, and
// a rename that fails is said. A file written without a Message-ID gets one, saved, before it is
// sent. Every wait on the server can be cut with Esc, which ends the retry (the files left
// stay pending). Returns how many files were sent (or now marked).
int SendPendingMessages();
