#pragma once
// CCanvas: the document canvas. It holds the layer stack of the open painting, the composited
// picture, the view that shows it in the canvas widget (zoom, rotation, flips, position, drop
// shadow), the per-row record of what changed since the last compositing, and the tracing image.
// The core forwards to it the messages it does not finish; what the canvas does not finish goes
// on to its layer manager. Preview canvases are the same class with a non-zero preview kind.
//
// canvas.cpp holds the record, the layer helpers, the binding to the widget and the messages;
// canvas_view.cpp the view; canvas_setup.cpp new-canvas set-up, dirty rows and the tracing image;
// canvas_draw.cpp the screen drawing; canvas_render.cpp and canvas_input.cpp the compositing and
// pointer slots; canvas_picture.cpp the picture's tiles, composed as they are first read.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "imaging/image.h"
#include "paint/canvas/canvas_core.h"
#include "paint/canvas/canvas_host.h"
#include "paint/canvas/canvas_tool.h"
#include "paint/canvas/canvas_view.h"
#include "paint/layers/layer_manager.h"
#include "paint/canvas/view_pixels.h"
#include "platform/pen_input.h"

class CBackdrop;
class CCanvas;
class CLM3Renderer;
struct CPaintCell;
class CProjectInfo;
class CRegion;
class CWidget;
class gCFRef;
class gCStream;

// MsgRenderLayerImage's record.
struct CRenderLayerRecord {
  int32_t index = 0;
  CImage* image = nullptr;
  int32_t with_paper = 0;
};

// Places the tracing image into the current layer by the canvas's layout (as PlaceImageMode does),
// recording the layer for undo first; the placing's failure.
gResult TracingToLayer(CLayerManager& layers, CImage* image, int32_t layout, float scale_control, CPoint offset);

class CCanvas : public gCCmdTarget, public CCanvasView {
 public:
  // The resource id of the canvas widget under the main backdrop.
  static constexpr int32_t kCanvasWidgetId = 5;

  CCanvas();
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;
  ~CCanvas() override;

  // --- Messages: the view, tracing and tool messages; every other message, and the ones whose
  // row says so, go on to the layer manager, whose answer is the answer.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) { return HandleMessage(id, sender, data, set); }

  // Owner of the layer manager and the 4 x 4 flat grain; the size operation's result.
  virtual gResult CreateFlatGrain();
  virtual void SetOtherEndTool(CCanvasTool* tool) { other_end_tool_ = tool; }
  // Binds to the widget (null: the root backdrop's descendant of id 5) on the first call; later
  // calls refit the view. 0, kResultBadParameter without a widget, or a compositor error.
  virtual gResult AttachWidget(CWidget* widget);

  // --- Compositing, export and resize slots (canvas_render.cpp).
  virtual CLM3Renderer* GetRenderer();
  // Recomposes the dirty rows (a changed rectangle, corners inclusive, grown by the relief's reach
  // while relief is lit), shows the rectangle and marks it stale in the current layer's thumbnail.
  virtual gResult InvalidateLayerRect(const CRect& rect, int32_t refresh);
  // The same through a renderer already found (null: nothing is composed).
  gResult InvalidateLayerRect(const CRect& rect, int32_t refresh, CLM3Renderer* renderer);
  // The whole picture: every layer (-1 over the checkerboard, -2 without), or one layer of the
  // stack alone at full opacity (kResultBadParameter for an index outside it). -1 marks every tile
  // stale and composes those the view shows (the rest as they are read); the others compose every
  // pixel at once.
  virtual gResult RenderLayers(int32_t index, int32_t keep);
  // One layer (clamped into the stack) alone into a canvas-sized image, its paper opaque when
  // `with_paper`.
  virtual gResult RenderLayerToImage(int32_t layer, CImage* image, int32_t with_paper);
  // Writes the flattened picture as the file type; kResultBadParameter without layers or picture.
  virtual gResult ExportImage(gCStream* stream, int32_t type);
  // Recomposes what the layer covers: everything when it has paper, else its tiles.
  virtual gResult RenderRegion(CLayerBase* layer);
  virtual gResult BeginStroke();
  virtual gResult EndStroke();
  virtual gResult StepZoom(int32_t inwards);
  virtual gResult OpenTransformPanel();
  // The view tools' drags of the renderer's transform record; each shows the record. 0.
  gResult DragTransformOffset(CPointF motion, CPointF start);
  gResult DragTransformScale(CPointF motion, float start_scale);
  gResult SetTransformAngle(float angle);
  // The picture composed again through the renderer's transform record and the view redrawn:
  // 0 or the compositor's error.
  gResult ShowTransformRecord();
  // The cells of the layer at `target` (-1 every paint layer) take the renderer's transform
  // record as one undo step, and the record starts again; a group keeps its cells. Nothing for
  // the starting record. 0, kResultBadParameter for a target outside the stack (record kept),
  // kResultOutOfMemory (the layers done so far keep the record).
  gResult CommitTransform(int32_t target);
  // A canvas resize with its progress: the pictures, then every layer by the record. The view is
  // told of the change before and after, whatever fails.
  gResult ResizeWithProgress(const CResizeRecord& record, bool record_undo);
  // New pictures and dirty rows of the size, made before the old ones go, so a failure keeps the
  // canvas as it was: kResultBadParameter for a size below 1 x 1, kResultCreateObject when a
  // picture cannot be made, kResultOutOfMemory.
  gResult SetSize(int32_t width, int32_t height);
  virtual void RecordLayerState(int32_t index);
  virtual int32_t GetPreviewKind() const { return preview_kind_; }
  virtual void SetPreviewKind(int32_t kind) { preview_kind_ = kind; }
  // A new or opened painting of the record's size (canvas_setup.cpp). 0, kResultOutOfMemory,
  // kResultBadParameter, kResultCreateObject or the error of the layer stack or the tracing
  // messages; after a failure every picture is null or of the stored size.
  virtual gResult SetupNewCanvas(CProjectInfo* info);

