/*
 * Feeds the WAV reader files built in memory and checks its result code and the sound it fills. A
 * WavSpec describes a file, MakeWav turns it into bytes, and the fixture's Load puts those into a
 * gCMemFile for ReadWavFile. Chosen kinds of damage come first, then each possible truncation,
 * then random edits, so the expectation widens from one exact code to a set of permitted codes.
 */
#include "platform/sound/wav_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/files/mem_file.h"
#include "platform/app_base.h"
#include "platform/sound/sound.h"
#include "host/headless/headless_audio.h"
#include "platform/wav_bytes.h"
#include "support/test_host.h"

namespace {

using lmtest::MakeWav;
using lmtest::WavBytes;
using lmtest::WavSpec;

class WavReaderTest : public lmtest::HeadlessTest {
 protected:
  // The memory file ends with this call, so whatever a test reads from the sound afterwards cannot
  // depend on the file.
  gResult Load(const WavBytes& bytes, CSound& sound) {
    gCMemFile file;
    lmtest::FillMemFile(file, bytes);
    return ReadWavFile(&file, &sound);
  }

  CAppBase app;
};

// The defaults fit the unchanged spec: four 16-bit mono samples make 4 x 2 = 8 data bytes. The
// last three fields are not looked at when a row expects a failure.
struct WavCase {
  const char* name;
  std::function<void(WavSpec&)> change;
  gResult expected;
  int32_t sixteen_bit = 1;
  int32_t stereo = 0;
  int32_t data_length = 8;
};

TEST_F(WavReaderTest, TableOfFormatsAndDamage) {
  // The partial frame row has 7 bytes of 16-bit stereo: one 4-byte frame is kept and the other 3
  // bytes are dropped. With 0 bits declared, the block align of 1 still makes the sound 8-bit. A
  // data size of 9 claims one byte more than the 8 present. An empty data chunk has a code of its
  // own, not the one for invalid files.
  const std::vector<WavCase> cases = {
      {"16-bit mono", [](WavSpec&) {}, kResultSuccess},
      {"8-bit stereo", [](WavSpec& s) { s.bits = 8, s.channels = 2; }, kResultSuccess, 0, 1, 8},
      {"16-bit stereo", [](WavSpec& s) { s.channels = 2; }, kResultSuccess, 1, 1, 8},
      {"a fact chunk before the data", [](WavSpec& s) { s.before_data = "fact"; }, kResultSuccess},
      {"a LIST chunk before the data", [](WavSpec& s) { s.before_data = "LIST"; }, kResultInvalidFile},
      {"8-bit mono declaring 0 bits", [](WavSpec& s) { s.bits = 0, s.align = 1; }, kResultSuccess, 0, 0, 8},
      {"block align 0", [](WavSpec& s) { s.align = 0; }, kResultInvalidFile},
      {"block align not matching", [](WavSpec& s) { s.align = 4; }, kResultInvalidFile},
      {"a partial frame at the end", [](WavSpec& s) { s.channels = 2, s.samples.resize(7); }, kResultSuccess, 1, 1, 4},
      {"data running past the end", [](WavSpec& s) { s.data_size = 9; }, kResultInvalidFile},
      {"no samples", [](WavSpec& s) { s.samples.clear(); }, kResultOutOfMemory},
      {"RIFF size beyond the file", [](WavSpec& s) { s.riff_size = 1000; }, kResultInvalidFile},
      {"a longer format chunk", [](WavSpec& s) { s.fmt_size = 18; }, kResultSuccess},
      {"a format chunk too short for its fields", [](WavSpec& s) { s.fmt_size = 14; }, kResultInvalidFile},
      // Compressed or float samples, or layouts the device cannot play, would sound as noise.
      {"float samples", [](WavSpec& s) { s.format_tag = 3, s.bits = 32; }, kResultInvalidFile},
      {"ADPCM", [](WavSpec& s) { s.format_tag = 2; }, kResultInvalidFile},
      {"three channels", [](WavSpec& s) { s.channels = 3, s.samples.resize(12); }, kResultInvalidFile},
      {"24-bit samples", [](WavSpec& s) { s.bits = 24, s.samples.resize(9); }, kResultInvalidFile},
      {"sample rate 0", [](WavSpec& s) { s.rate = 0; }, kResultInvalidFile},
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.name);
    WavSpec spec;
    spec.samples = lmtest::Samples16({100, -100, 2000, -32768});
    // The change runs after the samples are set, because some rows shorten, extend or clear them.
    c.change(spec);
    CSound sound;
    EXPECT_EQ(Load(MakeWav(spec), sound), c.expected);
    if (c.expected != kResultSuccess) continue;
    EXPECT_EQ(sound.Is16Bit(), c.sixteen_bit);
    EXPECT_EQ(sound.IsStereo(), c.stereo);
    EXPECT_EQ(sound.GetSampleRate(), 22050);
    EXPECT_EQ(sound.GetDataLength(), c.data_length);
    ASSERT_NE(sound.GetBuffer(), nullptr);
    EXPECT_EQ(sound.GetBufferOutput()->GetSize(sound.GetBuffer()), static_cast<size_t>(c.data_length));
  }
}

