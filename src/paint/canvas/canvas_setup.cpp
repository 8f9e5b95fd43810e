// The canvas's set-up for a new or opened painting, its dirty rows, the tracing image and the
// stroke's contact with the guiding stencils.

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/progress.h"
#include "imaging/codecs/codecs.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

// A picture of the size, or null when it cannot be had or has no pixels.
template <class Image>
Image* NewPicture(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  Image* image = new Image(width, height);
  if (image->HasPixels()) return image;
  delete image;
  return nullptr;
}

}  // namespace

gResult TracingToLayer(CLayerManager& layers, CImage* image, int32_t layout, float scale_control, CPoint offset) {
  return layers.PlaceImageMode(image, layout, scale_control, offset);
}

// Works in stages and returns at the first failure: place the view, drop the old pictures and row
// blocks, build the layers, make the pictures and row blocks, then settle the tracing image. Since
// DeletePictures runs before any picture is made, a late failure leaves no picture of the former
// size behind.
gResult CCanvas::SetupNewCanvas(CProjectInfo* info) {
  UpdateShadow(0);
  view_ = CRect(0, 0, info->width, info->height);
  if (const CWidget* canvas_widget = FindCanvasWidget()) {
    // Centres the painting in the widget: 600 wide in a widget of 1000 gives 500 - 300 = 200. A
    // painting wider than the widget gets a negative corner, so it overhangs both sides equally.
    const CPoint corner(canvas_widget->GetWidth() / 2 - (info->width >> 1),
                        canvas_widget->GetHeight() / 2 - (info->height >> 1));
    view_ = view_.AddPoint(corner);
  }
  shadow_stale_ = 1;
  UpdateShadow(0);
  zoom_ = 1.0f;
  rotation_ = 0.0f;
  // No picture has a negative side; a zero side with the other at least 1 goes on and fails
  // where its pictures are made.
  if ((info->width < 1 && info->height < 1) || info->width < 0 || info->height < 0) return kResultBadParameter;

  // From here on every picture and row block is either missing or of the stored size, whatever
  // step fails.
  width_ = info->width;
  height_ = info->height;
  DeletePictures();
  row_min_x_.Resize(0, 0);
  row_max_x_.Resize(0, 0);
  // INT_MAX and -1 stand for an empty range: the first mark wins both the min and the max, and a
  // loop from first to last runs zero times.
  dirty_first_row_ = INT_MAX;
  dirty_last_row_ = -1;
  dirty_first_column_ = INT_MAX;
  dirty_last_column_ = -1;

  // The panes' previews keep their layers unnamed.
  layer_manager_.SetNameNewLayers(preview_kind_ == 0 ? 1 : 0);
  gResult result = layer_manager_.BuildFirstLayer(*info, preview_kind_);
  if (result != kResultSuccess) return result;

  picture_ = NewPicture<CImage>(width_, height_);
  if (!picture_) return kResultCreateObject;
  stencil_mask_ = NewPicture<CImage8>(width_, height_);
  if (!stencil_mask_) return kResultCreateObject;
  UpdateThumbnailMask();
  // Halving rounds down and the 2 is spare room: a width of 801 gives 402, and even a width of 1
  // gives 2, so the half size passes NewPicture's minimum.
  half_picture_ = NewPicture<CImage>(width_ / 2 + 2, height_ / 2 + 2);
  if (!half_picture_) return kResultCreateObject;
  half_picture2_ = NewPicture<CImage>(width_ / 2 + 2, height_ / 2 + 2);
  if (!half_picture2_) return kResultCreateObject;
  result = SizePictureTiles(width_, height_);
  if (result != kResultSuccess) return result;

  // Both blocks get their size or both are emptied, because WidenDirtyRow and ClearDirtyRows check
  // only row_min_x_'s count before indexing both.
  if (!row_min_x_.Resize(height_, 0) || !row_max_x_.Resize(height_, 0)) {
    row_min_x_.Resize(0, 0);
    row_max_x_.Resize(0, 0);
    return kResultOutOfMemory;
  }
  std::fill_n(row_min_x_.GetData(), height_, INT_MAX);
  std::fill_n(row_max_x_.GetData(), height_, -1);

  if (preview_kind_ == 0) {
    tracing_layout_ = 1;
    if (!info->tracing_path.IsEmpty()) {
      // The message carries the address of this local, so its handler must be done with the
      // reference when it returns.
      gCFRef file(info->tracing_path);
      result = SendToCore(MsgLoadTracingImage, this, PointerToMessageData(&file));
      if (result != kResultSuccess) return result;
      result = SendToCore(MsgTracingVisible, this, 1);
      if (result != kResultSuccess) return result;
    } else {
      result = SendToCore(MsgRemoveTracingImage, this, 0);
      if (result != kResultSuccess) return result;
    }
  }
  return HandleMessage(MsgRedrawCanvas, this, 0, 0);
}

