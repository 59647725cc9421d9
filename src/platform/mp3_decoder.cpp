#include "platform/mp3_decoder.h"

#include <mpg123.h>

#include <algorithm>

namespace {

constexpr long SeekPreFrames = 4;

mpg123_handle* decoder = nullptr;
Mp3Format openFormat;
bool lengthKnown = false;

// Every rate libmpg123 knows, mono or stereo, always as 16-bit signed samples.
void acceptSigned16(mpg123_handle* handle) {
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
}

}  // namespace

bool Mp3DecoderOpen(const std::string& path, Mp3Format& format) {
  Mp3DecoderClose();
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle) return false;
  // Quiet: a damaged file is an answer here, not a message on the terminal.
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // After a move the frames before the target are decoded too, so that the sound there is what
  // playing through would give (layer III borrows bits from earlier frames).
  mpg123_param(handle, MPG123_PREFRAMES, SeekPreFrames, 0.0);
  acceptSigned16(handle);
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_open(handle, path.c_str()) != MPG123_OK ||
      mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    mpg123_delete(handle);
    return false;
  }
  decoder = handle;
  openFormat = {static_cast<int>(rate), channels, 0};
  // The encoder's delay is known only from a LAME tag, which sits in the Xing/Info frame with the
  // frame count: the length libmpg123 takes from it is the gapless one decoding gives. Without
  // it the length is a guess from the file's size, and only a scan is exact.
  long delay = -1;
  lengthKnown = mpg123_getstate(handle, MPG123_ENC_DELAY, &delay, nullptr) == MPG123_OK && delay >= 0;
  if (lengthKnown) {
    const off_t length = mpg123_length(handle);
    openFormat.frames = length > 0 ? static_cast<std::int64_t>(length) : 0;
  }
  format = openFormat;
  return true;
}

std::int64_t Mp3DecoderLength() {
  if (!decoder) return 0;
  if (!lengthKnown) {
    // The scan leaves the reading position where it was.
    const off_t length = mpg123_scan(decoder) == MPG123_OK ? mpg123_length(decoder) : 0;
    openFormat.frames = length > 0 ? static_cast<std::int64_t>(length) : 0;
    lengthKnown = true;
  }
  return openFormat.frames;
}

std::size_t Mp3DecoderRead(std::int16_t* samples, std::size_t maxFrames) {
  if (!decoder || maxFrames == 0) return 0;
  const std::size_t frameBytes = sizeof(std::int16_t) * static_cast<std::size_t>(openFormat.channels);
  auto* out = reinterpret_cast<unsigned char*>(samples);
  std::size_t filled = 0;
  const std::size_t wanted = maxFrames * frameBytes;
  while (filled < wanted) {
    std::size_t done = 0;
    const int result = mpg123_read(decoder, out + filled, wanted - filled, &done);
    filled += done;
    if (result == MPG123_NEW_FORMAT) continue;
    if (result != MPG123_OK || done == 0) break;
  }
  return filled / frameBytes;
}

bool Mp3DecoderSeek(std::int64_t frame) {
  if (!decoder) return false;
  frame = std::clamp<std::int64_t>(frame, 0, Mp3DecoderLength());
  return mpg123_seek(decoder, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

std::int64_t Mp3DecoderPosition() {
  if (!decoder) return 0;
  const off_t position = mpg123_tell(decoder);
  return position > 0 ? static_cast<std::int64_t>(position) : 0;
}

void Mp3DecoderClose() {
  if (!decoder) return;
  mpg123_close(decoder);
  mpg123_delete(decoder);
  decoder = nullptr;
  openFormat = {};
  lengthKnown = false;
}
