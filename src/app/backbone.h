#pragma once
// CGSBBackbone: the application's core. It owns the open painting (the canvas with its layer
// stack, its description and modified flag), the tools and the tool in the hand, the renderer,
// the undo journal, the print manager, the swatches and the recent-file list, and keeps the
// current colour and paint value. The application registers it as the core target: every command and query sent to the
// core lands in HandleMessage (backbone_commands.cpp), which does the core's own part first and
// then passes the message on to the canvas, the renderer, the current tool and the backdrop. The
// paint engine and the tools reach its other services through the interfaces they declare for it
// (paint/layers/layer_undo.h, paint/canvas/canvas.h); the journal reaches the canvas through CUndoCanvas.
//
// backbone.cpp: construction, the canvas, tools and renderer, the undo pass-throughs;
// backbone_commands.cpp: the messages; project_file_*.cpp: saving and opening ".ptg" files.

#include <cstdint>

#include "app/print_manager.h"
#include "app/project_info.h"
#include "app/swatches.h"
#include "app/undo_manager.h"
#include "app/update_transfers.h"
#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_undo.h"
#include "paint/compose/renderer.h"
#include "tools/tool_base.h"

class gCProgress;
class gCStream;

// The tool list MsgGetToolList answers.
using CToolList = CArrayT<CToolBase*>;

// MsgGetRecentFile's record.
struct CRecentFileRecord {
  int32_t index = 0;
  gCString text;
};

// MsgResizeCanvas's record: the new size, resolution and unit, then how the cells follow.
struct CCanvasResizeRecord {
  int32_t width = 0;
  int32_t height = 0;
  float resolution = 72.0f;
  int32_t unit = 0;
  int32_t mode = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t interpolation = 1;
};
// The journal keeps this record as its 32 bytes, in the order above.
static_assert(sizeof(CCanvasResizeRecord) == kUndoResizeRecordSize);
// How the cells follow the record's resize.
CResizeRecord CellResize(const CCanvasResizeRecord& record);

// The sides a painting may have: what the project reader accepts.
inline constexpr int32_t kMinCanvasSide = 50;
inline constexpr int32_t kMaxCanvasSide = 32000;
inline constexpr float kMinResolution = 10.0f;
inline constexpr float kMaxResolution = 6000.0f;
inline constexpr int32_t kDefaultRecentLimit = 5;
inline constexpr int32_t kMaxRecentLimit = 100;

class CGSBBackbone : public gCCmdTarget, public CLayerUndo, public CCanvasCore, public CUndoCanvas {
 public:
  CGSBBackbone();
  CGSBBackbone(const CGSBBackbone&) = delete;
  CGSBBackbone& operator=(const CGSBBackbone&) = delete;
  // The canvas, the renderer, the tools, the swatches and the recent files, in that order.
  ~CGSBBackbone() override;

  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // The print manager's start, then the canvas, the tools and the renderer (once, on MsgCoreStart).
  // 0; kResultCreateObject when the canvas cannot be made or the renderer not set up; the canvas's
  // set-up error.
  virtual gResult CreateCanvas();
  // A new tool of the id, appended to the tool list; null for an id no class is built for.
  virtual CToolBase* CreateTool(int32_t id);
  // A new tool of the id outside the list (the caller owns it), or null.
  static CToolBase* NewToolObject(int32_t id);
  // A new renderer with its lights, redrawing the canvas; on failure the field is null. 0,
  // kResultOutOfMemory, or the lights' or the redraw's error.
  virtual gResult CreateRenderer();
  // The first tool of the list with the id, or null.
  CToolBase* FindTool(int32_t id) const override;

  // --- The canvas's core services.
  CLM3Renderer* GetRenderer() override { return renderer_; }
  CToolBase* GetCurrentTool() override { return current_tool_; }
  gResult GetColour(uint32_t* colour) override {
    *colour = colour_;
    return kResultSuccess;
  }
  float GetPaintValue() override { return paint_value_; }
  // Stores both; sends nothing.
  void SetColour(uint32_t colour, float value) override {
    colour_ = colour;
    paint_value_ = value;
  }
  void SetCurrentTool(CToolBase* tool) { current_tool_ = tool; }

  // --- Undo pass-throughs: each calls the journal's operation of the same name.
  gResult BeginBlocks(int32_t type, int32_t value) override;
  gResult EndBlocks() override;
  uint8_t* AddBlock() override;
  gResult RecordLayerAdded(int32_t index, int32_t kind) override;
  virtual gResult RecordLayerInserted(CLayerBase* layer, int32_t index);
  gResult RecordLayerDeleted(CLayerBase* layer, int32_t index, gCProgress* progress) override;
  gResult RecordLayerMoved(int32_t from, int32_t to) override;
  gResult RecordLayersMerged(int32_t first, int32_t second, const CLayerList* layers) override;
  virtual gResult RecordLayerPair(int32_t first, int32_t second);
  gResult RecordFlatten(const CLayerList* layers) override;
  gResult RecordGroupMerged(int32_t head, int32_t end, const CLayerList* layers) override;
  virtual gResult RecordGroupLayers(const CLayerList* layers, int32_t head, const uint8_t* operation);
  gResult RecordGroupDeleted(int32_t head, int32_t end, const CLayerList* layers) override;
  virtual gResult RecordCanvasResize(const CLayerList* layers, const uint8_t* resize);
  // The canvas's resize, as the journal's 32-byte record with the document's resolution and unit.
  gResult RecordCanvasResize(const CLayerList* layers, const CResizeRecord& record, gCProgress* progress) override;
  gResult RecordLayerDuplicated(int32_t source, int32_t copy) override;
  virtual gResult RecordAllLayers(const CLayerList* layers, const uint8_t* operation);
  gResult RecordLayerStates(int32_t index, const CLayerList* layers) override;
  gResult PrepareLayerStates(int32_t index, const CLayerList* layers) override;

