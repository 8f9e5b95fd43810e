// Frames computed from layout values against the parent's size, and the repaint of a move.

#include <algorithm>
#include <cmath>

#include "widgets/widget.h"

namespace {

// Layout values come from resource files; far-out values are held where sums of a position and a
// size still fit in 32 bits.
constexpr double kLayoutLimit = 1.0e9;

// To the nearest integer, halves to even.
int32_t RoundLayout(double value) {
  // Written as a negated comparison so that NaN, which fails every comparison, lands here too and
  // becomes 0. Converting NaN or an out-of-range double to int32_t would be undefined.
  if (!(value > -kLayoutLimit)) return std::isnan(value) ? 0 : static_cast<int32_t>(-kLayoutLimit);
  if (value > kLayoutLimit) return static_cast<int32_t>(kLayoutLimit);
  // nearbyint follows the current rounding mode, which is to even by default: 2.5 gives 2 and 3.5
  // gives 4.
  return static_cast<int32_t>(std::nearbyint(value));
}

// A float times an integer is a float product, then rounded.
int32_t RoundProduct(float value, int32_t size) { return RoundLayout(value * static_cast<float>(size)); }

// One axis: its size, then its position. `centred` skips the far-edge and grow rules.
struct CAxis {
  // ComputeFrame fills this struct by position, so the order of the members must match its two
  // initialiser lists.
  float pos;
  float size;
  // pos is then a fraction of the parent's size rather than pixels.
  int32_t pos_relative;
  // pos is then measured back from the parent's right or bottom edge.
  int32_t from_far_edge;
  int32_t size_relative;
  // size is then the amount by which the axis falls short of the parent, and this wins over
  // size_relative.
  int32_t parent_minus;
  // pos then marks the far end, and the widget extends back from it by its size.
  int32_t grows_back;
  int32_t centred;
};

// The size comes first because centring and grows_back need it. With parent 200, pos 10, size 50,
// from_far_edge and grows_back set, pos goes 10, 190, 140, so the widget spans 140 to 190.
void PlaceAxis(const CAxis& axis, int32_t parent_size, int32_t* start, int32_t* length) {
  // In 64 bits: the far-edge and grow rules may add up several held values.
  int64_t size;
  if (axis.parent_minus) {
    size = static_cast<int64_t>(parent_size) - RoundLayout(axis.size);
  } else if (axis.size_relative) {
    size = RoundProduct(axis.size, parent_size);
  } else {
    size = RoundLayout(axis.size);
  }
  int64_t pos;
  if (axis.centred) {
    // Half the free space: parent 200 and size 50 give 75. The size is not clamped yet, so a
    // negative one still shifts the start.
    pos = RoundLayout((static_cast<double>(parent_size) - static_cast<double>(size)) * 0.5);
  } else {
    pos = axis.pos_relative ? RoundProduct(axis.pos, parent_size) : RoundLayout(axis.pos);
    if (axis.from_far_edge) pos = parent_size - pos;
    if (axis.grows_back) pos -= size;
  }
  // Both results are held to 1e9, so start plus length is at most 2e9 and fits in an int32_t. A
  // negative length, as from parent_minus in a small parent, becomes 0.
  const auto limit = static_cast<int64_t>(kLayoutLimit);
  *start = static_cast<int32_t>(std::clamp(pos, -limit, limit));
  *length = static_cast<int32_t>(std::clamp<int64_t>(size, 0, limit));
}

// Moves [start, start + length) into [0, parent) where it sticks out; never resizes.
void KeepInside(int32_t* start, int32_t length, int32_t parent) {
  // For example, start 180 with length 50 in a parent of 200 moves back by 30 to 150.
  if (*start < 0) {
    *start = 0;
  } else if (*start + length > parent) {
    *start -= *start + length - parent;
  }
}

}  // namespace

