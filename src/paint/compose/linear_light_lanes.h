#pragma once
// The linear-light curves computed eight at a time in AVX2 lanes, giving gLinear's and gGamma's
// values exactly: the input is split into its binary exponent e and mantissa m in [1, 2), m^p comes
// from a polynomial and (2^e)^p from a register of eight powers. A test runs every input of both
// curves against the tables. Used only where LinearLightLanesActive() says so; written in the
// eight-lane dialect of paint/lanes.h.

#include <cstdint>

#include "paint/lanes.h"

namespace lanes {

// The mantissa of positive float lanes moved to [1, 2), less 1.
LM_LANES inline V8f MantissaLess1(V8i bits) {
  return reinterpret_cast<V8f>((bits & 0x007FFFFF) | 0x3F800000) - SplatF(1.0f);
}

// gLinear for lanes holding 0..255.
LM_LANES inline V8i Linear(V8i i) {
  // gLinear[0] is gLinear[1], 0: with 1 for 0 every lane has an exponent.
  const V8i one = Splat(1);
  const V8f x = __builtin_convertvector(i < one ? one : i, V8f);
  const V8i bits = reinterpret_cast<V8i>(x);
  const V8f u = MantissaLess1(bits);
  V8f p = SplatF(-0.002640702063217759f);
  p = Fma(p, u, SplatF(0.014543338678777218f));
  p = Fma(p, u, SplatF(-0.05754302069544792f));
  p = Fma(p, u, SplatF(0.5946230888366699f));
  p = Fma(p, u, SplatF(1.7000263929367065f));
  p = Fma(p, u, SplatF(0.9999997019767761f));
  // 4095 x (2^e / 255)^1.7, by the biased exponent's low three bits (127 + e for e = 0..7).
  const V8f powers = {1.078665018081665f,  3.5045928955078125f, 11.386456489562988f, 36.99470520019531f,
                      120.19615173339844f, 390.5184631347656f,  1268.7982177734375f, 0.3319981098175049f};
  return Round(p * Permute(powers, Shr(bits, 23)));
}

// gGamma for lanes holding 0..4095.
LM_LANES inline V8i Gamma(V8i n) {
  const V8f x = __builtin_convertvector(n, V8f);
  const V8i bits = reinterpret_cast<V8i>(x);
  const V8f u = MantissaLess1(bits);
  V8f p = SplatF(-0.0022785819601267576f);
  p = Fma(p, u, SplatF(0.011233137920498848f));
  p = Fma(p, u, SplatF(-0.028083233162760735f));
  p = Fma(p, u, SplatF(0.055153265595436096f));
  p = Fma(p, u, SplatF(-0.12083849310874939f));
  p = Fma(p, u, SplatF(0.5882202386856079f));
  p = Fma(p, u, SplatF(1.0000001192092896f));
  // 255 x (2^e / 4095)^(1 / 1.7) for e = 0..11: the biased exponent's low three bits pick within
  // e = 0..7 (127..134) and e = 8..11 (135..138).
  const V8i biased = Shr(bits, 23);
  const V8f low = {2.8758180141448975f, 4.323523998260498f,  6.500014781951904f,  9.772165298461914f,
                   14.69153881072998f,  22.087356567382812f, 33.20627975463867f,  1.912867784500122f};
  const V8f high = {75.05387878417969f, 112.83650207519531f, 169.63914489746094f, 0.0f, 0.0f, 0.0f, 0.0f,
                    49.922542572021484f};
  V8i scale = Select(biased > 134, reinterpret_cast<V8i>(Permute(high, biased)), reinterpret_cast<V8i>(Permute(low, biased)));
  // gGamma[0] is 0.
  scale &= n != 0;
  return Round(p * reinterpret_cast<V8f>(scale));
}

}  // namespace lanes
