// The core's message handler: its own part of each message, then the message passed on to the
// canvas, the renderer, the current tool and (a set) the backdrop. The rows that stop return
// without passing on.

#include <algorithm>
#include <cmath>

#include "app/backbone.h"
#include "app/project_file.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_ref.h"
#include "foundation/math_tables.h"
#include "foundation/stream.h"
#include "paint/canvas/canvas_info.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "platform/app_base.h"
#include "platform/pen_input.h"
#include "tools/frisket_widget.h"
#include "tools/view_tools.h"

namespace {

template <class T>
T* At(int64_t data) {
  // The message id decides T, so a sender has to pass a pointer to exactly the type its case
  // names.
  return MessageDataToPointer<T>(data);
}

// Set: the value at `data` becomes the field; query: the field is written there. Null data does
// neither.
template <class T>
void SetOrGet(T& field, int64_t data, int32_t set) {
  T* at = At<T>(data);
  if (!at) return;
  if (set) {
    field = *at;
  } else {
    *at = field;
  }
}

float ClampResolution(float resolution) {
  // NaN fails the first comparison and becomes the lowest.
  if (!(resolution >= kMinResolution)) resolution = kMinResolution;
  // 5 becomes 10, 9000 becomes 6000 and 300 stays as it is.
  return std::min(resolution, kMaxResolution);
}

constexpr uint32_t kResizeFailedString = 3000000306u;

int32_t ClampSide(int32_t side) { return std::clamp(side, kMinCanvasSide, kMaxCanvasSide); }

bool IsQuitting() {
  CAppBase* app = CAppBase::GetApp();
  // Without an application object the core counts as running, and messages are passed on.
  return app && app->IsQuitting();
}

// Adding and removing both trim this way, so a path with a trailing newline and the same path
// without one match the same entry.
gCString TrimmedPath(const gCString& path) { return path.Trimmed(gCString(u"\t \n\r")); }

}  // namespace

gResult CGSBBackbone::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  bool stop = false;
  // Cases below call HandleMessage again for a second message, with the core as sender. That inner
  // message runs its whole course, pass-on included, before the outer one is passed on.
  const gResult result = OnCoreMessage(id, sender, data, set, &stop);
  if (stop || result != kResultSuccess) return result;
  return PassOn(id, sender, data, set);
}

gResult CGSBBackbone::PassOn(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  // While the application quits the core's own part has still been done; only the other receivers
  // are left out.
  if (IsQuitting()) return kResultSuccess;
  gResult result = kResultSuccess;
  if (canvas_) {
    result = canvas_->HandleMessage(id, sender, data, set);
    if (result != kResultSuccess) return result;
  }
  if (renderer_) {
    result = renderer_->HandleMessage(id, sender, data, set);
    if (result != kResultSuccess) return result;
  }
  if (current_tool_) {
    result = current_tool_->HandleMessage(id, sender, data, set);
    if (result != kResultSuccess) return result;
  }
  // The picture shows the layer the view tools point at through the transform record.
  if (renderer_ && set && (id == MsgToolSetting || id == MsgResetTool)) renderer_->view_state = GetTransformTarget();
  // Queries end here: their answer is written through the data pointer, and the backdrop is not
  // asked.
  return set ? SendToBackdrop(id, sender, data) : kResultSuccess;
}