  // --- Layers.
  CLayerManager& GetLayerManager() { return layer_manager_; }
  CLayerBase* GetLayer(int32_t index) const { return layer_manager_.GetLayer(index); }
  // The current index clamped into the stack and stored back; null without layers.
  CLayerBase* GetCurrentLayer();
  int32_t ClampCurrentLayerIndex();
  void SetCurrentLayerIndex(int32_t index);

  // --- The record.
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  CWidget* GetWidget() const { return widget_; }
  void SetWidget(CWidget* widget) { widget_ = widget; }
  CCanvasTool* GetTool() const { return current_tool_; }
  CCanvasTool* GetOtherEndTool() const { return other_end_tool_; }
  // The composite, every stale tile of it composed first (canvas_picture.cpp); null when the
  // stale tiles cannot be made.
  CImage* GetPicture() { return EnsureWholePicture() == kResultSuccess ? picture_ : nullptr; }
  // The composite as it stands, stale tiles and all: for a reader that made its part first.
  CImage* GetPictureAsIs() const { return picture_; }
  CImage* GetHalfPicture() const { return half_picture_; }
  CImage* GetHalfPicture2() const { return half_picture2_; }
  CImage8* GetStencilMask() const { return stencil_mask_; }
  CImage8* GetFlatGrain() { return &flat_grain_; }
  float GetZoom() const { return zoom_; }
  float GetRotation() const { return rotation_; }
  const CRect& GetViewRect() const { return view_; }
  const CRect& GetInvalidationArea() const { return invalidation_area_; }
  const CRect& GetShadowRect() const { return shadow_rect_; }
  const CMemBlockT<uint32_t>& GetShadowColumns() const { return shadow_columns_; }
  const CMemBlockT<uint32_t>& GetShadowRows() const { return shadow_rows_; }
  int32_t GetFlipH() const { return flip_h_; }
  int32_t GetFlipV() const { return flip_v_; }
  int32_t GetViewGesture() const { return view_gesture_; }
  void SetViewGesture(int32_t flag) { view_gesture_ = flag; }
  int32_t IsIdle() const { return idle_; }
  int32_t IsStrokeActive() const { return stroke_active_; }
  uint32_t GetShadowColour() const { return shadow_colour_; }
  // Non-zero for the preview canvases of the panes.
  int32_t IsOffScreen() const { return preview_kind_ != 0 ? 1 : 0; }
  void SetOffScreen(int32_t flag) { preview_kind_ = flag; }
  // Set by the stencil manager: a masking stencil covers the canvas (strokes and compositing use
  // the mask), a guiding stencil lies over it (stroke points follow its edges).
  int32_t GetStencilsOn() const { return mask_stencils_active_; }
  void SetStencilsOn(int32_t on) {
    mask_stencils_active_ = on;
    UpdateThumbnailMask();
  }
  // Hands the layer stack the mask its current layer's thumbnail is drawn through (null while no
  // masking stencil is on); whatever replaces the mask picture calls it again.
  void UpdateThumbnailMask() { layer_manager_.SetThumbnailMask(mask_stencils_active_ ? stencil_mask_ : nullptr); }
  int32_t GetEdgeMaskHasContent() const { return guide_stencils_active_; }
  void SetEdgeMaskHasContent(int32_t flag) { guide_stencils_active_ = flag; }

