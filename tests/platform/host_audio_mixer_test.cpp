/*
 * Holds host::MixerAudio to a reference model, sample for sample. The model works out an output
 * frame directly from its index, so it carries no state between blocks, while the mixer is
 * rendered in random block sizes until nothing is playing. Buffers are checked as the clamped sum
 * of several voices, and a stream as one voice made of all the bytes its client hands out. The
 * random generators have fixed seeds, so a failing round can be repeated. Two further tests cover
 * refused formats, ratios, clients and blocks.
 */
#include "host/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

class TestMixer : public host::MixerAudio {
 public:
  TestMixer() : MixerAudio(44100) { SetAvailable(true); }
};

struct Voice {
  host::PcmFormat format;
  std::vector<uint8_t> bytes;
  double ratio;
};

// Gives one sample on the 16-bit scale. Eight-bit samples are unsigned around 128, so 0 becomes
// -32768, 128 becomes 0 and 255 becomes 32512. Sixteen-bit samples are little-endian: bytes 00 80
// make 0x8000, which the cast turns into -32768.
int32_t ModelSample(const Voice& voice, int64_t frame, int32_t channel) {
  const int32_t size = voice.format.bits / 8;
  const size_t at = static_cast<size_t>(frame * voice.format.BytesPerFrame() + channel * size);
  if (size == 1) return (voice.bytes[at] - 128) * 256;
  return static_cast<int16_t>(voice.bytes[at] | voice.bytes[at + 1] << 8);
}

// Output frame i of one voice, worked out on its own from i times the step: its position in
// 32.32 fixed point, then linear interpolation with a 16-bit fraction.
bool ModelFrame(const Voice& voice, uint64_t step, int64_t i, int32_t out[2]) {
  const int64_t frames = static_cast<int64_t>(voice.bytes.size()) / voice.format.BytesPerFrame();
  const uint64_t position = step * static_cast<uint64_t>(i);
  // Past its last frame a voice adds nothing to the sum; the stream test also takes this as the
  // end of the sound.
  if (position >= static_cast<uint64_t>(frames) << 32) return false;
  const int64_t frame = static_cast<int64_t>(position >> 32);
  // The last frame has no successor, so it is interpolated with itself and holds its value.
  const int64_t next = std::min(frame + 1, frames - 1);
  const int64_t fraction = static_cast<int64_t>((position >> 16) & 0xFFFF);
  for (int32_t channel = 0; channel < 2; ++channel) {
    const int32_t from = voice.format.channels == 2 ? channel : 0;
    const int32_t a = ModelSample(voice, frame, from), b = ModelSample(voice, next, from);
    // Halfway between 100 and 200 the fraction is 32768, and 100 * 32768 >> 16 adds 50. The
    // fraction is 64 bits wide because its product with a full-scale difference would overflow 32.
    out[channel] = a + static_cast<int32_t>(((b - a) * fraction) >> 16);
  }
  return true;
}

