// The backbone's objects: construction and destruction, the canvas, the tools and the renderer it
// makes, the undo pass-throughs to its journal, and the canvas services the journal asks for.

#include "app/backbone.h"

#include <cstring>

#include "foundation/command_messages.h"
#include "paint/layers/layer.h"
#include "paint/compose/linear_light.h"
#include "platform/app_base.h"
#include "tools/airbrush.h"
#include "tools/crayon.h"
#include "tools/eraser.h"
#include "tools/glitter_gun.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"
#include "tools/paint_roller.h"
#include "tools/paint_tube.h"
#include "tools/pen.h"
#include "tools/pencil.h"
#include "tools/sample_tool.h"
#include "tools/view_tools.h"

namespace {

void ShowCoreMessage(gResult code, const char16_t* text) {
  // Without an application object nothing is shown; callers still return their error code.
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, gCString(text));
}

// The tools CreateCanvas makes, in the order of the tool list.
constexpr int32_t kToolOrder[] = {kToolOilPaint, kToolPencil, kToolCrayon, kToolChalk, kToolPen,
                                  kToolPaletteKnife, kToolEraser, kToolGlitter, kToolTube, kToolMove,
                                  kToolRotate, kToolZoom, kToolSampler, kToolAirbrush, kToolRoller};

}  // namespace

// Null for an id with no tool of its own (the smudge tool) and for an unknown one.
CToolBase* CGSBBackbone::NewToolObject(int32_t id) {
  // A new tool class needs a case here and, to be in the list, its id in kToolOrder. An id in
  // kToolOrder without a case ends no start-up: CreateTool answers null and CreateCanvas goes on
  // to the next id.
  switch (id) {
    case kToolOilPaint: return new COilPaintNew();
    case kToolPencil: return new CPencilNew();
    case kToolCrayon: return new CCrayonNew();
    case kToolChalk: return new CChalkNew();
    case kToolPen: return new CPenNew();
    case kToolPaletteKnife: return new CPaletteKnifeNew();
    case kToolEraser: return new CEraserNew();
    case kToolTube: return new CTubeNew();
    case kToolGlitter: return new CGlitterGun();
    case kToolAirbrush: return new CAirBrushNew();
    case kToolRoller: return new CPaintRoller();
    case kToolSampler: return new CSampleTool();
    case kToolMove: return new CMoveTool();
    case kToolRotate: return new CRotateTool();
    case kToolZoom: return new CZoomTool();
    default: return nullptr;
  }
}

CGSBBackbone::CGSBBackbone() {
  BuildFalloffTable();
  SetCrayonFactory(NewCrayon);
}

CGSBBackbone::~CGSBBackbone() {
  // CreateCanvas gave the canvas a pointer to the eraser, so the canvas goes before the tools it
  // can point at.
  delete canvas_;
  canvas_ = nullptr;
  delete renderer_;
  renderer_ = nullptr;
  // SelectTool takes this pointer from tools_, so it is cleared rather than deleted; the loop
  // below frees the object.
  current_tool_ = nullptr;
  for (int32_t i = 0; i < tools_.GetCount(); ++i) delete tools_[i];
  tools_.Free();
  DeleteSwatches(swatches_);
  recent_files_.Free();
}

gResult CGSBBackbone::CreateCanvas() {
  // The print manager starts before anything is replaced, so its failure leaves the present canvas
  // as it was.
  const gResult printing = print_.Init();
  if (printing != kResultSuccess) return printing;
  if (canvas_) {
    delete canvas_;
    canvas_ = nullptr;
    // canvas_ is already null here, so when the message reaches the core PassOn skips the canvas
    // instead of calling the deleted object.
    SendToCore(MsgSetCanvas, this, 0);
  }
  canvas_ = new CCanvas();
  if (!canvas_) {
    ShowCoreMessage(kResultCreateObject, u"Failed to create the canvas object.");
    return kResultCreateObject;
  }
  const gResult result = canvas_->CreateFlatGrain();
  if (result != kResultSuccess) {
    ShowCoreMessage(result, u"Failed to initialise the canvas object.");
    return result;
  }
  // The new pointer is announced only after its grain set-up succeeded; on the errors above nobody
  // is told of it.
  SendToCore(MsgSetCanvas, this, PointerToMessageData(canvas_));
  for (int32_t id : kToolOrder) {
    CToolBase* tool = CreateTool(id);
    // The canvas shares the list's own eraser instead of getting a second one. tools_ keeps the
    // ownership, and a setting changed on that eraser holds for both uses.
    if (id == kToolEraser && tool) canvas_->SetOtherEndTool(tool);
  }
  // The renderer comes last because CreateRenderer sends a redraw through HandleMessage, which by
  // now finds the finished canvas. Whatever error it returns, running out of memory included, is
  // reported to the caller as kResultCreateObject.
  if (CreateRenderer() != kResultSuccess) {
    ShowCoreMessage(kResultCreateObject, u"Failed to select the standard renderer.");
    return kResultCreateObject;
  }
  // Sockets need no start-up here.
  return kResultSuccess;
}

