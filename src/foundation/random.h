#pragma once
// CRandom: a small, fast generator of 16-bit values made of two 16-bit multiply-with-carry
// generators. The same seed gives the same sequence on every run.

#include <cstdint>

class CRandom {
 public:
  void Seed(uint32_t w0, uint32_t w1) {
    word0_ = w0;
    word1_ = w1;
  }
  // Seeds from the calendar time.
  void SeedFromTime();
  // 0..65535.
  uint32_t Next();
  // 0.0..1.0.
  float NextFloat();
  // The first state word; the noise generators use it as their seed.
  uint32_t GetWord0() const { return word0_; }

 private:
  uint32_t word0_ = 0;
  uint32_t word1_ = 0;
};
