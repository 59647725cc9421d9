#pragma once
// The sound of a stored message: its audio part's base64 decoded into an MP3 file.

#include <string_view>

#include "store/message_file.h"

enum class SoundWrite {
  Written,      // the whole sound is in the file
  Damaged,      // the part holds no sound or text that is not base64; no file was made
  WriteFailed,  // the file could not be written; nothing is left of it
};

// Decodes the audio part of the loaded message into target (a program path), which is replaced
// only once the whole sound has been written beside it.
SoundWrite DecodeMessageSound(const MessageLines& lines, const MessageParts& parts,
                              std::string_view target);
