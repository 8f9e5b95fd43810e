#pragma once
// CFrisketWidget: one stencil lying over the canvas, an image widget under the stencil manager's
// parent widget. Its geometry is kept in canvas cells (position from the canvas centre, rotation
// in turns, scale, a ruler's length), so it stays put on the painting when the view changes; every
// layout turns it into the widget's frame in view pixels and redraws its face into the widget
// image. Its mode gives its tint and the masks it enters (stencil_masks.cpp).
//
// Kinds: 0 an image stencil (entry 0 of its images the 8-bit source, 255 = film; entry 1 its 32-bit
// face, the tint with the source as alpha), 1 a ruler, 2 an ellipse template (made by records only).
//
// Record: chunk 0xFF003800 (u32 tag, u64 length of what follows), then the stencil's sub-chunks
// (frisket_record.cpp). Without its image a record has the same size (228 bytes) in every state,
// which lets the journal exchange one in place.

#include <cstdint>
#include <memory>

#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/stream.h"
#include "foundation/timer.h"
#include "imaging/image.h"
#include "widgets/image_widget.h"

class CLM3FrisketManager;
class CWidgetEffectFrisketShadow;

inline constexpr uint32_t kStencilRecordTag = 0xFF003800u;
inline constexpr int64_t kStencilRecordHeaderSize = 12;

enum : int32_t { kStencilImage = 0, kStencilRuler = 1, kStencilEllipse = 2 };

class CFrisketWidget : public CImWidget {
 public:
  // The alpha a pixel needs to take pointer events; the grip's offset from its image's corner.
  static constexpr int32_t kOpaqueThreshold = 10;
  static constexpr int32_t kPivotTipX = 4;
  static constexpr int32_t kPivotTipY = 44;

  CFrisketWidget();
  ~CFrisketWidget() override;

  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnHeartbeat() override;
  // The face is drawn by the layout; a resize keeps the widget's own image.
  gResult OnResized() override { return kResultSuccess; }
  gResult RenderImage() override { return kResultSuccess; }

  // --- Identity and the journal's calls.
  int32_t GetStencilId() const { return id_; }
  void SetStencilId(int32_t id) { id_ = id; }
  // Writes the record at the stream's position (the image only with `include_image`, never for a
  // ruler) and leaves the position after it.
  virtual gResult WriteRecord(gCStream* stream, int32_t include_image);
  // Reads sub-chunks from the stream's position into this stencil until `length` bytes have been
  // consumed or the stream ends; kResultInvalidFile for a sub-chunk length below 1 or past the
  // stream. An image that does not decode is ignored.
  virtual gResult ReadRecord(gCStream* stream, int64_t length);
  // Takes the stencil and its pivot handle out of their parent and deletes them.
  virtual void DeleteFromParent();
  int32_t GetShownFlag() const { return shown_flag_; }
  void SetShownFlag(int32_t flag) { shown_flag_ = flag; }
  // Shows or hides the stencil, rebuilding the masks it enters over its area.
  virtual gResult SetShown(int32_t show, int32_t fade, int32_t refresh);
  virtual gResult UpdateLayout(int32_t refresh);
  // The stencil is shown, so it masks or guides strokes; its pivot handle shows only then.
  virtual int32_t IsActiveForPainting() const { return IsVisible(); }
  virtual void StartAnimationClock();
  virtual void HidePivotHandle();
  // Brings the stencil and its handle to the front; with `start_fade` it shows fully opaque and
  // settles at its base opacity over a second.
  void SetAnimated(int32_t start_fade);

  // --- Geometry (canvas cells).
  void SetManager(CLM3FrisketManager* manager) { manager_ = manager; }
  CLM3FrisketManager* GetManager() const { return manager_; }
  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  int32_t GetMode() const { return mode_; }
  // Sets the tint and opacities of the mode (modes outside 0-2 keep them) and lays out.
  gResult SetMode(int32_t mode);
  float GetScale() const { return scale_; }
  float GetRotation() const { return rotation_; }
  float GetLength() const { return length_; }
  CPointF GetPosition() const { return position_; }
  CPointF GetPivotOffset() const { return pivot_; }
  // Raw setters; each marks the stencil for redrawing. The widget's own frame setter stays.
  using CWidget::SetPosition;
  void SetPosition(CPointF p);
  void SetPivotOffset(CPointF p);
  void SetLength(float length);
  void SetScaleValue(float scale);
  // Turns to `turns` (wrapped into [0, 1)) about the pivot when `keep_pivot`.
  gResult SetRotation(float turns, int32_t keep_pivot, int32_t lay_out);
  // Scales (raised to the minimum scale) about the pivot when `keep_pivot`.
  gResult SetScale(float scale, int32_t keep_pivot, int32_t lay_out);
  float MinimumScale() const;
  int32_t GetMainUnit() const { return main_unit_; }
  void SetMainUnit(int32_t unit) { main_unit_ = unit; }
  int32_t GetSecondUnit() const { return second_unit_; }
  float GetAspect() const { return aspect_; }
  int32_t GetFlag(int32_t which) const { return flags_[which]; }
  void SetFlag(int32_t which, int32_t value) { flags_[which] = value; }
  int32_t IsDragging() const { return dragging_; }
  void SetDragging(int32_t flag) { dragging_ = flag; }
  int32_t GetFaceDrawnDragging() const { return face_dragging_; }
  void MarkDirty() { dirty_ = 1; }
  int32_t IsDirty() const { return dirty_; }
  int32_t GetBaseOpacity() const { return base_opacity_; }

