// The rows of the layer stack: built from the core's answers, stacked top first and updated in
// place by the echoes (thumbnail, eye, blend mark, name, current-layer mark, group arrows).

#include <algorithm>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "platform/app_base.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/resample.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "panes/button.h"
#include "panes/layer_commands.h"
#include "panes/layer_stack.h"
#include "panes/skinned_widget.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

// The room a row gives beside its thumbnail, and what a paint row adds to the thumbnail's
// height, unnamed and named.
constexpr int32_t kRowSideRoom = 60;
// With a thumbnail 40 pixels high, an unnamed paint row is 52 high and a named one 63, so showing
// or clearing a name moves the rows below it by 11.
constexpr int32_t kPaintRowRoom = 12;
constexpr int32_t kNamedRowRoom = 23;
// Group rows take their height from the bar's skin and not from the thumbnail, so these two are
// added to the skin's height.
constexpr int32_t kGroupRowRoom = 6;
constexpr int32_t kGroupEndRoom = 4;
constexpr float kNameWidthFactor = 1.15f;
constexpr float kRowHoverAlpha = 50.0f;
// Blend name ids that have a mark of their own (cells 0-2); any other but Normal shows cell 3.
constexpr int32_t kNormalBlendName = LayerRowValue(204);
// The order matters: SetBlendIcon uses an entry's position here as the cell to show, so the second
// id gives cell 1.
constexpr int32_t kMarkedBlendNames[] = {LayerRowValue(227), LayerRowValue(228), LayerRowValue(229)};
constexpr int32_t kOtherBlendCell = 3;

// A null row gives null, so the result of FindRow can be passed straight in. The row itself is
// refused as an answer, so a caller never takes it for one of its own parts.
CWidget* Child(CWidget* row, int32_t id) {
  CWidget* child = row ? row->FindChildById(id) : nullptr;
  return child == row ? nullptr : child;
}

template <class T>
T* ChildAs(CWidget* row, int32_t id) {
  return dynamic_cast<T*>(Child(row, id));
}

// The thumbnail widget's picture at its size, which the layer draws into.
void GiveImage(CWidget* widget) {
  // A widget of another type, or one without a size yet, is left as it is; the size must therefore
  // be set before this is called.
  auto* thumbnail = dynamic_cast<CImWidget*>(widget);
  if (!thumbnail || thumbnail->GetWidth() <= 0 || thumbnail->GetHeight() <= 0) return;
  thumbnail->DecompressImage();
  const CImage* image = thumbnail->GetImage();
  // A picture that already has the widget's size is kept, and the layer draws into it again.
  if (image && image->GetWidth() == thumbnail->GetWidth() && image->GetHeight() == thumbnail->GetHeight()) return;
  auto* drawn = new CImage(thumbnail->GetWidth(), thumbnail->GetHeight());
  // The widget takes the picture over when SetImage succeeds; in the other cases it still belongs
  // to this function and is deleted here.
  if (!drawn || !drawn->HasPixels() || thumbnail->SetImage(drawn, 0, 0) != kResultSuccess) delete drawn;
}

// A null widget or one that is not an image is passed over, so callers hand in the result of Child
// unchecked.
void SetCell(CWidget* widget, int32_t cell, int32_t refresh) {
  if (auto* image = dynamic_cast<CImWidget*>(widget)) image->SetImageListIndex(cell, 0, refresh);
}

}  // namespace

// Puts a button control on one part of a row, with the layer's index as its control id. The
// control belongs to item_controls_ until ClearRows deletes it. Null comes back for a null widget
// too, so a caller that treats null as failure makes that part of the row mandatory.
CLM2Button* CLM2LayerStack::BindItem(CWidget* widget, int32_t index) {
  auto* control = widget ? new CLM2Button() : nullptr;
  if (!control) return nullptr;
  if (control->Attach(widget, this, index, nullptr) != kResultSuccess || item_controls_.Append(control) != kResultSuccess) {
    delete control;
    return nullptr;
  }
  return control;
}

