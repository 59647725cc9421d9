#pragma once
// The MP3 encoder library as a stream of begin, encode, flush and close: the system's
// libmp3lame, loaded at run time by file name and kept until Mp3StreamUnload. The library
// counts as available only when it loaded and every entry point of its symbol list resolved.
// Codes: 0 success; the Mp3Stream codes below from begin; the library's own (negative) codes
// from encode and flush.

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::string_view Mp3LibraryFile = "libmp3lame.so.0";
constexpr int Mp3StreamBadFormat = 1;      // no rate, or a channel count the encoder cannot take
constexpr int Mp3StreamBadParameters = 2;  // the library refused the configuration
constexpr int Mp3StreamNoHandle = 3;       // library not available, or no memory for a stream
constexpr int Mp3StreamBadHandle = 4;      // encode or flush without an open stream

// The encoder's configuration, one field per setting the program gives. The MPEG version
// follows from the output rate (22050 Hz is MPEG-2), and the library has one psychoacoustic
// model, so neither is a setting.
struct Mp3StreamConfig {
  int inputRate = 22050;     // samples per second of the PCM input
  int outputRate = 22050;    // resampled to this rate (the same value: no resampling)
  bool mono = true;          // false: plain stereo of interleaved 2-channel input
  int bitRate = 56;          // kbit/s, constant (CBR)
  int maximumBitRate = 56;   // kbit/s; equal to bitRate for CBR
  int qualityPreset = 2;     // the library's algorithm quality, 0 best .. 9 fastest
  int emphasis = 0;
  bool privateBit = false;
  bool crc = false;
  bool copyright = true;     // copyright flag of every frame header
  bool original = true;      // original flag of every frame header
  bool writeVbrHeader = false;
  bool vbr = false;
  int vbrQuality = 0;
};

struct Mp3Stream;  // one open encoding

// Loads the library (file name or path, searched the system's way) and resolves its symbols;
// true when available. Loading again while loaded answers the current state.
bool Mp3StreamLoad(std::string_view libraryFile = Mp3LibraryFile);
bool Mp3StreamAvailable();
// Releases the library; every stream must be closed first.
void Mp3StreamUnload();

// Starts a stream. On 0: stream is open; samplesPerChunk is the number of 16-bit sample values
// (all channels together) one Mp3StreamEncode call takes at most, and outputSize the bytes of
// output buffer each encode or flush call may need.
int Mp3StreamBegin(const Mp3StreamConfig& config, std::size_t& samplesPerChunk,
                   std::size_t& outputSize, Mp3Stream*& stream);
// Encodes count 16-bit sample values (interleaved for stereo; at most samplesPerChunk) into
// output (outputSize bytes); written tells how many bytes came out (often none).
int Mp3StreamEncode(Mp3Stream* stream, std::size_t count, const std::int16_t* samples,
                    std::uint8_t* output, std::size_t& written);
// Encodes what the library still holds, padding the last frame.
int Mp3StreamFlush(Mp3Stream* stream, std::uint8_t* output, std::size_t& written);
// Ends the stream and frees it; nullptr is ignored.
void Mp3StreamClose(Mp3Stream* stream);
