/*
 * Connects the painting to its widget and answers the messages that change how it is seen.
 * HandleMessage deals with the canvas's own messages first, offers the others to the tracing
 * handler and then the view handler, and passes whatever has not returned by then to the layer
 * manager. Fitting the view sends zoom and offset to the core as messages, and the view handler
 * applies them when they arrive. The composed pictures are owned here and are dropped together
 * with their tile counts.
 */
#include "paint/canvas/canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "foundation/wide_string.h"
#include "imaging/resample.h"
#include "paint/layers/layer_undo.h"
#include "paint/compose/renderer.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

// The text shown with the code when a new canvas cannot be made.
constexpr uint32_t kNewCanvasFailedText = 3000000305u;

// Without a widget the application's backdrop target is used. The answer is null when the root
// found is not a CBackdrop, so callers have to test it.
CBackdrop* RootBackdropOf(const CWidget* widget) {
  if (widget) return dynamic_cast<CBackdrop*>(const_cast<CWidget*>(widget)->GetRoot());
  return dynamic_cast<CBackdrop*>(gCCmdTarget::GetBackdropTarget());
}

// Sets or gets one stored value of a message; a set answers whether it was one.
template <class T>
bool SetOrGet(T& field, int64_t data, int32_t set) {
  // The data is the address of a T in both directions, read on a set and written on a get, so the
  // sender's variable must have the field's exact type.
  T* value = MessageDataToPointer<T>(data);
  if (set) {
    field = *value;
    return true;
  }
  *value = field;
  return false;
}

}  // namespace

CCanvas::CCanvas() = default;

CCanvas::~CCanvas() {
  DeletePictures();
  // A pooled image is not the canvas's to delete; only the pointer is dropped.
  if (tracing_image_ && !tracing_image_->IsPooled()) delete tracing_image_;
  tracing_image_ = nullptr;
}

// Can run repeatedly, since every pointer is null afterwards and deleting null does nothing. The
// tile counts go to zero with the picture they describe.
void CCanvas::DeletePictures() {
  delete picture_;
  delete stencil_mask_;
  delete half_picture_;
  delete half_picture2_;
  picture_ = nullptr;
  stencil_mask_ = nullptr;
  half_picture_ = nullptr;
  half_picture2_ = nullptr;
  tiles_across_ = 0;
  tiles_down_ = 0;
  stale_tiles_ = 0;
  // Comes last, so that the members it may look at are null and not dangling.
  UpdateThumbnailMask();
}

gResult CCanvas::CreateFlatGrain() {
  return flat_grain_.SetSize(4, 4);
}

// The count is tested first because clamping has no valid index to offer when there are no layers.
CLayerBase* CCanvas::GetCurrentLayer() {
  if (layer_manager_.GetCount() == 0) return nullptr;
  return GetLayer(ClampCurrentLayerIndex());
}

// Writes the clamped index back to the layer manager, so an index left too high by a removed layer
// is corrected by asking for it.
int32_t CCanvas::ClampCurrentLayerIndex() {
  SetCurrentLayerIndex(layer_manager_.GetCurrentIndex());
  return layer_manager_.GetCurrentIndex();
}

// The upper bound is applied last: with three layers 7 becomes 2 and -4 becomes 0, while with no
// layers the result is -1.
void CCanvas::SetCurrentLayerIndex(int32_t index) {
  index = std::max(index, 0);
  index = std::min(index, layer_manager_.GetCount() - 1);
  layer_manager_.SetCurrentIndex(index);
}

// Only the upper end is clamped; a negative index reaches the undo unchanged.
void CCanvas::RecordLayerState(int32_t index) {
  const int32_t count = layer_manager_.GetCount();
  if (count == 0) return;
  if (CLayerUndo* undo = GetLayerUndo()) undo->RecordLayerStates(std::min(index, count - 1), &layer_manager_.GetLayers());
}

