/*
 * Smears paint by copying the area one step behind the head and blending that copy into the cells
 * under it. LayDabs works out the drag and fills the copy, then hands over to the base class;
 * ApplyDab maps each cell back by the drag and reads the copy through PaintBehind. The drag, the
 * copy and its rectangle belong to one step, so LayDabs must set all three before a dab is
 * applied.
 */
#include "tools/smudge.h"

#include <algorithm>
#include <cmath>

#include "paint/cells/paint_cell_nav.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

CSmudgeNew::CSmudgeNew(int32_t tool_id) : CToolBase(tool_id) {}

float CSmudgeNew::GetHeadSize(float /*pressure*/) {
  // The qualified calls keep the range at 3 to 150 even if a derived tool overrides the limits. A
  // size_ of 0.5 gives 3 + 0.5 * 147 = 76.5.
  const float lo = CSmudgeNew::GetMinSize();
  head_size_ = lo + size_ * (CSmudgeNew::GetMaxSize() - lo);
  return std::max(head_size_, 3.0f);
}

gResult CSmudgeNew::StepFirst(CStrokeSurface* surface, CRect* rect) {
  previous_centre_ = current_centre_ = CPointF(b_.sample.x, b_.sample.y);
  return CToolBase::StepFirst(surface, rect);
}

gResult CSmudgeNew::LayDabs(CStrokeSurface* surface, CRect* rect) {
  if (step_kind_ == kStepTap) {
    rect->SetEmpty();
    return kResultSuccess;
  }
  if (!surface || !surface->Cells()) return kResultOutOfMemory;
  // Movement of the midpoint between the head's two edges. With edges at x 10 and 20 before and 14
  // and 24 after, it is (38 - 30) * 0.5 = 4.
  drag_ = b_.left.Add(b_.right).Subtract(a_.left.Add(a_.right)).Scale(0.5f);
  const float xs[4] = {a_.left.x, a_.right.x, b_.left.x, b_.right.x};
  const float ys[4] = {a_.left.y, a_.right.y, b_.left.y, b_.right.y};
  // The step's area moved back by the drag, with a cell more on every side for the bilinear read.
  const float x0 = *std::min_element(xs, xs + 4) - drag_.x, x1 = *std::max_element(xs, xs + 4) - drag_.x;
  const float y0 = *std::min_element(ys, ys + 4) - drag_.y, y1 = *std::max_element(ys, ys + 4) - drag_.y;
  // Right and bottom are exclusive. In the same example x0 is 6 and x1 is 20, so the copy runs
  // from column 4 up to, but not including, 23.
  behind_rect_ = CRect(static_cast<int32_t>(std::floor(x0)) - 2, static_cast<int32_t>(std::floor(y0)) - 2,
                       static_cast<int32_t>(std::ceil(x1)) + 3, static_cast<int32_t>(std::ceil(y1)) + 3);
  const int32_t w = behind_rect_.right - behind_rect_.left;
  const int32_t h = behind_rect_.bottom - behind_rect_.top;
  // The product is taken in 64 bits so that a huge step cannot overflow before it is compared with
  // the limit of 2^26 cells.
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > (int64_t{1} << 26)) return kResultBadParameter;
  // Refilled for each step, so cells outside the layer or in spans without storage hold default
  // values, not the last step's paint.
  behind_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), CPaintCell());
  CPaintCellNav* layer = surface->Cells();
  const CRect& bounds = layer->GetRect();
  const int32_t cx0 = std::max(behind_rect_.left, bounds.left), cx1 = std::min(behind_rect_.right, bounds.right);
  for (int32_t y = std::max(behind_rect_.top, bounds.top); y < std::min(behind_rect_.bottom, bounds.bottom); ++y) {
    CPaintCell* row = &behind_[static_cast<size_t>(y - behind_rect_.top) * static_cast<size_t>(w)];
    for (int32_t x = cx0; x < cx1;) {
      int32_t run = 0;
      const CPaintCell* cells = layer->Span(y - bounds.top, x - bounds.left, false, &run);
      // Advances by at least one cell, so a run of zero cannot stall the loop, and stops at the
      // clipped right edge.
      const int32_t end = std::min(cx1, x + std::max(run, 1));
      if (cells) std::copy(cells, cells + (end - x), row + (x - behind_rect_.left));
      x = end;
    }
  }
  return CToolBase::LayDabs(surface, rect);
}