gResult CGSBBackbone::OnCoreMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set, bool* stop) {
  switch (id) {
    // --- Document and view.
    case MsgColourChanged:
      // Stored before the pass-on, so a receiver that asks the core for the colour while it
      // handles this message gets the new one.
      colour_ = static_cast<uint32_t>(data);
      return kResultSuccess;
    case MsgCoreStart:
      return CreateCanvas();
    case MsgNewCanvas:
      return NewCanvas(At<CProjectInfo>(data));
    case MsgSaveProject:
    case MsgOpenProject: {
      CProjectInfo* info = At<CProjectInfo>(data);
      const gResult result = id == MsgSaveProject ? SaveProject(info) : OpenProject(info);
      if (result != kResultSuccess) return result;
      // The flag travels as a pointer to a local. MsgModifiedFlag copies the value and stops in
      // the core, so the pointer is not used after this call. A failed save or open has returned
      // above with the flag as it was.
      int32_t clean = 0;
      HandleMessage(MsgModifiedFlag, this, PointerToMessageData(&clean), 1);
      SendToBackdrop(MsgUpdateTitle, this, 0);
      return kResultSuccess;
    }
    case MsgExportPicture:
      return ExportPicture(At<gCFRef>(data), canvas_);
    case MsgPrint:
      // Only data 0 prints here; with another value the message just travels on.
      return data == 0 ? PrintPicture() : kResultSuccess;
    case MsgGetProjectInfo:
      if (set) {
        *stop = true;
      } else if (CProjectInfo** out = At<CProjectInfo*>(data)) {
        *out = &project_;
      }
      return kResultSuccess;
    case MsgUndo:
    case MsgRedo:
      // 1 steps back and 0 steps forward. The modified mark that follows is a message of its own
      // which ends in the core, while the undo or redo itself goes on to the canvas and the
      // others.
      undo_.Step(id == MsgUndo ? 1 : 0);
      HandleMessage(MsgSetModified, this, 0, 1);
      return kResultSuccess;
    case MsgSetModified:
      // The data is ignored, so senders that pass 0 and senders that pass 1 both raise the flag.
      // Lowering it takes MsgModifiedFlag with a pointer to 0.
      if (set) project_.modified = 1;
      *stop = true;
      return kResultSuccess;
    case MsgModifiedFlag:
      SetOrGet(project_.modified, data, set);
      *stop = true;
      return kResultSuccess;
    case MsgSetTracingImage:
    case MsgTracingMode:
      HandleMessage(MsgSetModified, this, 0, 1);
      return kResultSuccess;
    case MsgLayerPaperSettings:
      *stop = true;
      // Stopped because LayerPaperSettings hands the message to the one layer it concerns; passing
      // it on would deliver it again.
      return LayerPaperSettings(sender, data, set);
    case MsgResizeCanvas:
      return ResizeCanvasByRecord(At<CCanvasResizeRecord>(data));
    case MsgResolution:
      if (float* value = At<float>(data)) {
        if (set) {
          SendToCore(MsgSetModified, this, 1);
          project_.resolution = ClampResolution(*value);
        } else {
          *value = project_.resolution;
        }
      }
      return kResultSuccess;
    case MsgUnit:
      if (int32_t* value = At<int32_t>(data)) {
        if (set) {
          SendToCore(MsgSetModified, this, 1);
          project_.unit = *value;
        } else {
          *value = project_.unit;
        }
      }
      return kResultSuccess;
    case MsgTabletCursorMode:
      SetOrGet(gTabletCursorMode, data, set);
      return kResultSuccess;
    case MsgPaintValue:
      SetOrGet(paint_value_, data, set);
      return kResultSuccess;
    case MsgPressureBias:
      if (float* value = At<float>(data)) {
        if (set) {
          // std::clamp would let a NaN through, since its comparisons fail, so a value that is not
          // finite becomes 0 first. 1.7 gives 1 and -0.2 gives 0, but infinity gives 0, not 1.
          gPressureBias = std::isfinite(*value) ? std::clamp(*value, 0.0f, 1.0f) : 0.0f;
        } else {
          *value = gPressureBias;
        }
      }
      return kResultSuccess;

    // --- Tools.
    case MsgSelectTool:
      return SelectTool(static_cast<int32_t>(data), stop);
    case MsgDropTool:
      // Only the pointer is cleared; the tool stays in tools_ and can be selected again. As the
      // message is passed on after this, the dropped tool does not receive it.
      current_tool_ = nullptr;
      return kResultSuccess;
    case MsgGetToolId:
      if (!set) {
        if (int32_t* out = At<int32_t>(data)) *out = current_tool_ ? current_tool_->GetToolId() : 0;
      }
      return kResultSuccess;
    case MsgStrokeDone:
      // Cleaning means giving the tool the core's colour again. It is sent to the tool directly,
      // so the canvas, the renderer and the backdrop do not take it for a colour change.
      if (current_tool_ && current_tool_->GetAutoClean()) current_tool_->HandleMessage(MsgColourChanged, this, colour_, 1);
      HandleMessage(MsgSetModified, this, 0, 1);
      return kResultSuccess;
    case MsgToolAutoClean:
      if (current_tool_) {
        if (int32_t* value = At<int32_t>(data)) {
          if (set) {
            current_tool_->SetAutoClean(*value);
          } else {
            *value = current_tool_->GetAutoClean();
          }
        }
      }
      return kResultSuccess;
    case MsgCleanBrush:
      // Without a tool the message still goes on to the other receivers. With one it ends here,
      // and the tool's answer to the colour is the result.
      if (!current_tool_) return kResultSuccess;
      *stop = true;
      return current_tool_->HandleMessage(MsgColourChanged, this, colour_, 1);
    case MsgGetColour:
      if (!set) {
        if (uint32_t* out = At<uint32_t>(data)) *out = colour_;
      }
      return kResultSuccess;
    case MsgToolValue2:
      if (current_tool_) {
        if (float* value = At<float>(data)) {
          if (set) {
            current_tool_->SetPressureLevel(*value);
          } else {
            *value = current_tool_->GetPressureLevel();
          }
        }
      }
      return kResultSuccess;
    case MsgGetToolList:
      if (set) {
        *stop = true;
      } else if (CToolList** out = At<CToolList*>(data)) {
        *out = &tools_;
      }
      return kResultSuccess;
    case MsgResetTool:
      // The tool then sees the message a second time as it passes on.
      if (current_tool_) current_tool_->HandleMessage(MsgResetTool, this, 0, 1);
      return kResultSuccess;
    case MsgToolCanClean:
      if (set) {
        *stop = true;
      } else if (current_tool_) {
        if (int32_t* out = At<int32_t>(data)) *out = current_tool_->CanClean();
      }
      return kResultSuccess;

    // --- Swatches and undo.
    case MsgSaveSwatches:
      *stop = true;
      return ExportSwatchFile(swatches_, At<gCStream>(data));
    case MsgLoadSwatches:
      *stop = true;
      return ImportSwatchFile(At<gCStream>(data), swatches_);
    case MsgSwatch:
      return set ? SetSwatch(At<CSwatchRecord>(data)) : GetSwatch(At<CSwatchRecord>(data));
    case MsgGetSwatchCount:
      if (!set) {
        if (int32_t* out = At<int32_t>(data)) *out = swatches_.GetCount();
      }
      return kResultSuccess;
    case MsgGetUsedSwatchCount:
      if (!set) {
        if (int32_t* out = At<int32_t>(data)) {
          *out = 0;
          // White counts as unused, as does a null entry: a list of red, white and null answers 1.
          // GetSwatch gives the same white for a missing entry.
          for (int32_t i = 0; i < swatches_.GetCount(); ++i) *out += swatches_[i] && swatches_[i]->colour != 0xFFFFFFu ? 1 : 0;
        }
      }
      return kResultSuccess;
    case MsgRemoveSwatch:
      RemoveSwatch(data);
      SendToCore(MsgSetModified, this, 1);
      return kResultSuccess;
    case MsgPaperTextureAdded:
      // A layer read aside by an open keeps its texture until the layer joins the stack.
      *stop = staging_ != 0;
      return kResultSuccess;
    // --- Stencil changes, recorded before they happen; the message goes on to the others.
    case MsgUndoRecordStencil:
    case MsgUndoRecordStencilDelete:
      undo_.RecordStencils(At<CFrisketWidget>(data), id == MsgUndoRecordStencilDelete ? 1 : 0);
      return kResultSuccess;
    case MsgUndoRecordStencilAdd:
      undo_.RecordStencilAdded(At<CFrisketWidget>(data));
      return kResultSuccess;
    case MsgUndoRecordStencilId:
      // Here the stencil is the sender and the data is a number, whereas in the cases above the
      // data points to the stencil. A sender of another class arrives at the journal as null.
      undo_.RecordStencilId(dynamic_cast<CFrisketWidget*>(sender), static_cast<int32_t>(data));
      return kResultSuccess;
    case MsgCanUndo:
    case MsgCanRedo:
      if (int32_t* out = At<int32_t>(data)) *out = (id == MsgCanUndo ? undo_.CanUndo() : undo_.CanRedo()) ? 1 : 0;
      return kResultSuccess;

    // --- Recent files.
    case MsgAddRecentFile:
      if (const gCString* path = At<gCString>(data)) AddRecentFile(*path);
      return kResultSuccess;
    case MsgRemoveRecentFile:
      if (const gCString* path = At<gCString>(data)) RemoveRecentFile(*path);
      return kResultSuccess;
    case MsgGetRecentCount:
      if (!set) {
        if (int32_t* out = At<int32_t>(data)) *out = recent_files_.GetCount();
      }
      return kResultSuccess;
    case MsgGetRecentFile:
      if (CRecentFileRecord* record = At<CRecentFileRecord>(data)) {
        const bool inside = record->index >= 0 && record->index < recent_files_.GetCount();
        // An index outside the list is no error: the text is overwritten with an empty one, so the
        // caller is not left with the text of an earlier query.
        record->text = inside ? recent_files_[record->index] : gCString();
      }
      return kResultSuccess;
    case MsgRecentLimit:
      if (int32_t* value = At<int32_t>(data)) {
        if (set) {
          // -3 becomes 0 and 250 becomes 100. The list is cut at once, so a lower limit does not
          // wait for the next added file.
          recent_limit_ = std::clamp(*value, 0, kMaxRecentLimit);
          CutRecentFiles();
        } else {
          *value = recent_limit_;
        }
      }
      return kResultSuccess;
    case MsgClearRecentFiles:
      recent_files_.Free();
      return kResultSuccess;
    default:
      // Ids without a case are offered to the update service's part. An error from it ends the
      // message; otherwise it is passed on, as stop stays false.
      return OnUpdateMessage(id, data);
  }
}

