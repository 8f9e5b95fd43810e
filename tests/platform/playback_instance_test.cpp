// Streamed sounds: the fill against a step-by-step model of it, the mix against the same WAV
// played buffered, the purge on every 256th tick, and Stop and deletion while the mixer's thread
// fills, on the headless output and on SDL's dummy driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/files/mem_file.h"
#include "foundation/keep_ticking.h"
#include "host/headless/headless_audio.h"
#include "host/headless/headless_services.h"
#include "host/sdl/sdl_audio.h"
#include "platform/app_base.h"
#include "platform/sound/audio_manager.h"
#include "platform/sound/playback_instance.h"
#include "platform/sound/sound.h"
#include "platform/sdl_device_test.h"
#include "platform/wav_bytes.h"
#include "support/test_host.h"

namespace {

using Instance = CPlatformAudioManager::CPlaybackInstance;
using lmtest::WavBytes;
using lmtest::WavSpec;
constexpr int32_t kBlock = Instance::kBlockBytes;

// A WAV of `frames` frames whose bytes count up, so any slice shows where it came from; its data
// size field says `declared` bytes when that is given.
WavBytes CountingWav(int32_t frames, uint16_t channels, uint16_t bits, uint32_t rate = 44100, int64_t declared = -1) {
  WavSpec spec;
  spec.data_size = declared;
  spec.channels = channels;
  spec.bits = bits;
  spec.rate = rate;
  spec.samples.resize(static_cast<size_t>(frames) * channels * bits / 8);
  for (size_t i = 0; i < spec.samples.size(); ++i) spec.samples[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return lmtest::MakeWav(spec);
}

// The fill's steps one by one over the file's bytes, kept apart from the code under test.
struct FillModel {
  const WavBytes& file;
  int64_t offset;  // where the samples start
  int64_t frames;  // F
  int32_t b;       // bytes per frame
  double ratio;
  int32_t plays;
  double position = 0.0;
  size_t stream = 0;  // where the stream stands
  bool finished = false;

  std::vector<uint8_t> Fill() {
    std::vector<uint8_t> out;
    if (position >= 1.0 || plays == 0) return out;
    for (;;) {
      const int64_t room = (kBlock - static_cast<int64_t>(out.size())) / b;
      if (room < 256) return out;
      double start = 0.0;
      int64_t n = room;
      if (frames > 2) {
        const double last = static_cast<double>(frames - 2);
        start = last * position;
        double end = start + ratio * static_cast<double>(room);
        if (end > last) end = last;
        n = std::llround((end - start) / ratio);
        position = end / last;
        if (position > 1.0) position = 1.0;
        if (position >= 1.0) {
          if (plays > 0) {
            --plays;
            if (plays > 0) position = 0.0;
          } else if (plays == -1) {
            position = 0.0;
          }
        }
      }
      if (ratio != 1.0) return {};
      if (frames > 2) {
        stream = static_cast<size_t>(offset + b * std::llround(start));
      } else if (stream >= file.size()) {
        finished = true;
        return out;
      }
      const size_t bytes = static_cast<size_t>(b * n);
      if (stream + bytes > file.size()) return {};
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(stream), file.begin() + static_cast<std::ptrdiff_t>(stream + bytes));
      stream += bytes;
      if (frames <= 2 || plays == 0) return out;
    }
  }
};

class PlaybackTest : public lmtest::HeadlessTest {
 protected:
  host::HeadlessAudio& audio() { return host::GetHeadlessAudio(); }

  // Renders until nothing plays; every frame rendered.
  std::vector<int16_t> RenderUntilSilent() {
    std::vector<int16_t> mix;
    int16_t frame[2];
    while (audio().CountPlaying() > 0 && mix.size() < 40u * host::HeadlessAudio::kOutputRate) {
      audio().Render(frame, 1);
      mix.insert(mix.end(), frame, frame + 2);
    }
    return mix;
  }

