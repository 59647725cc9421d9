#pragma once
// The R command: a spoken message. The destination is asked first unless it is given (a reply);
// the microphone is recorded between two Enters, can be heard back, is encoded to MP3 and sent
// with an optional written note.

#include <string_view>

void ComposeSpoken(std::string_view destination);
