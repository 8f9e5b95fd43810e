#pragma once
// Interface sounds from text recipes: a recipe lists tones and noise bursts with their envelopes,
// and SynthesizeWav renders them into a 16-bit mono PCM WAV file, the same bytes on every build.
//
// One statement a line, '#' starts a comment, times in milliseconds:
//   rate HZ                                  sample rate (default 44100)
//   gain G                                   level of the whole mix, 0..1 (default 1)
//   tone START LENGTH WAVE FROM TO LEVEL ATTACK
//                                            WAVE sine or triangle, gliding from FROM to TO Hz
//   noise START LENGTH FROM TO LEVEL ATTACK  white noise through a low-pass swept from FROM to TO Hz
// Each event rises linearly over ATTACK, then decays exponentially to silence at its end.

#include <string>

#include "devtools/tool_support.h"

namespace devtools {

// False with `error` naming the line when the recipe is malformed or too long (over 10 s).
bool SynthesizeWav(const std::string& recipe, Bytes& wav, std::string& error);

}  // namespace devtools