// Resets only the rows between the first and last dirty one, so the cost follows the painted
// height, not the canvas height. This relies on WidenDirtyRow extending that range for each row it
// touches.
void CCanvas::ClearDirtyRows() {
  const int32_t last = std::min(dirty_last_row_, row_min_x_.GetCount() - 1);
  for (int32_t row = std::max(dirty_first_row_, 0); row <= last; ++row) {
    row_min_x_[row] = INT_MAX;
    row_max_x_[row] = -1;
  }
  dirty_first_row_ = INT_MAX;
  dirty_last_row_ = -1;
  dirty_first_column_ = INT_MAX;
  dirty_last_column_ = -1;
}

// Both ends of the span are inclusive. At width 100, marking -5..20 stores 0..20, and a later
// 50..60 widens the row to 0..60, gap included. The column range is left alone; callers widen it
// through WidenDirtyRange.
void CCanvas::WidenDirtyRow(int32_t row, int32_t x0, int32_t x1) {
  if (row < 0 || row >= height_ || row >= row_min_x_.GetCount() || x1 < 0 || x0 >= width_ || x0 > x1) return;
  row_min_x_[row] = std::min(row_min_x_[row], std::max(x0, 0));
  row_max_x_[row] = std::max(row_max_x_[row], std::min(x1, width_ - 1));
  dirty_first_row_ = std::min(dirty_first_row_, row);
  dirty_last_row_ = std::max(dirty_last_row_, row);
}

void CCanvas::WidenDirtyRange(int32_t x0, int32_t x1) {
  if (x1 < 0 || x0 >= width_ || x0 > x1) return;
  dirty_first_column_ = std::min(dirty_first_column_, std::max(x0, 0));
  dirty_last_column_ = std::max(dirty_last_column_, std::min(x1, width_ - 1));
}

void CCanvas::MarkDirtyRect(const CRect& rect) {
  // std::clamp needs its upper bound to be no less than its lower one, which a size of zero would
  // break.
  if (width_ <= 0 || height_ <= 0) return;
  const int32_t top = std::clamp(rect.top, 0, height_ - 1);
  const int32_t bottom = std::clamp(rect.bottom, 0, height_ - 1);
  const int32_t left = std::clamp(rect.left, 0, width_ - 1);
  const int32_t right = std::clamp(rect.right, 0, width_ - 1);
  for (int32_t y = top; y <= bottom; ++y) WidenDirtyRow(y, left, right);
  WidenDirtyRange(left, right);
}

void CCanvas::MarkAllDirty() {
  for (int32_t row = 0; row < std::min(height_, row_min_x_.GetCount()); ++row) WidenDirtyRow(row, 0, width_ - 1);
  WidenDirtyRange(0, width_ - 1);
}

// A null file starts from an empty reference. The decoded picture is deleted here only when
// decoding fails; after that it is handed on, to the core or, without one, straight to
// SetTracingImage.
gResult CCanvas::LoadTracingImage(gCFRef* file) {
  gCFRef empty;
  gCFRef& ref = file ? *file : empty;
  gCFile stream;
  if (OpenFileWithOpenDialog(stream, ref, nullptr, gCFile::kAccessRead) != kResultSuccess || !stream.IsOpen()) {
    return kResultReadWrite;
  }
  gCProgress progress(100, gCString(), 0);
  CImage* image = new CImage();
  progress.SetFraction(0.3f);
  if (DecodeImage(&stream, image) != kResultSuccess || !image->HasPixels()) {
    delete image;
    return kResultReadWrite;
  }
  progress.SetFraction(0.9f);
  gCCmdTarget* core = GetCoreTarget();
  if (!core) return SetTracingImage(image);
  return core->HandleMessage(MsgSetTracingImage, this, PointerToMessageData(image), 1);
}

gResult CCanvas::SetTracingImage(CImage* image) {
  // The canvas owns the picture unless it is pooled. Setting the same pointer again must not
  // delete it, as it is about to be stored. Null leaves the canvas without a tracing image.
  if (tracing_image_ != image && tracing_image_ && !tracing_image_->IsPooled()) delete tracing_image_;
  tracing_image_ = image;
  tracing_sheet_.Clear();
  if (widget_ && !IsEmptyRect(view_)) {
    InvalidateViewArea(view_);
    widget_->Refresh();
  }
  return kResultSuccess;
}

void CCanvas::DropTracingImage() {
  if (tracing_image_ && !tracing_image_->IsPooled()) delete tracing_image_;
  tracing_image_ = nullptr;
  tracing_sheet_.Clear();
  if (widget_ && !IsEmptyRect(view_)) InvalidateViewArea(view_);
}

// Squares the control for finer steps at the low end, then joins two straight lines: 0 gives 0.5,
// 0.5 gives 1.0 (where both lines meet) and 1 gives 4.0.
float CCanvas::TracingScaleFactor(float control) {
  const float s = control * control;
  return s < 0.25f ? 2.0f * s + 0.5f : (s - 0.25f) / 0.75f * 3.0f + 1.0f;
}

