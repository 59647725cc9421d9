#pragma once
// The microphone volume test of the configuration menu: ten seconds of the microphone measured
// block by block, a level bar redrawn on one line, and the peak said as a percentage with a
// remark when it is too low or clipping.

#include <string>

// Failure value of MeasurePeak: the recording device could not be opened.
constexpr int MeasureFailed = -99999;

// Says what to do, measures 10 s, shows and says the result; waits for the speech, then 2 s.
void VolumeTest();
// The highest input level (0..128, the distance of an 8-bit sample from 128) seen in the given
// seconds, with the bar redrawn per block; MeasureFailed after telling the user the device's
// error number and waiting for Enter.
int MeasurePeak(int seconds);
// The 64-character bar: level / 2 "@" then "."; the text ShowLevelBar writes.
std::string LevelBar(int level);
// Writes the bar followed by a carriage return, so the next bar overwrites it.
void ShowLevelBar(int level);