CPaintCell CSmudgeNew::PaintBehind(float x, float y) const {
  // Cell centres lie at half coordinates. For x = 6 and a left edge of 4, gx is 1.5, so columns 1
  // and 2 weigh one half each.
  const float gx = x - 0.5f - static_cast<float>(behind_rect_.left);
  const float gy = y - 0.5f - static_cast<float>(behind_rect_.top);
  const int32_t w = behind_rect_.right - behind_rect_.left;
  const int32_t h = behind_rect_.bottom - behind_rect_.top;
  const int32_t ix = static_cast<int32_t>(std::floor(gx));
  const int32_t iy = static_cast<int32_t>(std::floor(gy));
  const float fx = gx - static_cast<float>(ix), fy = gy - static_cast<float>(iy);
  float alpha = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f, thickness = 0.0f, a1 = 0.0f, a2 = 0.0f;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t cx = ix + (k & 1), cy = iy + (k >> 1);
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
    const CPaintCell& c = behind_[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)];
    const float weight = ((k & 1) ? fx : 1.0f - fx) * ((k >> 1) ? fy : 1.0f - fy);
    // Colour and attributes are weighted by alpha as well as position, so transparent neighbours
    // don't tint the result; thickness uses position alone. One opaque red cell at weight 0.25
    // among transparent ones gives alpha 64 and still full red.
    const float a = static_cast<float>(c.colour >> 24) * weight;
    alpha += a;
    r += static_cast<float>((c.colour >> 16) & 255) * a;
    g += static_cast<float>((c.colour >> 8) & 255) * a;
    b += static_cast<float>(c.colour & 255) * a;
    a1 += static_cast<float>(c.attr1) * a;
    a2 += static_cast<float>(c.attr2) * a;
    thickness += static_cast<float>(c.thickness) * weight;
  }
  CPaintCell out;
  if (alpha <= 0.0f) return out;
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(RoundToInt(v), 0, 255)); };
  out.colour = byte(alpha) << 24 | byte(r / alpha) << 16 | byte(g / alpha) << 8 | byte(b / alpha);
  out.thickness = static_cast<uint16_t>(std::clamp(RoundToInt(thickness), 0, 65535));
  out.attr1 = static_cast<uint8_t>(byte(a1 / alpha));
  out.attr2 = static_cast<uint8_t>(byte(a2 / alpha));
  return out;
}

gResult CSmudgeNew::ApplyDab(CPaintCell* cell, int32_t /*grain*/, const CPointF& uv, float width, int32_t coverage) {
  // s runs along the step from the a_ edges to the b_ edges, and t across the head from left to
  // right.
  const float s = uv.x, t = uv.y;
  // The cell's place in the swept area, from its (u, v).
  const CPointF left = a_.left.Add(b_.left.Subtract(a_.left).Scale(s));
  const CPointF right = a_.right.Add(b_.right.Subtract(a_.right).Scale(s));
  const CPointF at = left.Add(right.Subtract(left).Scale(t));
  const CPaintCell behind = PaintBehind(at.x - drag_.x, at.y - drag_.y);
  const int32_t behind_alpha = static_cast<int32_t>(behind.colour >> 24);
  if (behind_alpha == 0) return kResultSuccess;
  float edge = 0.0f, across = 0.0f;
  SampleProfile(&edge, &across, t, width);
  const float pressure =
      std::clamp(a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure), 0.0f, 1.0f);
  // Coverage counts in 256ths. Pressure 0.5, edge 1 and coverage 128 give a share of 0.25, so
  // paint of alpha 200 is laid with strength 50.
  const float share = std::min(0.5f, pressure * edge * static_cast<float>(coverage) / 256.0f);
  const int32_t strength = RoundToInt(static_cast<float>(behind_alpha) * share);
  if (strength <= 0) return kResultSuccess;
  LinearLightDeposit(cell, behind.colour, strength, behind.attr1, behind.attr2);
  const int32_t t0 = cell->thickness;
  // Moves thickness strength/256 of the way towards the paint behind: from 100 towards 300 at
  // strength 64 gives 150. The shift rounds down, so a small negative difference still lowers it
  // by one.
  cell->thickness = static_cast<uint16_t>(std::clamp(t0 + (((behind.thickness - t0) * strength) >> 8), 0, 65535));
  return kResultSuccess;
}