// The list owns the row once AddChild has succeeded, so a caller that fails later must not delete
// the row directly. The row goes in at the end of the list, without a position; LayoutRows gives
// it one.
CWidget* CLM2LayerStack::AddRowWidget(int32_t template_id, uint32_t kind, int32_t width, int32_t height) {
  CWidget* row = kind == kKindColour ? CCoWidget::NewFromResId(template_id, nullptr, nullptr)
                                     : CWidget::NewFromResId(template_id, nullptr, nullptr);
  if (!row) return nullptr;
  row->SetSize(width, height, 0);
  if (list_->AddChild(row, 0) != kResultSuccess) {
    delete row;
    return nullptr;
  }
  return row;
}

// The row's own control goes to row_controls_, which ShowCurrentLayer walks to move the highlight;
// those of the eye, the properties button and the blend mark go to item_controls_. A failure after
// the row has been bound leaves it in the list, where the next ClearRows removes it.
gResult CLM2LayerStack::AddPaintRow(int32_t index, int32_t current, int32_t width) {
  CWidget* row = AddRowWidget(kPaintRowId, kKindColour, width, thumbnail_height_ + kPaintRowRoom);
  if (!row) return kResultCreateObject;
  row->SetUserData(kIndexSlot, index);
  auto* control = new CLM2Button();
  control->SetHoverEnabled(0);
  if (control->Attach(row, this, index, nullptr) != kResultSuccess || row_controls_.Append(control) != kResultSuccess) {
    delete control;
    // The row is already a child of the list here, so it is removed through the list, after the
    // control attached to it.
    list_->DeleteChild(row, 0);
    return kResultCreateObject;
  }
  control->SetHoverAlpha(kRowHoverAlpha);
  if (CWidget* mark = Child(row, kHighlightId)) mark->SetVisible(index == current ? 1 : 0, 0);
  if (CWidget* thumbnail = Child(row, kThumbnailId)) {
    // The size comes first because GiveImage makes the picture at the widget's current size, and
    // the core is asked to draw only once that picture exists.
    thumbnail->SetSize(thumbnail_width_, thumbnail_height_, 0);
    GiveImage(thumbnail);
    thumbnail->SetRButtonDownCallback(ThumbnailRightPress, this);
    // ThumbnailRightPress reads the layer's index back from this slot.
    thumbnail->SetUserData(0, index);
    CLayerThumbnailRecord record;
    record.widget = thumbnail;
    record.index = index;
    SendToCore(MsgDrawLayerThumbnail, this, PointerToMessageData(&record));
  }
  // The frame lies behind the thumbnail, a pixel wider on every side.
  if (CWidget* frame = Child(row, kThumbnailFrameId)) frame->SetSize(thumbnail_width_ + 2, thumbnail_height_ + 2, 0);
  CWidget* eye = Child(row, kEyeId);
  CWidget* properties = Child(row, kPropertiesId);
  // The eye and the properties button are required, whereas the blend mark below may be absent
  // from the row.
  if (!BindItem(eye, index) || !BindItem(properties, index)) return kResultCreateObject;
  CLayerIndexRecord visible;
  visible.index = index;
  // Preset to visible, so a query that goes unanswered leaves the eye at its first cell.
  visible.number = 1.0f;
  QueryCore(MsgLayerVisible, this, PointerToMessageData(&visible));
  if (visible.number == 0.0f) SetCell(eye, 1, 0);
  if (auto* name = ChildAs<CTxWidget>(row, kNameId)) name->GetTextRenderer()->advance_factor = kNameWidthFactor;
  if (CWidget* blend = Child(row, kBlendMarkId)) {
    if (!BindItem(blend, index)) return kResultCreateObject;
    SetBlendIcon(blend, index, 0);
  }
  gCString name;
  CLayerIndexRecord record;
  record.index = index;
  record.text = &name;
  // An unnamed layer keeps the height the row was made with. No refresh is asked for, since that
  // would lay out the list while rows are still being added.
  if (QueryCore(MsgLayerName, this, PointerToMessageData(&record)) == kResultSuccess && name.GetLength() > 0)
    SetRowName(index, name, 0, row);
  return kResultSuccess;
}

