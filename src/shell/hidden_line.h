#pragma once
// Passwords typed at the cursor: the characters are written in the text colour on the same
// background and blanked afterwards, so that neither the screen, the screen review nor braille
// shows them, and each key is heard as a click, never as its letter.

#include <optional>
#include <string>

// The account form's password: at most 255 characters, Enter ends it.
std::string HiddenLineRead();
// The sign-in's password: as HiddenLineRead, and the clipboard's text goes in with Ctrl+V or
// Shift+Insert (its line ends always dropped, its blanks too when dropBlanks, as the blanks an
// app password is shown with); after each paste the number of characters that arrived is said.
// The screen review key runs the review; the cells hold stars, so it cannot tell the password.
// Esc gives nothing.
std::optional<std::string> HiddenLineReadPasting(bool dropBlanks);
