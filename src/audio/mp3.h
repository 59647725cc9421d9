#pragma once
// MP3 encoding of recordings for sending as an attachment: of a PCM WAV file, or along with a
// recording while its sound arrives. The encoder library is loaded once at start-up; without it
// only encoding fails, with Mp3NoEncoder.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audio/mp3_stream.h"

// Result codes of Mp3Encode; any other non-zero code is the encoder library's own, passed on.
constexpr int Mp3Ok = 0;
constexpr int Mp3NoEncoder = 5;     // the encoder library is not available
constexpr int Mp3BadWav = 10;       // the WAV file cannot be opened or read, or is no PCM RIFF
constexpr int Mp3CannotWrite = 11;  // the MP3 file cannot be created or written

// Encodes the PCM WAV file (16-bit samples; 1 channel mono, else stereo) at bitRate kbit/s
// constant into the MP3 file, which is replaced. Both names are program paths. Both files are
// closed on every path; an MP3 file created before a failure stays, incomplete. Without the
// library it answers Mp3NoEncoder and creates nothing.
//
// The WAV reader: "RIFF" then the "fmt " chunk first (format tag 1), then any chunks up to
// "data"; chunk names compare case-insensitively; a file shorter than its header says gives
// Mp3BadWav, and so does a data chunk that claims more bytes than the file holds (after the
// whole chunks that are there have been encoded and flushed).
int Mp3Encode(std::string_view wavName, std::string_view mp3Name, int bitRate);

// Encoding along with a recording (one at a time, on the caller's thread), so that when the
// recording ends only its last frames remain:
//   Mp3LiveBegin(...) == 0 -> Mp3LiveAdd(...) for each run of sound -> Mp3LiveEnd()
// Opens the MP3 file (replaced) and a stream for 16-bit PCM of that rate and channel count at
// bitRate kbit/s constant, with Mp3Encode's settings. Codes as Mp3Encode's; nothing is created
// when the library is missing. An encoding still open is ended first.
int Mp3LiveBegin(std::string_view mp3Name, int samplesPerSecond, int channels, int bitRate);
// Encodes a run of little-endian sample bytes of any length (a part of a sample frame waits for
// the next run). Ignored when nothing is open or after a failure.
void Mp3LiveAdd(const std::uint8_t* bytes, std::size_t count);
// Encodes what is left, flushes the last frame and closes the file. The first failure since the
// begin (the file then keeps every whole frame written before it), the failed begin's code, or
// Mp3StreamBadHandle when nothing was begun.
int Mp3LiveEnd();

// Loads the encoder library and resolves its entry points; true when available.
bool Mp3EncoderLoad(std::string_view libraryFile = Mp3LibraryFile);
bool Mp3EncoderAvailable();
// The module's start-up, run once before the program body: Mp3EncoderLoad, and when the
// library is missing a tone of 500 Hz for one second (waited for). Nothing else is reported.
void Mp3EncoderStart(std::string_view libraryFile = Mp3LibraryFile);
// Releases the library (end of the program or of a test).
void Mp3EncoderFinish();
