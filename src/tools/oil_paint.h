#pragma once
// COilPaintNew (4900): the wet-paint brush. It loads paint into its bristles at pen down, picks
// wet paint up from the layer as it moves, and lays colour, relief and wetness: relief piles up at
// the head's rim and settles into the paper's valleys, colours mix in linear light.

#include "tools/dab_math.h"
#include "tools/tool_base.h"
#include "tools/tool_properties.h"

inline constexpr int32_t kThinningProperty = static_cast<int32_t>(3000000155u);
inline constexpr int32_t kPaintLoadProperty = static_cast<int32_t>(3000000156u);
inline constexpr int32_t kAutoCleanProperty = static_cast<int32_t>(3000000166u);
inline constexpr int32_t kDryPaintProperty = static_cast<int32_t>(3000000167u);

class COilPaintNew : public CToolBase {
 public:
  COilPaintNew();

  void ResetSettings() override;
  float GetHeadSize(float pressure) override;
  void ResetPaintLoad(CStrokeSurface* surface) override;
  int32_t CanClean() const override { return 1; }
  float GetTapAspect() const override { return 0.5f; }
  gResult WriteExtraSettings(gCStream* stream) override;
  // Two floats, thinning and paint load, each kept in 0..1; a value that is not a number answers
  // kResultInvalidFile with the fields unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return 1.6f; }
  float GetMaxSize() override { return 120.0f; }
  float GetSpacing(float head_size) override { return head_size / 10.0f + 0.6f; }
  int32_t PicksUpPaint() override { return 1; }
  gResult PickUpPaint(CStrokeSurface* surface) override;
  void PickUpHook(const CPaintCell* cell, CHeadPaint* entry, int32_t index) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult ApplyDabRun(const CDabRun& run) override;
  // Inside a run, from the records' sums of the step; otherwise CToolBase's.
  void SamplePaint(CPaintCell* cell, float* weight, float mix, float position, float width) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // How much paint a reload puts into the head, 0..1 (0 is a dry brush).
  float paintLoad = 0.5f;
  // Thins the paint, 0..1: less transfer and relief; above 0.5 also lower alpha.
  float thinning = 0.25f;
  // From a bristle's index to the noise coordinate across the bristles.
  float bristleNoiseScale = 0.0f;
  // Ignore the canvas's wetness and lay dry paint.
  int32_t dryPaint = 0;

 private:
  // What the dab reads of the settings and the step, worked out once for a run of cells.
  struct COilDab {
    CDabStep step;
    float noise = 0.0f;       // bristleNoiseScale
    float opacity = 0.0f;     // min(2 x thinning, 1)
    float height = 0.0f;      // the paint's height per unit of amount, 1 - 0.8 x opacity
    float load2 = 0.0f;       // paintLoad squared
    float tap_low = 0.0f;     // a tap's fade band
    float tap_high = 0.0f;
    float tap_noise = 0.0f;   // a tap's noise across the head per t x width
    bool dry = false;
    float thin_over = 0.0f;   // thinning beyond one half, when thinning > 0.5
  };
  COilDab MakeDab() const;
  // The dab of one cell, shared by ApplyDab and the runs.
  void DabCell(const COilDab& k, CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage);

  // The paint colour, asked of the core once per pick-up rather than once per bristle.
  uint32_t pick_colour_ = 0;

  // The sums of records A and B for the lookups of a run: made at a step's first windowed lookup,
  // B's passed on to A when the next pick-up copies B into A.
  void PrepareSums();
  CHeadPaintSums sums_[2];
  int32_t sums_a_ = 0;
  bool in_run_ = false;      // inside ApplyDabRun, where the records stay as they are
  bool sums_ready_ = false;  // the sums checked against the records in this run

  // The pick-up's noise of every bristle, 0..1, worked out together for the seed, travel and
  // scale it was asked with and kept while they stay.
  void BristleNoise(uint32_t seed, int32_t x, float scale);
  float bristle_noise_[kHeadSamples] = {};
  bool noise_ready_ = false;
  uint32_t noise_seed_ = 0;
  int32_t noise_x_ = 0;
  float noise_scale_ = 0.0f;
};
