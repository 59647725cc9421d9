/*
 * Drives the LAME encoder through function pointers resolved at run time, as a stream that is
 * begun, fed, flushed and closed. Mp3StreamLoad fills the shared table `lame`, and a non-null
 * `library` tells the rest that the table can be called. Mp3StreamBegin turns a configuration into
 * an Mp3Stream, which the encode and flush calls take their encoder state and buffer limit from.
 * Mp3StreamUnload empties the table, so streams have to be closed before it runs.
 */
#include "audio/mp3_stream.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>

#include "platform/dynlib.h"

// The library's encoder state, seen only through its entry points.
struct LameFlags;

// Created by Mp3StreamBegin and freed by Mp3StreamClose, it owns the encoder state. The other two
// fields keep what each later call needs: how the samples are laid out and how much output room
// the caller was told to provide.
struct Mp3Stream {
  LameFlags* flags = nullptr;
  bool mono = true;
  std::size_t outputSize = 0;
};

namespace {

// The library's mode numbers (MPEG_mode) and VBR choices (vbr_mode).
constexpr int LameStereo = 0;
constexpr int LameMono = 3;
constexpr int LameVbrOff = 0;
constexpr int LameVbrDefault = 4;

// Entry points of the encoder library, in the order they are resolved. get_lame_version is
// not called: it is there so that a library without it is not taken for this one.
#define LAME_SYMBOLS(X)                                                                        \
  X(LameFlags*, lame_init, ())                                                                 \
  X(int, lame_set_in_samplerate, (LameFlags*, int))                                            \
  X(int, lame_set_out_samplerate, (LameFlags*, int))                                           \
  X(int, lame_set_num_channels, (LameFlags*, int))                                             \
  X(int, lame_set_mode, (LameFlags*, int))                                                     \
  X(int, lame_set_brate, (LameFlags*, int))                                                    \
  X(int, lame_set_quality, (LameFlags*, int))                                                  \
  X(int, lame_set_emphasis, (LameFlags*, int))                                                 \
  X(int, lame_set_extension, (LameFlags*, int))                                                \
  X(int, lame_set_error_protection, (LameFlags*, int))                                         \
  X(int, lame_set_copyright, (LameFlags*, int))                                                \
  X(int, lame_set_original, (LameFlags*, int))                                                 \
  X(int, lame_set_bWriteVbrTag, (LameFlags*, int))                                             \
  X(int, lame_set_VBR, (LameFlags*, int))                                                      \
  X(int, lame_set_VBR_q, (LameFlags*, int))                                                    \
  X(int, lame_set_VBR_max_bitrate_kbps, (LameFlags*, int))                                     \
  X(int, lame_init_params, (LameFlags*))                                                       \
  X(int, lame_get_framesize, (const LameFlags*))                                               \
  X(int, lame_encode_buffer, (LameFlags*, const short*, const short*, int, unsigned char*, int)) \
  X(int, lame_encode_buffer_interleaved, (LameFlags*, short*, int, unsigned char*, int))       \
  X(int, lame_encode_flush, (LameFlags*, unsigned char*, int))                                 \
  X(int, lame_close, (LameFlags*))                                                             \
  X(const char*, get_lame_version, ())

// Expanded from the same list as lameSymbols, so a new entry point is added in LAME_SYMBOLS alone
// and the two cannot drift apart.
struct LameEntries {
  LAME_SYMBOLS(DYNLIB_FIELD)
};
LameEntries lame;
#define LAME_SYMBOL(result, name, params) DynSymbol{#name, &lame.name},
// Each row pairs an exported name with the address of its pointer in `lame`, which is where
// DynLibResolve stores what it finds.
const DynSymbol lameSymbols[] = {LAME_SYMBOLS(LAME_SYMBOL)};

DynLib* library = nullptr;

// The library's own bound for one call: 1.25 bytes per sample and 7200 bytes of slack.
std::size_t outputBound(std::size_t samplesPerChannel) { return samplesPerChannel * 5 / 4 + 7200; }

// Has to run between lame_init and lame_init_params, since the latter works out the final encoder
// settings from the values stored here.
void configure(LameFlags* flags, const Mp3StreamConfig& config) {
  lame.lame_set_in_samplerate(flags, config.inputRate);
  lame.lame_set_out_samplerate(flags, config.outputRate);
  lame.lame_set_num_channels(flags, config.mono ? 1 : 2);
  lame.lame_set_mode(flags, config.mono ? LameMono : LameStereo);
  lame.lame_set_brate(flags, config.bitRate);
  lame.lame_set_quality(flags, config.qualityPreset);
  lame.lame_set_emphasis(flags, config.emphasis);
  lame.lame_set_extension(flags, config.privateBit ? 1 : 0);
  lame.lame_set_error_protection(flags, config.crc ? 1 : 0);
  lame.lame_set_copyright(flags, config.copyright ? 1 : 0);
  lame.lame_set_original(flags, config.original ? 1 : 0);
  lame.lame_set_bWriteVbrTag(flags, config.writeVbrHeader ? 1 : 0);
  lame.lame_set_VBR(flags, config.vbr ? LameVbrDefault : LameVbrOff);
  // With constant bit rate, vbrQuality and maximumBitRate are not passed on at all.
  if (config.vbr) {
    lame.lame_set_VBR_q(flags, config.vbrQuality);
    lame.lame_set_VBR_max_bitrate_kbps(flags, config.maximumBitRate);
  }
}

// The library takes the buffer size as an int, so a larger size is capped instead of wrapping to a
// negative number.
int outputLimit(const Mp3Stream* stream) {
  return static_cast<int>(std::min<std::size_t>(stream->outputSize, INT_MAX));
}

}  // namespace

