#pragma once
// The Q command: says how many messages the message directory holds of each kind.

void ShowMessageCounts();