CToolBase* CGSBBackbone::CreateTool(int32_t id) {
  CToolBase* tool = NewToolObject(id);
  if (!tool) return nullptr;
  tool->SettingsChanged();
  // The list owns the tool only once Append succeeds. After a failure it is deleted here, and the
  // caller gets the same null as for an id without a class.
  if (tools_.Append(tool) != kResultSuccess) {
    delete tool;
    return nullptr;
  }
  return tool;
}

gResult CGSBBackbone::CreateRenderer() {
  delete renderer_;
  renderer_ = new CLM3Renderer();
  if (!renderer_) return kResultOutOfMemory;
  gResult result = renderer_->SetupLights();
  // renderer_ is already set, so the redraw reaches the new renderer as well as the canvas and the
  // current tool. With set 0 PassOn keeps it from the backdrop. The first error among the
  // receivers discards the renderer again.
  if (result == kResultSuccess) result = HandleMessage(MsgRedrawCanvas, this, 0, 0);
  if (result != kResultSuccess) {
    delete renderer_;
    renderer_ = nullptr;
  }
  return result;
}

CToolBase* CGSBBackbone::FindTool(int32_t id) const {
  for (int32_t i = 0; i < tools_.GetCount(); ++i) {
    if (tools_[i] && tools_[i]->GetToolId() == id) return tools_[i];
  }
  return nullptr;
}

// --- Undo pass-throughs.

gResult CGSBBackbone::BeginBlocks(int32_t type, int32_t value) { return undo_.BeginBlocks(type, value); }
gResult CGSBBackbone::EndBlocks() { return undo_.EndBlocks(); }
uint8_t* CGSBBackbone::AddBlock() { return undo_.AddBlock(); }
gResult CGSBBackbone::RecordLayerAdded(int32_t index, int32_t kind) { return undo_.RecordLayerAdded(index, kind); }
gResult CGSBBackbone::RecordLayerInserted(CLayerBase* layer, int32_t index) { return undo_.RecordLayerInserted(layer, index); }
gResult CGSBBackbone::RecordLayerDeleted(CLayerBase* layer, int32_t index, gCProgress* progress) {
  return undo_.RecordLayerDeleted(layer, index, progress);
}
gResult CGSBBackbone::RecordLayerMoved(int32_t from, int32_t to) { return undo_.RecordLayerMoved(from, to); }
gResult CGSBBackbone::RecordLayersMerged(int32_t first, int32_t second, const CLayerList* layers) {
  return undo_.RecordLayersMerged(first, second, layers);
}
gResult CGSBBackbone::RecordLayerPair(int32_t first, int32_t second) { return undo_.RecordLayerPair(first, second); }
gResult CGSBBackbone::RecordFlatten(const CLayerList* layers) { return undo_.RecordFlatten(layers); }
gResult CGSBBackbone::RecordGroupMerged(int32_t head, int32_t end, const CLayerList* layers) {
  return undo_.RecordGroupMerged(head, end, layers);
}
gResult CGSBBackbone::RecordGroupLayers(const CLayerList* layers, int32_t head, const uint8_t* operation) {
  return undo_.RecordGroupLayers(layers, head, operation);
}
gResult CGSBBackbone::RecordGroupDeleted(int32_t head, int32_t end, const CLayerList* layers) {
  return undo_.RecordGroupDeleted(head, end, layers);
}
gResult CGSBBackbone::RecordCanvasResize(const CLayerList* layers, const uint8_t* resize) {
  return undo_.RecordCanvasResize(layers, resize);
}
gResult CGSBBackbone::RecordCanvasResize(const CLayerList* layers, const CResizeRecord& record, gCProgress*) {
  // CResizeRecord has no resolution or unit, so the document's present ones fill the gap. While
  // ResizeCanvasByRecord runs the canvas's resize these are still the old values, as it takes the
  // new ones only afterwards.
  const CCanvasResizeRecord canvas{record.width,  record.height,   project_.resolution, project_.unit,
                                   record.mode,   record.offset_x, record.offset_y,     record.interpolation};
  uint8_t resize[kUndoResizeRecordSize];
  // The record travels as raw bytes and ResizeCanvas copies it back the same way. The size check
  // in the header notices a field added or dropped, but not two fields of one size that change
  // places.
  std::memcpy(resize, &canvas, sizeof canvas);
  return undo_.RecordCanvasResize(layers, resize);
}
gResult CGSBBackbone::RecordLayerDuplicated(int32_t source, int32_t copy) { return undo_.RecordLayerDuplicated(source, copy); }
static_assert(kLayerOperationRecordSize == kUndoOperationRecordSize, "paint and the journal agree on the size");

