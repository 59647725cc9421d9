#pragma once
// The steps that the spoken and the typed message share: the written note, typed in the
// paragraph editor below the cursor, and the sending with its spoken outcome.

#include <string_view>

#include "platform/tempfile.h"

// Says how to type and end, runs the paragraph editor on a new text and saves the text to the
// note, a temporary file of the caller's. False (said aloud) when the file could not be written.
bool ComposeWriteNote(const TempFile& note);
// Sends the message (asks to confirm first) and says "Folimo enviado." or "Folimo não foi
// enviado.". Returns whether it was sent.
bool ComposeSendAndReport(std::string_view noteFile, std::string_view soundFile,
                          std::string_view destination);