  CAppBase app;
};

TEST_F(PlaybackTest, FillFollowsItsStepsForEveryLengthPlayCountAndRatio) {
  const int32_t one_block = kBlock / 2 + 2;  // 16-bit mono: L is exactly one block
  const struct {
    int32_t frames;
    uint16_t channels;
    int64_t declared;  // -1: the data's size
  } lengths[] = {{0, 1, -1},         {1, 1, -1},
                 {2, 1, -1},         {3, 1, -1},
                 {one_block, 1, -1}, {3 * kBlock / 2 + 700, 1, -1},
                 {kBlock / 2 + 100, 1, -1}, {kBlock / 4 + 2 + 90, 2, -1},
                 {kBlock, 1, 0}};  // no known length: two blocks' worth follow a data size of 0
  for (const auto& length : lengths) {
    for (const int32_t plays : {1, 2, -1}) {
      for (const int32_t semitones : {0, 1}) {
        SCOPED_TRACE(testing::Message() << length.frames << " frames, " << length.channels << " channels, " << plays
                                        << " plays, " << semitones << " semitones");
        const WavBytes file = CountingWav(length.frames, length.channels, 16, 44100, length.declared);
        gCMemFile stream;
        lmtest::FillMemFile(stream, file);
        CSound sound;
        ASSERT_EQ(sound.StreamFrom(&stream), kResultSuccess);
        ASSERT_EQ(sound.GetDataOffset(), 44);
        // No output: nothing is queued, so only these fills read the stream.
        Instance instance(&sound, plays, semitones, nullptr);
        EXPECT_EQ(instance.GetSerial(), -1);
        const int64_t frames = length.declared < 0 ? length.frames : length.declared / sound.GetBytesPerFrame();
        FillModel model{file, 44, frames, sound.GetBytesPerFrame(), SemitoneRatio(semitones), plays};
        model.stream = 44;
        std::vector<uint8_t> block(kBlock);
        for (int fill = 0; fill < 8; ++fill) {
          SCOPED_TRACE(fill);
          const std::vector<uint8_t> expected = model.Fill();
          const int32_t bytes = instance.Fill(block.data());
          ASSERT_EQ(bytes, static_cast<int32_t>(expected.size()));
          ASSERT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()));
          EXPECT_EQ(instance.GetPosition(), model.position);
          EXPECT_EQ(instance.GetPlaysLeft(), model.plays);
        }
      }
    }
  }
}

