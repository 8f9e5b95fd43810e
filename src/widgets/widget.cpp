/*
 * Keeps a tree of widgets and carries points, rectangles and repaints through it. Children stand
 * in children_ from front to back, index 0 in front, and are deleted with their parent; detaching
 * takes one out undeleted. Positions are relative to the parent, so conversions walk the parent_
 * chain and stop at the root. Changes mark areas as invalid and call Refresh only when asked, so a
 * caller can make several changes and refresh once.
 */
#include "widgets/widget.h"

#include "widgets/backdrop.h"
#include "widgets/widget_effect.h"

namespace {

// An empty name matches nothing, so a search for it does not find unnamed widgets.
bool NameMatches(const CWidget* widget, const gCString& name) {
  return !name.IsEmpty() && !widget->GetName().IsEmpty() && widget->GetName() == name;
}

}  // namespace

CWidget::CWidget() : gCResourceObject(kTypeWidget) {}

// The root is looked up while parent_ still leads to it, and the effects' areas are invalidated
// before the effects are removed.
CWidget::~CWidget() {
  // The backdrop under destruction is no CBackdrop any more here, and skips itself.
  if (auto* backdrop = dynamic_cast<CBackdrop*>(gCCmdTarget::GetBackdropTarget())) {
    if (backdrop->GetFocusedWidget() == this) backdrop->SetFocusedWidget(nullptr);
  }
  // Nor may the modal stack or the rollover of its own root keep it.
  if (auto* root = dynamic_cast<CBackdrop*>(GetRoot())) {
    if (root != this) root->ForgetWidget(this);
  }
  InvalidateEffects(this, frame_);
  DeleteChildren();
  RemoveAllEffects();
  DeleteTimeSteps();
}

// ---- Children.

gResult CWidget::AddChild(CWidget* child, int32_t refresh) {
  // The new child goes in front. Its parent is set before Layout, which may need it. If the
  // insertion fails the child still belongs to the caller; if Layout fails it is already listed
  // here.
  if (children_.InsertAt(0, child) != kResultSuccess) return kResultOutOfMemory;
  child->SetParent(this);
  const gResult result = child->Layout(0);
  if (result != kResultSuccess) return result;
  if (child->IsVisible()) RepaintChild(child);
  if (refresh) Refresh();
  return kResultSuccess;
}

void CWidget::RepaintChild(CWidget* child) {
  // The area is in this widget's coordinates, so it is invalidated here and not on the child.
  if (child->IsPlainContainer()) {
    child->Redraw(0);
  } else {
    Invalidate(child->GetArea(), 0);
  }
}

CWidget* CWidget::GetChild(int32_t index) const {
  return index >= 0 && index < children_.GetCount() ? children_[index] : nullptr;
}

int32_t CWidget::IndexOfChild(const CWidget* child) const {
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (children_[i] == child) return i;
  }
  return -1;
}

gResult CWidget::RemoveChildAt(int32_t index, int32_t refresh, bool destroy) {
  if (index < 0 || index >= children_.GetCount()) return kResultBadParameter;
  CWidget* child = children_[index];
  // Area and visibility are read now because the child may be deleted before they are used.
  const CRect area = child->GetArea();
  const int32_t was_visible = child->IsVisible();
  // The focus chain must not lead to a widget that is gone from the tree.
  if (focus_child_ == child) focus_child_ = nullptr;
  if (destroy) delete child;  // its destructor runs while it is still listed
  children_.RemoveAt(index);
  // Invalidated after the removal, so that the repaint finds the tree without the child.
  if (was_visible) {
    Invalidate(area, refresh);
  } else if (refresh) {
    Refresh();
  }
  return kResultSuccess;
}

gResult CWidget::DeleteChildAt(int32_t index, int32_t refresh) { return RemoveChildAt(index, refresh, true); }

gResult CWidget::DetachChildAt(int32_t index, int32_t refresh) { return RemoveChildAt(index, refresh, false); }

