/*
 * Turns a list of coloured points into a lookup table and reads colours from it. Changes to the
 * points only mark the table dirty, and GetTable or GetColourAt rebuilds it on the next request.
 * Short lengths read single entries, long ones interpolate between neighbours.
 */
#include "widgets/gradient.h"

#include <cmath>

namespace {

constexpr uint32_t kRB = 0x00FF00FFu;
constexpr uint32_t kAG = 0xFF00FF00u;

// p + (q - p) × t / 256 on each channel, two channels to a multiply.
uint32_t Lerp(uint32_t p, uint32_t q, uint32_t t) {
  const uint32_t rb = ((((q & kRB) - (p & kRB)) * t >> 8) + (p & kRB)) & kRB;
  // Alpha and green are taken down 8 bits before the multiply, so the product lands back in place
  // without a shift. From 0 to 255 at t = 128 a channel gives 127.
  const uint32_t ag = ((((q >> 8) & kRB) - ((p & kAG) >> 8)) * t + (p & kAG)) & kAG;
  return rb | ag;
}

// Fills `count` entries from `from` towards `to` (exclusive).
void Ramp(uint32_t* entries, int32_t count, uint32_t from, uint32_t to) {
  // With a count of 4 the weights are 0, 64, 128 and 192; `to` itself is left for the next ramp to
  // start with.
  for (int32_t j = 0; j < count; ++j) entries[j] = Lerp(from, to, static_cast<uint32_t>((j * 256) / count) & 0xFF);
}

}  // namespace

CGradient* CGradient::NewFromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  auto* gradient = new CGradient(0xFF000000u, 0xFFFFFFFFu);
  if (gradient && gradient->LoadFromResName(name, stream, index) != kResultSuccess) {
    delete gradient;
    return nullptr;
  }
  return gradient;
}

void CGradient::Copy(const CGradient& other) {
  CArrayT<CGradientPoint> points;
  // The points are gathered in a local array, so a failed allocation leaves this gradient as it
  // was.
  if (points.SetCount(other.points_.GetCount()) != kResultSuccess) return;
  for (int32_t i = 0; i < points.GetCount(); ++i) points[i] = other.points_[i];
  points_ = std::move(points);
  dirty_ = 1;
}

void CGradient::BuildTable() {
  dirty_ = 0;
  uint32_t previous = 0xFF000000u;
  int32_t at = 0;
  for (int32_t i = 0; i < points_.GetCount(); ++i) {
    const float scaled = points_[i].position * 4095.0f;
    const auto index = static_cast<int32_t>(std::nearbyint(scaled));
    // Position 0.25 scales to 1023.75 and lands on entry 1024. A second point on the same entry
    // writes nothing but changes the colour the next ramp starts from, which makes a hard edge.
    if (index > at) Ramp(table_ + at, index - at, previous, points_[i].colour);
    previous = points_[i].colour;
    at = index;
  }
  if (at >= kTableSize - 1) {
    table_[kTableSize - 1] = previous;
  } else {
    // Past the last point the table fades to opaque white; its last entry keeps what it held.
    Ramp(table_ + at, kTableSize - 1 - at, previous, 0xFFFFFFFFu);
  }
}

const uint32_t* CGradient::GetTable() {
  if (dirty_) BuildTable();
  return table_;
}

// The position is 20-bit, entry number above an 8-bit fraction. The table is read as it stands, so
// it must be built beforehand.
uint32_t CGradient::Sample(uint32_t position) const {
  if (position > 0xFFF00u) position = 0xFFF00u;
  const uint32_t i = position >> 8;
  const uint32_t f = position & 0xFF;
  const uint32_t a = table_[i];
  const uint32_t b = table_[i + 1];
  const uint32_t ag = (a & kAG) + f * (((b >> 8) & kRB) - ((a >> 8) & kRB));
  const uint32_t rb = (a & kRB) + ((f * ((b & kRB) - (a & kRB))) >> 8);
  return (rb & kRB) | (ag & kAG);
}

uint32_t CGradient::GetColourAt(int32_t position, int32_t length) {
  if (dirty_) BuildTable();
  if (length <= 0 || position <= 0) return table_[0];
  if (position >= length) position = length - 1;
  if (length > 2047) {
    // The 64-bit product avoids overflow, and since position is below length the result stays
    // below 0xFFF00.
    return Sample(static_cast<uint32_t>(static_cast<uint64_t>(position) * 0xFFF00u / static_cast<uint32_t>(length)));
  }
  return table_[(position * kTableSize) / length];
}