  // --- View (canvas_view.cpp). View points are the canvas widget's, which lies at the root's
  // origin; canvas points address cells.
  CPointF ViewToCanvas(const CPenSample& point) const;
  CPointF CanvasToView(CPointF point) const;
  // The view as the overlay and the cursor read it (canvas_view.h).
  float Zoom() const override { return zoom_; }
  float Turns() const override { return rotation_; }
  int32_t FlipsH() const override { return flip_h_; }
  int32_t FlipsV() const override { return flip_v_; }
  CPointF CanvasToWindow(CPointF point) const override;
  CPointF WindowToCanvas(CPointF point) const override;
  int32_t LightCount() const override;
  const CLightRecord* Light(int32_t index) const override;
  int32_t ReliefLit() const override;
  CWidget* ViewWidget() const override { return widget_; }
  CCanvasTool* PointerTool() const override;
  int32_t IsViewDragging() const override { return view_gesture_; }
  void SetZoom(float zoom);
  void SetRotation(float turns, int32_t refresh);
  void KeepViewVisible();
  void PanView(int32_t left, int32_t top);
  void UpdateShadow(int32_t refresh);
  void RedrawView(int32_t refresh);
  void InvalidateViewArea(const CRect& rect);
  // The screen pixels of the rectangle as drawn turned: an outer region covering them or an
  // inner one lying inside them. 0 or the region's error.
  gResult GetScreenRegion(const CRect& rect, CRegion* region, int32_t outer) const;
  // A rectangle in zoomed canvas pixels relative to the view rectangle's top-left.
  void InvalidateCanvasRect(const CRect& rect, int32_t refresh);

  // --- Dirty rows: each row's span (INT_MAX and -1 when clean), the row range and the column
  // range (canvas_setup.cpp).
  void ClearDirtyRows();
  // Widens row `row`'s span to x0..x1 (clamped to the canvas) and the dirty row range to the row;
  // rows off the canvas are ignored.
  void WidenDirtyRow(int32_t row, int32_t x0, int32_t x1);
  // Widens the dirty column range to x0..x1, clamped to 0 .. width - 1.
  void WidenDirtyRange(int32_t x0, int32_t x1);
  // Every row of the rectangle (corners inclusive, clamped to the canvas) and both ranges.
  void MarkDirtyRect(const CRect& rect);
  // Every row's span, both ranges: the whole canvas.
  void MarkAllDirty();
  int32_t GetRowMinX(int32_t row) const { return row_min_x_[row]; }
  int32_t GetRowMaxX(int32_t row) const { return row_max_x_[row]; }
  int32_t GetDirtyFirstRow() const { return dirty_first_row_; }
  int32_t GetDirtyLastRow() const { return dirty_last_row_; }
  int32_t GetDirtyFirstColumn() const { return dirty_first_column_; }
  int32_t GetDirtyLastColumn() const { return dirty_last_column_; }

  // --- Tracing image (canvas_setup.cpp).
  gResult LoadTracingImage(gCFRef* file);
  // The canvas takes the image (null removes it); 0.
  gResult SetTracingImage(CImage* image);
  void DropTracingImage();
  gResult PickTracingColour(const CPenSample& point);
  uint32_t SampleTracingImage(const CPenSample& point) const;
  CImage* GetTracingImage() const { return tracing_image_; }
  int32_t GetTracingShown() const { return tracing_shown_; }
  int32_t GetTracingLayout() const { return tracing_layout_; }
  float GetTracingOpacity() const { return tracing_opacity_; }
  float GetTracingScaleControl() const { return tracing_scale_; }
  int32_t GetTracingPick() const { return tracing_pick_; }
  float GetTracingValue3() const { return tracing_value3_; }
  CPoint GetTracingOffset() const { return CPoint(tracing_offset_x_, tracing_offset_y_); }
  // The tracing scale factor of the scale control: 0.5 .. 4.0, 1.0 at 0.5.
  static float TracingScaleFactor(float control);

  // The canvas points of a move to `sample`: along stencil edges while guide stencils lie over
  // the canvas and the root of the widget offers a constraint, else the sample's own position.
  // kResultOutOfMemory.
  gResult ConstrainToStencils(CArrayT<CPointF>* points, const CPenSample& sample);
  // The same with the root of the widget already found (null: the sample's own position).
  gResult ConstrainToStencils(CArrayT<CPointF>* points, const CPenSample& sample, CCanvasHost* host);
  // The root of the widget as the canvas's host, or null without a widget or a host there.
  CCanvasHost* FindHost() const;