CWidget* CCanvas::FindCanvasWidget() const {
  CBackdrop* root = RootBackdropOf(nullptr);
  return root ? root->FindChildById(kCanvasWidgetId) : nullptr;
}

// The first successful lookup binds the widget for good. Later calls ignore the argument and only
// refit the view, or do nothing while the widget has no parent; each new canvas after the first
// takes that way.
gResult CCanvas::AttachWidget(CWidget* widget) {
  if (widget_) return widget_->GetParent() ? FitToWidget() : kResultSuccess;
  if (!widget) widget = FindCanvasWidget();
  if (!widget) return kResultBadParameter;
  widget_ = widget;
  // Tablet PC ink has no counterpart here: pen-down always arrives as a button press.
  widget->SetLButtonDownCallback(&CCanvas::OnPointerDown, this);
  widget->SetMouseMoveCallback(&CCanvas::OnPointerMove, this);
  widget->SetRButtonDownCallback(&CCanvas::DragView, this);
  widget->SetRenderCallback(&CCanvas::DrawWidget, this);
  widget->SetWheelCallback(&CCanvas::OnWheel, this);
  // The heartbeat comes only while a followed change waits for its whole picture: the widget's
  // children (the stencils) take theirs another way.
  widget->SetHeartbeatCallback(&CCanvas::OnFollowHeartbeat, this);
  widget->DisableEvents(eHeartbeatEvent);
  // Pointer events reach a widget only through ancestors that take them too, and a plain widget
  // is hit only with an opaque threshold: the canvas takes presses anywhere on its frame.
  widget->EnableEvents(eLButtonEvent | eRButtonEvent | eMouseMoveEvent | eMouseWheelEvent, 1);
  if (widget->GetOpaqueThreshold() == 0) widget->SetOpaqueThreshold(1);
  // The canvas draws every pixel of the widget (the background where the picture is not), so its
  // invalidations must dirty the widget itself, not only the children a plain container has.
  widget->SetOpaqueBlit(1);
  widget->SetVisible(1, 0);
  // A picture made before the widget came is composed now, ahead of the invalidation that leads to
  // its first drawing.
  if (picture_) {
    const gResult result = RenderLayers(-1, 0);
    if (result != kResultSuccess) return result;
  }
  widget->InvalidateFrame(0);
  return kResultSuccess;
}

// Needs widget_ and its parent, which AttachWidget has tested. The size test guards the divisions.
// The zoom never exceeds 1: a 2000 by 1000 canvas in a 1000 by 700 widget gives 0.5 and 0.7, and
// the smaller wins.
gResult CCanvas::FitToWidget() {
  if (width_ < 1 || height_ < 1) return kResultSuccess;
  const float zw = static_cast<float>(widget_->GetWidth()) / static_cast<float>(width_);
  const float zh = static_cast<float>(widget_->GetHeight()) / static_cast<float>(height_);
  float zoom = std::min(1.0f, std::min(zw, zh));
  SetRotation(0.0f, 0);
  const CWidget* parent = widget_->GetParent();
  CPoint position(parent->GetWidth() / 2 - width_ / 2, parent->GetHeight() / 2 - height_ / 2);
  flip_h_ = 0;
  flip_v_ = 0;
  SendToCore(MsgCanvasOffset, this, PointerToMessageData(&position));
  SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
  return kResultSuccess;
}

// Passing false redraws even while the tracing is hidden. Switching it off needs that, because
// tracing_shown_ is already 0 when the redraw is asked for.
void CCanvas::RedrawTracing(bool when_shown) {
  if (tracing_image_ && widget_ && (!when_shown || tracing_shown_)) RedrawView(1);
}

