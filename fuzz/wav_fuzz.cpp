// WAV files into a sound, whole and within a record's end.

#include "fuzz_support.h"
#include "platform/sound/sound.h"
#include "platform/sound/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CSound sound;
  ReadWavFile(&input.file, &sound);
  // A record's end before the data's: the reader must keep inside it.
  input.file.Seek(0);
  CSound within;
  ReadWavFileWithin(&input.file, static_cast<int64_t>(size / 2), &within);
  return 0;
}