  // The body's half size in canvas cells at the present zoom.
  CPointF HalfSize() const;
  // The rectangle (canvas cells) the stencil can cover, for the paint mask.
  CRect GetOutlineRect() const;
  // The body's corners in view pixels (top-left, top-right, bottom-right, bottom-left of the unturned
  // body).
  void BodyQuad(CPointF quad[4]) const;
  // Repaints the parent about a turned quadrilateral (view pixels) in ten bands.
  void InvalidateQuad(const CPointF quad[4]);

  // --- The image stencil's pictures. Takes the 8-bit source (255 = film) and makes the face.
  gResult SetSourceImage(std::unique_ptr<CImage8> source);
  CImage8* GetSourceImage() const { return source_.get(); }
  CImage* GetFaceImage() const { return face_.get(); }
  // Draws the widget image fitted and centred into the target (the picker's thumbnails).
  gResult DrawPreview(CImage* target);

  // --- Pivot handle and fades.
  CWidget* GetPivotHandle() const { return handle_; }
  void SetPivotHandle(CWidget* handle) { handle_ = handle; }
  CTimeStep& HandleFade() { return handle_fade_; }
  CTimeStep& StencilFade() { return stencil_fade_; }
  CWidgetEffectFrisketShadow* GetShadow() const;

  // --- Masks (stencil_masks.cpp): a ruler's coverage into the paint mask (canvas cells).
  gResult RasteriseRuler(CImage8* mask, const CRect& clip) const;

  // --- Pointer (stencil_pointer.cpp).
  // 0 for the left end, 1 for the right, -1 elsewhere (point in the stencil's coordinates).
  int32_t HitRulerEnd(CPoint point);
  gResult OnMenuItem(gCCmdTarget* menu, int32_t item);
  static gResult OnPivotHandlePointer(void* user, CWidget* handle, intptr_t* taken, CPoint* point);

  // --- The face (ruler_face.cpp, frisket_face.cpp): redraws the widget image.
  gResult DrawFace();
  gResult DrawRulerFace();

 private:
  void ApplyModeLook(int32_t mode);
  gResult DrawImageFace();
  gResult DrawEllipseFace();
  gResult MakeFaceImage();
  // The cursor a stencil asks for at the pointer (0: the canvas's).
  int32_t CursorAt(gCCmdTarget* sender);
  gResult ChangeMode(int32_t mode);
  gResult ExportSource();
  gResult OpenAnglePrompt();

  CLM3FrisketManager* manager_ = nullptr;
  std::unique_ptr<CImage8> source_;
  std::unique_ptr<CImage> face_;
  int32_t dirty_ = 1;
  // Moved since the last layout; the place, zoom and view turn the face was last drawn for.
  int32_t moved_ = 0;
  CPointF face_origin_;
  float face_zoom_ = 0.0f;
  float face_turns_ = 0.0f;
  float scale_ = 1.0f;
  float rotation_ = 0.0f;
  CPointF pivot_;
  CPointF position_;
  int32_t flags_[3] = {0, 0, 0};
  CWidget* handle_ = nullptr;
  CTimeStep handle_fade_;
  CTimeStep stencil_fade_;
  int32_t dragging_ = 0;
  int32_t face_dragging_ = 1;
  int32_t base_opacity_ = 180;
  int32_t kind_ = -1;
  int32_t mode_ = 0;
  float length_ = 350.0f;
  int32_t second_unit_ = 0;
  int32_t main_unit_ = 1;
  float aspect_ = 1.0f;
  int32_t id_ = 0;
  CPointF outline_quad_[4];
  int32_t has_quad_ = 0;
  int32_t shown_flag_ = 1;
};

// A {stencil, value} record of the stencil messages (MsgStencilMode, MsgStencilChanged, the
// toggles): the value is an int32 or a float.
struct CStencilValueRecord {
  CFrisketWidget* stencil = nullptr;
  union {
    int32_t i;
    float f;
  } value = {0};
};

// MsgGetStencil's record: the stencil at `index` of the manager's list (null past its end).
// MsgFindStencil's: the stencil whose id is `index`, or null. MsgStencilAdded's: {count - 1, new}.
struct CStencilQueryRecord {
  int32_t index = 0;
  CFrisketWidget* stencil = nullptr;
};

// MsgReadStencils's record: a stencil to be made from the `length` bytes of sub-chunks at the
// stream's position and appended to the list.
struct CStencilReadRecord {
  gCStream* stream = nullptr;
  int64_t length = 0;
};

// MsgStencilListChanged's record from the journal: a stencil to be made again for `value`; a
// handler that makes one puts it into `stencil`.
struct CStencilRemakeRecord {
  int32_t value = 0;
  int32_t unused = 0;
  CFrisketWidget* stencil = nullptr;
};
