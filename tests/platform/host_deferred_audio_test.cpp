#include "host/deferred_audio.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "host/headless/headless_audio.h"

namespace {

using host::DeferredAudio;
using host::HeadlessAudio;

constexpr host::PcmFormat kFormat{22050, 1, 8};

// An output standing for the opened device, told apart from the fallback by its sample rate.
class DeviceOutput : public host::MixerAudio {
 public:
  DeviceOutput() : MixerAudio(48000) { SetAvailable(true); }
};

// The start goes on while the device is still opening; the first call waits for it and goes to it.
TEST(DeferredAudio, StartGoesOnWhileTheDeviceOpensAndTheFirstCallWaitsForIt) {
  HeadlessAudio fallback;
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  DeviceOutput* device = nullptr;
  DeferredAudio audio(
      [&] {
        answered.wait();
        auto opened = std::make_unique<DeviceOutput>();
        device = opened.get();
        return std::unique_ptr<host::AudioOutput>(std::move(opened));
      },
      fallback);
  // Constructed while the open still waits for its answer.
  answer.set_value();
  host::AudioBuffer* buffer = audio.CreateBuffer(kFormat, 64);
  ASSERT_TRUE(audio.Opened());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(audio.GetData(buffer), device->GetData(buffer));
  EXPECT_EQ(audio.GetSize(buffer), 64u);
  EXPECT_TRUE(audio.Play(buffer, 1.0));
  EXPECT_TRUE(device->IsPlaying(buffer));
  audio.Release(buffer);
}

// No device: every call goes to the fallback, as if the start had waited for the failed open;
// a fallback that is itself unavailable keeps the program silent.
TEST(DeferredAudio, AFailedOpenLeavesTheFallback) {
  for (const bool fallback_available : {true, false}) {
    SCOPED_TRACE(fallback_available);
    HeadlessAudio fallback;
    fallback.SetDeviceAvailable(fallback_available);
    DeferredAudio audio([] { return std::unique_ptr<host::AudioOutput>(); }, fallback);
    EXPECT_EQ(audio.IsAvailable(), fallback_available);
    EXPECT_FALSE(audio.Opened());
    host::AudioBuffer* buffer = audio.CreateBuffer(kFormat, 64);
    EXPECT_EQ(buffer != nullptr, fallback_available);
    if (!buffer) continue;
    EXPECT_TRUE(audio.Play(buffer, 2.0));
    EXPECT_TRUE(fallback.IsPlaying(buffer));
    audio.Stop(buffer);
    EXPECT_FALSE(fallback.IsPlaying(buffer));
    audio.Release(buffer);
  }
}

// Going before anything asked waits for the open and closes the device it made.
TEST(DeferredAudio, GoingBeforeAnyCallClosesTheDevice) {
  HeadlessAudio fallback;
  bool closed = false;
  struct ClosingOutput : DeviceOutput {
    explicit ClosingOutput(bool* flag) : closed(flag) {}
    ~ClosingOutput() override { *closed = true; }
    bool* closed;
  };
  {
    DeferredAudio audio([&] { return std::unique_ptr<host::AudioOutput>(new ClosingOutput(&closed)); }, fallback);
  }
  EXPECT_TRUE(closed);
}

}  // namespace
