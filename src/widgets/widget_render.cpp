// Drawing a subtree into an image: the back-to-front walk, the rectangle pass, the occlusion pass
// that starts at opaque widgets and render regions, the effect layers and their attachment.

#include "imaging/image.h"
#include "widgets/widget.h"
#include "widgets/widget_effect.h"

// Moves the image's drawing origin by an offset until it goes out of scope, so that a widget draws
// in its own local coordinates.
class CWidget::COriginShift {
 public:
  // The origin is saved whole and put back whole, so nested shifts unwind exactly, on early
  // returns too. With an origin of (10, 20) and a widget at (5, 5), drawing happens at (15, 25)
  // until the scope ends. A null image makes both ends do nothing.
  COriginShift(CImage* image, CPoint by) : image_(image) {
    if (!image_) return;
    saved_ = image_->GetOrigin();
    image_->SetOrigin(saved_.Add(by));
  }
  ~COriginShift() {
    if (image_) image_->SetOrigin(saved_);
  }
  // A copy would restore the origin a second time, possibly in the middle of another widget's
  // drawing.
  COriginShift(const COriginShift&) = delete;
  COriginShift& operator=(const COriginShift&) = delete;

 private:
  CImage* image_;
  CPoint saved_;
};

namespace {

// ((a + 1) × effect opacity) >> 8, the opacity an effect draws at inside a pass at `incoming`.
int32_t EffectOpacity(int32_t incoming, int32_t effect_opacity) {
  // Adding 1 makes a full pass exact: at 255 an effect of 200 gives 256 × 200 >> 8 = 200. At 127
  // it gives 128 × 200 >> 8 = 100, and at 0 even an effect of 255 gives 0.
  return static_cast<int32_t>((static_cast<uint32_t>(incoming) + 1u) * static_cast<uint32_t>(effect_opacity)) >> 8;
}

CRect LocalFrame(const CWidget& widget) { return CRect(0, 0, widget.GetWidth(), widget.GetHeight()); }

}  // namespace

gResult CWidget::Render(const CRect& rect, CImage* image, int32_t opacity) {
  const CCallback& callback = callbacks_[kCallbackRender];
  // An installed callback replaces Draw completely. It gets the rectangle in the widget's local
  // coordinates, and its result decides whether the walk goes on.
  if (callback.function) {
    return reinterpret_cast<CWidgetRenderCallback>(callback.function)(callback.user, this, &rect, image, opacity);
  }
  return Draw(rect, image, opacity);
}

// The base widget paints nothing but reports success, so that the walk still reaches its effects
// and children.
gResult CWidget::Draw(const CRect&, CImage*, int32_t) { return kResultSuccess; }

gResult CWidget::DrawRect(const CRect&, CImage*, int32_t) { return kResultSuccess; }

gResult CWidget::MarkOpaqueMask(CImage8*) { return kResultSuccess; }

// ---- The back-to-front walk.

gResult CWidget::RenderSubtree(const CRect& rect, CImage* image, int32_t opacity) {
  // `rect` is in the parent's coordinates. A hidden widget takes its effects and its whole subtree
  // with it.
  if (!visible_) return kResultSuccess;
  // Two clips are kept: `area_` includes the reach of the effects, while `frame_` bounds the
  // widget's own drawing and its children. A rectangle that touches only an effect outside the
  // frame therefore draws effects alone.
  CRect clip = rect.Intersect(area_);
  if (IsEmptyRect(clip)) return kResultSuccess;
  // For a widget at (10, 10), the parent's (10, 10)–(30, 30) becomes (0, 0)–(20, 20), which
  // matches the shifted origin.
  RectFromParent(clip);
  COriginShift shift(image, GetPosition());
  const int32_t t = ScaleOpacity(opacity, opacity_);
  gResult result = RenderBehindEffects(clip, image, t);
  if (result != kResultSuccess) return result;
  CRect frame = rect.Intersect(frame_);
  const bool draws = !IsEmptyRect(frame);
  if (draws) {
    RectFromParent(frame);
    result = Render(frame, image, t);
    if (result != kResultSuccess) return result;
  }
  result = RenderOverEffects(clip, image, t);
  if (result != kResultSuccess) return result;
  if (draws) {
    // Without `prop_opacity_` the children start again at 255, however faded this widget or its
    // ancestors are.
    const int32_t child_opacity = prop_opacity_ ? t : 255;
    // Child 0 is the frontmost, so painting runs from the last index down.
    for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
      result = children_[i]->RenderSubtree(frame, image, child_opacity);
      if (result != kResultSuccess) return result;
    }
  }
  return RenderFrontEffects(clip, image, t);
}