// Builds the row that heads a group, open or closed, sized by its skin. Its control goes to
// item_controls_ and not row_controls_, so the current-layer highlight passes group rows by.
gResult CLM2LayerStack::AddGroupRow(int32_t index, int32_t kind, int32_t width) {
  CImage* skin = FindOrLoadImageRes(kGroupBarSkinId, nullptr, nullptr);
  if (!skin) return kResultCreateObject;
  CWidget* row = AddRowWidget(kGroupRowId, kKindWidget, width, skin->GetHeight() + kGroupRowRoom);
  if (!row) return kResultCreateObject;
  row->SetUserData(kIndexSlot, index);
  auto* bar = ChildAs<CImWidget>(row, kGroupBarId);
  if (!bar) return kResultCreateObject;
  // The bar gets the skin's height before it is skinned, so that the skin needs stretching across
  // only.
  bar->SetHeight(skin->GetHeight(), 0);
  SkinWidget(bar, skin, CSkinStretch::kAcross);
  bar->CompressImage();
  bar->SetUserData(kIndexSlot, index);
  CLM2Button* control = BindItem(bar, index);
  if (!control) return kResultCreateObject;
  control->SetHoverEnabled(0);
  // Cell 1 is the arrow of an open group; a closed one keeps the template's cell. LayoutRows sets
  // the arrow again for each head it shows.
  if (kind == kLayerKindOpenGroup) SetCell(Child(row, kGroupArrowId), 1, 0);
  gCString name;
  CLayerIndexRecord record;
  record.index = index;
  record.text = &name;
  CWidget* properties = Child(row, kGroupPropertiesId);
  if (QueryCore(MsgLayerName, this, PointerToMessageData(&record)) == kResultSuccess) {
    if (auto* label = ChildAs<CTxWidget>(row, kGroupNameId)) {
      label->GetTextRenderer()->advance_factor = kNameWidthFactor;
      label->SetTextString(name, 1, 0);
      if (properties && label->GetFrame().left < properties->GetFrame().right)
        label->SetX(properties->GetFrame().right, 0);
    }
    SetRowName(index, name, 0, row);
  }
  if (properties) {
    properties->SetUserData(kIndexSlot, index);
    if (!BindItem(properties, index)) return kResultCreateObject;
  }
  return kResultSuccess;
}

// The row that closes a group has no name and no arrow. Its button may be missing, but one that is
// there has to be bound for the row to count as built.
gResult CLM2LayerStack::AddGroupEndRow(int32_t index, int32_t width) {
  CImage* skin = FindOrLoadImageRes(kGroupEndSkinId, nullptr, nullptr);
  if (!skin) return kResultCreateObject;
  CWidget* row = AddRowWidget(kGroupEndRowId, kKindWidget, width, skin->GetHeight() + kGroupEndRoom);
  if (!row) return kResultCreateObject;
  row->SetUserData(kIndexSlot, index);
  auto* bar = ChildAs<CImWidget>(row, kGroupEndBarId);
  if (!bar) return kResultCreateObject;
  bar->SetHeight(skin->GetHeight(), 0);
  SkinWidget(bar, skin, CSkinStretch::kAcross);
  bar->CompressImage();
  if (CWidget* button = Child(row, kGroupEndButtonId)) {
    button->SetUserData(kIndexSlot, index);
    if (!BindItem(button, index)) return kResultCreateObject;
  }
  return kResultSuccess;
}

// Throws all rows away and asks the core for each layer again. Widget and control pointers taken
// from the old rows are dead afterwards, so nothing may hold on to them across this call.
gResult CLM2LayerStack::RebuildRows() {
  CBackdrop* backdrop = widget_ ? dynamic_cast<CBackdrop*>(widget_->GetRoot()) : nullptr;
  CRefreshLock hold(backdrop);
  // Cleared before the work starts, so it stays cleared even when a query below fails and the
  // function returns early.
  rebuild_pending_ = false;
  gResult result = ClearRows();
  if (result != kResultSuccess) return result;
  int32_t current = 0;
  int32_t count = 0;
  if ((result = QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current))) != kResultSuccess) return result;
  if ((result = QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count))) != kResultSuccess) return result;
  if (!list_) return kResultResourceNotFound;
  if (thumbnail_width_ < 0) {
    // Before the first new canvas: the size the layers already have.
    CLayerIndexRecord size;
    // The record is reused here: index brings back the width and value the height, and each falls
    // back to its default when it is not positive.
    QueryCore(MsgThumbnailSize, this, PointerToMessageData(&size));
    thumbnail_width_ = size.index > 0 ? size.index : kMinThumbnailWidth;
    thumbnail_height_ = size.value > 0 ? size.value : kThumbnailHeight;
  }
  const int32_t width = thumbnail_width_ + kRowSideRoom;
  // Layer 0 is the bottom of the stack, so three layers are added as 2, 1, 0. The first row that
  // fails ends the loop.
  for (int32_t i = count - 1; i >= 0 && result == kResultSuccess; --i) {
    CLayerGroupRecord info;
    info.word = i;
    if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info)) != kResultSuccess) return kResultCreateObject;
    if (info.kind == kLayerKindPaint) {
      result = AddPaintRow(i, current, width);
    } else if (IsGroupHead(info.kind)) {
      result = AddGroupRow(i, info.kind, width);
    } else if (info.kind == kLayerKindGroupEnd) {
      result = AddGroupEndRow(i, width);
    }
  }
  list_->SetWidth(width, 0);
  // Reached after a failed row as well, so the rows built up to then are still placed; the failure
  // is returned afterwards.
  LayoutRows(-1, 0);
  return result;
}

