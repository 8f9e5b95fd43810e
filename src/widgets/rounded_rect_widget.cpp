/*
 * Paints a panel into the widget's own picture in layers: fill colour, top band, bottom and side
 * borders, then the corners, which overwrite what the straight bands left there. The shape setters
 * store a value and end in Changed, which rebuilds the picture only when asked, so several
 * settings can be stored first and rebuilt once with the last. ParseChunk feeds the same setters
 * from resource data without a rebuild. Fractional widths are shown by blending one row or column
 * between border and fill.
 */
#include "widgets/rounded_rect_widget.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/image_kernels.h"

namespace {

int32_t Trunc(float v) { return static_cast<int32_t>(std::clamp(v, -1e9f, 1e9f)); }
// Turns a coverage fraction into a blend level from 0 to 255: 0.25 gives 64. The inner clamp keeps
// the conversion in range for a far-off input.
int32_t Level(float f) { return std::clamp(static_cast<int32_t>(std::nearbyint(std::clamp(f, -1.0f, 2.0f) * 255.0f)), 0, 255); }

}  // namespace

CRoRectWidget::CRoRectWidget() { type_tag_ = kTypeRoRectWidget; }

gResult CRoRectWidget::RenderImage() {
  if (!image_) return kResultSuccess;
  CImNav nav(image_);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  const int32_t xmax = w - 1;
  const int32_t ymax = h - 1;
  const float r = radius_;
  const float bw = border_width_;
  const float tb = title_bar_height_;
  const CPixel fill = colour_;
  const CPixel border = border_colour_;
  nav.Fill(fill);
  auto fill_row = [&](int32_t y, CPixel colour) {
    if (y >= 0 && y <= ymax) std::fill_n(nav.Row(y), w, colour);
  };

  // Top band, then the bottom and side bands of the border.
  const float top = std::min(std::max(bw, tb), static_cast<float>(h) - 2.0f - bw);
  // The cap on top leaves two rows of fill above the bottom border. With h = 100, bw = 2 and tb =
  // 20.5, top is 20.5: rows 0 to 19 are border and row 20 is mixed at level 128.
  const int32_t top_row = Trunc(top);
  if (top > 0.0f) {
    for (int32_t y = 0; y < std::min(top_row, h); ++y) fill_row(y, border);
    if (top_row <= ymax) fill_row(top_row, BlendImagePixel(fill, border, Level(top - static_cast<float>(top_row))));
  }
  if (bw > 0.0f) {
    // Held at or below the end of the top band so the two cannot cross. For h = 100 and bw = 2.5,
    // bottom is 97.5: rows 98 and 99 are solid and row 97 gets half.
    const float bottom = std::max(static_cast<float>(h) - bw, top);
    const int32_t bottom_row = Trunc(bottom);
    for (int32_t y = std::max(bottom_row + 1, 0); y <= ymax; ++y) fill_row(y, border);
    fill_row(bottom_row, BlendImagePixel(fill, border, Level(static_cast<float>(bottom_row + 1) - bottom)));
    const int32_t s = std::max(0, std::min(w - 2, Trunc(bw)));
    // True when the left and right mixed columns are distinct; in a narrow picture they would
    // otherwise meet or cross.
    const bool partial = bw < static_cast<float>(xmax) - bw;
    const int32_t edge_level = Level(bw - static_cast<float>(s));
    for (int32_t y = std::max(top_row, 0); y <= std::min(bottom_row, ymax); ++y) {
      CPixel* row = nav.Row(y);
      std::fill_n(row, s, border);
      std::fill_n(row + (xmax - s + 1), s, border);
      if (partial) {
        const CPixel mixed = BlendImagePixel(row[s], border, edge_level);
        row[s] = mixed;
        row[xmax - s] = mixed;
      }
    }
  }
  // The negated comparison also stops a NaN radius here.
  if (!(r > 0.0f) || corners_ == 0) return kResultSuccess;

  // Corners: an (n + 1)-square each, about the point (r, r) in from the corner.
  const float ri = std::max(0.0f, r - bw + 1.0f);
  // Radii of the inner arc: with r = 20 and bw = 3, rin is 17 and ri is 18. Below 17 lies the
  // interior, 17 to 18 mixes it with the border, and from there the border runs outwards.
  const float rin = std::max(0.0f, ri - 1.0f);
  const int32_t n = std::min(Trunc(r) + 2, std::min(w, h) / 2);
  const bool ring = bw > 0.0f && bw < r;
  const bool title = tb > bw;
  const int32_t title_row = Trunc(tb);
  const CPixel title_mix = BlendImagePixel(fill, border, Level(tb - static_cast<float>(title_row)));
  // Colour inside the border at row j, so that the inner arc shows the title bar where it reaches
  // into a corner.
  auto interior = [&](int32_t j) {
    if (!title) return fill;
    return j < title_row ? border : j == title_row ? title_mix : fill;
  };
  struct CCorner {
    int32_t bit;
    bool right;
    bool bottom;
  };
  const CCorner corners[] = {{kTopLeft, false, false}, {kTopRight, true, false}, {kBottomLeft, false, true},
                             {kBottomRight, true, true}};
  for (int32_t j = 0; j <= n; ++j) {
    for (int32_t i = 0; i <= n; ++i) {
      // Past r on one axis that offset is zero, so only the other one counts and the arc runs on
      // into the straight edge.
      const float dx = std::max(r - static_cast<float>(i), 0.0f);
      const float dy = std::max(r - static_cast<float>(j), 0.0f);
      const float d2 = dx * dx + dy * dy;
      const float d = std::sqrt(d2);
      for (const CCorner& corner : corners) {
        if (!(corners_ & corner.bit)) continue;
        const int32_t x = corner.right ? xmax - i : i;
        const int32_t y = corner.bottom ? ymax - j : j;
        if (x < 0 || x > xmax || y < 0 || y > ymax) continue;
        CPixel& pixel = nav.Row(y)[x];
        if (d2 > (r + 1.0f) * (r + 1.0f)) {
          pixel = 0;
          continue;
        }
        if (ring) {
          // A bottom corner tests its row counted from the bottom against the title bar.
          const CPixel inside = corner.bottom ? interior(ymax - j) : interior(j);
          if (d2 < rin * rin) {
            pixel = inside;
          } else if (d2 <= ri * ri) {
            pixel = BlendImagePixel(border, inside, 255 - Level(d - rin));
          } else {
            pixel = border;
          }
        }
        if (d2 > r * r) {
          // Fades the pixel just outside the arc by scaling alpha alone; the colour bits stay. At
          // r = 20 and d = 20.5, a is 128 and an alpha of 255 becomes 128.
          const uint32_t a = static_cast<uint32_t>(Level(r + 1.0f - d));
          pixel = (((a + 1u) * (pixel >> 8)) & 0xFF000000u) | (pixel & kPixelRGB);
        }
      }
    }
  }
  // nav lives until the method returns, so the lock has to be given up by hand before the picture
  // is compressed.
  nav.Unlock();
  return CompressImage();
}