// Setting done tells HandleMessage to return at once. Otherwise a successful message still goes on
// to the view handler and the layer manager.
gResult CCanvas::OnTracingMessage(uint32_t id, int64_t data, int32_t set, bool* done) {
  *done = id == MsgLoadTracingImage || id == MsgSetTracingImage || id == MsgRemoveTracingImage ||
          (id == MsgGetTracingImage && set) || (id == MsgTracingVisible && set && data == 2);
  switch (id) {
    case MsgLoadTracingImage:
      return LoadTracingImage(MessageDataToPointer<gCFRef>(data));
    case MsgSetTracingImage:
      return SetTracingImage(MessageDataToPointer<CImage>(data));
    case MsgRemoveTracingImage:
      return SetTracingImage(nullptr);
    case MsgGetTracingImage:
      if (!set) *MessageDataToPointer<CImage*>(data) = tracing_image_;
      break;
    case MsgTracingVisible: {
      if (!set) {
        *MessageDataToPointer<int32_t>(data) = tracing_shown_ ? 1 : 0;
        break;
      }
      // On a set the data is the value itself, not an address as on a get: 0 hides, 1 shows and 2
      // toggles. A toggle goes back to the core as a plain 0 or 1, so that receivers are told the
      // state and need not work it out.
      const int64_t value = data;
      if (value == 2) {
        gCCmdTarget* core = GetCoreTarget();
        return core ? core->HandleMessage(MsgTracingVisible, this, tracing_shown_ ? 0 : 1, 1) : kResultSuccess;
      }
      // Setting the state that already holds costs no redraw.
      if ((value == 0 && tracing_shown_) || (value == 1 && !tracing_shown_)) {
        tracing_shown_ = static_cast<int32_t>(value);
        RedrawTracing(false);
      }
      break;
    }
    case MsgTracingSetting:
      SetOrGet(tracing_pick_, data, set);
      break;
    case MsgTracingMode:
      if (set) SendToCore(MsgSetModified, this, 1);
      if (SetOrGet(tracing_layout_, data, set)) RedrawTracing(false);
      break;
    case MsgTracingValue1:
    case MsgTracingValue2:
    case MsgTracingValue3: {
      // The reference picks the field, so one branch serves all three values. Only a set marks the
      // painting as modified, and a hidden tracing is not redrawn.
      float& field = id == MsgTracingValue1 ? tracing_opacity_ : id == MsgTracingValue2 ? tracing_scale_ : tracing_value3_;
      if (set) SendToCore(MsgSetModified, this, 1);
      if (SetOrGet(field, data, set)) RedrawTracing(true);
      break;
    }
    case MsgTracingOffset: {
      int32_t* pair = MessageDataToPointer<int32_t>(data);
      if (set) {
        SendToCore(MsgSetModified, this, 1);
        tracing_offset_x_ = pair[0];
        tracing_offset_y_ = pair[1];
        RedrawTracing(true);
      } else {
        pair[0] = tracing_offset_x_;
        pair[1] = tracing_offset_y_;
      }
      break;
    }
    case MsgTracingToLayer:
      if (tracing_image_) {
        SendToCore(MsgSetModified, this, 1);
        const gResult result = TracingToLayer(layer_manager_, tracing_image_, tracing_layout_, tracing_scale_, GetTracingOffset());
        if (result != kResultSuccess) return result;
      } else {
        SendToCore(MsgRedrawCanvas, this, 0);
      }
      break;
    default:
      break;
  }
  return kResultSuccess;
}