TEST_F(PlaybackTest, AStreamedWavMixesAsTheSameWavPlayedBuffered) {
  const struct {
    int32_t frames;
    uint16_t channels, bits;
    uint32_t rate;
  } cases[] = {{20000, 1, 16, 44100}, {30001, 2, 8, 22050}, {300, 2, 16, 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const WavBytes file = CountingWav(c.frames, c.channels, c.bits, c.rate);
    gCMemFile buffered_file, streamed_file;
    lmtest::FillMemFile(buffered_file, file);
    lmtest::FillMemFile(streamed_file, file);
    CSound buffered, streamed;
    ASSERT_EQ(buffered.LoadWav(&buffered_file), kResultSuccess);
    ASSERT_EQ(streamed.StreamFrom(&streamed_file), kResultSuccess);
    EXPECT_EQ(streamed.GetBuffer(), nullptr);
    ASSERT_EQ(buffered.Play(0), 0);
    const std::vector<int16_t> reference = RenderUntilSilent();
    const int32_t serial = streamed.Play(0);
    EXPECT_GE(serial, 0);
    ASSERT_EQ(app.GetAudioManager().GetInstanceCount(), 1);
    EXPECT_EQ(app.GetAudioManager().GetInstance(0)->GetSerial(), serial);
    const std::vector<int16_t> mix = RenderUntilSilent();
    // The stream plays all but its last two frames; up to the one before them the mix is the
    // buffered one sample for sample.
    const size_t heard = static_cast<size_t>(c.frames - 3) * 44100 / c.rate;
    ASSERT_GE(mix.size(), 2 * heard);
    ASSERT_LT(mix.size(), reference.size());
    for (size_t i = 0; i < 2 * heard; ++i) ASSERT_EQ(mix[i], reference[i]) << i / 2;
    EXPECT_TRUE(app.GetAudioManager().GetInstance(0)->IsFinished());
    app.GetAudioManager().PurgeFinished();
    EXPECT_EQ(app.GetAudioManager().GetInstanceCount(), 0);
  }
}

TEST_F(PlaybackTest, TheTwoHundredFiftySixthTickPurgesFinishedPlaybacksAndKeepsPlayingOnes) {
  const WavBytes short_file = CountingWav(1000, 1, 16), long_file = CountingWav(400000, 1, 16);
  gCMemFile short_stream, long_stream;
  lmtest::FillMemFile(short_stream, short_file);
  lmtest::FillMemFile(long_stream, long_file);
  CSound short_sound, long_sound;
  ASSERT_EQ(short_sound.StreamFrom(&short_stream), kResultSuccess);
  ASSERT_EQ(long_sound.StreamFrom(&long_stream), kResultSuccess);
  CPlatformAudioManager& manager = app.GetAudioManager();
  ForgetTickingRequests();
  EXPECT_FALSE(IsTickingRequested(clock().Milliseconds()));
  ASSERT_GE(short_sound.Play(0), 0);
  ASSERT_GE(long_sound.Play(0), 0);
  EXPECT_TRUE(IsTickingRequested(clock().Milliseconds()));
  std::vector<int16_t> some(2 * 2000);
  audio().Render(some.data(), 2000);
  ASSERT_TRUE(manager.GetInstance(0)->IsFinished());
  ASSERT_FALSE(manager.GetInstance(1)->IsFinished());
  while (app.GetTickCount() % CPlatformAudioManager::kPurgeTicks != CPlatformAudioManager::kPurgeTicks - 1) {
    app.TickOnce();
    clock().AdvanceMs(3);
    // Ticks keep coming while a playback is kept.
    ASSERT_TRUE(IsTickingRequested(clock().Milliseconds()));
  }
  EXPECT_EQ(manager.GetInstanceCount(), 2);
  app.TickOnce();
  ASSERT_EQ(manager.GetInstanceCount(), 1);
  EXPECT_EQ(manager.GetInstance(0)->GetSound(), &long_sound);
  // Stopped, the sound's playback goes at once; once none is kept the ticks may rest.
  long_sound.Play(0);
  EXPECT_EQ(manager.GetInstanceCount(), 2);
  manager.Stop(&long_sound);
  EXPECT_EQ(manager.GetInstanceCount(), 0);
  EXPECT_EQ(audio().CountPlaying(), 0);
  app.TickOnce();
  clock().AdvanceMs(100);
  EXPECT_FALSE(IsTickingRequested(clock().Milliseconds()));
}

// A memory stream whose reads fail once `reads_left` have gone (-1: never).
class FailingStream : public gCMemFile {
 public:
  gResult ReadData(void* buffer, int64_t count) override {
    if (reads_left == 0) return kResultReadWrite;
    if (reads_left > 0) --reads_left;
    return gCMemFile::ReadData(buffer, count);
  }
  int32_t reads_left = -1;
};

TEST_F(PlaybackTest, AFailedReadFinishesThePlaybackAndOtherRatiosPlayNothing) {
  const WavBytes file = CountingWav(200000, 1, 16);
  FailingStream stream;
  lmtest::FillMemFile(stream, file);
  CSound sound;
  ASSERT_EQ(sound.StreamFrom(&stream), kResultSuccess);
  // The two blocks the start fills are read; the third block's read fails.
  stream.reads_left = 2;
  ASSERT_GE(sound.Play(0), 0);
  const std::vector<int16_t> mix = RenderUntilSilent();
  EXPECT_EQ(mix.size(), 2u * kBlock);  // two blocks of 8192 frames
  ASSERT_EQ(app.GetAudioManager().GetInstanceCount(), 1);
  EXPECT_TRUE(app.GetAudioManager().GetInstance(0)->IsFinished());
  app.GetAudioManager().PurgeFinished();
  // A semitone up: streamed sounds play at their own speed only, so nothing sounds.
  stream.reads_left = -1;
  EXPECT_GE(sound.Play(1), 0);
  EXPECT_TRUE(app.GetAudioManager().GetInstance(0)->IsFinished());
  EXPECT_EQ(audio().CountPlaying(), 0);
  // Without a device the playback cannot start.
  app.GetAudioManager().ClearInstances();
  audio().SetDeviceAvailable(false);
  EXPECT_EQ(sound.Play(0), -1);
  EXPECT_TRUE(app.GetAudioManager().GetInstance(0)->IsFinished());
}

TEST_F(PlaybackTest, LoadingASoundEndsItsStreaming) {
  const WavBytes file = CountingWav(50000, 1, 16);
  gCMemFile stream, other;
  lmtest::FillMemFile(stream, file);
  lmtest::FillMemFile(other, CountingWav(100, 1, 16));
  CSound sound;
  ASSERT_EQ(sound.StreamFrom(&stream), kResultSuccess);
  ASSERT_GE(sound.Play(0), 0);
  ASSERT_EQ(sound.LoadWav(&other), kResultSuccess);
  EXPECT_EQ(sound.GetSourceStream(), nullptr);
  EXPECT_EQ(app.GetAudioManager().GetInstanceCount(), 0);
  EXPECT_EQ(sound.Play(0), 0);
  EXPECT_EQ(app.GetAudioManager().GetInstanceCount(), 0);
  // A damaged header leaves the sound as it was.
  gCMemFile junk;
  lmtest::FillMemFile(junk, WavBytes(64, 'x'));
  EXPECT_EQ(sound.StreamFrom(&junk), kResultInvalidFile);
  EXPECT_NE(sound.GetBuffer(), nullptr);
}

// A data size of 0: the stream's length is not known, and it plays block by block until the
// stream ends.
TEST_F(PlaybackTest, AStreamOfUnknownLengthPlaysWhatItHolds) {
  gCMemFile stream;
  lmtest::FillMemFile(stream, CountingWav(3 * kBlock / 2, 1, 16, 44100, 0));
  CSound sound;
  ASSERT_EQ(sound.StreamFrom(&stream), kResultSuccess);
  EXPECT_EQ(sound.GetDataLength(), 0);
  ASSERT_GE(sound.Play(0), 0);
  EXPECT_EQ(RenderUntilSilent().size(), 2u * 3 * kBlock / 2);
  EXPECT_TRUE(app.GetAudioManager().GetInstance(0)->IsFinished());
}

// A stream that takes its time over every read and says while it is inside one.
class SlowStream : public gCMemFile {
 public:
  gResult ReadData(void* buffer, int64_t count) override {
    inside = true;
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const gResult result = gCMemFile::ReadData(buffer, count);
    inside = false;
    return result;
  }
  std::atomic<bool> inside{false};
  std::atomic<int32_t> reads{0};
};

// SDL's callback thread pulls the mix at the pace of a card: Stop and deletion come while it is
// inside a fill, and must wait for it and leave nothing behind.
class StreamedOnDeviceTest : public lmtest::SdlDeviceTest {};

TEST_F(StreamedOnDeviceTest, StopAndDeletionWaitForAFillInProgress) {
  host::SdlAudio device;
  ASSERT_TRUE(device.Open());
  InstallDevice(&device);
  // 8-bit mono at a high rate: a block lasts about 85 ms, so fills come often.
  const WavBytes file = CountingWav(2000000, 1, 8, 192000);
  SlowStream stream, other;
  lmtest::FillMemFile(stream, file);
  lmtest::FillMemFile(other, file);
  CSound sound;
  {
    CAppBase app;
    ASSERT_EQ(sound.StreamFrom(&stream), kResultSuccess);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const int32_t before = stream.reads;
      ASSERT_GE(sound.Play(0), 0);
      // The two blocks the start queued, then a fill on the device's thread.
      ASSERT_TRUE(WaitFor([&] { return stream.reads > before + 2 && stream.inside; }));
      app.GetAudioManager().Stop(&sound);
      EXPECT_FALSE(stream.inside);
      const int32_t after = stream.reads;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_EQ(stream.reads, after) << "no fill after the playback went";
      EXPECT_EQ(device.CountPlaying(), 0);
    }
    // A sound deleted while the device fills its playback.
    auto* doomed = new CSound;
    ASSERT_EQ(doomed->StreamFrom(&other), kResultSuccess);
    const int32_t before = other.reads;
    ASSERT_GE(doomed->Play(0), 0);
    ASSERT_TRUE(WaitFor([&] { return other.reads > before + 2 && other.inside; }));
    delete doomed;
    EXPECT_FALSE(other.inside);
    EXPECT_EQ(app.GetAudioManager().GetInstanceCount(), 0);
    // The application closes over a playback that is being filled: the playback goes first.
    const int32_t last = stream.reads;
    ASSERT_GE(sound.Play(0), 0);
    ASSERT_TRUE(WaitFor([&] { return stream.reads > last + 2 && stream.inside; }));
  }
  EXPECT_FALSE(stream.inside);
  EXPECT_EQ(device.CountPlaying(), 0);
  InstallDevice(nullptr);
  device.Close();
}

}  // namespace