gResult CRoRectWidget::Changed(int32_t rebuild, int32_t refresh) {
  // The old picture is dropped before OnResized runs. A failure there or in the effects returns
  // before the frame is invalidated.
  if (rebuild) {
    DropImage();
    gResult result = OnResized();
    if (result != kResultSuccess) return result;
    result = RefreshEffects(0);
    if (result != kResultSuccess) return result;
  }
  if (visible_) InvalidateFrame(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CRoRectWidget::SetRadius(float radius, int32_t rebuild, int32_t refresh) {
  radius_ = radius;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::SetBorderWidth(float width, int32_t rebuild, int32_t refresh) {
  border_width_ = width;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::SetTitleBarHeight(float height, int32_t rebuild, int32_t refresh) {
  title_bar_height_ = height;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::SetBorderColour(uint32_t colour, int32_t rebuild, int32_t refresh) {
  border_colour_ = colour;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::SetCorners(int32_t corners, int32_t rebuild, int32_t refresh) {
  corners_ = corners;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::AddCorners(int32_t corners, int32_t rebuild, int32_t refresh) {
  corners_ |= corners;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::RemoveCorners(int32_t corners, int32_t rebuild, int32_t refresh) {
  corners_ &= ~corners;
  return Changed(rebuild, refresh);
}

gResult CRoRectWidget::SetFillColour(uint32_t colour, int32_t rebuild, int32_t refresh) {
  CCoWidget::SetColour(colour, 0);
  return Changed(rebuild, refresh);
}

// Calls CWidget's loader directly, passing over those of the classes between.
gResult CRoRectWidget::LoadData(gCStream& stream) { return CWidget::LoadData(stream); }

// Tags are looked up in the float table, then as the border colour, then in the corner table; what
// is left goes to CCoWidget. The setters get rebuild 0, so loading stores values without making a
// picture.
gResult CRoRectWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) {
  struct CFloatChunk {
    int32_t tag;
    gResult (CRoRectWidget::*set)(float, int32_t, int32_t);
    const char* message;
  };
  static const CFloatChunk kFloats[] = {
      {ResourceTag("rrad"), &CRoRectWidget::SetRadius, "RoRectWidget rrad."},
      {ResourceTag("rbwd"), &CRoRectWidget::SetBorderWidth, "RoRectWidget rbwd."},
      {ResourceTag("rtbh"), &CRoRectWidget::SetTitleBarHeight, "RoRectWidget rtbh."},
  };
  for (const CFloatChunk& row : kFloats) {
    if (row.tag != tag) continue;
    float value = 0.0f;
    const gResult result = block.ReadFloat(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, row.message);
      return result;
    }
    return (this->*row.set)(value, 0, 0);
  }
  struct CCornerChunk {
    int32_t tag;
    int32_t bit;
    const char* message;
  };
  static const CCornerChunk kCorners[] = {
      {ResourceTag("rctl"), kTopLeft, "RoRectWidget rctl."},
      {ResourceTag("rctr"), kTopRight, "RoRectWidget rctr."},
      {ResourceTag("rcbl"), kBottomLeft, "RoRectWidget rcbl."},
      {ResourceTag("rcbr"), kBottomRight, "RoRectWidget rcbr."},
  };
  int32_t value = 0;
  if (tag == ResourceTag("rbcl")) {
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "RoRectWidget rbcl.");
      return result;
    }
    return SetBorderColour(static_cast<uint32_t>(value), 0, 0);
  }
  for (const CCornerChunk& row : kCorners) {
    if (row.tag != tag) continue;
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, row.message);
      return result;
    }
    // Only 1 rounds the corner; any other value squares it.
    return value == 1 ? AddCorners(row.bit, 0, 0) : RemoveCorners(row.bit, 0, 0);
  }
  return CCoWidget::ParseChunk(tag, block, holder);
}

CRoRectWidget* CRoRectWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CRoRectWidget;
  // A widget whose data fails to load is deleted here, so the caller gets either a loaded widget
  // to own or null.
  if (widget && widget->LoadFromResId(id, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

CRoRectWidget* CRoRectWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CRoRectWidget;
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
