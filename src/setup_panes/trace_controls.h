#pragma once
// CLM2TraceControls: the modal pop-up that sets up the tracing image. It previews how the image
// lies on the canvas, sets the fit mode and the opacity, in the placed modes lets a drag on the
// canvas move or scale the image, and loads, removes and shows it. The canvas owns the image and
// its settings; the pane only asks and sets them by messages. The other panes step aside while it
// is shown.

#include <cstdint>

#include "foundation/geometry.h"
#include "panes/pane.h"

class CImage;
class CLM2PopupMenu;

class CLM2TraceControls : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 10000;
  static constexpr int32_t kBackgroundId = 10001;
  static constexpr int32_t kCloseId = 10002;
  static constexpr int32_t kPreviewFrameId = 10010;
  static constexpr int32_t kPreviewImageId = 10015;
  static constexpr int32_t kFitModeButtonId = 100330;
  static constexpr int32_t kLoadButtonId = 100331;
  static constexpr int32_t kDialId = 100335;
  static constexpr int32_t kDialRoomId = 100336;
  static constexpr int32_t kMoveButtonId = 100340;
  static constexpr int32_t kScaleButtonId = 100341;
  static constexpr int32_t kFitModeList = 100321;
  static constexpr int32_t kTracingList = 100320;
  static constexpr int32_t kDialLabel = 100753;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kHeaderEffect = 1;
  // What a drag on the canvas does in the placed modes.
  enum : int32_t { kDragNone = 0, kDragMove = 1, kDragScale = 2 };
  // The canvas view's cursors while the pane is up.
  static constexpr int32_t kMoveCursor = 36;
  static constexpr int32_t kZoomCursor = 38;
  // Scale value per pixel of a horizontal scale drag, and its range.
  static constexpr float kScalePerPixel = 0.001f;
  static constexpr float kMinScale = 0.001f;
  static constexpr float kMaxScale = 1.0f;

  CLM2TraceControls();
  ~CLM2TraceControls() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Sizes the preview, widens the pane to fit, sets the dial, steps the other panes aside and draws
  // the first preview before the fade captures the pane.
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  // The other panes come back.
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;

  // Redraws the preview from the canvas's image and settings; nothing while the pane is hidden.
  gResult UpdatePreview(int32_t refresh);
  // Asks for a picture and makes it the tracing image; failures are shown to the user.
  gResult LoadImage();

  int32_t GetDragMode() const { return drag_mode_; }
  int32_t GetExtraWidth() const { return extra_width_; }

  static gResult OnWidgetMessage(void* pane, CWidget* widget, uint32_t id, gCCmdTarget* sender, int64_t data);
  static gResult OnPreviewPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnClosePress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult CloseButtonHeartbeat(void* pane, CWidget* widget);

 private:
  gResult BuildTextButtons();
  gResult BuildDial();
  void BuildDragButtons();
  gResult SkinBackground(CWidget* background, int32_t preview_width);
  void ResetForShow();
  // Enables the drag buttons in the placed modes and holds the chosen one; -1 asks the mode.
  void UpdateDragButtons(int32_t mode);
  CLM2Control* Control(int32_t id) const;
  gResult OnControlClick(CLM2Control* control);
  gResult OpenFitModeMenu(CWidget* button);
  gResult OnMenuItem(CLM2PopupMenu* menu, int32_t value);
  gResult OnQueryCursor(gCCmdTarget* sender, int64_t data);
  int32_t AskMode();
  // The two canvas drags; the pane is on the modal stack while the button is held.
  gResult DragOffset();
  gResult DragScale();
  // The pointer in canvas coordinates.
  CPointF PointerOnCanvas();

  int32_t extra_width_ = 0;
  int32_t drag_mode_ = kDragNone;
  CWidget* close_ = nullptr;
};

// The preview's picture for the canvas's image and settings: modes 0-2 scale the whole image into
// the preview's size (the widget's frame is set by the caller), 3 places it at the scale factor and
// offset, 4 tiles it from there. `canvas_width` is the picture's width in canvas pixels.
struct CTracingPreviewPlan {
  CRect frame;         // the preview image's frame inside the preview
  bool whole = false;  // modes 0-2: the whole image resampled into the frame
};
CTracingPreviewPlan PlanTracingPreview(int32_t mode, CPoint preview, CPoint image);
// Modes 3 and 4 into `target` (the preview's size): the placed image, cut at the edges, or the tiling.
gResult DrawPlacedTracing(CImage* target, CImage* image, int32_t mode, float factor, CPoint offset,
                          int32_t canvas_width);