// Works from layout_ and the parent's present size without storing anything; Layout compares the
// result with frame_. A missing parent counts as size 0.
CRect CWidget::ComputeFrame() const {
  const int32_t pw = parent_ ? parent_->GetWidth() : 0;
  const int32_t ph = parent_ ? parent_->GetHeight() : 0;
  const CWidgetLayout& l = layout_;
  int32_t x, y, w, h;
  PlaceAxis({l.xpos, l.xsiz, l.xpsr, l.xpsd, l.relative_width, l.parent_minus_width, l.xgrd, l.xcnt}, pw, &x, &w);
  PlaceAxis({l.ypos, l.ysiz, l.ypsr, l.ypsd, l.relative_height, l.parent_minus_height, l.ygrd, l.ycnt}, ph, &y, &h);
  if (parent_ && stay_in_parent_) {
    // A centred axis is exempt from stay_in_parent_, so an oversized centred widget sticks out on
    // both sides.
    if (!l.xcnt) KeepInside(&x, w, pw);
    if (!l.ycnt) KeepInside(&y, h, ph);
  }
  return CRect(x, y, x + w, y + h);
}

// Recomputes the frame and, if it changed, updates area_, children and effects, then repaints the
// old and new places. It must run after any change to layout_ that should take effect.
gResult CWidget::Layout(int32_t refresh) {
  const CWidgetLayout& l = layout_;
  // Without a parent, relative, far-edge, grow and centring rules have no size to work from, so
  // the present frame is kept.
  if (!parent_ && (l.xpsr || l.ypsr || l.xpsd || l.ypsd || l.relative_width || l.relative_height ||
                   l.parent_minus_width || l.parent_minus_height || l.xgrd || l.ygrd || l.xcnt || l.ycnt)) {
    return kResultSuccess;
  }
  const CRect frame = ComputeFrame();
  if (frame != frame_) {
    const CRect old_frame = frame_;
    const CRect old_area = area_;
    // A plain container's old place has to be redrawn before frame_ and area_ change, because
    // Redraw works from the current ones.
    if (visible_ && IsPlainContainer()) Redraw(0);
    frame_ = frame;
    const bool same_size = frame.Width() == old_frame.Width() && frame.Height() == old_frame.Height();
    if (same_size) {
      // A pure move shifts area_ by the same distance, which keeps any margins around the frame.
      // Children are placed relative to this widget, so they need no new layout.
      area_ = old_area.AddPoint(frame.TopLeft().Subtract(old_frame.TopLeft()));
    } else {
      // After a resize area_ starts again from the bare frame before the effects are applied.
      // Children come last and use the new size; the first failure stops the sequence with frame_
      // already changed.
      area_ = frame_;
      gResult result = OnResized();
      if (result == kResultSuccess) result = ApplyAllEffects();
      for (int32_t i = 0; result == kResultSuccess && i < children_.GetCount(); ++i) result = children_[i]->Layout(0);
      if (result != kResultSuccess) return result;
    }
    if (visible_) {
      if (IsPlainContainer()) Redraw(0);
      if (direct_blit_ && same_size) {
        const gResult result = ScrollRect(old_frame, frame.TopLeft());
        if (result != kResultSuccess) return result;
        // The copy moved the frame's pixels; only the effect margins need repainting.
        CRegion margins(old_area);
        // Both areas less both frames: if frame 0 to 10 moves to 20 to 30 with margins of 2, this
        // leaves -2 to 0, 10 to 12, 18 to 20 and 30 to 32.
        if (margins.AddRect(area_) != kResultSuccess || margins.SubtractRect(old_frame) != kResultSuccess ||
            margins.SubtractRect(frame_) != kResultSuccess) {
          return kResultOutOfMemory;
        }
        for (int32_t i = 0; i < margins.GetRectCount(); ++i) InvalidateInParent(margins.GetRect(i), 0);
      } else if (!IsPlainContainer()) {
        // Both rectangles are in the parent's coordinates, and the old one may lie outside the new
        // area_, so they go through InvalidateInParent.
        if (!IsEmptyRect(old_area)) InvalidateInParent(old_area, 0);
        if (!IsEmptyRect(area_)) InvalidateInParent(area_, 0);
      }
      if (!IsEmptyRect(old_frame)) InvalidateEffects(this, old_frame);
      if (!IsEmptyRect(frame_)) InvalidateEffects(this, frame_);
    }
    // Called for any changed frame, hidden widgets and pure resizes included.
    const gResult result = OnMoved();
    if (result != kResultSuccess) return result;
  }
  // The inner steps passed refresh 0, so the whole change is shown at once, and a refresh is
  // honoured even if the frame stayed the same.
  if (refresh) Refresh();
  return kResultSuccess;
}

