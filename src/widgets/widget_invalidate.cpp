// Turning changes into dirty rectangles on their way to the root backdrop, and scrolling by
// moving pixels instead of repainting them.

#include "widgets/backdrop.h"
#include "widgets/widget.h"
#include "widgets/widget_effect.h"

namespace {

// Passes a changed rectangle up the widget tree, clipping it on the way, and moves drawn pixels
// when a widget scrolls. A change starts in the widget's own coordinates, where its frame begins
// at 0,0, while area_ and frame_ are in the parent's. Plain containers split a change among their
// children through RedrawRect instead of sending one large rectangle. Scrolling finds the pixels
// uncovered at both ends, queues their copies on the root backdrop and invalidates the rest. When
// clipping leaves nothing to pass on, a wanted refresh still climbs the tree through Refresh.
CRect LocalFrame(const CWidget& widget) { return CRect(0, 0, widget.GetWidth(), widget.GetHeight()); }

}  // namespace

// Takes rect in this widget's coordinates and hands the parent what is left after clipping to
// area_ and then to the parent's frame. Each ancestor repeats this, so a hidden widget on the path
// stops the rectangle.
void CWidget::Invalidate(const CRect& rect, int32_t refresh) {
  if (!parent_) return;
  CRect clipped = rect;
  RectToParent(clipped);
  clipped = clipped.Intersect(area_);
  if (visible_ && parent_->IsVisible() && !IsEmptyRect(clipped)) {
    // In a parent 100 wide, a part spanning 90 to 120 goes up as 90 to 100.
    clipped = clipped.Intersect(LocalFrame(*parent_));
    if (!IsEmptyRect(clipped)) {
      parent_->Invalidate(clipped, refresh);
      return;
    }
  }
  // Reached when the widget is hidden or nothing survived clipping. The caller's refresh must
  // still happen, since earlier calls with refresh 0 may have left rectangles waiting for it.
  if (refresh) parent_->Refresh();
}

// Takes rect in the parent's coordinates and clips it to the parent's frame alone, not to area_
// and without testing visible_. That lets Layout and ScrollRegion repaint a place the widget has
// already left, which Invalidate would clip away.
void CWidget::InvalidateInParent(const CRect& rect, int32_t refresh) {
  if (!parent_) {
    CRect local = rect;
    RectFromParent(local);
    Invalidate(local, refresh);
    return;
  }
  const CRect clipped = rect.Intersect(LocalFrame(*parent_));
  if (!IsEmptyRect(clipped)) {
    parent_->Invalidate(clipped, refresh);
  } else if (refresh) {
    Refresh();
  }
}

// Like Invalidate, but clipped to frame_ instead of area_, so whatever area_ holds beyond the
// frame is left out.
void CWidget::InvalidateInFrame(const CRect& rect, int32_t refresh) {
  if (!parent_) return;
  CRect clipped = rect;
  RectToParent(clipped);
  clipped = clipped.Intersect(frame_);
  if (IsEmptyRect(clipped)) {
    if (refresh) Refresh();
  } else if (IsPlainContainer()) {
    // RedrawRect expects this widget's coordinates, so the clipped rectangle is converted back
    // first.
    RectFromParent(clipped);
    RedrawRect(clipped, refresh);
  } else {
    parent_->Invalidate(clipped, refresh);
  }
}

gResult CWidget::InvalidateArea(int32_t refresh) {
  if (IsPlainContainer()) return Redraw(refresh);
  CRect area = area_;
  // area_ is kept in the parent's coordinates, while Invalidate takes local ones.
  RectFromParent(area);
  Invalidate(area, refresh);
  return kResultSuccess;
}

gResult CWidget::InvalidateFrame(int32_t refresh) {
  if (IsPlainContainer()) return Redraw(refresh);
  Invalidate(LocalFrame(*this), refresh);
  return kResultSuccess;
}

gResult CWidget::Redraw(int32_t refresh) {
  CRect area = area_;
  RectFromParent(area);
  // An opaque_blit_ widget is repainted as one rectangle; otherwise RedrawRect narrows the change
  // to the parts that draw.
  if (opaque_blit_) {
    Invalidate(area, refresh);
  } else {
    RedrawRect(area, refresh);
  }
  return kResultSuccess;
}