// Unknown messages answer success, which lets HandleMessage carry on to the layer manager.
gResult CCanvas::OnViewMessage(uint32_t id, int64_t data, int32_t set) {
  switch (id) {
    case MsgZoomOut:
    case MsgZoomIn:
      return StepZoom(id == MsgZoomIn ? 1 : 0);
    case MsgCanvasZoom:
      if (set) {
        SetZoom(*MessageDataToPointer<float>(data));
        // The view has a new size: nothing else redraws it.
        RedrawView(1);
      } else {
        *MessageDataToPointer<float>(data) = zoom_;
      }
      break;
    case MsgCanvasRotation:
      if (set) {
        // The shadow is updated before the view changes, here and in the cases below, while the
        // old geometry still stands.
        UpdateShadow(0);
        SetRotation(*MessageDataToPointer<float>(data), 0);
      } else {
        *MessageDataToPointer<float>(data) = rotation_;
      }
      break;
    // Converts in place: the two floats arrive as view coordinates and leave as canvas
    // coordinates. The sample only carries x and y into ViewToCanvas.
    case MsgViewToCanvas: {
      float* pair = MessageDataToPointer<float>(data);
      CPenSample sample;
      sample.x = pair[0];
      sample.y = pair[1];
      const CPointF point = ViewToCanvas(sample);
      pair[0] = point.x;
      pair[1] = point.y;
      break;
    }
    case MsgFlipHorizontal:
    case MsgFlipVertical:
      if (SetOrGet(id == MsgFlipHorizontal ? flip_h_ : flip_v_, data, set)) RedrawView(1);
      break;
    case MsgRotateHalfTurn: {
      // Rotation is counted in whole turns, so 0.75 becomes 1.25 and wraps to 0.25.
      float turns = rotation_ + 0.5f;
      if (turns >= 1.0f) turns -= 1.0f;
      // The pair of MsgViewChanging messages, 0 before and 1 after, brackets the change and has to
      // stay balanced.
      SendToCore(MsgViewChanging, this, 0);
      UpdateShadow(0);
      SetRotation(turns, 1);
      SendToCore(MsgViewChanging, this, 1);
      break;
    }
    case MsgFitView: {
      if (!widget_ || !widget_->GetParent() || width_ < 1 || height_ < 1) break;
      {
        // The inner braces end this lock before the closing message and the Refresh, so the
        // refresh runs once, after all changes, with the lock released.
        CRefreshLock lock(RootBackdropOf(widget_));
        SendToCore(MsgViewChanging, this, 0);
        UpdateShadow(0);
        const float zw = static_cast<float>(widget_->GetWidth()) / static_cast<float>(width_);
        const float zh = static_cast<float>(widget_->GetHeight()) / static_cast<float>(height_);
        float zoom = std::min(1.0f, std::min(zw, zh));
        SetRotation(0.0f, 0);
        const CWidget* parent = widget_->GetParent();
        // Centred for the zoomed size: a 2000 wide canvas at zoom 0.5 covers 1000, so a 1200 wide
        // parent puts its left edge at 600 - 500 = 100. The zoom is sent first because the offset
        // handler keeps whatever size the view has at that moment.
        CPoint position(parent->GetWidth() / 2 - static_cast<int32_t>(std::lround(width_ * zoom * 0.5f)),
                        parent->GetHeight() / 2 - static_cast<int32_t>(std::lround(height_ * zoom * 0.5f)));
        SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
        SendToCore(MsgCanvasOffset, this, PointerToMessageData(&position));
        flip_h_ = 0;
        flip_v_ = 0;
      }
      SendToCore(MsgViewChanging, this, 1);
      widget_->Refresh();
      break;
    }
    case MsgCanvasOffset: {
      CPoint* point = MessageDataToPointer<CPoint>(data);
      if (set) {
        UpdateShadow(0);
        // Moves the view without resizing it: offset 10, 20 with a 300 by 200 view gives 10, 20,
        // 310, 220. KeepViewVisible may then adjust it, so a later get need not return the offset
        // that was set.
        view_ = CRect(point->x, point->y, point->x + view_.Width(), point->y + view_.Height());
        KeepViewVisible();
      } else {
        *point = view_.TopLeft();
      }
      break;
    }
    default:
      break;
  }
  return kResultSuccess;
}

