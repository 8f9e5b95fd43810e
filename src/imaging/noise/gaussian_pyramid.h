#pragma once
// CGaussianPyramid: successively halved, low-pass filtered copies of a 32-bit ARGB image, so that
// a picture drawn at a small scale samples a copy of about the right size instead of aliasing.
// The reduction is the Burt-Adelson generating kernel with parameter a (a at the centre, 1/4
// beside it, 1/4 - a/2 two away) in integer weights with exact sums, renormalised at the borders.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/result.h"

class CImage;
class CImageBase;

// The integer weights of one axis, each set listed from its lowest pixel index up; every set sums
// to the axis's total (257 across, so that 255 becomes 65535, and 256 down).
struct CPyramidTaps {
  int32_t interior[5];  // pixels 2j - 2 .. 2j + 2
  int32_t first[3];     // output 0: pixels 0, 1, 2, centred on 0
  int32_t lastOdd[3];   // last output of an odd length n: pixels n - 3 .. n - 1, centred on n - 1
  int32_t lastEven[4];  // last output of an even length n: pixels n - 4 .. n - 1, centred on n - 2
};

class CGaussianPyramid : public gCBaseObject {
 public:
  static constexpr int32_t kMaxLevels = 24;

  CGaussianPyramid();
  ~CGaussianPyramid() override;
  CGaussianPyramid(const CGaussianPyramid&) = delete;
  CGaussianPyramid& operator=(const CGaussianPyramid&) = delete;

  // a is kept within 0 .. 0.5, where every weight is non-negative and no channel can overflow
  // into its neighbour; NaN gives 0.5.
  void SetFilter(float a);
  void Clear();
  // kResultSuccess (also for a null image, or a 1 x 1 one, which has no levels); kResultDamaged for an image
  // without pixels or with an empty side; kResultBadParameter for a source that would need more than 24
  // levels; kResultOutOfMemory when a level or the scratch cannot be made, or an image does not lock. Levels
  // made before a failure stay until the next Clear.
  gResult Build(CImageBase* image);
  // Fills `destination`, ((W + 1) / 2) x ((H + 1) / 2), from a W x H `source` through `scratch` (at least (W
  // + 1) x H). kResultOutOfMemory when an image does not lock, kResultBadParameter for sizes that do not fit.
  gResult Reduce(CImageBase* source, CImageBase* destination, CImageBase* scratch) const;
  // The level for a display scale s, 0 < s <= 0.5: level trunc(log2(1 / s)). Null beyond the
  // levels built and for scales outside the contract (the caller then uses the source).
  CImage* GetLevelForScale(float scale) const;

  int32_t GetLevelCount() const { return level_count_; }
  // Level n, 1 .. GetLevelCount(); null otherwise.
  CImage* GetLevel(int32_t n) const { return n >= 1 && n <= level_count_ ? levels_[n - 1] : nullptr; }
  float GetFilter() const { return filter_; }
  const CPyramidTaps& GetHorizontalTaps() const { return horizontal_; }
  const CPyramidTaps& GetVerticalTaps() const { return vertical_; }

 private:
  CImage* levels_[kMaxLevels] = {};
  int32_t level_count_ = 0;
  float filter_ = 0.5f;
  CPyramidTaps horizontal_{};
  CPyramidTaps vertical_{};
};