gResult CGSBBackbone::NewCanvas(CProjectInfo* info) {
  if (!info) return kResultBadParameter;
  if (renderer_) renderer_->relief_on = 1;
  // A side the project reader refuses would make a painting that can be saved but never opened.
  info->width = ClampSide(info->width);
  // The clamped values go back into the caller's record, so the receivers see them when
  // MsgNewCanvas is passed on: a request for 20 by 40000 arrives as 50 by 32000.
  info->height = ClampSide(info->height);
  info->resolution = ClampResolution(info->resolution);
  project_.width = info->width;
  project_.height = info->height;
  // The caller may pass the core's own record, which MsgGetProjectInfo hands out. Name and file
  // are then in place already, and TakeResolution and TakeUnit find no difference and announce
  // nothing.
  if (info != &project_) {
    project_.name = info->name;
    project_.file_ref = info->file_ref;
  }
  TakeResolution(info->resolution);
  TakeUnit(info->unit);
  for (int32_t i = 0; i < tools_.GetCount(); ++i) {
    if (tools_[i]) tools_[i]->ResetStrokeCount();
  }
  // The core passes itself as the CUndoCanvas the journal works on. An error here also keeps
  // MsgNewCanvas from being passed on, so the canvas does not see it.
  const gResult result = undo_.Init(info->width, info->height, this);
  if (result != kResultSuccess) return result;
  HandleMessage(MsgCleanBrush, this, 0, 1);
  // Cleared after TakeResolution and TakeUnit, because the handlers of the messages they send mark
  // the painting as modified.
  int32_t clean = 0;
  HandleMessage(MsgModifiedFlag, this, PointerToMessageData(&clean), 1);
  SendToBackdrop(MsgUpdateTitle, this, 0);
  return kResultSuccess;
}