// A case that breaks lets the layer manager see the message as well; a case that returns keeps it
// away.
gResult CCanvas::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgNewCanvas: {
      CProjectInfo* info = MessageDataToPointer<CProjectInfo>(data);
      const gResult result = SetupNewCanvas(info);
      if (result != kResultSuccess) {
        if (CAppBase* app = CAppBase::GetApp()) {
          gCString text;
          app->ShowMessageBox(result, app->GetString(text, kNewCanvasFailedText, 0));
        }
        // Retries with a smaller canvas, overwriting the sender's record. One side over the limit
        // is enough, so 2000 by 500 becomes 800 by 600. At exactly that size neither comparison
        // holds, so a second failure returns its result and the retry cannot repeat itself.
        if ((result == kResultOutOfMemory || result == kResultCreateObject) && (info->width > 800 || info->height > 600)) {
          info->width = 800;
          info->height = 600;
          return SendToCore(MsgNewCanvas, this, data);
        }
        return result;
      }
      const gResult attached = AttachWidget(nullptr);
      if (attached != kResultSuccess) return attached;
      break;
    }
    case MsgSelectTool:
      if (CCanvasCore* core = GetCanvasCore()) current_tool_ = core->GetCurrentTool();
      break;
    case MsgDropTool:
      current_tool_ = nullptr;
      break;
    case MsgPenEvent:
      return OnPenEvent();
    case MsgRefreshCursor: {
      const gResult result = OnRefreshCursor();
      if (result != kResultSuccess) return result;
      break;
    }
    case MsgRedrawCanvas:
      // The count is above zero only while the layer manager handles a dragged property further
      // down, so a redraw sent from inside that call arrives here and takes the following path.
      // Any other redraw ends following and composes all layers again.
      if (following_ > 0) {
        const gResult result = RedrawFollowing();
        if (result != kResultSuccess) return result;
        break;
      }
      EndFollowing();
      if (picture_ && widget_) {
        if (GetRenderer()) {
          const gResult result = RenderLayers(-1, 0);
          if (result != kResultSuccess) return result;
          RedrawView(1);
        }
      }
      break;
    case MsgRenderLayerImage: {
      // The new image is handed over through the record, and no other pointer to it is kept here.
      // On failure the record's image is null, which is the only sign of it, since the result code
      // is not returned.
      CRenderLayerRecord* record = MessageDataToPointer<CRenderLayerRecord>(data);
      record->image = new CImage(width_, height_);
      gResult result = record->image->HasPixels() ? RenderLayerToImage(record->index, record->image, record->with_paper)
                                                  : kResultOutOfMemory;
      if (result == kResultSuccess) {
        MarkAllDirty();
      } else {
        delete record->image;
        record->image = nullptr;
      }
      break;
    }
    case MsgTransformLayer: {
      SendToCore(MsgSetModified, this, 1);
      const gResult result = OpenTransformPanel();
      if (result != kResultSuccess) return result;
      break;
    }
    case MsgDrawCanvasInto: {
      // A pending followed change is settled and the picture completed before resampling, so that
      // the copy shows the finished painting and not a partly updated one. A missing image or
      // picture draws nothing and is no error.
      if (follow_pending_) {
        const gResult settled = SettleFollowing();
        if (settled != kResultSuccess) return settled;
      }
      CImage* image = MessageDataToPointer<CImage>(data);
      if (image && image->HasPixels() && picture_ && picture_->HasPixels()) {
        gResult result = EnsureWholePicture();
        if (result == kResultSuccess) result = ResampleImage(image, picture_, 1);
        if (result != kResultSuccess) return result;
      }
      break;
    }
    default: {
      bool done = false;
      gResult result = OnTracingMessage(id, data, set, &done);
      if (done || result != kResultSuccess) return result;
      result = OnViewMessage(id, data, set);
      if (result != kResultSuccess) return result;
      break;
    }
  }
  // A property a slider drags redraws as it follows.
  const bool follows = set && (id == MsgLayerOpacity || id == MsgLayerVisible || id == MsgLayerBlendModeName ||
                               id == MsgLayerHeightModeName);
  // Raised only around the layer manager's call, where MsgRedrawCanvas tests it. It is a count and
  // not a flag, so a nested property message does not end following for the outer one. Both steps
  // use the same stored condition and therefore cancel out.
  following_ += follows ? 1 : 0;
  const gResult result = layer_manager_.HandleMessage(id, sender, data, set);
  following_ -= follows ? 1 : 0;
  return result;
}
