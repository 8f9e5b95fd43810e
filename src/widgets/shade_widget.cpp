/*
 * Lays a colour over the target with a strength that falls off towards chosen edges. The shade is
 * the product of a column profile and a row profile, so w + h numbers describe a w by h area.
 * Setters and OnResized mark the profiles stale; the next visible Draw rebuilds them through
 * BuildProfiles and BuildShadeProfile, then blends row by row. Colour and opacity are applied
 * during the draw and need no rebuild.
 */
#include "widgets/shade_widget.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/effects/shadow_kernels.h"

namespace {

// Bell curve without normalising: 1 at 0 and about 0.002 at 3.5, the furthest point the profiles
// below aim for.
float Bell(float x) {
  const float exponent = -(x * x) / 2.0f;
  return std::exp(exponent);
}

}  // namespace

void BuildShadeProfile(float radius, bool low, bool high, float* profile, int32_t length) {
  std::fill_n(profile, length, 1.0f);
  if (!low && !high) return;
  // A negative radius spreads the fall over the full length. With length 8, s is 0.5: one edge
  // runs from 0 to 3.5, two edges from -3.5 to 3.5 with the peak in the middle.
  if (radius < 0.0f) {
    // A single entry has no span to fall over: it stays flat.
    if (length < 2) return;
    const float s = 3.5f / static_cast<float>(length - 1);
    for (int32_t b = 0; b < length; ++b) {
      if (low && high) {
        profile[b] = Bell(2.0f * s * static_cast<float>(b) - 3.5f);
      } else if (high) {
        profile[b] = Bell(s * static_cast<float>(b));
      } else {
        profile[length - 1 - b] = Bell(s * static_cast<float>(b));
      }
    }
    return;
  }
  // From a radius of 1/7 up, s is 1 / radius, and the fall takes e entries. Radius 4 gives s =
  // 0.25 and e = 14; the outermost entry is then Bell(3.25), about 0.005.
  const float s = 3.5f / std::max(0.5f, 3.5f * radius);
  const float reach = std::nearbyint(3.5f * radius);
  // The negated test sends zero and NaN to 0, and the cap keeps the cast in range.
  const int32_t e = !(reach > 0.0f) ? 0 : reach > 1e9f ? 1000000000 : static_cast<int32_t>(reach);
  if (low && high) {
    // Each side gets at most half the length, rounded up. With length 5 and span 3 the two sides
    // share entry 2, and both write Bell(0) = 1 there.
    const int32_t span = std::min(length / 2 + (length & 1), e);
    for (int32_t d = 0; d < span; ++d) {
      const float v = Bell(static_cast<float>(d) * s);
      profile[span - 1 - d] = v;
      profile[length - span + d] = v;
    }
    return;
  }
  const int32_t c = std::min(e, length);
  for (int32_t d = 0; d < c; ++d) {
    const float v = Bell(static_cast<float>(d) * s);
    if (high) {
      profile[length - c + d] = v;
    } else {
      profile[c - 1 - d] = v;
    }
  }
}

CShadWidget::CShadWidget() {
  type_tag_ = kTypeShadWidget;
  colour_ = 0xFF000000u;
}

gResult CShadWidget::BuildProfiles() {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  // A failure leaves dirty_ set, so the next draw tries again.
  if (!x_profile_.Resize(w, 1) || !y_profile_.Resize(h, 1)) return kResultOutOfMemory;
  BuildShadeProfile(radius_, (edges_ & kLeft) != 0, (edges_ & kRight) != 0, x_profile_.GetData(), w);
  BuildShadeProfile(radius_, (edges_ & kTop) != 0, (edges_ & kBottom) != 0, y_profile_.GetData(), h);
  dirty_ = 0;
  return kResultSuccess;
}

gResult CShadWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  if (dirty_) {
    const gResult result = BuildProfiles();
    if (result != kResultSuccess) return result;
    // An empty frame has nothing to shade.
    if (dirty_) return kResultSuccess;
  }
  // The profiles cover the frame as built; nothing outside them is indexed.
  const CRect clip = rect.Intersect(CRect(0, 0, x_profile_.GetCount(), y_profile_.GetCount()));
  CImNav nav(image, &clip);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  if (IsEmptyRect(clip) || nav.IsEmpty()) return kResultSuccess;
  const CPoint origin = image->GetOrigin();
  // Turns the navigator's area into frame positions, as the profiles start at the frame's edge
  // while the clip may start further in.
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  const float a = static_cast<float>(std::min(opacity, 255));
  const BlendPixelFn blend = gBlendPixel;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    // Row factor and opacity are combined once per row: a profile entry of 0.5 at opacity 200
    // gives 100.
    const float fy = y_profile_[top + y] * a;
    ShadowBoxRow(nav.Row(y), x_profile_.GetData() + left, nav.GetWidth(), fy, colour_, blend);
  }
  return kResultSuccess;
}

gResult CShadWidget::OnResized() {
  // Profile lengths follow the frame size, so a new size makes them stale.
  dirty_ = 1;
  return kResultSuccess;
}

gResult CShadWidget::Changed(int32_t refresh) {
  dirty_ = 1;
  return InvalidateFrame(refresh);
}

gResult CShadWidget::SetEdges(int32_t edges, int32_t refresh) {
  edges_ = edges;
  return Changed(refresh);
}

gResult CShadWidget::AddEdges(int32_t edges, int32_t refresh) {
  edges_ |= edges;
  return Changed(refresh);
}

gResult CShadWidget::RemoveEdges(int32_t edges, int32_t refresh) {
  edges_ &= ~edges;
  return Changed(refresh);
}

gResult CShadWidget::SetRadius(float radius, int32_t refresh) {
  radius_ = radius;
  return Changed(refresh);
}

gResult CShadWidget::LoadData(gCStream& stream) { return CWidget::LoadData(stream); }

gResult CShadWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) {
  if (tag == ResourceTag("swrd")) {
    float value = 0.0f;
    const gResult result = block.ReadFloat(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "ShadWidget swrd.");
      return result;
    }
    SetRadius(value, 1);
    return kResultSuccess;
  }
  struct CEdgeChunk {
    int32_t tag;
    int32_t bit;
    const char* message;
  };
  static const CEdgeChunk kEdges[] = {
      {ResourceTag("swst"), kTop, "ShadWidget swst."},
      {ResourceTag("swsb"), kBottom, "ShadWidget swsb."},
      {ResourceTag("swsl"), kLeft, "ShadWidget swsl."},
      {ResourceTag("swsr"), kRight, "ShadWidget swsr."},
  };
  for (const CEdgeChunk& row : kEdges) {
    if (row.tag != tag) continue;
    int32_t value = 0;
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, row.message);
      return result;
    }
    // Only 1 turns the edge on; any other value turns it off.
    if (value == 1) {
      AddEdges(row.bit, 0);
    } else {
      RemoveEdges(row.bit, 0);
    }
    return kResultSuccess;
  }
  return CCoWidget::ParseChunk(tag, block, holder);
}

CShadWidget* CShadWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CShadWidget;
  // A failed load deletes the widget and answers null; otherwise the caller owns it.
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