TEST_F(WavReaderTest, SamplesArriveUnchanged) {
  WavSpec spec;
  spec.samples = lmtest::Samples16({1, -2, 300, -32768, 32767});
  CSound sound;
  ASSERT_EQ(Load(MakeWav(spec), sound), kResultSuccess);
  const uint8_t* data = sound.GetBufferOutput()->GetData(sound.GetBuffer());
  // Five samples of two bytes make the 10 bytes compared; both ends of the 16-bit range are among
  // them, so clipping or a lost sign would show.
  EXPECT_EQ(WavBytes(data, data + 10), spec.samples);
}

TEST_F(WavReaderTest, OtherFormatsAndShortFiles) {
  CSound sound;
  WavBytes text(40, 'x');
  EXPECT_EQ(Load(text, sound), kResultNotWritten);
  // The RIFF tag alone moves a file from "not this format" to "invalid": this one stops before its
  // form type.
  EXPECT_EQ(Load(WavBytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, sound), kResultInvalidFile);
  WavSpec spec;
  spec.samples = lmtest::Samples16({1});
  WavBytes no_wave = MakeWav(spec);
  // Bytes 8 to 11 of a RIFF file hold the form type, so WAVE becomes AAVE.
  no_wave[8] = 'A';
  EXPECT_EQ(Load(no_wave, sound), kResultInvalidFile);
  // A format chunk whose size runs past the end of the file.
  WavBytes long_format = MakeWav(spec);
  // The chunk size is little-endian, so 0xA0 followed by 0x0F reads as 0x0FA0 = 4000 bytes.
  long_format[16] = 0xA0;
  long_format[17] = 0x0F;
  EXPECT_EQ(Load(long_format, sound), kResultInvalidFile);
}

// Every cut of a file answers "invalid" or a read error, never a sound or a crash.
TEST_F(WavReaderTest, EveryTruncationFails) {
  WavSpec spec;
  spec.before_data = "fact";
  spec.samples = lmtest::Samples16({1, 2, 3, 4, 5, 6});
  const WavBytes whole = MakeWav(spec);
  // Starts with the empty file and ends one byte short of the whole. The code for other formats is
  // not accepted, even when the cut falls inside the RIFF tag.
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    WavBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    CSound sound;
    const gResult result = Load(cut, sound);
    EXPECT_TRUE(result == kResultInvalidFile || result == kResultReadWrite) << result;
  }
}

// Mutated files (flipped bytes, sizes replaced by extreme values): only the reader's own codes,
// and a loaded sound never holds more than the file.
TEST_F(WavReaderTest, MutatedFilesNeverCrash) {
  WavSpec spec;
  spec.before_data = "fact";
  spec.channels = 2;
  spec.samples = lmtest::Samples16({1, 2, 3, 4, 5, 6, 7, 8});
  const WavBytes whole = MakeWav(spec);
  // The fixed seed repeats the same rounds on each run, so a failure can be reproduced.
  std::mt19937 random(20261217);
  // Values near the signed and unsigned limits make careless size sums wrap: 0xFFFFFFF0 + 16 is 0
  // in 32 bits.
  const uint32_t extremes[] = {0, 1, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 16, 17};
  int loaded = 0;
  for (int round = 0; round < 20000; ++round) {
    WavBytes bytes = whole;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % bytes.size();
      // A four-byte value needs room before the end; otherwise a single byte is replaced.
      if (random() % 2 && at + 4 <= bytes.size()) {
        const uint32_t v = extremes[random() % std::size(extremes)];
        // Lowest byte first, as RIFF stores numbers: 0x7FFFFFFF is written as FF FF FF 7F.
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
      } else {
        bytes[at] = static_cast<uint8_t>(random());
      }
    }
    if (random() % 8 == 0) bytes.resize(random() % bytes.size());
    CSound sound;
    const gResult result = Load(bytes, sound);
    ASSERT_TRUE(result == kResultSuccess || result == kResultInvalidFile || result == kResultReadWrite ||
                result == kResultNotWritten || result == kResultOutOfMemory)
        << result;
    if (result == kResultSuccess) {
      ++loaded;
      EXPECT_LE(static_cast<size_t>(sound.GetDataLength()), bytes.size());
    }
  }
  // Had no mutated file loaded, the length check above would have tested nothing.
  EXPECT_GT(loaded, 0);
}

}  // namespace
