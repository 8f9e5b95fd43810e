/*
 * Turns recipe text into samples by mixing. SynthesizeWav first parses the whole recipe into
 * events with times in milliseconds, then sizes one mono buffer for the latest end and has Render
 * add each event into it. Gain, clipping and the step to 16 bits come last, so overlapping events
 * add up in full precision. The noise generator's state runs on from one event to the next, which
 * makes the order of noise statements part of the result.
 */
#include "devtools/wav_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "devtools/payload_bytes.h"

namespace devtools {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLongestMs = 10000.0;

struct CEvent {
  bool noise = false;
  bool triangle = false;
  double start = 0, length = 0, from = 0, to = 0, level = 0, attack = 0;
};

void AppendInt16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}
void AppendTag(Bytes& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

// The envelope at `t` ms into an event: a linear rise, then an exponential fall that ends at
// about -60 dB, with the last 2 ms faded to 0 so that nothing clicks.
double Envelope(const CEvent& event, double t) {
  // An attack of 0 never enters this branch, so nothing is divided by zero. With length 110 and
  // attack 10, t = 60 gives a fall of 0.5 and a value of exp(-3.45), about 0.032.
  if (t < event.attack) return t / event.attack;
  const double fall = (t - event.attack) / std::max(event.length - event.attack, 1e-9);
  double value = std::exp(-6.9 * fall);
  const double tail = event.length - t;
  if (tail < 2.0) value *= std::max(tail, 0.0) / 2.0;
  return value;
}

void Render(const CEvent& event, int32_t rate, std::vector<double>& mix, uint32_t& seed) {
  const int64_t first = static_cast<int64_t>(event.start * rate / 1000.0);
  const int64_t count = static_cast<int64_t>(event.length * rate / 1000.0);
  double phase = 0.0;
  double low = 0.0;
  // Start and length are cut to whole samples separately, so the second test keeps their sum
  // inside the buffer.
  for (int64_t i = 0; i < count && first + i < static_cast<int64_t>(mix.size()); ++i) {
    const double t = 1000.0 * static_cast<double>(i) / rate;
    const double frequency = event.from + (event.to - event.from) * t / event.length;
    double value;
    if (event.noise) {
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits become a number from -1 up to, but not including, 1.
      const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
      // One-pole low-pass at the swept frequency.
      const double k = 1.0 - std::exp(-2.0 * kPi * frequency / rate);
      low += k * (white - low);
      value = low;
    } else {
      // Adding up the phase, instead of computing it from t, keeps the wave free of jumps while
      // the frequency glides.
      phase += frequency / rate;
      phase -= std::floor(phase);
      // The triangle is -1 at phase 0, 0 at 0.25 and 1 at 0.5.
      value = event.triangle ? 1.0 - 4.0 * std::fabs(phase - 0.5) : std::sin(2.0 * kPi * phase);
    }
    mix[static_cast<size_t>(first + i)] += value * event.level * Envelope(event, t);
  }
}

bool Fail(std::string& error, int line, const std::string& why) {
  error = "recipe line " + std::to_string(line) + ": " + why;
  return false;
}

}  // namespace

bool SynthesizeWav(const std::string& recipe, Bytes& wav, std::string& error) {
  int32_t rate = 44100;
  double gain = 1.0;
  std::vector<CEvent> events;
  std::istringstream lines(recipe);
  std::string text;
  for (int line = 1; std::getline(lines, text); ++line) {
    text = text.substr(0, text.find('#'));
    std::istringstream words(text);
    std::string verb;
    if (!(words >> verb)) continue;
    CEvent event;
    std::string wave;
    bool ok;
    if (verb == "rate") {
      // Rate and gain hold for the whole recipe wherever they stand; the last one given wins.
      ok = static_cast<bool>(words >> rate) && rate >= 8000 && rate <= 96000;
    } else if (verb == "gain") {
      ok = static_cast<bool>(words >> gain) && gain > 0 && gain <= 1;
    } else if (verb == "tone") {
      ok = static_cast<bool>(words >> event.start >> event.length >> wave >> event.from >> event.to >> event.level >>
                             event.attack) &&
           (wave == "sine" || wave == "triangle");
      event.triangle = wave == "triangle";
    } else if (verb == "noise") {
      event.noise = true;
      ok = static_cast<bool>(words >> event.start >> event.length >> event.from >> event.to >> event.level >>
                             event.attack);
    } else {
      return Fail(error, line, "unknown statement '" + verb + "'");
    }
    std::string rest;
    // A word left over after the expected fields also makes the line malformed.
    if (!ok || (words >> rest)) return Fail(error, line, "malformed '" + verb + "'");
    if (verb == "tone" || verb == "noise") {
      // The 10 s limit bounds the buffer: at 96000 Hz it holds at most 960001 samples.
      if (event.start < 0 || event.length <= 0 || event.start + event.length > kLongestMs || event.attack < 0 ||
          event.attack >= event.length || event.from <= 0 || event.to <= 0 || event.level < 0 || event.level > 1)
        return Fail(error, line, "times must lie within 10 s, levels within 0..1, frequencies above 0");
      events.push_back(event);
    }
  }
  if (events.empty()) return Fail(error, 0, "a recipe needs at least one tone or noise");

  double length = 0;
  for (const CEvent& event : events) length = std::max(length, event.start + event.length);
  // An end at 300 ms and 44100 Hz gives 13230 + 1 samples, or 26462 data bytes.
  std::vector<double> mix(static_cast<size_t>(length * rate / 1000.0) + 1, 0.0);
  uint32_t seed = 0x2545F491u;
  for (const CEvent& event : events) Render(event, rate, mix, seed);

  const uint32_t data_bytes = static_cast<uint32_t>(mix.size() * 2);
  wav.clear();
  AppendTag(wav, "RIFF");
  AppendInt32(wav, 36 + data_bytes);
  AppendTag(wav, "WAVE");
  AppendTag(wav, "fmt ");
  AppendInt32(wav, 16);
  AppendInt16(wav, 1);  // PCM
  AppendInt16(wav, 1);  // mono
  AppendInt32(wav, static_cast<uint32_t>(rate));
  AppendInt32(wav, static_cast<uint32_t>(rate) * 2);
  AppendInt16(wav, 2);
  AppendInt16(wav, 16);
  AppendTag(wav, "data");
  AppendInt32(wav, data_bytes);
  for (const double value : mix) {
    // Clipping follows the gain, so a loud mix flattens at 32767 or -32767 instead of wrapping
    // around.
    const double scaled = std::clamp(value * gain, -1.0, 1.0) * 32767.0;
    AppendInt16(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(scaled))));
  }
  return true;
}

}  // namespace devtools