// Finishes a widget whose own drawing is done: the children from `start` to the front, then the
// front effects. A `start` of -1 skips the children and draws the effects only, which is what
// RenderTree needs after child 0 was the one found. `rect` is already in this widget's
// coordinates.
gResult CWidget::RenderChildren(const CRect& rect, CImage* image, int32_t opacity, int32_t start) {
  if (start >= children_.GetCount()) start = children_.GetCount() - 1;
  for (int32_t i = start; i >= 0; --i) {
    const gResult result = children_[i]->RenderSubtree(rect, image, opacity);
    if (result != kResultSuccess) return result;
  }
  return RenderFrontEffects(rect, image, opacity);
}

// Follows the same order and clipping as RenderSubtree, but through DrawRect and the effects'
// RenderRect. The render callback is not consulted here.
gResult CWidget::RenderRect(const CRect& rect, CImage* image, int32_t opacity) {
  if (!visible_) return kResultSuccess;
  CRect clip = rect.Intersect(area_);
  if (IsEmptyRect(clip)) return kResultSuccess;
  RectFromParent(clip);
  COriginShift shift(image, GetPosition());
  const int32_t t = ScaleOpacity(opacity, opacity_);
  gResult result = RenderEffectListRect(effects_[0], clip, image, t);
  if (result != kResultSuccess) return result;
  CRect frame = rect.Intersect(frame_);
  const bool draws = !IsEmptyRect(frame);
  if (draws) {
    RectFromParent(frame);
    result = DrawRect(frame, image, t);
    if (result != kResultSuccess) return result;
  }
  result = RenderEffectListRect(effects_[1], clip, image, t);
  if (result != kResultSuccess) return result;
  if (draws) {
    const int32_t child_opacity = prop_opacity_ ? t : 255;
    for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
      result = children_[i]->RenderRect(frame, image, child_opacity);
      if (result != kResultSuccess) return result;
    }
  }
  return RenderEffectListRect(effects_[2], clip, image, t);
}

// ---- The occlusion pass.

