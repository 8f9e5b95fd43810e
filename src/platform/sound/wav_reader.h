#pragma once
// ReadWavFile: a WAV file ("RIFF" "WAVE", "fmt " first, an optional "fact", then "data") of
// uncompressed PCM, 8 or 16 bits, one or two channels, read into a sound. Every size is checked
// against the end of the data before anything is allocated or read.

#include <cstdint>

#include "foundation/result.h"

class CSound;
class gCStream;

// What the header says.
struct CWavFormat {
  int32_t bits = 0;
  int32_t channels = 0;
  int32_t sample_rate = 0;
  int32_t data_size = 0;  // bytes of samples, whole frames or not
};

// Reads the header from the stream's position, which stays just before the samples. 0;
// kResultInvalidFile (17) for a header that is damaged, cut short or not PCM the sound can
// hold; a read error (kResultReadWrite) as the stream answers it. `end` is where the data must end.
gResult ParseWavHeader(gCStream& stream, int64_t end, CWavFormat& format);

// The whole file into the sound: its format and a buffer of the whole frames of its data.
// kResultInvalidFile when fewer than 20 bytes remain; kResultNotWritten (10, no reader) when the
// data does not start with "RIFF"; the header's answer; the sound's buffer creation's answer;
// kResultOutOfMemory (5) when the buffer cannot be written (a sound without samples has none);
// else the read's answer.
gResult ReadWavFile(gCStream* stream, CSound* sound);
// The same with the data ending at `end` (a resource record's end) rather than the stream's.
gResult ReadWavFileWithin(gCStream* stream, int64_t end, CSound* sound);
