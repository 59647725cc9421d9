#pragma once
// MP3 decoding (libmpg123): one file open at a time, decoded piece by piece into 16-bit signed
// samples at the file's own rate and channel count, with moves to any sample frame. A frame is
// one sample of every channel.

#include <cstddef>
#include <cstdint>
#include <string>

struct Mp3Format {
  int rate = 0;
  int channels = 0;
  std::int64_t frames = 0;  // the whole file's length: Mp3DecoderLength()
};

// Opens the file (a Linux path) and reads its format from the first frame, quickly; false, with
// nothing open, when it cannot be read or holds no MP3 frame. Closes a file still open first.
// frames is filled in only when the encoder's header states the length (see Mp3DecoderLength).
bool Mp3DecoderOpen(const std::string& path, Mp3Format& format);
// The open file's exact length in frames (0 when nothing is open): from the encoder's
// Xing/Info header with its delay and padding when the file has one, else by scanning the whole
// file once (a 4 MB file takes about 0.1 s), on the first call.
std::int64_t Mp3DecoderLength();
// Decodes up to maxFrames frames into samples (maxFrames * channels values); answers how many
// frames came, 0 at the end of the file or on an error.
std::size_t Mp3DecoderRead(std::int16_t* samples, std::size_t maxFrames);
// Moves to the frame (clamped to the file); the next read starts there. False when not open.
bool Mp3DecoderSeek(std::int64_t frame);
std::int64_t Mp3DecoderPosition();  // the frame the next read starts at
void Mp3DecoderClose();             // safe when nothing is open