gResult CGSBBackbone::RecordAllLayers(const CLayerList* layers, const uint8_t* operation) {
  return undo_.RecordAllLayers(layers, operation);
}
gResult CGSBBackbone::RecordLayerStates(int32_t index, const CLayerList* layers) { return undo_.RecordLayerStates(index, layers); }
gResult CGSBBackbone::PrepareLayerStates(int32_t index, const CLayerList* layers) {
  return undo_.PrepareLayerStates(index, layers);
}

// --- The journal's canvas.

void CGSBBackbone::InvalidateLayerRect(int32_t index, const CRect& rect) {
  if (!canvas_) return;
  // Only a CLayer collects dirty rectangles. For another kind of layer, or a null one, the cast
  // gives null and just the canvas is invalidated.
  if (auto* layer = dynamic_cast<CLayer*>(canvas_->GetLayer(index))) layer->AddDirtyRect(rect);
  canvas_->InvalidateLayerRect(rect, 0);
}

void CGSBBackbone::RefreshView() {
  if (canvas_) canvas_->RedrawView(1);
}

gResult CGSBBackbone::SetCanvasSize(int32_t width, int32_t height) {
  if (!canvas_) return kResultBadParameter;
  gResult result = canvas_->SetSize(width, height);
  if (result == kResultSuccess) result = canvas_->GetLayerManager().PrepareScratchLayer(width, height);
  // The size for new layers and the sides in project_ change only when both the canvas and the
  // scratch layer have taken the new size.
  if (result != kResultSuccess) return result;
  canvas_->GetLayerManager().SetLayerSize(width, height);
  project_.width = width;
  project_.height = height;
  return kResultSuccess;
}

// Drops the resolution and the unit and keeps the rest in order: {800, 600, 72, 0, 1, 10, 20, 1}
// becomes {800, 600, 1, 10, 20, 1}. The values are matched by position, so a reordered
// CResizeRecord needs a change here too.
CResizeRecord CellResize(const CCanvasResizeRecord& record) {
  return CResizeRecord{record.width, record.height, record.mode, record.offset_x, record.offset_y, record.interpolation};
}

gResult CGSBBackbone::ResizeCanvas(const uint8_t* resize) {
  if (!canvas_ || !resize) return kResultBadParameter;
  CCanvasResizeRecord canvas;
  std::memcpy(&canvas, resize, sizeof canvas);
  CResizeRecord record = CellResize(canvas);
  // A redo repeats a resize the journal already holds, so false keeps it from being recorded
  // again. ResizeCanvasByRecord passes true for a resize the user asks for.
  const gResult result = canvas_->ResizeWithProgress(record, false);
  if (result != kResultSuccess) return result;
  project_.width = record.width;
  project_.height = record.height;
  return kResultSuccess;
}
