#pragma once
// CPaletteKnifeNew (4905): pushes, scrapes and spreads wet paint. It carries only what it picks
// up from the layer, lays it opaque with relief and scrapes the relief of wet cells. Modes: 0 the
// straight knife, 1 a knife with a one-sided profile, 2 the smudge of its base. Any other stored
// mode acts as mode 0.

#include "tools/smudge.h"

inline constexpr int32_t kKnifeModeProperty = static_cast<int32_t>(3000000355u);
inline constexpr int32_t kKnifeModeFirstImage = 50130;
inline constexpr int32_t kKnifeModeLastImage = 50135;

class CPaletteKnifeNew : public CSmudgeNew {
 public:
  enum : int32_t { kStraight = 0, kOneSided = 1, kSmudge = 2 };
  CPaletteKnifeNew();

  void ResetSettings() override;
  float GetHeadSize(float pressure) override;
  void ResetPaintLoad(CStrokeSurface*) override {}
  float GetTapAspect() const override { return Smudging() ? 1.0f : 0.1f; }
  gResult WriteExtraSettings(gCStream* stream) override;
  // One int32 mode; a negative one reads as 1.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return Smudging() ? 3.0f : 4.0f; }
  float GetMaxSize() override { return Smudging() ? 150.0f : 120.0f; }
  float GetSpacing(float head_size) override;
  int32_t StepsFinely() override { return Smudging() ? 1 : 0; }
  int32_t IgnoresDwell() override { return Smudging() ? 1 : 0; }
  float GetCornerReach() override { return Smudging() ? 1.0f : 0.1f; }
  float GetEndReach() override { return Smudging() ? 1.0f : 0.1f; }
  float GetStartReach() override { return Smudging() ? 1.0f : 0.1f; }
  int32_t PicksUpPaint() override { return Smudging() ? 0 : 1; }
  void PickUpHook(const CPaintCell* cell, CHeadPaint* entry, int32_t index) override;
  gResult StepFirst(CStrokeSurface* surface, CRect* rect) override;
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  float GetDirectionInertia() override { return Smudging() ? 3.0f : 5.0f; }
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // 0, 1 or 2 as the pane sets it; other values are kept but act as 0.
  int32_t knifeMode = 0;

 private:
  bool Smudging() const { return knifeMode == kSmudge; }
};
