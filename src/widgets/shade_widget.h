#pragma once
// CShadWidget: a soft shade in the widget's colour, a rectangle whose chosen edges fade out along
// Gaussian profiles (a shadow strip under a bar or beside a panel). The profiles are rebuilt
// lazily, at the first draw after a change.

#include <cstdint>

#include "foundation/array.h"
#include "widgets/colour_widget.h"

class CShadWidget : public CCoWidget {
 public:
  static constexpr int32_t kTypeShadWidget = 0x73687767;  // 'shwg'
  // Edge bits.
  static constexpr int32_t kTop = 1;
  static constexpr int32_t kBottom = 2;
  static constexpr int32_t kLeft = 4;
  static constexpr int32_t kRight = 8;

  CShadWidget();
  ~CShadWidget() override = default;

  int32_t GetType() const override { return kTypeShadWidget; }
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  gResult OnResized() override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  virtual int32_t GetEdges() const { return edges_; }
  virtual gResult SetEdges(int32_t edges, int32_t refresh);
  virtual gResult AddEdges(int32_t edges, int32_t refresh);
  virtual gResult RemoveEdges(int32_t edges, int32_t refresh);
  virtual float GetRadius() const { return radius_; }
  // A negative radius spreads the falloff over the whole frame.
  virtual gResult SetRadius(float radius, int32_t refresh);
  virtual gResult BuildProfiles();

  const CMemBlockT<float>& GetXProfile() const { return x_profile_; }
  const CMemBlockT<float>& GetYProfile() const { return y_profile_; }

  static CShadWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 private:
  gResult Changed(int32_t refresh);

  int32_t edges_ = kBottom;
  CMemBlockT<float> x_profile_;
  CMemBlockT<float> y_profile_;
  int32_t dirty_ = 1;
  float radius_ = -1.0f;
};

// One shade profile of `length` entries for its low-end (left, top) and high-end (right, bottom)
// soft edges.
void BuildShadeProfile(float radius, bool low, bool high, float* profile, int32_t length);