bool Mp3StreamLoad(std::string_view libraryFile) {
  if (library) return true;
  library = DynLibOpen(libraryFile);
  if (!library) return false;
  // All or nothing: one unresolved name unloads the library again, so no call can go through an
  // empty pointer and a later load starts afresh.
  if (DynLibResolve(library, lameSymbols, std::size(lameSymbols)) != std::size(lameSymbols)) {
    Mp3StreamUnload();
    return false;
  }
  return true;
}

bool Mp3StreamAvailable() { return library != nullptr; }

void Mp3StreamUnload() {
  // Cleared before the library closes, because the pointers lead into its code.
  DynLibClear(lameSymbols, std::size(lameSymbols));
  DynLibClose(library);
  library = nullptr;
}

int Mp3StreamBegin(const Mp3StreamConfig& config, std::size_t& samplesPerChunk,
                   std::size_t& outputSize, Mp3Stream*& stream) {
  // Set first, so every failure leaves the caller with a null stream; samplesPerChunk and
  // outputSize are written only on success.
  stream = nullptr;
  if (!library) return Mp3StreamNoHandle;
  if (config.inputRate <= 0 || config.outputRate <= 0) return Mp3StreamBadFormat;
  LameFlags* flags = lame.lame_init();
  if (!flags) return Mp3StreamNoHandle;
  configure(flags, config);
  if (lame.lame_init_params(flags) < 0) {
    // No Mp3Stream owns the encoder state yet, so it is released here.
    lame.lame_close(flags);
    return Mp3StreamBadParameters;
  }
  const int channels = config.mono ? 1 : 2;
  const std::size_t frame = static_cast<std::size_t>(lame.lame_get_framesize(flags));
  // A frame size counts samples per channel. At 22050 Hz it is 576, giving 576 * 5 / 4 + 7200 =
  // 7920 output bytes; samplesPerChunk is then 576 for mono and 1152 for stereo.
  stream = new Mp3Stream{flags, config.mono, outputBound(frame)};
  samplesPerChunk = frame * static_cast<std::size_t>(channels);
  outputSize = stream->outputSize;
  return 0;
}

int Mp3StreamEncode(Mp3Stream* stream, std::size_t count, const std::int16_t* samples,
                    std::uint8_t* output, std::size_t& written) {
  written = 0;
  if (!stream) return Mp3StreamBadHandle;
  int result = 0;
  if (stream->mono) {
    // The call wants a left and a right channel; mono passes the same samples for both.
    result = lame.lame_encode_buffer(stream->flags, samples, samples, static_cast<int>(count), output,
                                     outputLimit(stream));
  } else {
    // The library reads the interleaved samples without changing them.
    result = lame.lame_encode_buffer_interleaved(stream->flags, const_cast<std::int16_t*>(samples),
                                                 static_cast<int>(count / 2), output, outputLimit(stream));
  }
  // Negative results are library errors and go out unchanged, which keeps them apart from the
  // positive Mp3Stream codes. Zero is a success: the library has only buffered the samples.
  if (result < 0) return result;
  written = static_cast<std::size_t>(result);
  return 0;
}

int Mp3StreamFlush(Mp3Stream* stream, std::uint8_t* output, std::size_t& written) {
  written = 0;
  if (!stream) return Mp3StreamBadHandle;
  // Flushing does not free the encoder state; Mp3StreamClose is still needed afterwards.
  int result = lame.lame_encode_flush(stream->flags, output, outputLimit(stream));
  if (result < 0) return result;
  written = static_cast<std::size_t>(result);
  return 0;
}

void Mp3StreamClose(Mp3Stream* stream) {
  if (!stream) return;
  lame.lame_close(stream->flags);
  delete stream;
}