  // --- Screen drawing (canvas_draw.cpp): the widget's render callback.
  static gResult DrawWidget(void* user, CWidget* widget, const CRect* rect, CImage* image, int32_t opacity);
  gResult DrawView(const CRect& rect, CImage* image);
  gResult DrawRotatedView(const CRect& rect, CImage* image);

  // --- Pointer input (canvas_input.cpp): the widget's callbacks.
  static gResult OnPointerDown(void* user, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnPointerMove(void* user, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult DragView(void* user, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnWheel(void* user, CWidget* widget, intptr_t* taken, CPoint* point, int32_t first, int32_t second);
  // The press: a stroke through the current tool, or a gesture. Every way out restores the idle
  // and stroke flags, releases the capture and leaves the pen input flushed; once the tool's
  // stroke has begun it also closes the undo record and sends MsgStrokeDone, also after an error.
  gResult PointerDown(CWidget* widget, intptr_t* taken, CPoint point);
  // Hover: the pen moving without a stroke goes to the tool.
  gResult PointerMove();
  // The presses that do not paint (canvas_gestures.cpp): each loops until the button is up.
  gResult RunDragView(CWidget* widget, intptr_t* taken);
  gResult RunMoveTool(CCanvasTool* tool);
  gResult RunRotateTool(CCanvasTool* tool);
  gResult RunZoomTool(CCanvasTool* tool);
  gResult RunColourSampler();
  gResult Wheel(CWidget* widget, intptr_t* taken, int32_t delta);
  // The renderer's transform record as the view tools start from it (neutral without one).
  CPointF GetTransformOffset();
  float GetTransformAngle();
  float GetTransformScale();
  // Pressure of the last sample handed to the tool.
  float GetStrokePressure() const { return stroke_pressure_; }

  // --- A layer's opacity, visibility, blend or relief mode following a slider
  // (canvas_follow.cpp): each change composes what the view shows first, one row in every few
  // where the view is zoomed out (copied down over the rows it skips), and the whole picture
  // once the changes settle: kSettleMs after the last, or the button let go after changing.
  static constexpr uint32_t kSettleMs = 150;
  gResult RedrawFollowing();
  gResult SettleFollowing();
  // Forgets the waiting change (the whole picture is being composed anyway).
  void EndFollowing();
  bool IsFollowing() const { return follow_pending_; }
  // The widget's heartbeat: settles a change that has settled.
  static gResult OnFollowHeartbeat(void* user, CWidget* widget);
  // The picture's rows and columns the view shows (corners inclusive; right < left without a view).
  CRect ShownPictureRect() const;

  // --- The picture's tiles (canvas_picture.cpp). RenderLayers(-1) marks every tile stale and
  // composes only those the view shows; whoever reads the picture has the part it reads made
  // first. A stale tile holds what strokes and previews composed into it since, or zeros.
  static constexpr int32_t kPictureTile = 256;
  // Composes the stale tiles the rectangle (right and bottom exclusive, clipped to the picture)
  // touches. 0, or the compositor's error (the tiles not made stay stale); nothing is made, and
  // the tiles wait, without a renderer or while it is suspended.
  gResult EnsurePictureRect(const CRect& rect);
  gResult EnsureWholePicture() { return EnsurePictureRect(CRect(0, 0, width_, height_)); }
  int32_t GetStalePictureTiles() const { return stale_tiles_; }
  // Every tile waits for its composition / holds it.
  void MarkPictureStale();
  void MarkPictureComposed();
  // The picture's pixels a rectangle of the widget shows, with what the view's filters read around
  // them (right and bottom exclusive, not clipped).
  CRect PictureRectUnder(const CRect& widget_rect) const;

  // InvalidateLayerRect's requests: their count and the union of their rectangles (grown by one).
  int32_t GetInvalidateCount() const { return invalidate_count_; }
  const CRect& GetInvalidatedUnion() const { return invalidated_; }

 protected:
  // MsgPenEvent and MsgRefreshCursor.
  gResult OnPenEvent();
  gResult OnRefreshCursor();
  // Reads the next pen sample with its angle relative to the view; a mouse sample (answer
  // non-zero) is moved from screen into the widget's coordinates.
  int32_t ReadPenSample(CPenSample* sample);
  void MapToCanvas(CPenSample* sample) const;
  // The point the view turns about in a gesture: the window's centre for a picture that nearly
  // fills it, else the picture's.
  CPoint GesturePivot(CBackdrop* backdrop) const;
  // The view's zoom by 0.4 % of itself per pixel of `dx`, within 0.05 .. 8.
  void StepViewZoom(int32_t dx);
  // The sampler's reading of a canvas point: the current layer's cell or all layers, as lit or
  // as stored.
  void SampleCell(CPointF point, CPaintCell* cell, bool current_only, bool lit);
  // The view-fitting half of AttachWidget and MsgFitView's shared steps.
  gResult FitToWidget();
  // The tracing rows; `done` when the answer is the message's answer (the others go on to the
  // layer manager).
  gResult OnTracingMessage(uint32_t id, int64_t data, int32_t set, bool* done);
  gResult OnViewMessage(uint32_t id, int64_t data, int32_t set);
  // The unturned drop shadow's top-left relative to the view's.
  CPoint ShadowCorner() const;
  // The shadow rectangle and invalidation area for the current view (no profiles).
  void PlaceShadow();
  // Redraws when an image and a widget exist (and, with `when_shown`, the overlay is shown).
  void RedrawTracing(bool when_shown);
  void DeletePictures();
  CWidget* FindCanvasWidget() const;
  // The tile map for the stored size, every tile composed (the pictures are new and zero):
  // kResultOutOfMemory, the map then as it was.
  gResult SizePictureTiles(int32_t width, int32_t height);
  // The whole picture composed at once, as the layer or stack (RenderLayers' index) shows now.
  gResult ComposeWholePicture(int32_t index, bool keep);

  int32_t preview_kind_ = 0;
  CWidget* widget_ = nullptr;
  CCanvasTool* current_tool_ = nullptr;
  CCanvasTool* other_end_tool_ = nullptr;
  float stroke_pressure_ = 0.0f;
  int32_t width_ = 0;
  int32_t height_ = 0;
  float zoom_ = 1.0f;
  float rotation_ = 0.0f;
  CImage* picture_ = nullptr;
  CImage* half_picture_ = nullptr;
  CImage* half_picture2_ = nullptr;
  CImage8* stencil_mask_ = nullptr;
  int32_t stroke_active_ = 0;
  CMemBlockT<int32_t> row_min_x_;
  CMemBlockT<int32_t> row_max_x_;
  int32_t dirty_first_row_ = INT32_MAX;
  int32_t dirty_last_row_ = -1;
  int32_t dirty_first_column_ = INT32_MAX;
  int32_t dirty_last_column_ = -1;
  CImage* tracing_image_ = nullptr;
  int32_t tracing_shown_ = 0;
  int32_t tracing_pick_ = 0;
  int32_t tracing_layout_ = 1;
  float tracing_opacity_ = 0.4f;
  float tracing_value3_ = 0.0f;
  float tracing_scale_ = 0.5f;
  int32_t tracing_offset_x_ = 0;
  int32_t tracing_offset_y_ = 0;
  // The tracing sheet of the last frames (canvas_draw.cpp); cleared when the image changes.
  view_pixels::CTracingSheet tracing_sheet_;
  int32_t idle_ = 1;
  CRect view_;
  CRect invalidation_area_;
  int32_t view_gesture_ = 0;
  // Within a property change that redraws as it follows; a change waiting for its whole picture,
  // when it came and whether a button was down then.
  int32_t following_ = 0;
  bool follow_pending_ = false;
  uint32_t follow_changed_ms_ = 0;
  bool follow_pressed_ = false;
  int32_t flip_h_ = 0;
  int32_t flip_v_ = 0;
  uint32_t shadow_colour_ = 0x60000000;
  float shadow_size_ = 4.0f;
  int32_t shadow_offset_x_ = 2;
  int32_t shadow_offset_y_ = 2;
  CMemBlockT<uint32_t> shadow_columns_;
  CMemBlockT<uint32_t> shadow_rows_;
  int32_t shadow_stale_ = 1;
  CRect shadow_rect_;
  CImage8 flat_grain_;
  int32_t mask_stencils_active_ = 0;
  int32_t guide_stencils_active_ = 0;
  CLayerManager layer_manager_;
  int32_t invalidate_count_ = 0;
  CRect invalidated_;
  // Non-zero for each stale tile of the picture, row by row.
  CMemBlockT<uint8_t> picture_tiles_;
  int32_t tiles_across_ = 0;
  int32_t tiles_down_ = 0;
  int32_t stale_tiles_ = 0;
};