  // --- What the journal needs of the canvas.
  CLayerManager* GetLayerManager() override { return canvas_ ? &canvas_->GetLayerManager() : nullptr; }
  int32_t GetCanvasWidth() const override { return canvas_ ? canvas_->GetWidth() : 0; }
  int32_t GetCanvasHeight() const override { return canvas_ ? canvas_->GetHeight() : 0; }
  void InvalidateLayerRect(int32_t index, const CRect& rect) override;
  void RefreshView() override;
  // For an undone resize: the canvas's pictures and the size of new layers (the journal sizes the
  // layers it reads back); for a redone one: the resize by the 32-byte record, without a record.
  gResult SetCanvasSize(int32_t width, int32_t height) override;
  gResult ResizeCanvas(const uint8_t* resize) override;

  // --- Project files (project_file_write.cpp, project_file_read.cpp).
  // Writes the painting into the record's file (asking for one when it is empty) through a
  // temporary file that takes the old file's place only when it is whole; the core takes the
  // record's name and file only then. 0 (also without a canvas, nothing written), 2 cancelled,
  // or the first error, the old file and the core's name and file as they were.
  virtual gResult SaveProject(CProjectInfo* info);
  // Reads the record's file (asking for one when it is empty). The whole file is read and checked
  // before anything changes; a file that is refused leaves the open painting, its history, name,
  // file and modified flag as they were. 0, or kResultGenericFailure / kResultFileNotFound /
  // kResultFileOpen when the file does not open, kResultInvalidFile for a file that is not a
  // project file or is damaged, kResultReadWrite for a cut one, kResultOutOfMemory.
  virtual gResult OpenProject(CProjectInfo* info);

  // --- Swatches.
  gResult SetSwatch(CSwatchRecord* record);
  gResult GetSwatch(CSwatchRecord* record) const;

  // --- Read access.
  CCanvas* GetCanvas() const { return canvas_; }
  const CProjectInfo& GetProjectInfo() const { return project_; }
  CProjectInfo& GetProjectInfo() { return project_; }
  const CToolList& GetTools() const { return tools_; }
  const CSwatchList& GetSwatches() const { return swatches_; }
  CSwatchList& GetSwatches() { return swatches_; }
  CGSBUndoManager& GetUndoManager() { return undo_; }
  CGSBPrintManager& GetPrintManager() { return print_; }
  const CArrayT<gCString>& GetRecentFiles() const { return recent_files_; }
  int32_t GetRecentLimit() const { return recent_limit_; }
  CLMUTransferManager& GetTransferManager() { return transfers_; }

  // --- The update service (backbone_update.cpp).
  // Starts the update check unless one runs; the version strings' failure.
  gResult RequestNews();

 protected:
  // The core's own part of a message; `stop` when it is not passed on.
  gResult OnCoreMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set, bool* stop);
  // The canvas, the renderer, the current tool, then (a set) the backdrop: the first non-zero.
  gResult PassOn(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set);
  gResult NewCanvas(CProjectInfo* info);
  gResult SelectTool(int32_t id, bool* stop);
  gResult LayerPaperSettings(gCCmdTarget* sender, int64_t index, int32_t set);
  gResult ResizeCanvasByRecord(CCanvasResizeRecord* record);
  // The composed picture on one page at the document's resolution; without a picture nothing.
  gResult PrintPicture();
  // Announces a resolution or unit change through the core, then stores it.
  void TakeResolution(float resolution);
  void TakeUnit(int32_t unit);
  // The core's part of the update service's messages.
  gResult OnUpdateMessage(uint32_t id, int64_t data);
  void AddRecentFile(const gCString& path);
  void RemoveRecentFile(const gCString& path);
  void CutRecentFiles();
  void RemoveSwatch(int64_t index);
  // The open's second half: applies a file that was read and checked whole (project_file_read.cpp).
  gResult ApplyStage(struct CProjectStage& stage, const CProjectInfo& info, const gCFRef& file);
  // An apply that failed once the new canvas was made: answers `result`.
  gResult FailedAfterNewCanvas(gResult result);

  uint32_t colour_ = 0xFF6060FF;
  float paint_value_ = 0.0f;
  CProjectInfo project_;
  CSwatchList swatches_;
  CLM3Renderer* renderer_ = nullptr;
  CCanvas* canvas_ = nullptr;
  CToolBase* current_tool_ = nullptr;
  CToolList tools_;
  CGSBPrintManager print_;
  CGSBUndoManager undo_;
  CArrayT<gCString> recent_files_;
  int32_t recent_limit_ = kDefaultRecentLimit;
  CLMUTransferManager transfers_;
  // While an open reads its file: the layers read aside keep their textures to themselves.
  int32_t staging_ = 0;
};
