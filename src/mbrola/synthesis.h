#pragma once
// The synthesis proper: a stream of score phonemes becomes 16-bit samples. Each phoneme is
// made of the second half of the diphone that joins it to the phoneme before and the first
// half of the diphone that joins it to the phoneme after, stretched to the phoneme's duration
// and set to the score's pitch by pitch-synchronous overlap-add around the diphones' pitch
// marks (unvoiced stretches keep their own mark spacing, so only their length changes); the
// voiced grains of the two halves are cross-faded over a period either side of their join.
// A phoneme is rendered once the next one is known; the stream starts and ends in "_".

#include <cstddef>
#include <cstdint>
#include <string>

#include "mbrola/database.h"
#include "mbrola/score.h"

// Starts a stream on the database (nullptr: none) with nothing pending.
void SynthStart(const DiphoneDatabase* database);
// Samples per second of the output: durations and pitch are counted in it (16000 normally).
void SynthSetRate(int samplesPerSecond);
void SynthSetVolume(double ratio);
// Adds a phoneme whose name the database holds; renders the one before it.
void SynthAppend(const ScorePhone& phone);
// The name of the last phoneme appended ("_" at the start of an utterance).
const std::string& SynthLastName();
// Ends the utterance: the last phoneme is rendered against a following pause and every
// sample made is ready to read.
void SynthFlush();
// Drops everything pending and every sample not yet read.
void SynthReset();
// Copies up to count ready samples out; answers how many.
std::size_t SynthRead(std::int16_t* samples, std::size_t count);
std::size_t SynthReady();
