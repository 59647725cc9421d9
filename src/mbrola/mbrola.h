#pragma once
// The diphone synthesizer library: the entry points the Portuguese voice resolves by name.
// Score lines go in through write_MBR, 16-bit mono samples (16000 per second) come out through
// read_MBR. One synthesizer per process; not thread-safe.
//
// Results: 0 or a count on success, a negative MbrolaError on failure (also kept for
// lastError_MBR / lastErrorStr_MBR until the next failure or reset).

#if defined(__GNUC__)
#define MBR_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define MBR_EXPORT extern "C"
#endif

enum MbrolaError {
  MbrolaOk = 0,
  MbrolaNoDatabase = -1,       // the database file cannot be opened, or none is loaded
  MbrolaBadDatabase = -2,      // the file is not a sound database of this synthesizer
  MbrolaBadLine = -3,          // a score line that cannot be read
  MbrolaUnknownPhoneme = -4,   // a phoneme the database does not hold
  MbrolaMissingDiphone = -5,   // two known phonemes without their diphone (unless no-error mode)
  MbrolaBadArgument = -6,
  MbrolaUnsupported = -7,
};

enum MbrolaSampleType { MbrolaLinear16 = 0, MbrolaLinear8 = 1 };

// Loads the database; negative when it cannot be opened or read. Drops everything pending.
MBR_EXPORT int init_MBR(const char* databasePath);
// The same, then applies a renaming list ("dbname scorename ..." pairs separated by blanks)
// and a cloning list (pairs "dbname newname": the new name sounds like the old one).
MBR_EXPORT int init_rename_MBR(const char* databasePath, const char* renaming, const char* cloning);
// Takes one or more score lines (separated by line ends). The sound of a phoneme is ready to
// read once the next phoneme has been written, or after flush_MBR or the line "#".
MBR_EXPORT int write_MBR(const char* lines);
// Ends the utterance: the sound of everything written is ready.
MBR_EXPORT int flush_MBR();
// Copies up to count ready samples; answers how many (0 when none is ready).
MBR_EXPORT int read_MBR(short* samples, int count);
// The same in another sample type (MbrolaLinear16 or MbrolaLinear8: unsigned 8-bit, one byte each).
MBR_EXPORT int readtype_MBR(void* samples, int count, int type);
MBR_EXPORT void close_MBR();
// Drops any pending input and ready sound; the next line starts a new utterance.
MBR_EXPORT int reset_MBR();
MBR_EXPORT int lastError_MBR();
// Copies the last error's text (zero-terminated, cut to size); answers its full length.
MBR_EXPORT int lastErrorStr_MBR(char* buffer, int size);
// Non-zero: a missing diphone between two known phonemes is heard as silence instead of an error.
MBR_EXPORT void setNoError_MBR(int noError);
MBR_EXPORT int getNoError_MBR();
// The sample rate in which durations and pitch are counted (16000: the database's own).
MBR_EXPORT void setFreq_MBR(int frequency);
MBR_EXPORT int getFreq_MBR();
MBR_EXPORT void setVolumeRatio_MBR(float ratio);
MBR_EXPORT float getVolumeRatio_MBR();
MBR_EXPORT int getVersion_MBR(char* buffer, int size);
// Line index of the database description (0: name and size, 1: phonemes); negative past the end.
MBR_EXPORT int getDatabaseInfo_MBR(char* buffer, int size, int index);
// Only the built-in score reader exists: nullptr keeps it, anything else is refused.
MBR_EXPORT int setParser_MBR(void* parser);

// A phoneme as an object, for programs that build phonemes instead of writing lines.
struct MbrolaPhone;
MBR_EXPORT MbrolaPhone* init_Phone(const char* name, float durationMs);
MBR_EXPORT int reset_Phone(MbrolaPhone* phone);  // drops its pitch points
MBR_EXPORT void close_Phone(MbrolaPhone* phone);
MBR_EXPORT int appendf0_Phone(MbrolaPhone* phone, float position, float hertz);