// Random voices of every format and many ratios, rendered in blocks of odd sizes, against the
// model summed and clamped frame by frame.
TEST(MixerAudioTest, MatchesTheModelBitForBit) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TestMixer mixer;
    std::vector<Voice> voices(1 + random() % 4);
    std::vector<host::AudioBuffer*> buffers;
    std::vector<uint64_t> steps;
    for (Voice& voice : voices) {
      voice.format.rate = std::vector<int32_t>{8000, 11025, 22050, 44100, 48000}[random() % 5];
      voice.format.channels = 1 + static_cast<int32_t>(random() % 2);
      voice.format.bits = random() % 2 ? 16 : 8;
      voice.bytes.resize(static_cast<size_t>(voice.format.BytesPerFrame()) * (1 + random() % 3000));
      for (uint8_t& byte : voice.bytes) byte = static_cast<uint8_t>(random());
      // The unsigned subtraction wraps for remainders below 24 and the cast brings them back to
      // negative numbers, so the exponent runs from -24/12 to 24/12 and the ratio from 0.25 to 4.
      voice.ratio = std::pow(2.0, static_cast<int>(random() % 49 - 24) / 12.0);
      host::AudioBuffer* buffer = mixer.CreateBuffer(voice.format, voice.bytes.size());
      ASSERT_NE(buffer, nullptr);
      std::copy(voice.bytes.begin(), voice.bytes.end(), mixer.GetData(buffer));
      ASSERT_TRUE(mixer.Play(buffer, voice.ratio));
      buffers.push_back(buffer);
      // Source frames per output frame, cut down to 32.32 fixed point: 22050 Hz at ratio 1 gives
      // 0x80000000, half a frame.
      steps.push_back(static_cast<uint64_t>(std::ldexp(voice.format.rate * voice.ratio / 44100.0, 32)));
    }
    std::vector<int16_t> out;
    for (int block = 0; mixer.CountPlaying() > 0; ++block) {
      std::vector<int16_t> part(2 * (1 + random() % 700));
      mixer.Render(part.data(), static_cast<int32_t>(part.size() / 2));
      out.insert(out.end(), part.begin(), part.end());
      // Stops the test if a voice never finishes.
      ASSERT_LT(block, 100000);
    }
    for (int64_t i = 0; i < static_cast<int64_t>(out.size() / 2); ++i) {
      int32_t sum[2] = {0, 0};
      for (size_t v = 0; v < voices.size(); ++v) {
        int32_t frame[2];
        if (ModelFrame(voices[v], steps[v], i, frame)) sum[0] += frame[0], sum[1] += frame[1];
      }
      // The clamp comes after the whole sum: 30000 + 30000 - 30000 must give 30000, where clamping
      // after each voice would give 2767.
      for (int32_t channel = 0; channel < 2; ++channel)
        ASSERT_EQ(out[2 * i + channel], std::clamp(sum[channel], -32768, 32767)) << i << " " << channel;
    }
    for (host::AudioBuffer* buffer : buffers) mixer.Release(buffer);
  }
}

TEST(MixerAudioTest, RefusesWhatItCannotPlay) {
  TestMixer mixer;
  host::PcmFormat format;
  format.bits = 24;
  EXPECT_EQ(mixer.CreateBuffer(format, 30), nullptr);
  format.bits = 16;
  format.channels = 3;
  // Thirty bytes are five whole 6-byte frames here, so it is the channel count that gets refused.
  EXPECT_EQ(mixer.CreateBuffer(format, 30), nullptr);
  format.channels = 2;
  EXPECT_EQ(mixer.CreateBuffer(format, 30), nullptr) << "not whole frames";
  host::AudioBuffer* buffer = mixer.CreateBuffer(format, 32);
  ASSERT_NE(buffer, nullptr);
  EXPECT_FALSE(mixer.Play(buffer, 0.0));
  EXPECT_FALSE(mixer.Play(buffer, -1.0));
  mixer.Release(buffer);
  mixer.Release(nullptr);
}

// Hands its bytes out a chunk at a time into whichever block comes back, as a program refilling
// a sound card's blocks does; records how many blocks came back.
class ChunkedClient : public host::AudioStreamClient {
 public:
  ChunkedClient(const std::vector<uint8_t>& bytes, std::mt19937& random, size_t frame) : bytes_(bytes), random_(random), frame_(frame) {}
  // Copies a random number of whole frames, at least one until the bytes run out, and then returns
  // 0. The capacity must hold a frame or more, or the remainder would divide by zero.
  size_t Next(uint8_t* block, size_t capacity) {
    const size_t frames = 1 + random_() % (capacity / frame_);
    const size_t n = std::min(frames * frame_, bytes_.size() - given_);
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(given_), bytes_.begin() + static_cast<std::ptrdiff_t>(given_ + n), block);
    given_ += n;
    return n;
  }
  size_t OnBlockPlayed(uint8_t* block, size_t capacity) override {
    ++played_;
    return Next(block, capacity);
  }
  int played_ = 0;

 private:
  // The bytes and the generator are held by reference, so both must outlive the client.
  const std::vector<uint8_t>& bytes_;
  std::mt19937& random_;
  size_t frame_;
  size_t given_ = 0;
};