// The controls go before the widgets they are attached to, and the arrays are emptied so that no
// deleted control can be reached through them.
gResult CLM2LayerStack::ClearRows() {
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) delete row_controls_[i];
  for (int32_t i = 0; i < item_controls_.GetCount(); ++i) delete item_controls_[i];
  row_controls_.Free();
  item_controls_.Free();
  if (list_) list_->DeleteAllChildren(0);
  return kResultSuccess;
}

CWidget* CLM2LayerStack::FindRow(int32_t index) const {
  if (!list_) return nullptr;
  for (int32_t i = 0; i < list_->GetChildCount(); ++i) {
    CWidget* row = list_->GetChild(i);
    // The drop marker shares the list with the rows but stands for no layer, so its index slot
    // must not be matched.
    if (row && row->GetId() != kDropMarkerId && row->GetUserData(kIndexSlot) == index) return row;
  }
  return nullptr;
}

// Places the rows from layer start down to layer 0, leaving those above alone. A start outside the
// stack, such as -1, means the top. With five layers and start 2, y begins below row 3 and rows 2,
// 1 and 0 are placed.
gResult CLM2LayerStack::LayoutRows(int32_t start, int32_t refresh) {
  int32_t count = 0;
  if (!list_ || QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count)) != kResultSuccess) return kResultSuccess;
  if (start < 0 || start >= count) start = count - 1;
  int32_t y = 0;
  if (start != count - 1) {
    // A hidden row takes no room, so the next one begins at its top. If row 3 fills 0 to 52 and
    // row 2 is hidden at 52, a layout starting at row 1 also begins at 52.
    if (CWidget* above = FindRow(start + 1)) y = above->IsVisible() ? above->GetFrame().bottom : above->GetFrame().top;
  }
  for (int32_t i = start; i >= 0; --i) {
    CWidget* row = FindRow(i);
    // A layer without a row takes no room, and the rows below it close up.
    if (!row) continue;
    CLayerGroupRecord info;
    info.word = i;
    if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info)) != kResultSuccess) continue;
    if (!info.shown) {
      row->SetVisible(0, 0);
      // A hidden row keeps its place at the running y, so that the rows below find it.
      row->SetY(y, 0);
      continue;
    }
    if (IsGroupHead(info.kind)) SetCell(Child(row, kGroupArrowId), info.kind == kLayerKindOpenGroup ? 1 : 0, 0);
    row->SetVisible(1, 0);
    row->SetY(y, 0);
    y = row->GetFrame().bottom;
  }
  // After the loop y is the bottom of the last shown row, which makes it the height of the whole
  // list.
  list_->SetHeight(y, 0);
  Layout();
  if (refresh && widget_) widget_->Refresh();
  return kResultSuccess;
}