gResult CWidget::RenderTree(const CRect& rect, CImage* image, int32_t opacity, CRect& touched) {
  // Searches front to back for a widget to start painting from, so that what it covers is not
  // drawn. `touched` stays empty when none is found; otherwise it comes back in this widget's
  // local coordinates. The `in_render_` test makes a nested walk pass over a widget that is in the
  // middle of painting a render piece, which would otherwise recurse.
  if (!visible_ || in_render_) return kResultSuccess;
  CRect clip = rect.Intersect(area_);
  if (IsEmptyRect(clip)) return kResultSuccess;
  COriginShift shift(image, GetPosition());
  RectFromParent(clip);
  // Used for what is drawn on top of the starting widget: its over effects, children and front
  // effects.
  const int32_t v = prop_opacity_ ? ScaleOpacity(opacity, opacity_) : 255;

  // Children draw only inside the frame, as in the ordinary walk, even where effects widen the
  // area.
  const CRect inner = clip.Intersect(LocalFrame(*this));
  for (int32_t i = 0; i < children_.GetCount() && !IsEmptyRect(inner); ++i) {
    CWidget* child = children_[i];
    const CRect part = inner.Intersect(child->GetFrame());
    if (IsEmptyRect(part)) continue;
    const gResult result = child->RenderTree(part, image, 255, touched);
    if (result != kResultSuccess) return result;
    // The first child to report pixels ends the search. Say child 1 at (10, 0) reports (5, 5)–(20,
    // 20): here that is (15, 5)–(30, 20), and RenderChildren draws child 0 and the front effects
    // inside it. Child 2 lies behind and is never visited.
    if (!IsEmptyRect(touched)) {
      child->RectToParent(touched);
      return RenderChildren(touched, image, v, i - 1);
    }
  }

  // An opaque widget hides whatever is behind it, so the whole clip can start here without any
  // background.
  if (opaque_blit_) {
    gResult result = Render(clip, image, 255);
    if (result == kResultSuccess) result = RenderOverEffects(clip, image, v);
    if (result == kResultSuccess) result = RenderChildren(clip, image, v, children_.GetCount() - 1);
    // Set only after every step succeeded, so a failure is not mistaken for finished pixels.
    if (result == kResultSuccess) touched = clip;
    // The render pass that would follow clears the flag; its pieces are repainted already.
    if (render_region_.GetRectCount() > 0) opaque_blit_ = 0;
    return result;
  }

  if (render_region_.GetRectCount() > 0) {
    // One render piece at a time is reported: what is in front of this widget is then drawn over
    // pixels this widget repainted, never over remainder pixels that a walk from the root has
    // drawn complete already. The rest of the rectangle comes back through ComposeInto.
    for (int32_t k = 0; k < render_region_.GetRectCount(); ++k) {
      const CRect piece = render_region_.GetRect(k).Intersect(clip);
      if (IsEmptyRect(piece)) continue;
      // Both flags hold just for this piece. Errors are gathered in `result` rather than returned
      // at once, because an early return would leave the flags set and later walks would skip this
      // widget. `opaque_blit_` is known to be 0 on arrival, as the branch above returns otherwise.
      in_render_ = 1;
      opaque_blit_ = 1;
      gResult result = Render(piece, image, 255);
      if (result == kResultSuccess) result = RenderOverEffects(piece, image, v);
      if (result == kResultSuccess) result = RenderChildren(piece, image, v, children_.GetCount() - 1);
      opaque_blit_ = 0;
      in_render_ = 0;
      if (result == kResultSuccess) touched = piece;
      return result;
    }
  }
  // Nothing here can serve as a start; the caller tries its next child, and in the end ComposeInto
  // falls back to the full walk.
  return kResultSuccess;
}

