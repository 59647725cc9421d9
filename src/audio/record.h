#pragma once
// Microphone recording from the default input device, two ways, each with a recorder of its own
// (one instance each, on the program's single thread):
//
// - The file recorder captures into a PCM WAV file: the canonical 44-byte header (written at
//   the end) and the sample bytes exactly as the device delivered them. Completed buffers are
//   collected only by polling; nothing is waited for.
//     RecordStart(...) == 0 -> RecordBegin() -> RecordPoll() every 100 ms or so -> RecordStop()
//   The compose flow records 22050 Hz, 16 bits, 1 channel, 8 buffers of 8192 bytes (1.49 s of
//   sound in all, so a poll may come up to that late without losing anything).
//
// - The block reader hands successive blocks of raw samples to its caller and writes no file;
//   each read waits (pumping window messages) for the next block. The volume test uses 11025 Hz,
//   8 bits, 1 channel, blocks of 1024 bytes; it always queues 8 blocks.

#include <cstddef>
#include <cstdint>
#include <string_view>

// File names are program paths ("c:\...", relative or Linux), as every module writes them.

// Opens the device, creates (truncates) the file with a 44-byte placeholder, and allocates and
// queues bufferCount (1..16) buffers of bufferSize bytes; capture does not run yet. Returns 0,
// the device's error number when it cannot be opened (no file is created, nothing allocated),
// or -1 when the file cannot be created or the placeholder written (the device is closed again).
// A recording that is still open is stopped first.
int RecordStart(std::string_view fileName, int samplesPerSecond, int bitsPerSample, int channels,
                int bufferCount, int bufferSize);
// Starts capture after a successful RecordStart; does nothing otherwise.
void RecordBegin();
// Appends every completed buffer, in order, to the file and queues it again (at most one pass
// over the buffers per call). False when a write failed in this call: capture is then stopped,
// and what was written before stays in the file. True when there is no recording.
bool RecordPoll();
// Drains the device, writes the last partial buffer with only its recorded bytes, fills in the
// header (sizes from the bytes really written), closes the device and the file and frees the
// buffers. True when every step and every write of the recording succeeded. After a failed or
// missing RecordStart it does nothing and answers false.
bool RecordStop();
// Whether RecordStart succeeded and RecordStop has not run yet.
bool RecordOpen();
// The recording's sample bytes as they reach the file, run by run in order, for work done
// along with the recording (the compose flow encodes its MP3 so). Called from RecordPoll and
// RecordStop on the caller's thread. Set it after RecordStart; RecordStop clears it.
using RecordSink = void (*)(const std::uint8_t* bytes, std::size_t count);
void RecordSetSink(RecordSink sink);

// Opens the device with the format and starts capture into 8 queued blocks of blockSize bytes.
// 0 on success, else the device's error number with nothing allocated. A reader that is still
// open is closed first.
int MicBlockOpen(int samplesPerSecond, int bitsPerSample, int channels, int blockSize);
// Waits for the next completed block (pumping window messages, so the window lives and keys are
// queued), copies its recorded bytes to destination, which must hold blockSize bytes, queues it
// again and returns the byte count. 0 at once when the reader is not open.
int MicBlockRead(std::uint8_t* destination);
// Stops capture and releases everything; nothing happens when the reader is closed.
void MicBlockClose();