// Shows or hides the name and fits the row to it. A null row is looked up by index; kinds without
// a name label, such as a group's end, are ignored. Without refresh a paint row's new height is
// set but the rows below stay put, so the caller has to run LayoutRows.
gResult CLM2LayerStack::SetRowName(int32_t index, const gCString& name, int32_t refresh, CWidget* row) {
  if (!row) row = FindRow(index);
  if (!row) return kResultSuccess;
  CLayerGroupRecord info;
  info.word = index;
  if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info)) != kResultSuccess) return kResultSuccess;
  const bool paint = info.kind == kLayerKindPaint;
  if (!paint && !IsGroupHead(info.kind)) return kResultSuccess;
  auto* label = ChildAs<CTxWidget>(row, paint ? static_cast<int32_t>(kNameId) : static_cast<int32_t>(kGroupNameId));
  if (!label) return kResultSuccess;
  if (name.GetLength() == 0) {
    label->SetVisible(0, 0);
    if (paint) row->SetHeight(thumbnail_height_ + kPaintRowRoom, 0);
  } else {
    label->SetTextString(name, 1, 0);
    label->SetVisible(1, 0);
    if (paint) {
      row->SetHeight(thumbnail_height_ + kNamedRowRoom, 0);
    } else {
      CWidget* arrow = Child(row, kGroupArrowId);
      CWidget* button = Child(row, kGroupPropertiesId);
      const int32_t left = button ? button->GetFrame().right : 0;
      // The room between the properties button and the arrow. With the button ending at 20 and the
      // arrow starting at 120 the gap is 100, so a name 130 wide is held to 100 pixels from x 20.
      const int32_t gap = (arrow ? arrow->GetFrame().left : row->GetWidth()) - left;
      if (label->GetTextRenderer()->GetTextWidth(name) > gap) {
        label->SetAutoSize(0);
        label->SetWidth(gap, 0);
        label->SetPosition(left, label->GetFrame().top, 0);
      } else {
        // An earlier long name may have fixed the label's width, so it is let size itself again
        // before that width is used for centring: a label 60 wide in a row of 160 lands at x 50.
        label->SetAutoSize(1);
        label->SetTextString(name, 1, 0);
        label->SetX(row->GetWidth() / 2 - label->GetWidth() / 2, 0);
      }
    }
  }
  if (refresh) {
    // A paint row changes height with its name, which moves the rows below; a group row keeps its
    // height and needs no layout.
    if (paint) LayoutRows(index, refresh);
    row->Refresh();
  }
  return kResultSuccess;
}

// Each mark is set, not just the old and the new one, so no earlier state is needed. When index is
// a group's, no mark is shown, because row_controls_ holds paint rows only.
gResult CLM2LayerStack::ShowCurrentLayer(int32_t index) {
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) {
    if (CWidget* mark = Child(row_controls_[i]->GetWidget(), kHighlightId))
      mark->SetVisible(row_controls_[i]->GetControlId() == index ? 1 : 0, 0);
  }
  if (widget_) widget_->Refresh();
  return kResultSuccess;
}

// The mark is shown for a blend mode other than Normal, and never on layer 0. A null indicator is
// looked up by index, which finds nothing for a group row.
gResult CLM2LayerStack::SetBlendIcon(CWidget* indicator, int32_t index, int32_t refresh) {
  if (!indicator) indicator = Child(FindRow(index), kBlendMarkId);
  if (!indicator) return kResultSuccess;
  auto show = [indicator, refresh](int32_t shown) {
    if (indicator->IsVisible() != shown) indicator->SetVisible(shown, refresh);
  };
  if (index == 0) {
    show(0);
    return kResultSuccess;
  }
  CLayerIndexRecord blend;
  blend.index = index;
  QueryCore(MsgLayerBlendModeName, this, PointerToMessageData(&blend));
  if (blend.value == kNormalBlendName) {
    show(0);
    return kResultSuccess;
  }
  int32_t cell = kOtherBlendCell;
  for (int32_t i = 0; i < 3; ++i)
    if (blend.value == kMarkedBlendNames[i]) cell = i;
  // The picture is the indicator's first child. Its cell is set before the indicator is shown, so
  // the previous mark does not appear first.
  SetCell(indicator->GetChild(0), cell, 0);
  show(1);
  if (refresh) indicator->InvalidateArea(1);
  return kResultSuccess;
}

