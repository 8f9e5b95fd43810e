#pragma once
// CColourQuantiser: the palette of at most 256 entries that a GIF needs. A picture of few enough
// colours keeps them exactly; any other is reduced by median cut over a 15-bit colour histogram.
// Pixels with alpha below 128 share one transparent entry, the palette's last.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/result.h"
#include "imaging/pixel.h"

class CImNavBase;

class CColourQuantiser : public gCBaseObject {
 public:
  static constexpr int32_t kMaxColours = 256;

  CColourQuantiser() = default;
  ~CColourQuantiser() override;
  CColourQuantiser(const CColourQuantiser&) = delete;
  CColourQuantiser& operator=(const CColourQuantiser&) = delete;

  // Builds the palette for the navigated pixels: kResultSuccess, or kResultOutOfMemory when the tables cannot
  // be had.
  gResult Build(const CImNavBase& pixels);

  int32_t GetCount() const { return count_; }
  // Opaque colours, and alpha 0 for the transparent entry.
  const CPixel* GetPalette() const { return palette_; }
  // The transparent entry's index, -1 when no pixel is transparent.
  int32_t GetTransparentIndex() const { return transparent_; }
  // The palette index of one pixel of the picture the palette was built for.
  uint8_t Map(CPixel pixel) const;

 private:
  struct Box;

  bool CollectExact(const CImNavBase& pixels);
  gResult MedianCut(const CImNavBase& pixels);
  void AddColour(CPixel colour);
  int32_t FindExact(CPixel colour) const;
  void SplitBoxes(Box* boxes, int32_t& count, int32_t capacity) const;
  void FitBox(Box& box) const;

  CPixel palette_[kMaxColours] = {};
  int32_t count_ = 0;
  int32_t transparent_ = -1;
  bool exact_ = false;
  // Exact mode: an open-addressed table of the colours (key + 1, so 0 is free) and their entries.
  uint32_t exact_keys_[1024] = {};
  uint8_t exact_index_[1024] = {};
  // Median-cut mode: the histogram of 15-bit colours, then the entry of each.
  CMemBlockT<uint32_t> histogram_;
  CMemBlockT<uint8_t> bin_index_;
};