void CGSBBackbone::TakeResolution(float resolution) {
  // An unchanged value sends nothing, which also spares the painting a modified mark.
  if (resolution == project_.resolution) return;
  SendToCore(MsgResolution, this, PointerToMessageData(&resolution));
  project_.resolution = resolution;
}

void CGSBBackbone::TakeUnit(int32_t unit) {
  if (unit == project_.unit) return;
  SendToCore(MsgUnit, this, PointerToMessageData(&unit));
  project_.unit = unit;
}

gResult CGSBBackbone::SelectTool(int32_t id, bool* stop) {
  CPenSample sample;
  sample.Set(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  // Read before current_tool_ is replaced, so the new tool carries on from the last pen sample of
  // the old one. The sample set above serves when no tool was in the hand.
  if (current_tool_) sample = current_tool_->GetLastPenSample();
  current_tool_ = FindTool(id);
  if (!current_tool_) {
    if (CAppBase* app = CAppBase::GetApp()) {
      app->ShowMessageBox(kResultCreateObject, gCString(u"Backbone failed to pick up the requested tool."));
    }
    *stop = true;
    // The failure has been shown to the user, so the sender gets success, and stop keeps the
    // others from hearing of a tool that was not found. The core is left without a current tool.
    return kResultSuccess;
  }
  current_tool_->TakeLastPenSample(sample);
  return kResultSuccess;
}

gResult CGSBBackbone::LayerPaperSettings(gCCmdTarget* sender, int64_t index, int32_t set) {
  if (!canvas_) return kResultSuccess;
  CLayerManager& layers = canvas_->GetLayerManager();
  // A query that finds no paper says so, so that no stale record is shown or applied.
  const gResult none = set ? kResultSuccess : kResultBadParameter;
  // A negative index means the current layer, first brought into range: with 4 layers a current
  // index of 7 becomes 3 and -1 becomes 0. The empty stack is ruled out before that, since the
  // clamp's upper bound would be -1, below its lower one.
  if (index < 0) {
    if (layers.GetCount() == 0) return none;
    layers.SetCurrentIndex(std::clamp(layers.GetCurrentIndex(), 0, layers.GetCount() - 1));
    index = layers.GetCurrentIndex();
  }
  if (index >= layers.GetCount()) return none;
  CLayerBase* layer = layers.GetLayer(static_cast<int32_t>(index));
  // A set may go to any kind of layer, a query only to a CLayer.
  if (!layer || (!set && !dynamic_cast<CLayer*>(layer))) return none;
  if (set) canvas_->SetCurrentLayerIndex(static_cast<int32_t>(index));
  // The layer receives the index worked out above, not the negative one the caller may have sent.
  return layer->HandleMessage(MsgLayerPaperSettings, sender, index, set ? 1 : 0);
}

gResult CGSBBackbone::ResizeCanvasByRecord(CCanvasResizeRecord* record) {
  if (!record || !canvas_) return kResultSuccess;
  // A size the project reader refuses changes nothing.
  if (record->width < kMinCanvasSide || record->width > kMaxCanvasSide || record->height < kMinCanvasSide ||
      record->height > kMaxCanvasSide) {
    return kResultBadParameter;
  }
  SendToBackdrop(MsgLayersChanged, this, 0);
  CResizeRecord resize = CellResize(*record);
  // Segment and position together mark where the journal stands. Compared after a failure, they
  // tell whether the resize got as far as writing its record.
  const int32_t segment = undo_.GetSegment();
  const int64_t position = undo_.GetPosition();
  gResult result = canvas_->ResizeWithProgress(resize, true);
  if (result == kResultSuccess) {
    project_.width = record->width;
    project_.height = record->height;
    record->resolution = ClampResolution(record->resolution);
    TakeResolution(record->resolution);
    TakeUnit(record->unit);
    // The journal follows once the canvas has its new size. A failure here takes the same way back
    // as a failed canvas resize.
    result = undo_.Resize(record->width, record->height);
  }
  if (result != kResultSuccess) {
    if (CAppBase* app = CAppBase::GetApp()) {
      gCString text;
      app->ShowMessageBox(result, app->GetString(text, kResizeFailedString, 0));
    }
    // Back by the resize's own record only: when none was written, a step back would undo the
    // user's previous change instead.
    if (undo_.GetSegment() != segment || undo_.GetPosition() != position) undo_.Step(1);
    // Sent after the step back, so the backdrop gets the sides now in force and not the ones asked
    // for. The returned error stops the pass-on, so these direct messages are what the backdrop
    // learns of the outcome.
    SendToBackdrop(MsgNewCanvas, this, PointerToMessageData(&project_));
    SendToBackdrop(MsgViewChanging, this, 1);
    return result;
  }
  // Sent straight to the backdrop. Through the core the same id would run NewCanvas, which sets up
  // the journal anew and clears the modified flag.
  SendToBackdrop(MsgNewCanvas, this, PointerToMessageData(&project_));
  SendToBackdrop(MsgRefreshStencils, this, 0);
  SendToCore(MsgSetModified, this, 1);
  return kResultSuccess;
}

gResult CGSBBackbone::PrintPicture() {
  if (!canvas_ || !canvas_->GetPictureAsIs()) return kResultSuccess;
  // A picture that cannot be made whole is not printed in part.
  if (const gResult made = canvas_->EnsureWholePicture(); made != kResultSuccess) return made;
  print_.SetResolution(project_.resolution);
  // The picture is fetched again instead of kept from the first test, because EnsureWholePicture
  // has worked on it in between.
  return print_.Print(canvas_->GetPictureAsIs(), project_.name);
}

// --- Swatches.

gResult CGSBBackbone::SetSwatch(CSwatchRecord* record) {
  if (!record || record->index < -1) return kResultSuccess;
  // Fills the gap up to the wanted index: with 2 swatches and index 4, three are added and the
  // loop ends at a count of 5. Index -1 skips it and appends one swatch below.
  while (record->index >= swatches_.GetCount()) {
    auto* swatch = new CSwatchInfo();
    if (!swatch) return kResultCreateObject;
    if (swatches_.Append(swatch) != kResultSuccess) {
      delete swatch;
      return kResultCreateObject;
    }
  }
  if (record->index == -1) {
    auto* swatch = new CSwatchInfo();
    if (!swatch) return kResultCreateObject;
    if (swatches_.Append(swatch) != kResultSuccess) {
      delete swatch;
      return kResultCreateObject;
    }
    // Tells the caller which number the appended swatch received: 2 when the list held two before.
    record->index = swatches_.GetCount() - 1;
  }
  CSwatchInfo*& entry = swatches_[record->index];
  if (!entry) {
    entry = new CSwatchInfo();
    if (!entry) return kResultCreateObject;
  }
  entry->colour = record->colour;
  entry->name = record->name;
  SendToCore(MsgSetModified, this, 1);
  return kResultSuccess;
}

gResult CGSBBackbone::GetSwatch(CSwatchRecord* record) const {
  if (!record) return kResultSuccess;
  const bool inside = record->index >= 0 && record->index < swatches_.GetCount() && swatches_[record->index];
  record->colour = inside ? swatches_[record->index]->colour : 0xFFFFFFu;
  // The name of a missing swatch is the same "%%" mark that IsMissingText looks for.
  record->name = inside ? swatches_[record->index]->name : gCString(u"%%");
  return kResultSuccess;
}

void CGSBBackbone::RemoveSwatch(int64_t index) {
  // -1 removes every swatch. Other values are checked at their full 64 bits before the cast, so a
  // large one cannot wrap round to a valid index.
  if (index == -1) {
    DeleteSwatches(swatches_);
  } else if (index >= 0 && index < swatches_.GetCount()) {
    delete swatches_[static_cast<int32_t>(index)];
    // Later swatches move down by one, so numbers a caller kept for them no longer fit.
    swatches_.RemoveAt(static_cast<int32_t>(index));
  }
}

// --- Recent files.

void CGSBBackbone::AddRecentFile(const gCString& path) {
  if (recent_files_.InsertAt(0, TrimmedPath(path)) != kResultSuccess) return;
  const gCString first = recent_files_[0];
  // The new path already stands at 0, so the search for older copies ends at 1. Adding B to a, b,
  // c gives B, a, b, c and then B, a, c. Going backwards keeps the indexes still to be visited
  // valid after a removal.
  for (int32_t i = recent_files_.GetCount() - 1; i >= 1; --i) {
    const gCString& entry = recent_files_[i];
    if (entry.IsEmpty() || first.IsEmpty() || entry.CompareNoCase(first) == 0) recent_files_.RemoveAt(i);
  }
  CutRecentFiles();
}

void CGSBBackbone::RemoveRecentFile(const gCString& path) {
  const gCString trimmed = TrimmedPath(path);
  for (int32_t i = recent_files_.GetCount() - 1; i >= 0; --i) {
    const gCString& entry = recent_files_[i];
    if (entry.IsEmpty() || trimmed.IsEmpty() || entry.CompareNoCase(trimmed) == 0) recent_files_.RemoveAt(i);
  }
}

// The oldest entries are at the end, as AddRecentFile inserts at the front. A limit of 0 empties
// the list.
void CGSBBackbone::CutRecentFiles() {
  while (recent_files_.GetCount() > recent_limit_) recent_files_.RemoveAt(recent_files_.GetCount() - 1);
}
