#pragma once
// CLM3FrisketManager: owns the stencils lying over the canvas (embedded in the root backdrop, which
// offers it every message). It creates and deletes them, answers the stencil messages, keeps the
// two stencil masks current (stencil_masks.cpp), walks pen positions along stencil edges
// (stencil_walk.cpp) and carries the pointer handlers that move, turn and scale a stencil
// (stencil_pointer.cpp). Stencil positions are canvas cells from the canvas centre.
//
// Of the root it needs the edge mask (view pixels) and the pop-up menu and string prompt, through
// CStencilRoot; the stencil parent widget lies at the root's origin, as the canvas widget does.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/random.h"
#include "paint/canvas/stencil_constraint.h"
#include "platform/pen_input.h"

class CCanvas;
class CFrisketWidget;
class CImage8;
class CImNav8;
class gCStream;
class gCString;
class CWidget;

// What the stencils need of the root backdrop. Until the pop-up manager and the string prompt
// exist, OpenMenu and OpenStringPrompt answer kResultResourceNotFound and open nothing.
class CStencilRoot {
 public:
  virtual ~CStencilRoot() = default;
  virtual CImage8* GetEdgeMask() const = 0;
  // Opens the menu of text list `list` at `point` (root pixels), reporting the choice with
  // MsgMenuItem to `owner`; `disabled` and `checked` are item ids, ended by 0.
  virtual gResult OpenMenu(int32_t list, CPoint point, gCCmdTarget* owner, const int32_t* disabled,
                           const int32_t* checked) = 0;
  // Opens a one-line prompt at `point` whose text comes back with MsgStringEntered to `owner`.
  virtual gResult OpenStringPrompt(CPoint point, uint32_t title, const gCString& text, gCCmdTarget* owner) = 0;
};

// The canvas-resize record of MsgStencilsCanvasResized.
struct CStencilResizeRecord {
  int32_t width = 0;
  int32_t height = 0;
  float resolution = 0;
  int32_t unit = 0;
  int32_t scale = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t interpolation = 0;
};

class CLM3FrisketManager : public gCCmdTarget, public CStencilConstraint {
 public:
  static constexpr int32_t kStencilMenuList = 51200;
  static constexpr int32_t kPivotHandleImage = 100901;
  static constexpr int32_t kStencilPickerPane = 52000;

  CLM3FrisketManager();
  // Detaches the stencils (their widgets go with the parent later), so none calls a dead manager.
  ~CLM3FrisketManager() override;

  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  void SetRoot(CStencilRoot* root) { root_ = root; }
  CStencilRoot* GetRoot() const { return root_; }
  void SetParentWidget(CWidget* parent) { parent_ = parent; }
  CWidget* GetParentWidget() const { return parent_; }
  CCanvas* GetCanvas() const { return canvas_; }
  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }
  int32_t GetPlacing() const { return placing_; }
  void SetPlacing(int32_t flag) { placing_ = flag; }
  CRandom& Random() { return random_; }

  // --- The list.
  int32_t GetCount() const { return stencils_.GetCount(); }
  CFrisketWidget* GetStencil(int32_t index) const;
  int32_t IndexOf(const CFrisketWidget* stencil) const;
  CFrisketWidget* FindStencilById(int32_t id) const;
  // A ruler (image flag 0) or an image stencil; `constant` must be 1; x, y in the parent's pixels,
  // -1 a random place, -2 the mouse. Null when nothing could be made.
  CFrisketWidget* CreateStencil(int32_t image_flag, int32_t constant, int32_t mode, int32_t x, int32_t y);
  // An image stencil of the 8-bit source (255 = film), which it takes; null on failure.
  CFrisketWidget* CreateImageStencil(CImage8* source, int32_t mode, int32_t x, int32_t y);
  // A stencil from a record's sub-chunks, appended (MsgReadStencils).
  CFrisketWidget* ReadStencil(gCStream* stream, int64_t length);
  gResult AddStencil(float min_scale, float rotation, CPointF position, CFrisketWidget* stencil);
  // Hides the stencil, rebuilds the masks over its area and takes it out of the list.
  gResult RemoveStencil(CFrisketWidget* stencil);
  gResult RefreshStencilMasks(CFrisketWidget* stencil);
  void OnCanvasResized(const CStencilResizeRecord& record);
  // Deletes every stencil, last first.
  void DeleteAll();

  // --- View mapping without the mirror flags: canvas cells from the top-left <-> view pixels.
  CPointF CanvasToView(CPointF point) const;
  CPointF ViewToCanvas(CPointF point) const;
  CPointF CanvasCentre() const;
  float Zoom() const;
  float ViewTurns() const;
  // The canvas widget's frame (the view's pixels), empty without one.
  CRect CanvasWidgetFrame() const;

  // --- Masks (stencil_masks.cpp). Rectangles: A, then the pieces of B outside A.
  gResult CommitPaintMask();
  gResult RebuildPaintMask(const CRect& a, const CRect& b);
  gResult RebuildEdgeMask(const CRect& a, const CRect& b);
  // The masks a stencil of the mode enters, over its new and old outline and frame.
  gResult RebuildForMode(int32_t mode, const CRect& outline, const CRect& old_outline, const CRect& frame,
                         const CRect& old_frame);

  // --- Edge walk (stencil_walk.cpp).
  virtual void OnPenDown(CPenSample* sample) { SnapOutOfStencil(sample); }
  void SnapOutOfStencil(CPenSample* sample);
  gResult ConstrainStroke(CCanvas* canvas, CArrayT<CPointF>* points, const CPenSample& sample) override;
  float RulerBandDistance(CPointF point, const CFrisketWidget* stencil, int32_t length_check) const;
  CPointF GetLastPoint() const { return last_; }
  void SetLastPoint(CPointF point) { last_ = point; }

  // --- Pointer (stencil_pointer.cpp).
  static gResult OnStencilPointer(void* user, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnStencilSecondaryPointer(void* user, CWidget* widget, intptr_t* taken, CPoint* point);

 private:
  void Refresh();
  gResult SetModeOf(CFrisketWidget* stencil, int32_t mode);
  gResult TurnStencil(CFrisketWidget* stencil, float turns);
  gResult DeleteStencilCommand(CFrisketWidget* stencil);
  gResult OnViewChanging(int64_t data);
  void OnBackdropResized();
  CPointF PlacementPoint(int32_t x, int32_t y);
  gResult FinishNewStencil(CFrisketWidget* stencil, int32_t x, int32_t y);

  CCanvas* canvas_ = nullptr;
  CArrayT<CFrisketWidget*> stencils_;
  CPointF last_;
  CRandom random_;
  CWidget* parent_ = nullptr;
  CStencilRoot* root_ = nullptr;
  int32_t placing_ = 0;
};
