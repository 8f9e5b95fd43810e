/*
 * Chooses a palette for one picture and then maps its pixels to palette indices. Build first tries
 * to collect the distinct opaque colours in a hash table; when they don't fit beside a possible
 * transparent entry, it starts again with a histogram that is split into boxes, one palette entry
 * per box. Both ways fill palette_ and count_, and exact_ records which lookup Map must use. Build
 * has to succeed before Map is called, with pixels of the same picture.
 */
#include "imaging/codecs/codec_quantiser.h"

#include <cstring>

#include "imaging/image_nav.h"

namespace {

constexpr int32_t kSide = 32;  // 5 bits per channel
constexpr int32_t kBins = kSide * kSide * kSide;
constexpr uint32_t kExactSlots = 1024;

inline bool IsTransparent(CPixel p) { return PixelAlpha(p) < 128; }
// Keeps the top five bits of each channel, red highest: red 255, green 0, blue 8 gives 31 << 10 |
// 0 | 1 = 31745. BinAt must pack in the same order, since both index the same tables.
inline int32_t BinOf(CPixel p) {
  return static_cast<int32_t>(((PixelRed(p) >> 3) << 10) | ((PixelGreen(p) >> 3) << 5) | (PixelBlue(p) >> 3));
}
inline int32_t BinAt(int32_t r, int32_t g, int32_t b) { return (r << 10) | (g << 5) | b; }

}  // namespace

// A box of the histogram: inclusive bin ranges per channel and the pixels inside.
struct CColourQuantiser::Box {
  int32_t low[3];
  int32_t high[3];
  uint64_t population;
};

CColourQuantiser::~CColourQuantiser() = default;

gResult CColourQuantiser::Build(const CImNavBase& pixels) {
  count_ = 0;
  transparent_ = -1;
  exact_ = CollectExact(pixels);
  if (!exact_) {
    // Drops the colours the exact attempt had already added; MedianCut fills the palette from
    // entry 0.
    count_ = 0;
    const gResult result = MedianCut(pixels);
    if (result != kResultSuccess) return result;
  }
  // During the scan transparent_ is just a flag, 0 for seen. Its real index is known once the
  // opaque colours are in. Both scans leave room for it, so count_ is at most 255 here.
  if (transparent_ >= 0) {
    transparent_ = count_;
    palette_[count_++] = 0;
  }
  return kResultSuccess;
}

int32_t CColourQuantiser::FindExact(CPixel colour) const {
  const uint32_t key = (colour & kPixelRGB) + 1;
  // The multiplication spreads the keys and the shift by 22 keeps the top 10 bits, a slot in
  // 0..1023. Black has key 1, which lands in slot 632. Probing goes on to the next slot and wraps;
  // it ends because at most 256 of the 1024 slots are taken.
  uint32_t slot = (key * 2654435761u) >> 22;
  while (exact_keys_[slot] != 0) {
    if (exact_keys_[slot] == key) return exact_index_[slot];
    slot = (slot + 1) & (kExactSlots - 1);
  }
  return -1;
}

void CColourQuantiser::AddColour(CPixel colour) {
  // The caller must have checked that the colour is absent and that count_ is below kMaxColours.
  // The hash and the probe order must match FindExact, or the colour would not be found again.
  const uint32_t key = (colour & kPixelRGB) + 1;
  uint32_t slot = (key * 2654435761u) >> 22;
  while (exact_keys_[slot] != 0) slot = (slot + 1) & (kExactSlots - 1);
  exact_keys_[slot] = key;
  exact_index_[slot] = static_cast<uint8_t>(count_);
  palette_[count_++] = (colour & kPixelRGB) | kPixelAlpha;
}

bool CColourQuantiser::CollectExact(const CImNavBase& pixels) {
  std::memset(exact_keys_, 0, sizeof(exact_keys_));
  for (int32_t y = 0; y < pixels.GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const CPixel*>(pixels.RowBytes(y));
    for (int32_t x = 0; x < pixels.GetWidth(); ++x) {
      if (IsTransparent(row[x])) {
        transparent_ = 0;
        continue;
      }
      if (FindExact(row[x]) >= 0) continue;
      // Reached with a new colour when the palette is full, so a 257th opaque colour ends the
      // exact attempt.
      if (count_ == kMaxColours) return false;
      AddColour(row[x]);
    }
  }
  // 256 opaque colours fit by themselves, but not together with a transparent entry.
  return transparent_ < 0 || count_ < kMaxColours;
}

