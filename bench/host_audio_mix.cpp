// The mixing thread's work: five interface-length sounds (16-bit mono at 22050 Hz, one of them
// pitched) summed into 512-frame blocks of 44.1 kHz stereo, as SDL's callback asks for them.
// The counter gives output frames per second; real time needs 44100.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/audio_mixer.h"

namespace {

class BenchMixer : public host::MixerAudio {
 public:
  BenchMixer() : MixerAudio(44100) { SetAvailable(true); }
};

void BM_MixFiveSounds(benchmark::State& state) {
  BenchMixer mixer;
  host::PcmFormat format;
  format.rate = 22050;
  format.bits = 16;
  constexpr int32_t kFrames = 22050;  // one second each, so they keep playing
  std::vector<host::AudioBuffer*> buffers;
  for (int i = 0; i < 5; ++i) {
    host::AudioBuffer* buffer = mixer.CreateBuffer(format, kFrames * 2);
    auto* samples = reinterpret_cast<int16_t*>(mixer.GetData(buffer));
    for (int32_t f = 0; f < kFrames; ++f) samples[f] = static_cast<int16_t>(3000 * std::sin(f * 0.05 * (i + 1)));
    buffers.push_back(buffer);
  }
  std::vector<int16_t> out(2 * 512);
  int64_t frames = 0;
  for (auto _ : state) {
    if (mixer.CountPlaying() < 5) {
      for (int i = 0; i < 5; ++i) mixer.Play(buffers[i], i == 4 ? 1.5 : 1.0);
    }
    mixer.Render(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
    frames += 512;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixFiveSounds);

}  // namespace