// A negative index updates all layers, any other just that one.
gResult CLM2LayerStack::UpdateVisibilityIcons(int32_t index) {
  int32_t count = 0;
  QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count));
  const int32_t first = index < 0 ? 0 : index;
  const int32_t last = index < 0 ? count - 1 : index;
  for (int32_t i = first; i <= last; ++i) {
    CWidget* row = FindRow(i);
    if (!row) break;
    CWidget* eye = Child(row, kEyeId);
    // Group rows have no eye and are passed over, whereas a layer without a row ends the loop
    // above.
    if (!eye) continue;
    CLayerIndexRecord visible;
    visible.index = i;
    visible.number = 1.0f;
    QueryCore(MsgLayerVisible, this, PointerToMessageData(&visible));
    // Any answer but exactly 1 selects the second cell.
    SetCell(eye, visible.number != 1.0f ? 1 : 0, 0);
  }
  if (widget_) widget_->Refresh();
  return kResultSuccess;
}

gResult CLM2LayerStack::RefreshThumbnail(int32_t index) {
  // -1 stands for the current layer, and the query writes the real index over it.
  if (index == -1) QueryCore(MsgCurrentLayer, this, PointerToMessageData(&index));
  CWidget* row = FindRow(index);
  if (!row) return kResultSuccess;
  if (CWidget* thumbnail = Child(row, kThumbnailId)) {
    CLayerThumbnailRecord record;
    record.widget = thumbnail;
    record.index = index;
    SendToCore(MsgDrawLayerThumbnail, this, PointerToMessageData(&record));
  }
  row->InvalidateArea(0);
  row->Refresh();
  return kResultSuccess;
}

// Fills the row thumbnails from pictures the core already holds, where RefreshThumbnail has the
// core draw one anew. A negative index copies all of them.
gResult CLM2LayerStack::CopyThumbnails(int32_t index) {
  int32_t count = 0;
  const gResult result = QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count));
  if (result != kResultSuccess) return result;
  if (index >= count) return kResultSuccess;
  for (int32_t i = 0; i < count; ++i) {
    if (index >= 0 && i != index) continue;
    CWidget* row = FindRow(i);
    auto* thumbnail = ChildAs<CImWidget>(row, kThumbnailId);
    if (!thumbnail) continue;
    CImage* image = nullptr;
    // The sender argument carries the address that receives the picture, and the layer's index
    // travels as the data. The picture is not deleted here.
    QueryCore(MsgGetLayerThumbnail, reinterpret_cast<gCCmdTarget*>(&image), i);
    if (!image) continue;
    // The copy is written into the thumbnail's pixels, so they have to be unpacked first.
    thumbnail->DecompressImage();
    // A hidden row gets its new picture too, and is then up to date when its group opens; only the
    // repaint is left out.
    if (thumbnail->GetImage() && ResampleImage(thumbnail->GetImage(), image, 1) == kResultSuccess && row->IsVisible())
      thumbnail->InvalidateFrame(0);
  }
  if (widget_) widget_->Refresh();
  return kResultSuccess;
}

gResult CLM2LayerStack::ThumbnailRightPress(void* user, CWidget* thumbnail, intptr_t* taken, CPoint*) {
  *taken = 1;
  auto* pane = static_cast<CLM2LayerStack*>(user);
  auto* backdrop = dynamic_cast<CBackdrop*>(thumbnail->GetRoot());
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app) return kResultSuccess;
  // The thumbnail is modal while the button is held, with the application still ticking. Every
  // PushModal that succeeds needs its PopModal before the pop-up opens.
  if (backdrop->PushModal(thumbnail) == kResultSuccess) {
    while (app->IsSecondaryButtonHeld()) app->TickOnce();
    backdrop->PopModal();
  }
  // Releasing the button away from the thumbnail cancels the press.
  if (backdrop->GetRolloverWidget() != thumbnail) return kResultSuccess;
  CRect frame = thumbnail->GetFrame();
  // The frame is relative to the parent, while the pop-up is placed in root coordinates.
  if (CWidget* parent = thumbnail->GetParent()) parent->LocalToRootRect(frame);
  // Read before the pop-up runs, since its commands may change the layers; from then on the
  // thumbnail is not touched.
  const int32_t layer = thumbnail->GetUserData(0);
  // Stays raised for as long as ShowLayerInfo runs. A return added between the two counts would
  // leave it raised for good.
  ++pane->row_event_depth_;
  if (CGSBBackdrop* root = CGSBBackdrop::GetMain())
    root->ShowLayerInfo(layer, pane, CPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
  --pane->row_event_depth_;
  return kResultSuccess;
}