// Breaks rect, in local coordinates, into the render rectangles it touches and the child areas it
// meets. The inner calls pass refresh 0, so one Refresh at the end covers the whole batch.
void CWidget::RedrawRect(const CRect& rect, int32_t refresh) {
  bool has_effect = false;
  for (const auto& layer : effects_) {
    for (const CWidgetEffectBase* effect : layer) has_effect = has_effect || effect;
  }
  // A single effect in any layer is enough to give up splitting and invalidate the whole
  // rectangle.
  if (opaque_blit_ || has_effect) {
    Invalidate(rect, 0);
    if (refresh) Refresh();
    return;
  }
  if (render_region_.GetRectCount() > 0) {
    // The test above returned if the flag was set, so it is 0 here and writing 0 after the loop
    // restores it. An early return added inside the loop would leave the widget marked opaque.
    opaque_blit_ = 1;
    for (int32_t i = 0; i < render_region_.GetRectCount(); ++i) {
      if (RectsOverlap(render_region_.GetRect(i), rect)) Invalidate(render_region_.GetRect(i), 0);
    }
    opaque_blit_ = 0;
  }
  const int32_t remainder_count = remainder_region_.GetRectCount();
  // With no remainder rectangles, rect itself serves as the one piece; otherwise each remainder
  // rectangle is cut to rect.
  const int32_t piece_count = remainder_count > 0 ? remainder_count : 1;
  for (int32_t p = 0; p < piece_count; ++p) {
    const CRect piece = remainder_count > 0 ? remainder_region_.GetRect(p).Intersect(rect) : rect;
    if (IsEmptyRect(piece)) continue;
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
      CWidget* child = children_[i];
      CRect part = piece.Intersect(child->GetArea());
      if (IsEmptyRect(part)) continue;
      // A plain container child is asked to split its part further, in its own coordinates. For
      // other children the part is invalidated from here.
      if (child->IsPlainContainer()) {
        child->RectFromParent(part);
        child->RedrawRect(part, 0);
      } else {
        Invalidate(part, 0);
      }
    }
  }
  if (refresh) Refresh();
}

void CWidget::Refresh() {
  if (parent_) parent_->Refresh();
}

// Tells the effects of this widget and its descendants that rect, in the parent's coordinates, has
// changed for widget. Layers 0 and 1 go before the children and layer 2 after them.
gResult CWidget::InvalidateEffects(CWidget* widget, const CRect& rect) {
  if (!parent_ || !visible_) return kResultSuccess;
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    for (int32_t layer = 0; layer < 2; ++layer) {
      if (!effects_[layer][i]) continue;
      const gResult result = effects_[layer][i]->InvalidateFor(widget, rect);
      if (result != kResultSuccess) return result;
    }
  }
  CRect local = rect;
  RectFromParent(local);
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_[i]->InvalidateEffects(widget, local);
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    if (!effects_[2][i]) continue;
    const gResult result = effects_[2][i]->InvalidateFor(widget, rect);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// ---- Scrolling.

gResult CWidget::ScrollRect(const CRect& rect, CPoint corner) {
  if (!parent_) return kResultSuccess;
  CRegion region(rect);
  // The constructor cannot return an error, so a region without rectangles from a rectangle that
  // is not empty is read as a failed allocation.
  if (!IsEmptyRect(rect) && region.GetRectCount() == 0) return kResultOutOfMemory;
  // corner is where the top left should end up: a rectangle at 10,10 with corner 15,10 moves by
  // 5,0.
  return ScrollRegion(region, corner.Subtract(rect.TopLeft()));
}

