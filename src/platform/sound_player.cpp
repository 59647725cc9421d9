#include "platform/sound_player.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr int DeviceRate = 22050;
constexpr int BeepMilliseconds = 120;
constexpr int BeepFrequency = 880;

SDL_AudioDeviceID device = 0;
// Shared with the audio callback; changed only under SDL_LockAudioDevice. The buffers are never
// destroyed: a device still open at exit goes on calling the callback while statics are torn down.
std::vector<Sint16>& loopSamples = *new std::vector<Sint16>;
std::size_t loopPosition = 0;
std::vector<Sint16>& beepSamples = *new std::vector<Sint16>;
std::size_t beepPosition = 0;

void fill(void*, Uint8* stream, int length) {
  auto* out = reinterpret_cast<Sint16*>(stream);
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(Sint16);
  for (std::size_t i = 0; i < count; ++i) {
    int sample = 0;
    if (!loopSamples.empty()) {
      sample += loopSamples[loopPosition];
      loopPosition = (loopPosition + 1) % loopSamples.size();
    }
    if (beepPosition < beepSamples.size()) sample += beepSamples[beepPosition++];
    out[i] = static_cast<Sint16>(std::clamp(sample, -32768, 32767));
  }
}

bool openDevice() {
  if (device != 0) return true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = DeviceRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = fill;
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) return false;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

std::uint32_t readLe(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The image's samples converted to the device's format; empty when the image is not a PCM WAV.
std::vector<Sint16> decode(const std::uint8_t* image, std::size_t size) {
  if (image == nullptr || size < 44 || std::memcmp(image, "RIFF", 4) != 0 ||
      std::memcmp(image + 8, "WAVE", 4) != 0 || readLe(image + 20, 2) != 1) {
    return {};
  }
  const int channels = static_cast<int>(readLe(image + 22, 2));
  const int rate = static_cast<int>(readLe(image + 24, 4));
  const int bits = static_cast<int>(readLe(image + 34, 2));
  const std::size_t dataSize = std::min<std::size_t>(readLe(image + 40, 4), size - 44);
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 || rate > 192000) {
    return {};
  }
  SDL_AudioCVT convert;
  if (SDL_BuildAudioCVT(&convert, bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, static_cast<Uint8>(channels),
                        rate, AUDIO_S16SYS, 1, DeviceRate) < 0) {
    return {};
  }
  std::vector<Uint8> work(dataSize * static_cast<std::size_t>(std::max(1, convert.len_mult)) + 16);
  std::memcpy(work.data(), image + 44, dataSize);
  convert.buf = work.data();
  convert.len = static_cast<int>(dataSize);
  if (convert.needed != 0 && SDL_ConvertAudio(&convert) != 0) return {};
  const std::size_t converted = convert.needed != 0 ? static_cast<std::size_t>(convert.len_cvt) : dataSize;
  std::vector<Sint16> samples(converted / sizeof(Sint16));
  std::memcpy(samples.data(), work.data(), samples.size() * sizeof(Sint16));
  return samples;
}

}  // namespace

bool SoundPlayerLoop(const std::uint8_t* image, std::size_t size) {
  std::vector<Sint16> samples = decode(image, size);
  if (samples.empty() || !openDevice()) return false;
  SDL_LockAudioDevice(device);
  loopSamples.swap(samples);
  loopPosition = 0;
  SDL_UnlockAudioDevice(device);
  return true;
}

void SoundPlayerStop() {
  if (device == 0) return;
  std::vector<Sint16> released;
  SDL_LockAudioDevice(device);
  loopSamples.swap(released);
  loopPosition = 0;
  SDL_UnlockAudioDevice(device);
}

bool SoundPlayerLooping() {
  if (device == 0) return false;
  SDL_LockAudioDevice(device);
  const bool looping = !loopSamples.empty();
  SDL_UnlockAudioDevice(device);
  return looping;
}

void SoundPlayerBeep() {
  if (!openDevice()) return;
  SDL_LockAudioDevice(device);
  if (beepSamples.empty()) {
    beepSamples.resize(DeviceRate * BeepMilliseconds / 1000);
    for (std::size_t i = 0; i < beepSamples.size(); ++i) {
      beepSamples[i] = static_cast<Sint16>(8000 * std::sin(2 * std::numbers::pi * BeepFrequency * static_cast<double>(i) / DeviceRate));
    }
  }
  beepPosition = 0;
  SDL_UnlockAudioDevice(device);
}

void SoundPlayerClose() {
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  device = 0;
  loopSamples.clear();
  loopPosition = 0;
  beepPosition = beepSamples.size();
}
