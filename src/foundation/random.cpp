/*
 * Steps two state words separately and mixes their low halves into each result.
 */
#include "foundation/random.h"

#include "host/clock.h"

uint32_t CRandom::Next() {
  // The added constants keep an all-zero state moving: seeds 0, 0 first give 14916.
  word0_ = (word0_ & 0xFFFFu) * 36969u + (word0_ >> 16) + 214013u;
  word1_ = (word1_ & 0xFFFFu) * 18000u + (word1_ >> 16) + 0x9E3779B9u;
  return (word0_ ^ word1_) & 0xFFFFu;
}

float CRandom::NextFloat() { return static_cast<float>(Next() / 65535.0); }

void CRandom::SeedFromTime() {
  CRandom seeder;
  seeder.Seed(static_cast<uint32_t>(host::GetClock().CalendarSeconds()), 0);
  const uint32_t first = seeder.Next();
  const uint32_t second = seeder.Next();
  Seed(second, first);
}
