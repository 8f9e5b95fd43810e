/*
 * Checks a WAV header step by step and copies the samples after it into a sound. ParseWavHeader
 * moves the stream forward chunk by chunk and stops just before the samples. ReadWavFileWithin
 * peeks at the first tag, rewinds, parses, has the sound build its buffer, then reads from where
 * the parse stopped, so nothing may move the stream between those steps.
 */
#include "platform/sound/wav_reader.h"

#include <cstring>

#include "foundation/stream.h"
#include "platform/sound/sound.h"

namespace {

// The five 4-byte items up to and including the format chunk's size: 5 * 4 = 20.
constexpr int32_t kMinimumWavBytes = 20;
constexpr int32_t kFormatFieldsBytes = 16;  // tag, channels, rate, bytes per second, align, bits
constexpr uint16_t kFormatPcm = 1;

gResult ReadTag(gCStream& stream, char (&tag)[4]) { return stream.ReadData(tag, 4); }
// A tag has no terminating zero, so exactly four bytes are compared; name needs at least four, as
// "fmt " has with its space.
bool IsTag(const char (&tag)[4], const char* name) { return std::memcmp(tag, name, 4) == 0; }

// Reads a tag and answers 17 unless it is `name`.
gResult ExpectTag(gCStream& stream, const char* name) {
  char tag[4];
  const gResult result = ReadTag(stream, tag);
  if (result != kResultSuccess) return result;
  return IsTag(tag, name) ? kResultSuccess : kResultInvalidFile;
}

}  // namespace

gResult ParseWavHeader(gCStream& stream, int64_t end, CWavFormat& format) {
  const int64_t start = stream.GetPosition();
  if (start < 0 || end - start < kMinimumWavBytes) return kResultInvalidFile;
  gResult result = ExpectTag(stream, "RIFF");
  if (result != kResultSuccess) return result;
  uint32_t riff_size = 0;
  result = stream.ReadUInt(riff_size);
  if (result != kResultSuccess) return result;
  if (static_cast<int64_t>(riff_size) > end - start - 4) return kResultInvalidFile;
  if ((result = ExpectTag(stream, "WAVE")) != kResultSuccess) return result;
  if ((result = ExpectTag(stream, "fmt ")) != kResultSuccess) return result;

  uint32_t fmt_size = 0;
  if ((result = stream.ReadUInt(fmt_size)) != kResultSuccess) return result;
  // Kept so that the seek past this chunk can count from its first field.
  const int64_t fields = stream.GetPosition();
  // The format chunk must hold the fields read from it and end inside the data.
  if (fmt_size < kFormatFieldsBytes || static_cast<int64_t>(fmt_size) > end - fields) return kResultInvalidFile;
  uint16_t tag = 0, channels = 0, align = 0, bits = 0;
  uint32_t rate = 0, bytes_per_second = 0;
  // The fields must be read in file order; bytes_per_second is read only to reach align and bits.
  if ((result = stream.ReadUShort(tag)) != kResultSuccess || (result = stream.ReadUShort(channels)) != kResultSuccess ||
      (result = stream.ReadUInt(rate)) != kResultSuccess ||
      (result = stream.ReadUInt(bytes_per_second)) != kResultSuccess ||
      (result = stream.ReadUShort(align)) != kResultSuccess || (result = stream.ReadUShort(bits)) != kResultSuccess)
    return result;
  // Some writers leave the bits of 8-bit mono at 0.
  if (bits == 0 && align == 1) {
    bits = 8;
  } else if (align == 0) {
    return kResultInvalidFile;
  }
  // align is the size of a frame: 16 bits times 2 channels over 8 is 4. Bits set to 8 above pass
  // only with one channel, since 8 * 2 / 8 is 2, not 1.
  if (align != static_cast<uint32_t>(bits) * channels / 8) return kResultInvalidFile;
  // Compressed or float samples, more channels than two, or sizes the device cannot play would
  // come out as noise or a wrong speed.
  if (tag != kFormatPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
      rate > INT32_MAX)
    return kResultInvalidFile;

  // Skips format bytes beyond the 16 read: a chunk of 18 moves 2 further, one of 16 stays put.
  if ((result = stream.Seek(fields + fmt_size)) != kResultSuccess) return result;
  char next[4];
  // Eight bytes are the next chunk's tag and size.
  if (end - stream.GetPosition() < 8) return kResultInvalidFile;
  if ((result = ReadTag(stream, next)) != kResultSuccess) return result;
  if (IsTag(next, "fact")) {
    uint32_t fact_size = 0;
    if ((result = stream.ReadUInt(fact_size)) != kResultSuccess) return result;
    const int64_t body = stream.GetPosition();
    // The 8 keeps room for the data chunk's tag and size. The arithmetic is signed, so with fewer
    // than 8 bytes left the right side is negative and even a fact_size of 0 is refused.
    if (static_cast<int64_t>(fact_size) > end - body - 8) return kResultInvalidFile;
    if ((result = stream.Seek(body + fact_size)) != kResultSuccess) return result;
    if ((result = ExpectTag(stream, "data")) != kResultSuccess) return result;
  } else if (!IsTag(next, "data")) {
    return kResultInvalidFile;
  }
  uint32_t data_size = 0;
  if ((result = stream.ReadUInt(data_size)) != kResultSuccess) return result;
  if (static_cast<int64_t>(data_size) > end - stream.GetPosition()) return kResultInvalidFile;

  // Filled only after the last check, so a failure leaves the caller's format untouched.
  format.bits = bits;
  format.channels = channels;
  format.sample_rate = static_cast<int32_t>(rate);
  format.data_size = static_cast<int32_t>(data_size);
  return kResultSuccess;
}

gResult ReadWavFile(gCStream* stream, CSound* sound) {
  if (!stream) return kResultBadParameter;
  return ReadWavFileWithin(stream, stream->GetLength(), sound);
}

gResult ReadWavFileWithin(gCStream* stream, int64_t end, CSound* sound) {
  if (!stream || !sound) return kResultBadParameter;
  const int64_t start = stream->GetPosition();
  if (start < 0 || end - start < kMinimumWavBytes) return kResultInvalidFile;
  char tag[4];
  gResult result = ReadTag(*stream, tag);
  if (result != kResultSuccess) return result;
  // ParseWavHeader reads the tag again itself. The peek only lets data of another kind be told
  // from a damaged WAV by its own result code.
  if ((result = stream->Seek(start)) != kResultSuccess) return result;
  if (!IsTag(tag, "RIFF")) return kResultNotWritten;

  CWavFormat format;
  if ((result = ParseWavHeader(*stream, end, format)) != kResultSuccess) return result;
  // Zero frames set the format alone, because the next step needs the frame size. From here the
  // sound's old format is lost even if a later step fails.
  if ((result = sound->Create(format.bits, format.channels == 2, format.sample_rate, 0)) != kResultSuccess)
    return result;
  // Rounds down to whole frames: 10 bytes at 4 a frame give 2.
  if ((result = sound->SetLength(format.data_size / sound->GetBytesPerFrame())) != kResultSuccess) return result;
  CSoundBufferLock lock(*sound);
  // Data shorter than one frame, such as 3 bytes at 4 a frame, makes no buffer and ends here.
  if (!lock.GetPointer()) return kResultOutOfMemory;
  return stream->ReadData(lock.GetPointer(), lock.GetSize());
}