// A stream fed in chunks of any size sounds exactly as one buffer of all its bytes at ratio 1:
// the frame after a block's last is the next block's first.
TEST(MixerAudioTest, AStreamSoundsAsOneBufferOfItsBlocks) {
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    TestMixer mixer;
    Voice voice;
    voice.format.rate = std::vector<int32_t>{8000, 22050, 44100, 48000}[round % 4];
    voice.format.channels = 1 + round % 2;
    voice.format.bits = round % 3 ? 16 : 8;
    voice.ratio = 1.0;
    const auto frame = static_cast<size_t>(voice.format.BytesPerFrame());
    voice.bytes.resize(frame * (2 + random() % 5000));
    for (uint8_t& byte : voice.bytes) byte = static_cast<uint8_t>(random());
    ChunkedClient client(voice.bytes, random, frame);
    host::AudioStream* stream = mixer.OpenStream(voice.format, &client);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> blocks[2] = {std::vector<uint8_t>(frame * 300), std::vector<uint8_t>(frame * 300)};
    for (std::vector<uint8_t>& block : blocks) {
      // The first two blocks are filled by calling Next directly, so played_ counts them when they
      // come back, not here.
      const size_t n = client.Next(block.data(), block.size());
      if (n) {
        ASSERT_TRUE(mixer.QueueBlock(stream, block.data(), n, block.size()));
      }
    }
    std::vector<int16_t> out;
    for (int part = 0; mixer.CountPlaying() > 0; ++part) {
      std::vector<int16_t> some(2 * (1 + random() % 700));
      mixer.Render(some.data(), static_cast<int32_t>(some.size() / 2));
      out.insert(out.end(), some.begin(), some.end());
      ASSERT_LT(part, 100000);
    }
    const uint64_t step = static_cast<uint64_t>(std::ldexp(voice.format.rate / 44100.0, 32));
    int64_t heard = 0;
    for (int32_t expected[2]; ModelFrame(voice, step, heard, expected); ++heard) {
      ASSERT_LT(2 * heard + 1, static_cast<int64_t>(out.size()));
      ASSERT_EQ(out[2 * heard], expected[0]) << heard;
      ASSERT_EQ(out[2 * heard + 1], expected[1]) << heard;
    }
    // Rendering stops at the end of a block, so samples can follow the stream's last frame.
    for (size_t i = 2 * static_cast<size_t>(heard); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "silent after its end";
    // More than two returns means that at least one refilled block was played too.
    EXPECT_GT(client.played_, 2);
    mixer.CloseStream(stream);
  }
}

TEST(MixerAudioTest, StreamsRefuseWhatTheyCannotPlay) {
  TestMixer mixer;
  host::PcmFormat format;
  format.channels = 3;
  std::vector<uint8_t> bytes(4);
  std::mt19937 random(1);
  ChunkedClient client(bytes, random, 2);
  EXPECT_EQ(mixer.OpenStream(format, &client), nullptr);
  format.channels = 1;
  EXPECT_EQ(mixer.OpenStream(format, nullptr), nullptr);
  format.bits = 16;
  host::AudioStream* stream = mixer.OpenStream(format, &client);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(mixer.QueueBlock(stream, bytes.data(), 1, 4)) << "less than a frame";
  EXPECT_FALSE(mixer.QueueBlock(stream, nullptr, 4, 4));
  EXPECT_TRUE(mixer.QueueBlock(stream, bytes.data(), 4, 4));
  EXPECT_EQ(mixer.CountPlaying(), 1);
  // Closing with blocks queued: the client is not called again.
  mixer.CloseStream(stream);
  EXPECT_EQ(mixer.CountPlaying(), 0);
  int16_t frame[2];
  // Renders once after the close, to give the mixer an occasion to call the client.
  mixer.Render(frame, 1);
  EXPECT_EQ(client.played_, 0);
  mixer.CloseStream(nullptr);
}

}  // namespace
