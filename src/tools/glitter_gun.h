#pragma once
// CGlitterGun (4913): sprays scattered glossy flakes on the airbrush's spot. A flake is opaque
// paint of the kind's colour with full gloss and a little relief; more land at higher pressure.

#include <cstdint>

#include "imaging/colour_hsl.h"
#include "tools/airbrush.h"

class CGlitterGun : public CSprayTool {
 public:
  // The flake colours: the paint colour, it paled by a random share, silver, gold, and the paint
  // colour's saturation and lightness at a random hue.
  enum : int32_t { kPaint = 0, kPaled = 1, kSilver = 2, kGold = 3, kRainbow = 4 };

  CGlitterGun();
  void ResetSettings() override;
  void BuildHeadProfile() override {}
  float GetMinSize() override { return 5.0f; }
  float GetMaxSize() override { return 140.0f; }
  float GetHeadSize(float pressure) override;
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // Three floats (not a number: kResultInvalidFile, the tool unchanged) and, where the block has
  // room, the kind clamped to 0..4.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;

  // The colour of a flake of `kind` drawn with the random value r, over the paint colour.
  static uint32_t FlakeColour(int32_t kind, uint32_t paint, const CHsl& paint_hsl, uint32_t r);

  float glitterField1 = 0.0f;  // travels in the settings, unused
  float glitterDensity = 0.25f;
  float glitterField3 = 0.0f;  // travels in the settings, unused
  int32_t glitterKind = kPaint;

 private:
  CHsl step_hsl_;
};