// Hook run by Layout once frame_ and area_ hold the new size but before effects and children; an
// error ends the layout.
gResult CWidget::OnResized() { return kResultSuccess; }

gResult CWidget::OnMoved() { return kResultSuccess; }

// ---- Setters.

gResult CWidget::SetSize(int32_t width, int32_t height, int32_t refresh) {
  // The size is stored as a float, exact for whole numbers up to 16777216. Clearing the relative
  // and parent-minus flags makes it count as pixels, while the position rules stay, so a centred
  // widget is centred anew.
  layout_.xsiz = static_cast<float>(width);
  layout_.ysiz = static_cast<float>(height);
  layout_.relative_width = layout_.relative_height = 0;
  layout_.parent_minus_width = layout_.parent_minus_height = 0;
  const gResult result = Layout(0);
  if (result != kResultSuccess) return result;
  // Layout repaints only when the frame changes; this marks the area even when the size was
  // already the same.
  InvalidateArea(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::Resize(int32_t width, int32_t height, int32_t refresh) { return SetSize(width, height, refresh); }

// Changes the horizontal size rule alone; the height keeps its value and flags.
gResult CWidget::SetWidth(int32_t width, int32_t refresh) {
  layout_.xsiz = static_cast<float>(width);
  layout_.relative_width = layout_.parent_minus_width = 0;
  const gResult result = Layout(0);
  if (result != kResultSuccess) return result;
  InvalidateArea(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::SetHeight(int32_t height, int32_t refresh) {
  layout_.ysiz = static_cast<float>(height);
  layout_.relative_height = layout_.parent_minus_height = 0;
  const gResult result = Layout(0);
  if (result != kResultSuccess) return result;
  InvalidateArea(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::SetPosition(int32_t x, int32_t y, int32_t refresh) {
  // Centring and fractions are cleared so that the numbers count as pixels. The far-edge and grow
  // flags stay in force: with xpsd set in a parent 200 wide, x 10 gives 190 before any growing
  // back.
  layout_.xpos = static_cast<float>(x);
  layout_.ypos = static_cast<float>(y);
  layout_.xcnt = layout_.ycnt = 0;
  layout_.xpsr = layout_.ypsr = 0;
  return Layout(refresh);
}

gResult CWidget::SetPositionPoint(CPoint point, int32_t refresh) { return SetPosition(point.x, point.y, refresh); }

gResult CWidget::SetX(int32_t x, int32_t refresh) {
  layout_.xpos = static_cast<float>(x);
  layout_.xcnt = layout_.xpsr = 0;
  return Layout(refresh);
}

gResult CWidget::SetY(int32_t y, int32_t refresh) {
  layout_.ypos = static_cast<float>(y);
  layout_.ycnt = layout_.ypsr = 0;
  return Layout(refresh);
}

gResult CWidget::MoveBy(int32_t dx, int32_t dy, int32_t refresh) {
  // Starts from the computed frame, not from the stored layout value, which may be a fraction or
  // ignored by centring. The sum is taken in 64 bits so that it cannot overflow.
  layout_.xpos = static_cast<float>(static_cast<int64_t>(frame_.left) + dx);
  layout_.ypos = static_cast<float>(static_cast<int64_t>(frame_.top) + dy);
  layout_.xcnt = layout_.ycnt = 0;
  layout_.xpsr = layout_.ypsr = 0;
  return Layout(refresh);
}

gResult CWidget::MoveByPoint(CPoint delta, int32_t refresh) { return MoveBy(delta.x, delta.y, refresh); }