gResult CWidget::ScrollRegion(const CRegion& region, CPoint offset) {
  // Pixels move inside the parent; a parentless widget has nowhere to move them.
  if (!parent_) return kResultBadParameter;
  const CRect parent_frame = LocalFrame(*parent_);

  // The destination pixels that stay inside the parent.
  CRegion moved;
  // moved is cut to the parent before and after shifting. In a parent 100 wide, a region from 0 to
  // 100 moved by 10 becomes 10 to 110 and then 10 to 100.
  if (moved.Set(region) != kResultSuccess) return kResultOutOfMemory;
  if (moved.IntersectRect(parent_frame)) {
    moved.Offset(offset);
    if (!moved.IntersectRect(parent_frame)) moved.Clear();
  } else {
    moved.Clear();
  }

  // Only pixels uncovered both where they are and where they go can be copied.
  CRegion covering;
  gResult result = GetCoveringRegion(covering, CPoint());
  if (result != kResultSuccess) return result;
  if (moved.SubtractRegion(covering) != kResultSuccess) return kResultOutOfMemory;
  // Back at the source position, the covering is taken off a second time. The result is the source
  // form that CopyRegionPixels expects.
  moved.Offset(offset.Negate());
  if (moved.SubtractRegion(covering) != kResultSuccess) return kResultOutOfMemory;
  result = CopyRegionPixels(moved, offset);
  if (result != kResultSuccess) return result;

  // What the copy did not supply, of the old and the new place, is repainted.
  CRegion stale;
  if (stale.Set(region) != kResultSuccess) return kResultOutOfMemory;
  stale.Offset(offset);
  if (stale.AddRegion(region) != kResultSuccess) return kResultOutOfMemory;
  // Shifted to the destination again, so that it can be taken from the union of both places. In
  // the example above 0 to 110 less 10 to 100 leaves 0 to 10 and 100 to 110, and
  // InvalidateInParent drops the second.
  moved.Offset(offset);
  if (stale.SubtractRegion(moved) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t i = 0; i < stale.GetRectCount(); ++i) InvalidateInParent(stale.GetRect(i), 0);
  return kResultSuccess;
}

// Adds to covering the areas of the siblings listed before this widget, then climbs to do the same
// for each ancestor. The areas come out in the coordinates of the first caller's parent.
gResult CWidget::GetCoveringRegion(CRegion& covering, CPoint offset) {
  if (!parent_) return kResultSuccess;
  for (int32_t i = 0; i < parent_->GetChildCount(); ++i) {
    CWidget* sibling = parent_->GetChild(i);
    // Children earlier in the list count as lying on top, so the walk stops at this widget.
    if (sibling == this) break;
    if (sibling->IsPlainContainer()) {
      // The container draws nothing itself: only its shown children cover.
      const CPoint shift = offset.Add(sibling->GetPosition());
      for (int32_t k = 0; k < sibling->GetChildCount(); ++k) {
        CWidget* child = sibling->GetChild(k);
        if (!child->IsVisible()) continue;
        if (covering.AddRect(child->GetArea().AddPoint(shift)) != kResultSuccess) return kResultOutOfMemory;
      }
    } else if (sibling->IsVisible()) {
      if (covering.AddRect(sibling->GetArea().AddPoint(offset)) != kResultSuccess) return kResultOutOfMemory;
    }
  }
  // One level up, positions are relative to the grandparent, so the parent's position is
  // subtracted. With the parent at 40 and a widget beside it at 50, the latter is added at 10.
  return parent_->GetCoveringRegion(covering, offset.Subtract(parent_->GetPosition()));
}

// Takes source rectangles in the parent's coordinates and queues their copies in an order that
// does not overwrite pixels still to be read.
gResult CWidget::CopyRegionPixels(const CRegion& region, CPoint offset) {
  CArrayT<CRect> rects;
  if (region.CopyRects(rects) != kResultSuccess) return kResultOutOfMemory;
  // Null when the root is not a CBackdrop; the loop then runs out without queuing anything and
  // reports success.
  auto* backdrop = dynamic_cast<CBackdrop*>(GetRoot());
  while (rects.GetCount() > 0) {
    // A rectangle whose destination overlaps no source still to be moved can go now. Disjoint
    // rectangles moved by one offset always hold one; the first stands in should none qualify.
    int32_t pick = 0;
    for (int32_t i = 0; i < rects.GetCount(); ++i) {
      const CRect target = rects[i].AddPoint(offset);
      bool clear = true;
      // A rectangle may overlap its own target, hence k == i. For sources 0 to 10 and 10 to 20
      // moved by 10, the first would land on the second, so the second goes first.
      for (int32_t k = 0; k < rects.GetCount() && clear; ++k) clear = k == i || !RectsOverlap(target, rects[k]);
      if (clear) {
        pick = i;
        break;
      }
    }
    CRect rect = rects[pick];
    rects.RemoveAt(pick);
    if (parent_) parent_->LocalToRootRect(rect);
    if (backdrop) {
      const gResult result = backdrop->QueueScrollBlit(rect, offset);
      if (result != kResultSuccess) return result;
    }
  }
  return kResultSuccess;
}