// A widget that is not a child counts as success, here and in the variants by name and id; only a
// bad index is an error.
gResult CWidget::DeleteChild(CWidget* child, int32_t refresh) {
  const int32_t index = IndexOfChild(child);
  if (index >= 0) return DeleteChildAt(index, refresh);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::DetachChild(CWidget* child, int32_t refresh) {
  const int32_t index = IndexOfChild(child);
  if (index >= 0) return DetachChildAt(index, refresh);
  if (refresh) Refresh();
  return kResultSuccess;
}

// Looks at direct children only and deletes the frontmost match; others of the same name stay.
gResult CWidget::DeleteChildByName(const gCString& name, int32_t refresh) {
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (NameMatches(children_[i], name)) return DeleteChildAt(i, refresh);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::DeleteChildById(int32_t id, int32_t refresh) {
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (children_[i]->GetId() == id) return DeleteChildAt(i, refresh);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::DeleteAllChildren(int32_t refresh) {
  gResult result = kResultSuccess;
  // Going from the end keeps the remaining indexes valid while the list shrinks. The first error
  // stops the loop, and the refresh is left to the end.
  for (int32_t i = children_.GetCount() - 1; i >= 0 && result == kResultSuccess; --i) {
    result = DeleteChildAt(i, 0);
  }
  if (refresh) Refresh();
  return result;
}

// Used by the destructor: unlike DeleteAllChildren it neither invalidates the children's areas
// here nor refreshes. The list is freed only after the last child is deleted.
void CWidget::DeleteChildren() {
  // The focus stays only if it is on this widget itself, as a child's pointer would dangle.
  focus_child_ = focus_child_ == this ? this : nullptr;
  for (int32_t i = 0; i < children_.GetCount(); ++i) delete children_[i];
  children_.Free();
}

// Shifts the children before it back by one and keeps their order: A B C D with index 2 becomes C
// A B D. An index outside the list, such as the -1 of IndexOfChild, changes nothing and does not
// refresh.
void CWidget::MoveChildToFront(int32_t index, int32_t refresh) {
  if (index < 0 || index >= children_.GetCount()) return;
  CWidget** items = children_.GetItems();
  CWidget* child = items[index];
  for (int32_t i = index; i > 0; --i) items[i] = items[i - 1];
  items[0] = child;
  if (child->IsVisible()) RepaintChild(child);
  if (refresh) Refresh();
}

// The mirror case: A B C D with index 1 becomes A C D B.
void CWidget::MoveChildToBack(int32_t index, int32_t refresh) {
  if (index < 0 || index >= children_.GetCount()) return;
  CWidget** items = children_.GetItems();
  CWidget* child = items[index];
  const int32_t last = children_.GetCount() - 1;
  for (int32_t i = index; i < last; ++i) items[i] = items[i + 1];
  items[last] = child;
  if (child->IsVisible()) RepaintChild(child);
  if (refresh) Refresh();
}

void CWidget::BringToFront(int32_t refresh) {
  if (parent_) parent_->MoveChildToFront(parent_->IndexOfChild(this), refresh);
}

void CWidget::SendToBack(int32_t refresh) {
  if (parent_) parent_->MoveChildToBack(parent_->IndexOfChild(this), refresh);
}

// Counts this widget too, so one with two childless children gives 3.
int32_t CWidget::CountWidgets() const {
  int32_t count = 1;
  for (int32_t i = 0; i < children_.GetCount(); ++i) count += children_[i]->CountWidgets();
  return count;
}

// ---- Lookups and ancestry.

CWidget* CWidget::FindChildByName(const gCString& name) {
  // Tests this widget first, then each child with its whole subtree from front to back; with equal
  // names the first on that path wins.
  if (NameMatches(this, name)) return this;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (CWidget* found = children_[i]->FindChildByName(name)) return found;
  }
  return nullptr;
}

CWidget* CWidget::FindChildById(int32_t id) {
  // Same order as the search by name.
  if (id_ == id) return this;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (CWidget* found = children_[i]->FindChildById(id)) return found;
  }
  return nullptr;
}

CWidget* CWidget::GetRoot() {
  CWidget* root = this;
  while (root->parent_) root = root->parent_;
  return root;
}

// Starts at the parent, so a widget is not its own descendant.
int32_t CWidget::IsDescendantOf(const CWidget* widget) const {
  for (const CWidget* w = parent_; w; w = w->parent_) {
    if (w == widget) return 1;
  }
  return 0;
}

int32_t CWidget::HasAncestorId(int32_t id) const { return FindAncestorById(id) ? 1 : 0; }

int32_t CWidget::HasAncestorNamed(const gCString& name) const { return FindAncestorByName(name) ? 1 : 0; }

CWidget* CWidget::FindAncestorById(int32_t id) const {
  for (CWidget* w = parent_; w; w = w->parent_) {
    if (w->GetId() == id) return w;
  }
  return nullptr;
}

CWidget* CWidget::FindAncestorByName(const gCString& name) const {
  for (CWidget* w = parent_; w; w = w->parent_) {
    if (NameMatches(w, name)) return w;
  }
  return nullptr;
}

// ---- Coordinates.

void CWidget::RectToParent(CRect& rect) const { rect = rect.AddPoint(GetPosition()); }
void CWidget::PointToParent(CPoint& point) const { point = point.Add(GetPosition()); }
void CWidget::RectFromParent(CRect& rect) const { rect = rect.SubtractPoint(GetPosition()); }
void CWidget::PointFromParent(CPoint& point) const { point = point.Subtract(GetPosition()); }

// The root's own position is not added. In a widget at 10, 5 whose parent lies at 20, 30 in the
// root, the point 1, 1 becomes 31, 36.
void CWidget::LocalToRoot(CPoint& point) const {
  if (!parent_) return;
  PointToParent(point);
  parent_->LocalToRoot(point);
}

void CWidget::LocalToRootRect(CRect& rect) const {
  if (!parent_) return;
  RectToParent(rect);
  parent_->LocalToRootRect(rect);
}

void CWidget::RootToLocal(CPoint& point) const {
  if (!parent_) return;
  // The parent converts first, as the exact reverse of LocalToRoot: 31, 36 becomes 11, 6 in the
  // parent and then 1, 1 here.
  parent_->RootToLocal(point);
  PointFromParent(point);
}

void CWidget::RootToLocalRect(CRect& rect) const {
  if (!parent_) return;
  parent_->RootToLocalRect(rect);
  RectFromParent(rect);
}

CPoint CWidget::LocalToScreen(CPoint point) {
  // Each level adds its position and passes the point up; a root without its own version returns
  // it unchanged.
  return parent_ ? parent_->LocalToScreen(point.Add(GetPosition())) : point;
}

// Through the point form, so that the backdrop's window conversion serves rectangles too.
void CWidget::LocalToScreenRect(CRect& rect) {
  const CPoint corner = LocalToScreen(rect.TopLeft());
  rect = rect.AddPoint(corner.Subtract(rect.TopLeft()));
}

CPoint& CWidget::ScreenToLocal(CPoint& point) {
  if (!parent_) return point;
  parent_->ScreenToLocal(point);
  PointFromParent(point);
  return point;
}

void CWidget::ScreenToLocalRect(CRect& rect) {
  // Only the corner is converted and the rectangle is moved by the difference, so its size stays
  // the same.
  CPoint corner = rect.TopLeft();
  ScreenToLocal(corner);
  rect = rect.AddPoint(corner.Subtract(rect.TopLeft()));
}

// ---- Flags, user data, time steps.

void CWidget::SetVisible(int32_t visible, int32_t refresh) {
  if (visible != visible_) {
    // Hidden last, shown first: the repaint must see the widget where it is drawn.
    if (visible_) {
      InvalidateEffects(this, frame_);
      InvalidateArea(0);
      visible_ = visible;
    } else {
      visible_ = visible;
      InvalidateEffects(this, frame_);
      InvalidateArea(0);
    }
  }
  if (refresh) Refresh();
}

void CWidget::SetOpacity(int32_t opacity, int32_t refresh) {
  if (opacity != opacity_) {
    opacity_ = opacity;
    // A hidden widget only stores the value, as there is nothing on screen to repaint.
    if (visible_) {
      InvalidateEffects(this, frame_);
      InvalidateArea(0);
    }
  }
  if (refresh) Refresh();
}

void CWidget::SetPropOpacity(int32_t flag, int32_t refresh) {
  prop_opacity_ = flag;
  InvalidateFrame(refresh);
}

int32_t CWidget::SetUserData(int32_t index, int32_t value) {
  // The unsigned cast refuses negative indexes in the same test: -1 becomes 4294967295.
  if (static_cast<uint32_t>(index) >= kUserDataSlots) return 0;
  user_data_[index] = value;
  return 1;
}

int32_t CWidget::GetUserData(int32_t index) const {
  return static_cast<uint32_t>(index) < kUserDataSlots ? user_data_[index] : 0;
}

// The slot owns its step: the old one is deleted unless the same pointer is set again, and null
// empties the slot. With a bad index, 0 is returned and the step remains the caller's.
int32_t CWidget::SetTimeStep(int32_t index, gCResourceObject* step) {
  if (static_cast<uint32_t>(index) >= kUserDataSlots) return 0;
  if (time_steps_[index] != step) delete time_steps_[index];
  time_steps_[index] = step;
  return 1;
}

gCResourceObject* CWidget::GetTimeStep(int32_t index) const {
  return static_cast<uint32_t>(index) < kUserDataSlots ? time_steps_[index] : nullptr;
}

void CWidget::DeleteTimeSteps() {
  for (gCResourceObject*& step : time_steps_) {
    delete step;
    // Cleared so that a later call or SetTimeStep does not delete the step twice.
    step = nullptr;
  }
}