// Paints `rect`, given in the coordinates of the root's parent, by repeated occlusion passes. Each
// pass may finish only a part, and what is left is composed again, since another opaque widget may
// cover it.
gResult CWidget::ComposeInto(const CRect& rect, CWidget* root, CImage* image) {
  if (IsEmptyRect(rect)) return kResultSuccess;
  CRect touched;
  gResult result = root->RenderTree(rect, image, 255, touched);
  if (result != kResultSuccess) return result;
  // With no starting widget found, everything under the rectangle is drawn back to front, which
  // also ends the recursion.
  if (IsEmptyRect(touched)) return root->RenderSubtree(rect, image, 255);
  root->RectToParent(touched);
  CRect pieces[4];
  // Cutting one rectangle out of another leaves at most four. For (0, 0)–(100, 100) with (20,
  // 20)–(60, 60) done, these are the strips around the hole. Each is smaller than `rect`, so the
  // recursion comes to an end.
  const int32_t n = RectDifference(rect, touched, pieces);
  for (int32_t i = 0; i < n; ++i) {
    result = ComposeInto(pieces[i], root, image);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// ---- Render region.

gResult CWidget::AddRenderRect(const CRect& rect) {
  // The first render rectangle starts the bookkeeping: the remainder becomes the whole area in
  // local coordinates, and each added rectangle then moves from it to the render region. This must
  // precede the AddRect below, after which the count is no longer 0.
  if (render_region_.GetRectCount() == 0) {
    CRect area = area_;
    RectFromParent(area);
    const gResult result = remainder_region_.AddRect(area);
    if (result != kResultSuccess) return result;
  }
  const gResult result = render_region_.AddRect(rect);
  if (result != kResultSuccess) return result;
  return remainder_region_.SubtractRect(rect);
}

gResult CWidget::RemoveRenderRect(const CRect& rect) {
  // The reverse of AddRenderRect: the rectangle goes back to the remainder, so the two regions
  // stay complementary.
  const gResult result = render_region_.SubtractRect(rect);
  if (result != kResultSuccess) return result;
  return remainder_region_.AddRect(rect);
}

void CWidget::ClearRenderRects() {
  // Both are cleared together, as the next AddRenderRect joins the then current area to whatever
  // remainder is left.
  render_region_.Clear();
  remainder_region_.Clear();
}

// ---- Effect layers.

gResult CWidget::RenderEffectList(CWidgetEffectBase* const* effects, const CRect& rect, CImage* image,
                                  int32_t opacity) {
  // Slots are drawn in ascending order, so a higher slot paints over a lower one in the same
  // layer. Empty slots are skipped, and effect rectangles are in the widget's local coordinates.
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    CWidgetEffectBase* effect = effects[i];
    if (!effect) continue;
    const CRect part = rect.Intersect(effect->GetRect());
    if (IsEmptyRect(part)) continue;
    const int32_t drawn_opacity = EffectOpacity(opacity, effect->GetOpacity());
    // Without exclusions the part is drawn in one call, and no region has to be built.
    if (effect->GetExclusionRegion().GetRectCount() == 0) {
      const gResult result = effect->Render(part, image, drawn_opacity);
      if (result != kResultSuccess) return result;
      continue;
    }
    CRegion pieces(part);
    // `part` is known not to be empty, so a region without rectangles means that its storage could
    // not be allocated.
    if (pieces.GetRectCount() == 0) return kResultOutOfMemory;
    gResult result = pieces.SubtractRegion(effect->GetExclusionRegion());
    // A failed subtraction keeps the loop from starting. An effect that is excluded entirely
    // leaves no pieces and counts as success.
    for (int32_t k = 0; result == kResultSuccess && k < pieces.GetRectCount(); ++k) {
      result = effect->Render(pieces.GetRect(k), image, drawn_opacity);
    }
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CWidget::RenderEffectListRect(CWidgetEffectBase* const* effects, const CRect& rect, CImage* image,
                                      int32_t opacity) {
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    CWidgetEffectBase* effect = effects[i];
    if (!effect) continue;
    const CRect part = rect.Intersect(effect->GetRect());
    if (IsEmptyRect(part)) continue;
    // The whole part goes to the effect in one call; exclusion regions play no role in this pass.
    const gResult result = effect->RenderRect(part, image, EffectOpacity(opacity, effect->GetOpacity()));
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CWidget::RenderBehindEffects(const CRect& rect, CImage* image, int32_t opacity) {
  return RenderEffectList(effects_[0], rect, image, opacity);
}

gResult CWidget::RenderOverEffects(const CRect& rect, CImage* image, int32_t opacity) {
  return RenderEffectList(effects_[1], rect, image, opacity);
}

gResult CWidget::RenderFrontEffects(const CRect& rect, CImage* image, int32_t opacity) {
  return RenderEffectList(effects_[2], rect, image, opacity);
}

// ---- Attaching effects.

gResult CWidget::SetEffect(int32_t layer, CWidgetEffectBase* effect, int32_t index, int32_t refresh) {
  // The cast turns -1 into a huge unsigned number, so one comparison rejects negative and too
  // large indexes. On this return the effect has not been taken and stays with the caller. `layer`
  // is not checked; the three wrappers pass 0 for behind, 1 for over and 2 for front.
  if (static_cast<uint32_t>(index) >= kEffectSlots) return kResultBadParameter;
  CWidgetEffectBase*& slot = effects_[layer][index];
  // The widget owns what its slots hold, so a replaced effect is deleted; setting the same one
  // again must not destroy it.
  if (slot != effect) delete slot;
  slot = effect;
  if (effect) {
    // Layer and owner are set before ApplyEffect, so that Update runs on an effect that is already
    // attached.
    effect->SetLayer(layer);
    effect->SetOwner(this);
    const gResult result = ApplyEffect(effect, 0);
    if (result != kResultSuccess) return result;
  }
  // Needed when the slot was emptied with null, since ApplyEffect did not run then and `area_`
  // still includes the old effect. The caller's `refresh` is used only in this last invalidation.
  UpdateEffectMargins();
  return InvalidateArea(refresh);
}

gResult CWidget::SetBehindEffect(CWidgetEffectBase* effect, int32_t index, int32_t refresh) {
  return SetEffect(0, effect, index, refresh);
}

gResult CWidget::SetOverEffect(CWidgetEffectBase* effect, int32_t index, int32_t refresh) {
  return SetEffect(1, effect, index, refresh);
}

gResult CWidget::SetFrontEffect(CWidgetEffectBase* effect, int32_t index, int32_t refresh) {
  return SetEffect(2, effect, index, refresh);
}

gResult CWidget::ApplyEffect(CWidgetEffectBase* effect, int32_t refresh) {
  // Update comes first because the margins are computed from the effect's rectangle, and the
  // invalidation in turn has to cover the new area.
  const gResult result = effect->Update();
  if (result != kResultSuccess) return result;
  UpdateEffectMargins();
  return InvalidateArea(refresh);
}

gResult CWidget::ApplyAllEffects() {
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    for (int32_t layer = 0; layer < 3; ++layer) {
      if (!effects_[layer][i]) continue;
      const gResult result = ApplyEffect(effects_[layer][i], 0);
      // The first failure stops the round, and effects in later slots are then not updated.
      if (result != kResultSuccess) return result;
    }
  }
  return kResultSuccess;
}

void CWidget::UpdateEffectMargins() {
  CRect joined;
  bool any = false;
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    for (int32_t layer = 0; layer < 3; ++layer) {
      const CWidgetEffectBase* effect = effects_[layer][i];
      // An effect that covers nothing does not widen the area.
      if (!effect || IsEmptyRect(effect->GetRect())) continue;
      // The first rectangle is taken as it is rather than joined with the default one, which no
      // effect asked for.
      joined = any ? joined.Union(effect->GetRect()) : effect->GetRect();
      any = true;
    }
  }
  // Effect rectangles are local, while `area_` is in the parent's coordinates like `frame_`. With
  // a frame of (10, 10)–(60, 60), an effect over (-5, -5)–(55, 55) becomes (5, 5)–(65, 65), and
  // that is the area. The union keeps the area from being smaller than the frame.
  area_ = any ? frame_.Union(joined.AddPoint(GetPosition())) : frame_;
}

// Only deletes and empties the slot: `area_` is not recomputed and nothing is invalidated, unlike
// SetEffect with a null effect.
void CWidget::RemoveEffect(int32_t layer, int32_t index) {
  if (static_cast<uint32_t>(index) >= kEffectSlots) return;
  delete effects_[layer][index];
  effects_[layer][index] = nullptr;
}

void CWidget::RemoveBehindEffect(int32_t index) { RemoveEffect(0, index); }
void CWidget::RemoveOverEffect(int32_t index) { RemoveEffect(1, index); }
void CWidget::RemoveFrontEffect(int32_t index) { RemoveEffect(2, index); }

void CWidget::RemoveAllEffects() {
  for (int32_t layer = 0; layer < 3; ++layer) {
    for (int32_t i = 0; i < kEffectSlots; ++i) RemoveEffect(layer, i);
  }
}

// An index out of range gives null, the same as an empty slot. The effect returned still belongs
// to the widget.
CWidgetEffectBase* CWidget::GetBehindEffect(int32_t index) const {
  return static_cast<uint32_t>(index) < kEffectSlots ? effects_[0][index] : nullptr;
}

CWidgetEffectBase* CWidget::GetOverEffect(int32_t index) const {
  return static_cast<uint32_t>(index) < kEffectSlots ? effects_[1][index] : nullptr;
}

CWidgetEffectBase* CWidget::GetFrontEffect(int32_t index) const {
  return static_cast<uint32_t>(index) < kEffectSlots ? effects_[2][index] : nullptr;
}

CWidgetEffectBase* CWidget::FindEffectByType(uint32_t type) {
  // The nearest match wins: this widget is searched before its parent, and so on up to the root.
  // Within one widget, behind comes before over and front, and lower slots come first.
  for (CWidget* w = this; w; w = w->parent_) {
    for (int32_t layer = 0; layer < 3; ++layer) {
      for (int32_t i = 0; i < kEffectSlots; ++i) {
        if (w->effects_[layer][i] && w->effects_[layer][i]->GetType() == type) return w->effects_[layer][i];
      }
    }
  }
  return nullptr;
}
