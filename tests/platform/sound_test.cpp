#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"
#include "support/resource_test_files.h"
#include "host/audio.h"
#include "host/headless/headless_services.h"
#include "host/headless/headless_audio.h"
#include "host/sdl/sdl_audio.h"
#include "platform/app_base.h"
#include "platform/sound/audio_manager.h"
#include "platform/sdl_device_test.h"
#include "platform/wav_bytes.h"
#include "support/test_host.h"

namespace {

using lmtest::MakeWav;
using lmtest::WavBytes;
using lmtest::WavSpec;

constexpr int32_t kFirstInterfaceSound = 90000;
constexpr int32_t kInterfaceSounds = 5;

class SoundTest : public lmtest::HeadlessTest {
 protected:
  host::HeadlessAudio& audio() { return host::GetHeadlessAudio(); }

  // A 16-bit mono sound of `frames` frames, every sample `level`.
  gResult MakeSound(CSound& sound, int32_t frames, int16_t level, uint32_t rate = 44100) {
    WavSpec spec;
    spec.rate = rate;
    spec.samples = lmtest::Samples16(std::vector<int16_t>(static_cast<size_t>(frames), level));
    gCMemFile file;
    lmtest::FillMemFile(file, MakeWav(spec));
    return sound.LoadWav(&file);
  }

  // Renders one frame at a time until nothing plays; answers the frames that held sound.
  int32_t FramesUntilSilent(std::vector<int16_t>* mix = nullptr) {
    int32_t frames = 0;
    int16_t frame[2];
    while (audio().CountPlaying() > 0 && frames < 10 * host::HeadlessAudio::kOutputRate) {
      audio().Render(frame, 1);
      if (mix) mix->insert(mix->end(), frame, frame + 2);
      ++frames;
    }
    return frames;
  }

