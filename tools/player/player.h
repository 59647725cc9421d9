#pragma once
// The suite's media player for voice messages ("sonareta"): a window of its own that says who the
// message is from and how long it lasts, then plays the MP3 file through the wave-output device.
// Space pauses and resumes, Left and Right move 5 s, Home starts again, Up and Down change the
// volume, Esc or the end closes it and hands the focus back to the window that had it.

#include <string>
#include <string_view>
#include <vector>

// Exit statuses.
constexpr int PlayerPlayed = 0;   // played to the end or closed by the user
constexpr int PlayerBadSound = 1; // the file is missing or holds no MP3 sound (said aloud)

// What is said as playing starts: "Folimo de <sender>, <duration>" ("Folimo, <duration>" without
// a sender), the duration in minutes and seconds as Portuguese words around the numbers.
std::string PlayerAnnouncement(std::string_view sender, long seconds);

// Plays the file (a Linux path) in the console window and answers an exit status; speech must
// be started. The window stays open for the caller to close.
int PlayerRun(const std::string& file, std::string_view sender);

// What the player did, one entry per event with the playing position in seconds (3 decimals):
// "start <pos>", "pause <pos>", "play <pos>", "seek <pos>", "volume <percent>", "stop <pos>",
// "end <pos>". Emptied by PlayerRun; each entry is also appended, as a line, to the trace file
// when one is set (empty: none).
std::vector<std::string> PlayerTrace();
void PlayerSetTraceFile(const std::string& path);