gResult CColourQuantiser::MedianCut(const CImNavBase& pixels) {
  CMemBlockT<uint64_t> sums;
  // The sums are needed just while the palette is built, three per bin; histogram_ and bin_index_
  // are members because SplitBoxes, FitBox and Map read them.
  if (!histogram_.Resize(kBins, 1) || !bin_index_.Resize(kBins, 1) || !sums.Resize(3 * kBins, 1)) return kResultOutOfMemory;
  for (int32_t y = 0; y < pixels.GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const CPixel*>(pixels.RowBytes(y));
    for (int32_t x = 0; x < pixels.GetWidth(); ++x) {
      const CPixel p = row[x];
      if (IsTransparent(p)) {
        transparent_ = 0;
        continue;
      }
      const int32_t bin = BinOf(p);
      // Counts saturate rather than wrap; only the split points depend on them.
      if (histogram_[bin] != UINT32_MAX) ++histogram_[bin];
      // Adds the full 8-bit channels, so a palette entry becomes the mean of the real colours and
      // not the centre of a bin.
      sums[bin * 3] += PixelRed(p);
      sums[bin * 3 + 1] += PixelGreen(p);
      sums[bin * 3 + 2] += PixelBlue(p);
    }
  }
  Box boxes[kMaxColours];
  int32_t count = 1;
  boxes[0] = {{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}, 0};
  FitBox(boxes[0]);
  // One entry is held back when the picture has transparent pixels; Build appends it afterwards.
  SplitBoxes(boxes, count, transparent_ >= 0 ? kMaxColours - 1 : kMaxColours);
  for (int32_t i = 0; i < count; ++i) {
    const Box& box = boxes[i];
    uint64_t total[3] = {0, 0, 0};
    uint64_t weight = 0;
    for (int32_t r = box.low[0]; r <= box.high[0]; ++r)
      for (int32_t g = box.low[1]; g <= box.high[1]; ++g)
        for (int32_t b = box.low[2]; b <= box.high[2]; ++b) {
          const int32_t bin = BinAt(r, g, b);
          // Splitting and fitting shed empty bins alone, so each bin that holds a pixel lies in
          // exactly one box and gets an index here. Map relies on that.
          bin_index_[bin] = static_cast<uint8_t>(count_);
          for (int c = 0; c < 3; ++c) total[c] += sums[bin * 3 + c];
          weight += histogram_[bin];
        }
    if (weight == 0) weight = 1;
    palette_[count_++] = kPixelAlpha | static_cast<CPixel>(total[0] / weight) << 16 |
                         static_cast<CPixel>(total[1] / weight) << 8 | static_cast<CPixel>(total[2] / weight);
  }
  return kResultSuccess;
}

// Shrinks the box to its occupied bins and counts them; an empty box keeps its ranges.
void CColourQuantiser::FitBox(Box& box) const {
  // Starting from an inverted range lets the first occupied bin set both ends on each axis.
  int32_t low[3] = {kSide, kSide, kSide};
  int32_t high[3] = {-1, -1, -1};
  uint64_t population = 0;
  for (int32_t r = box.low[0]; r <= box.high[0]; ++r)
    for (int32_t g = box.low[1]; g <= box.high[1]; ++g)
      for (int32_t b = box.low[2]; b <= box.high[2]; ++b) {
        const uint32_t n = histogram_[BinAt(r, g, b)];
        if (n == 0) continue;
        population += n;
        const int32_t at[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
          if (at[c] < low[c]) low[c] = at[c];
          if (at[c] > high[c]) high[c] = at[c];
        }
      }
  box.population = population;
  if (population == 0) return;
  for (int c = 0; c < 3; ++c) {
    box.low[c] = low[c];
    box.high[c] = high[c];
  }
}

// Splits the most populous box that spans more than one bin at the median of its longest axis.
void CColourQuantiser::SplitBoxes(Box* boxes, int32_t& count, int32_t capacity) const {
  while (count < capacity) {
    int32_t chosen = -1;
    for (int32_t i = 0; i < count; ++i) {
      const Box& box = boxes[i];
      const bool splittable = box.high[0] > box.low[0] || box.high[1] > box.low[1] || box.high[2] > box.low[2];
      // A box of a single bin can't be divided further. The strict comparison keeps the earlier
      // box on a tie, so the same picture gives the same palette.
      if (splittable && box.population > 1 && (chosen < 0 || box.population > boxes[chosen].population)) chosen = i;
    }
    if (chosen < 0) return;
    Box& box = boxes[chosen];
    int32_t axis = 0;
    for (int c = 1; c < 3; ++c)
      if (box.high[c] - box.low[c] > box.high[axis] - box.low[axis]) axis = c;
    uint64_t below = 0;
    int32_t cut = box.low[axis];
    // Sums slices along the axis until they hold half the pixels. Slices of 5, 1, 1 and 3 pixels
    // stop at the first, as 5 * 2 reaches 10, and the upper box gets the other three.
    for (; cut < box.high[axis]; ++cut) {
      Box slice = box;
      slice.low[axis] = slice.high[axis] = cut;
      for (int32_t r = slice.low[0]; r <= slice.high[0]; ++r)
        for (int32_t g = slice.low[1]; g <= slice.high[1]; ++g)
          for (int32_t b = slice.low[2]; b <= slice.high[2]; ++b) below += histogram_[BinAt(r, g, b)];
      if (below * 2 >= box.population) break;
    }
    // When most pixels sit in the last slice the loop runs to the end, as with 1, 1 and 8.
    // Stepping back leaves that slice to the upper box; otherwise the upper box would have an
    // inverted range.
    if (cut == box.high[axis]) --cut;
    Box upper = box;
    upper.low[axis] = cut + 1;
    box.high[axis] = cut;
    // Both halves are shrunk so that later choices of axis measure occupied bins. As the box was
    // fitted before, its end slices hold pixels and neither half is empty.
    FitBox(box);
    FitBox(upper);
    boxes[count++] = upper;
  }
}

uint8_t CColourQuantiser::Map(CPixel pixel) const {
  if (IsTransparent(pixel) && transparent_ >= 0) return static_cast<uint8_t>(transparent_);
  if (exact_) {
    const int32_t index = FindExact(pixel);
    // A colour outside the table falls back to entry 0.
    return static_cast<uint8_t>(index < 0 ? 0 : index);
  }
  return bin_index_[BinOf(pixel)];
}