  CAppBase app;
};

TEST(SemitoneRatioTest, OctavesAndSemitones) {
  EXPECT_FLOAT_EQ(SemitoneRatio(0), 1.0f);
  EXPECT_FLOAT_EQ(SemitoneRatio(12), 2.0f);
  EXPECT_FLOAT_EQ(SemitoneRatio(-12), 0.5f);
  EXPECT_NEAR(SemitoneRatio(1), 1.0594631f, 1e-6);
}

// The five interface sounds come from the build's system.vrf, where vrfpack rendered them from
// their recipes.
TEST_F(SoundTest, InterfaceSoundsLoadAndPlay) {
  ASSERT_EQ(app.Init(), kResultSuccess);
  for (int32_t n = 0; n < kInterfaceSounds; ++n) {
    SCOPED_TRACE(n);
    CSound* sound = CSound::NewFromResId(kFirstInterfaceSound + n, nullptr, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Is16Bit(), 1);
    EXPECT_EQ(sound->IsStereo(), 0);
    EXPECT_EQ(sound->GetSampleRate(), 44100);
    // Short interface sounds: between 10 ms and half a second.
    EXPECT_GT(sound->GetDataLength(), 2 * 441);
    EXPECT_LT(sound->GetDataLength(), 2 * 22050);
    EXPECT_EQ(sound->Play(0), 0);
    std::vector<int16_t> mix;
    EXPECT_EQ(FramesUntilSilent(&mix), sound->GetDataLength() / 2);
    const int16_t peak = *std::max_element(mix.begin(), mix.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(peak), 3000) << "audible";
    EXPECT_LT(std::abs(peak), 32000) << "not clipped";
    // The ends are quiet, so the sound neither clicks in nor out.
    EXPECT_LT(std::abs(mix.back()), 300);
    delete sound;
  }
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(SoundTest, LoadsByNameAndMissesCleanly) {
  ASSERT_EQ(app.Init(), kResultSuccess);
  CSound sound;
  gCString name;
  name.SetAscii("Click");
  EXPECT_EQ(sound.LoadByName(name, nullptr, nullptr), kResultSuccess);
  EXPECT_EQ(sound.GetId(), kFirstInterfaceSound);
  EXPECT_EQ(sound.LoadById(12345, nullptr, nullptr), kResultResourceNotFound);
  EXPECT_EQ(CSound::NewFromResId(12345, nullptr, nullptr), nullptr);
}

// A record too short for its byte count is reported; one whose WAV runs past the record is not
// read on into the next record.
TEST_F(SoundTest, ResourcePayloadIsCheckedAgainstItsRecord) {
  WavSpec spec;
  spec.samples = lmtest::Samples16({1, 2, 3, 4});
  WavBytes wav = MakeWav(spec);
  lmtest::Bytes file;
  lmtest::AppendResourceRecord(file, kResourceTagSound, 1, u"short", {1, 2});
  lmtest::Bytes cut;
  lmtest::AppendInt32(cut, static_cast<uint32_t>(wav.size()));
  cut.insert(cut.end(), wav.begin(), wav.end() - 4);
  lmtest::AppendResourceRecord(file, kResourceTagSound, 2, u"cut", cut);
  lmtest::Bytes whole;
  lmtest::AppendInt32(whole, static_cast<uint32_t>(wav.size()));
  whole.insert(whole.end(), wav.begin(), wav.end());
  lmtest::AppendResourceRecord(file, kResourceTagSound, 3, u"whole", whole);
  gCMemFile stream;
  lmtest::FillMemFile(stream, file);

  CSound sound;
  EXPECT_EQ(sound.LoadById(1, &stream, nullptr), kResultReadWrite);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_NE(headless().message_boxes()[0].text.find(u"Sound load size failed."), std::u16string::npos);
  stream.Rewind();
  EXPECT_EQ(sound.LoadById(2, &stream, nullptr), kResultInvalidFile);
  stream.Rewind();
  EXPECT_EQ(sound.LoadById(3, &stream, nullptr), kResultSuccess);
  EXPECT_EQ(sound.GetDataLength(), 8);
}

TEST_F(SoundTest, PitchChangesTheLength) {
  CSound sound;
  ASSERT_EQ(MakeSound(sound, 4410, 1000), kResultSuccess);
  struct {
    int32_t semitones;
    int32_t frames;
  } const cases[] = {{0, 4410}, {12, 2205}, {-12, 8820}, {7, 2944}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.semitones);
    ASSERT_EQ(sound.Play(c.semitones), 0);
    EXPECT_NEAR(FramesUntilSilent(), c.frames, 1);
  }
  // A sound at half the output rate lasts twice as many output frames.
  CSound low;
  ASSERT_EQ(MakeSound(low, 2205, 1000, 22050), kResultSuccess);
  ASSERT_EQ(low.Play(0), 0);
  EXPECT_NEAR(FramesUntilSilent(), 4410, 1);
}

TEST_F(SoundTest, OverlappingSoundsMix) {
  CSound a, b;
  ASSERT_EQ(MakeSound(a, 300, 1000), kResultSuccess);
  ASSERT_EQ(MakeSound(b, 200, -300), kResultSuccess);
  a.Play(0);
  std::vector<int16_t> both(2 * 300);
  audio().Render(both.data(), 100);
  b.Play(0);
  audio().Render(both.data() + 200, 200);
  for (int32_t i = 0; i < 300; ++i) {
    const int16_t expected = i < 100 ? 1000 : 700;
    ASSERT_EQ(both[2 * i], expected) << i;
    ASSERT_EQ(both[2 * i + 1], expected) << i;
  }
  // The mix saturates instead of wrapping round.
  CSound loud1, loud2;
  ASSERT_EQ(MakeSound(loud1, 10, 30000), kResultSuccess);
  ASSERT_EQ(MakeSound(loud2, 10, 30000), kResultSuccess);
  FramesUntilSilent();
  loud1.Play(0);
  loud2.Play(0);
  int16_t frame[2];
  audio().Render(frame, 1);
  EXPECT_EQ(frame[0], 32767);
}

TEST_F(SoundTest, PlayingAgainGoesOnAndStopIsImmediate) {
  CSound sound;
  ASSERT_EQ(MakeSound(sound, 1000, 500), kResultSuccess);
  EXPECT_EQ(sound.Play(0), 0);
  int16_t frames[2 * 400];
  audio().Render(frames, 400);
  EXPECT_EQ(sound.Play(0), 0);
  EXPECT_EQ(audio().CountPlaying(), 1);
  EXPECT_EQ(FramesUntilSilent(), 600);

  sound.Play(0);
  app.GetAudioManager().Stop(&sound);
  EXPECT_FALSE(sound.GetBufferOutput()->IsPlaying(sound.GetBuffer()));
  audio().Render(frames, 1);
  EXPECT_EQ(frames[0], 0);
  // Loading into a playing sound stops it first; deleting one does too.
  sound.Play(0);
  ASSERT_EQ(MakeSound(sound, 10, 1), kResultSuccess);
  EXPECT_EQ(audio().CountPlaying(), 0);
  auto* doomed = new CSound;
  ASSERT_EQ(MakeSound(*doomed, 1000, 1), kResultSuccess);
  doomed->Play(0);
  delete doomed;
  EXPECT_EQ(audio().CountPlaying(), 0);
  audio().Render(frames, 10);
}

// Without a device the program stays silent: no buffers, Play answers 0, no box.
TEST_F(SoundTest, NoDeviceIsSilentWithoutAnError) {
  audio().SetDeviceAvailable(false);
  CSound sound;
  EXPECT_EQ(MakeSound(sound, 100, 1000), kResultCreateObject);
  EXPECT_EQ(sound.GetBuffer(), nullptr);
  EXPECT_EQ(sound.Play(0), 0);
  EXPECT_EQ(audio().CountPlaying(), 0);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST(SoundWithoutApplicationTest, AnswersWithoutAnApplication) {
  CSound sound;
  gCMemFile file;
  EXPECT_EQ(sound.LoadWav(&file), kResultGenericFailure);
  EXPECT_EQ(sound.SetLength(10), kResultGenericFailure);
  EXPECT_EQ(sound.Play(0), -1);
  EXPECT_EQ(CSound::NewFromResId(kFirstInterfaceSound, nullptr, nullptr), nullptr);
}

// The real device path on SDL's dummy driver.
class SdlAudioTest : public lmtest::SdlDeviceTest {};

TEST_F(SdlAudioTest, InterfaceSoundsPlayOnTheDummyDriver) {
  host::SdlAudio device;
  ASSERT_TRUE(device.Open());
  InstallDevice(&device);
  CAppBase app;
  ASSERT_EQ(app.Init(), kResultSuccess);
  CSound* click = CSound::NewFromResId(kFirstInterfaceSound, nullptr, nullptr);
  CSound* open = CSound::NewFromResId(kFirstInterfaceSound + 2, nullptr, nullptr);
  ASSERT_NE(click, nullptr);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->Play(0), 0);
  EXPECT_EQ(click->Play(0), 0);
  EXPECT_GE(device.CountPlaying(), 1);
  // Both end by themselves once the device has pulled them.
  EXPECT_TRUE(WaitFor([&] { return device.CountPlaying() == 0; }));
  EXPECT_GT(device.GetFramesRendered(), open->GetDataLength() / 2);

  // Stop returns at once and the callback no longer reads the buffer, which goes right after.
  EXPECT_EQ(open->Play(-12), 0);
  const auto before = std::chrono::steady_clock::now();
  app.GetAudioManager().Stop(open);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_FALSE(device.IsPlaying(open->GetBuffer()));
  EXPECT_LT(took, std::chrono::milliseconds(200));
  delete open;
  delete click;
  InstallDevice(nullptr);
  device.Close();
  EXPECT_TRUE(headless().message_boxes().empty());
}

}  // namespace