namespace {

// Mixes two colours per channel by an 8-bit fraction; a colour without alpha takes its partner's
// so that edges do not darken.
uint32_t MixTexels(uint32_t a, uint32_t b, uint32_t f) {
  if ((a >> 24) == 0) a = (b & 0x00FFFFFF);
  if ((b >> 24) == 0) b = (a & 0x00FFFFFF);
  // The weights add up to 256, so f = 0 returns the first colour exactly. Channels 100 and 200 at
  // f = 64 give (19200 + 12800) >> 8 = 125. Two channels share each multiplication; a sum is at
  // most 255 * 256, so it cannot carry into its neighbour.
  const uint32_t g = 256 - f;
  const uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
  const uint32_t ag = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f)) & 0xFF00FF00;
  return rb | ag;
}

}  // namespace

uint32_t CCanvas::SampleTracingImage(const CPenSample& point) const {
  if (!tracing_image_ || !tracing_pick_ || width_ < 1 || height_ < 1 || !tracing_image_->HasPixels()) return 0;
  const CPointF canvas_point = ViewToCanvas(point);
  const int64_t tw = tracing_image_->GetWidth();
  const int64_t th = tracing_image_->GetHeight();
  // Steps are image pixels per canvas pixel in 16.16: an image 2000 wide on a canvas of 1000 gives
  // 2.0. Layout 0 keeps both steps, stretching each axis separately.
  int64_t kx = (tw << 16) / width_;
  int64_t ky = (th << 16) / height_;
  int64_t ox = 0;
  int64_t oy = 0;
  if (tracing_layout_ >= 1) {
    // The larger step shows the whole image, the smaller one fills the canvas. For 2000x1000 on
    // 1000x1000 the steps are 2 and 1: layout 1 takes 2 and covers canvas rows 250 to 750, layout
    // 2 takes 1 and cuts 500 image pixels from each side.
    if (tracing_layout_ == 1) kx = ky = std::max(kx, ky);
    if (tracing_layout_ == 2) kx = ky = std::min(kx, ky);
    if (tracing_layout_ >= 3) kx = ky = std::llround(65536.0 / TracingScaleFactor(tracing_scale_));
    ox = ((tw << 16) - width_ * kx) / 2;
    oy = ((th << 16) - height_ * ky) / 2;
    if (tracing_layout_ >= 3) {
      // The offset is in canvas pixels and is subtracted, since moving the image right means
      // reading further left in it.
      ox -= kx * tracing_offset_x_;
      oy -= ky * tracing_offset_y_;
    }
  }
  int64_t px = ox + std::llround(static_cast<double>(kx) * canvas_point.x);
  int64_t py = oy + std::llround(static_cast<double>(ky) * canvas_point.y);
  if (tracing_layout_ == 4) {
    // % keeps the sign of a negative position, so the size is added and the remainder taken again:
    // -10 in an image 100 wide becomes 90.
    px = ((px % (tw << 16)) + (tw << 16)) % (tw << 16);
    py = ((py % (th << 16)) + (th << 16)) % (th << 16);
  }
  const int64_t ix = px >> 16;
  const int64_t iy = py >> 16;
  // The last column and row are refused because the blend also reads the pixel to the right and
  // below. The shift rounds down, so a point just left of the image gives -1, not 0.
  if (ix < 0 || iy < 0 || ix >= tw - 1 || iy >= th - 1) return 0;
  uint8_t* first = nullptr;
  if (tracing_image_->LockAll(&first) != kResultSuccess) return 0;
  const int32_t stride = tracing_image_->GetPixelStride();
  const uint32_t* row0 = reinterpret_cast<const uint32_t*>(first) + iy * stride + ix;
  const uint32_t* row1 = row0 + stride;
  const uint32_t fx = static_cast<uint32_t>(px >> 8) & 0xFF;
  const uint32_t fy = static_cast<uint32_t>(py >> 8) & 0xFF;
  const uint32_t colour = MixTexels(MixTexels(row0[0], row0[1], fx), MixTexels(row1[0], row1[1], fx), fy);
  tracing_image_->UnlockAll();
  return colour;
}

gResult CCanvas::PickTracingColour(const CPenSample& point) {
  const uint32_t colour = SampleTracingImage(point);
  // Passes only colours with some alpha, so a miss, which samples as 0, sends nothing and still
  // returns success.
  if (colour > 0x00FFFFFF) {
    if (gCCmdTarget* core = GetCoreTarget()) core->HandleMessage(MsgColourChanged, this, colour, 1);
  }
  return kResultSuccess;
}

CCanvasHost* CCanvas::FindHost() const { return widget_ ? dynamic_cast<CCanvasHost*>(widget_->GetRoot()) : nullptr; }

gResult CCanvas::ConstrainToStencils(CArrayT<CPointF>* points, const CPenSample& sample) {
  return ConstrainToStencils(points, sample, FindHost());
}

// Without active stencils, a host or a constraint, the list is replaced by the one raw sample. The
// host is a parameter so that a stroke can look it up once instead of for each sample.
gResult CCanvas::ConstrainToStencils(CArrayT<CPointF>* points, const CPenSample& sample, CCanvasHost* host) {
  if (guide_stencils_active_ && host) {
    if (CStencilConstraint* constraint = host->GetStencilConstraint()) return constraint->ConstrainStroke(this, points, sample);
  }
  points->SetCount(0);
  return points->Append(CPointF(sample.x, sample.y));
}
