#pragma once
// The sound of a stored message: its audio part's base64 decoded into an MP3 file, read and
// written in blocks, so a sound of any size costs the memory of one block.

#include <string_view>

#include "store/message_file.h"

enum class SoundWrite {
  Written,      // the whole sound is in the file
  Damaged,      // the part holds no sound or text that is not base64; no file was made
  WriteFailed,  // the file could not be written; nothing is left of it
};

// Decodes the sound of the message file (LoadMessage's span) into target (a program path),
// which is replaced only once the whole sound has been written beside it. The sound's text may
// hold base64 digits, blanks and line ends, and "=" padding only at its very end.
SoundWrite DecodeMessageSound(std::string_view messageFile, const FileSpan& sound,
                              std::string_view target);
