#pragma once
// Reading one stored message: hearing its sound in the media program and its text in the bottom
// rows, or looking at the text in the paragraph editor. Either marks a received message read.

#include <string>
#include <string_view>

// The media program as the settings name it ("TOCADOR" of "FOLIMO"), by default the suite's
// player "c:\kalimu\sonareta.exe" (found in the data root, or in the installed data).
std::string MediaProgram();
// Plays the audio part (decoded to a temporary MP3 given to the media program, deleted once the
// user is back in the window), then writes and speaks the text part in rows 21 to 25 and waits
// for a key, which stays queued. A .REC file becomes .LID.
void ListenMessage(std::string_view fileName);
// Shows the decoded text part in the paragraph editor, framed in rows 7 to 20 (changes are not
// kept). A .REC file becomes .LID.
void ViewMessageText(std::string_view fileName);
