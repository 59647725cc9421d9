#pragma once
// What the user heard in a flow, read from the speech front-end's trace: catalogue prompts play
// their recordings ("sound <KEY>"), everything else is text handed to the voice.

#include <string>
#include <string_view>
#include <vector>

// The texts in the order heard: a prompt played from its recording counts as the prompt's text.
std::vector<std::string> HeardTexts();
// How often the prompt's recording was played.
long TimesPromptPlayed(std::string_view key);
