/*
 * Holds no copy of the tracing settings: UpdatePreview asks the core for the image, mode, scale
 * and offset each time it redraws. Build attaches the controls and adds up extra_width_, which
 * PrepareShow needs to size the pane, so Build has to come first. Menu choices and canvas drags
 * send their new value to the core, and the same message ids arriving in OnMessage cause the
 * redraw. drag_mode_ links the rest: the move and scale buttons set it, and the cursor query and
 * the drag loops read it.
 */
#include "setup_panes/trace_controls.h"

#include <algorithm>
#include <cmath>

#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "imaging/resample.h"
#include "imaging/skin.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer_messages.h"
#include "panes/button.h"
#include "panes/free_button.h"
#include "panes/hover_glow.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/radial_control.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"

namespace {

// The sum is made unsigned because 3000000000 does not fit in int32_t. The cast wraps it to a
// negative id, so Row(0x90) is -1294967152. Menu values are compared in this wrapped form.
constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }
// The fit-mode menu: a mode's row, the reset row; the tracing commands of its sub-menu.
constexpr int32_t kFirstModeRow = Row(0x90);
// Modes 0 to 4 take the rows 0x90 to 0x94 in order, so a row minus kFirstModeRow is the mode. The
// reset row follows directly and must stay outside that range.
constexpr int32_t kModeCount = 5;
constexpr int32_t kResetRow = Row(0x95);
constexpr int32_t kLoadRow = Row(0x8B);
constexpr int32_t kRemoveRow = Row(0x8C);
constexpr int32_t kShowRow = Row(0x8D);
constexpr int32_t kColourRow = Row(0x8E);
constexpr uint32_t kChooseFailedText = 0xB2D05F2Cu;
constexpr uint32_t kLoadFailedText = 0xB2D05E13u;
// The header overlay's glow while the pointer is over the close button.
constexpr float kGlowLevel = 80.0f;
constexpr float kGlowInInterval = 2.6f;
constexpr float kGlowOutInterval = 3.6f;
// The pane's width beyond the preview and the controls' room.
constexpr int32_t kPaneMargin = 30;
constexpr int32_t kControlsRoom = 40;
constexpr int32_t kButtonGap = 10;

// Only these two modes use the scale and the offset, so this test also decides whether the drag
// buttons, the drag cursors, the canvas drags and the reset row are available.
bool IsPlaced(int32_t mode) { return mode == 3 || mode == 4; }

void ShowAppMessage(gResult code, uint32_t text_id) {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, GetAppString(text_id, 0));
}

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

// The image's pixel at (x, y) wrapped into it.
CPixel Wrapped(const CImNav& nav, int64_t x, int64_t y) {
  const int64_t w = nav.GetWidth();
  const int64_t h = nav.GetHeight();
  // The remainder keeps the sign of x, so a negative one is lifted by one width: with w = 100, x =
  // -1 gives -1 and then 99. The image must not be empty, which DrawPlacedTracing checks before it
  // tiles.
  x %= w;
  y %= h;
  if (x < 0) x += w;
  if (y < 0) y += h;
  return nav.Row(static_cast<int32_t>(y))[x];
}

// Every pixel of the target samples the image bilinearly at ((x - x0) / u, (y - y0) / u) in
// 16.16, wrapped so that the image repeats without seams. The origin is given in 16.16 image
// pixels.
void TileInto(const CImNav& out, const CImNav& in, int64_t step, int64_t origin_x, int64_t origin_y) {
  for (int32_t y = 0; y < out.GetHeight(); ++y) {
    const int64_t sy = origin_y + y * step;
    // The shift rounds down for negative positions too, and the masked fraction then counts up
    // from that pixel. For -0.25, stored as -16384, the pixel is -1 and the fraction 192 of 256,
    // which is three quarters of the way to pixel 0.
    const int64_t iy = sy >> 16;
    const auto fy = static_cast<uint32_t>((sy & 0xFFFF) >> 8);
    CPixel* row = out.Row(y);
    for (int32_t x = 0; x < out.GetWidth(); ++x) {
      const int64_t sx = origin_x + x * step;
      const int64_t ix = sx >> 16;
      const auto fx = static_cast<uint32_t>((sx & 0xFFFF) >> 8);
      row[x] = BilerpPixel(Wrapped(in, ix, iy), Wrapped(in, ix + 1, iy), Wrapped(in, ix, iy + 1),
                           Wrapped(in, ix + 1, iy + 1), fx, fy);
    }
  }
}

}  // namespace

CTracingPreviewPlan PlanTracingPreview(int32_t mode, CPoint preview, CPoint image) {
  CTracingPreviewPlan plan;
  plan.frame = CRect(0, 0, preview.x, preview.y);
  plan.whole = !IsPlaced(mode);
  // Modes other than 1 and 2 keep the full preview as their frame. An empty image leaves here as
  // well, before its size is used as a divisor.
  if ((mode != 1 && mode != 2) || image.x <= 0 || image.y <= 0) return plan;
  const double kx = static_cast<double>(preview.x) / image.x;
  const double ky = static_cast<double>(preview.y) / image.y;
  // Mode 1 takes the smaller ratio so that the whole image fits, mode 2 the larger so that the
  // preview is covered. A 400x400 image in a 200x100 preview has ratios 0.5 and 0.25: mode 1 gives
  // a 100x100 frame at (50, 0), mode 2 a 200x200 frame at (0, -50) that sticks out above and
  // below.
  const double k = mode == 1 ? (kx < ky ? kx : ky) : std::max(kx, ky);
  const auto w = static_cast<int32_t>(std::lround(image.x * k));
  const auto h = static_cast<int32_t>(std::lround(image.y * k));
  const int32_t left = preview.x / 2 - w / 2;
  const int32_t top = preview.y / 2 - h / 2;
  plan.frame = CRect(left, top, left + w, top + h);
  return plan;
}

gResult DrawPlacedTracing(CImage* target, CImage* image, int32_t mode, float factor, CPoint offset,
                          int32_t canvas_width) {
  if (!target || !image || image->GetWidth() <= 0 || image->GetHeight() <= 0 || factor <= 0.0f) return kResultBadParameter;
  const int32_t pw = target->GetWidth();
  const int32_t ph = target->GetHeight();
  if (pw <= 0 || ph <= 0 || canvas_width <= 0) return kResultSuccess;
  // c is canvas pixels per preview pixel and u is preview pixels per image pixel. With a 1000 wide
  // canvas, a 200 wide preview and factor 1, c is 5 and u is 0.2; a 500 wide image becomes 100
  // wide, and an offset of 50 moves it by 10, so left is 60. The height uses the same c, so the
  // preview is expected to have the canvas's proportions.
  const double c = static_cast<double>(canvas_width) / pw;
  const double u = factor / c;
  const int32_t iw = image->GetWidth();
  const int32_t ih = image->GetHeight();
  const double left = (pw - iw * u) / 2.0 + offset.x / c;
  const double top = (ph - ih * u) / 2.0 + offset.y / c;
  CImNav in(image);
  CImNav out(target);
  if (!in.IsLocked() || !out.IsLocked()) return kResultOutOfMemory;
  if (mode == 4) {
    // The offset's share is rounded on its own so that an offset of whole image sizes at factor
    // 1 lands on the same pixels as no offset.
    const double centre_x = (pw - iw * u) / 2.0;
    const double centre_y = (ph - ih * u) / 2.0;
    // The step is the distance in image pixels between two preview pixels, in 16.16: u = 0.2 gives
    // 5 image pixels, or 327680.
    const int64_t step = std::llround(65536.0 / u);
    // This is the image position under preview pixel 0. The offset is divided by factor alone
    // because c * u equals factor.
    const int64_t origin_x = std::llround(-centre_x / u * 65536.0) - std::llround(offset.x * 65536.0 / factor);
    const int64_t origin_y = std::llround(-centre_y / u * 65536.0) - std::llround(offset.y * 65536.0 / factor);
    TileInto(out, in, step, origin_x, origin_y);
    return kResultSuccess;
  }
  // Placed: the image's rectangle cut to the preview, the source cut by the same amounts.
  const double right = left + iw * u;
  const double bottom = top + ih * u;
  // The cuts are measured in preview pixels and are zero on a side where the image ends inside the
  // preview. Dividing by u turns them into image pixels: left = -20 at u = 0.2 drops the first 100
  // image columns.
  const double cut_left = std::max(0.0, -left);
  const double cut_top = std::max(0.0, -top);
  const double cut_right = std::max(0.0, right - pw);
  const double cut_bottom = std::max(0.0, bottom - ph);
  const CRect dst(static_cast<int32_t>(std::lround(left + cut_left)), static_cast<int32_t>(std::lround(top + cut_top)),
                  static_cast<int32_t>(std::lround(right - cut_right)),
                  static_cast<int32_t>(std::lround(bottom - cut_bottom)));
  const CRect src(static_cast<int32_t>(std::lround(cut_left / u)), static_cast<int32_t>(std::lround(cut_top / u)),
                  static_cast<int32_t>(std::lround(iw - cut_right / u)),
                  static_cast<int32_t>(std::lround(ih - cut_bottom / u)));
  // An image moved wholly outside the preview is a normal result, so the target stays as the
  // caller prepared it.
  if (dst.Width() <= 0 || dst.Height() <= 0 || src.Width() <= 0 || src.Height() <= 0) return kResultSuccess;
  // The whole-image locks are given up before the navs for the cut rectangles are made on the same
  // two images.
  in.Unlock();
  out.Unlock();
  CImNav dst_nav(target, &dst);
  CImNav src_nav(image, &src);
  return ResampleImNav(&dst_nav, &src_nav, 1);
}

CLM2TraceControls::CLM2TraceControls() : CLM2Pane(kPaneId, -1, kKindWidget, 1) {}

CLM2TraceControls::~CLM2TraceControls() {
  // The pane owns its controls. The list is emptied afterwards so that no deleted pointer stays in
  // it.
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.SetCount(0);
  if (close_) {
    // These callbacks carry the pane as their user pointer, so they are cleared before it goes; a
    // widget that outlives the pane would otherwise call into freed memory.
    close_->SetHeartbeatCallback(nullptr, nullptr);
    close_->SetLButtonDownCallback(nullptr, nullptr);
  }
  if (!widget_) return;
  widget_->SetKeyDownCallback(nullptr, nullptr);
  widget_->SetMessageCallback(nullptr, nullptr);
  if (CWidget* frame = widget_->FindChildById(kPreviewFrameId)) frame->SetLButtonDownCallback(nullptr, nullptr);
}

// ---- Build.

gResult CLM2TraceControls::BuildTextButtons() {
  int32_t width = 0;
  for (int32_t id : {kFitModeButtonId, kLoadButtonId}) {
    CWidget* widget = widget_->FindChildById(id);
    if (!widget) continue;
    auto* button = new CLM2FreeButton();
    // A button that cannot be attached or listed is deleted and skipped, so controls_ holds only
    // attached controls and the loop below can use their widgets unchecked.
    if (button->Attach(widget, this, id, nullptr) != kResultSuccess || controls_.Append(button) != kResultSuccess) {
      delete button;
      continue;
    }
    width = std::max(width, widget->GetWidth());
  }
  // Gives the buttons the width of the widest one. The loop covers the whole list, so it has to
  // run before the dial and the drag buttons are added, or they would be widened too.
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    CWidget* widget = controls_[i]->GetWidget();
    if (widget->GetWidth() == width) continue;
    widget->SetWidth(width, 0);
    controls_[i]->RenderStates(0);
  }
  // Starts the sum that the next two builders add to, so this step must come first. With text
  // buttons 90 wide, a dial of 60 and a dial room of 50, the total becomes 90 + 53 + 54 + 40 =
  // 237.
  extra_width_ = width;
  return kResultSuccess;
}

gResult CLM2TraceControls::BuildDial() {
  CWidget* widget = widget_->FindChildById(kDialId);
  if (!widget) return kResultSuccess;
  auto* dial = new CLM2RadialControl();
  const int32_t label = kDialLabel;
  // A layout without the dial's widget is accepted, but a dial that cannot be attached makes Build
  // fail. If only the listing fails, the pane goes on without the dial and its width is not
  // counted.
  if (dial->Attach(widget, this, kDialId, &label) != kResultSuccess) {
    delete dial;
    return kResultCreateObject;
  }
  dial->SetNotifyWhileDragging(0);
  if (controls_.Append(dial) != kResultSuccess) {
    delete dial;
    return kResultSuccess;
  }
  extra_width_ += widget->GetWidth() - 7;
  return kResultSuccess;
}

void CLM2TraceControls::BuildDragButtons() {
  if (CWidget* room = widget_->FindChildById(kDialRoomId)) extra_width_ += room->GetWidth() + 4;
  for (int32_t id : {kMoveButtonId, kScaleButtonId}) {
    CWidget* widget = widget_->FindChildById(id);
    if (!widget) continue;
    auto* button = new CLM2Button();
    // A missing drag button does not stop the build. UpdateDragButtons then leaves the other one
    // alone, since it works on the pair.
    if (button->Attach(widget, this, id, nullptr) != kResultSuccess || controls_.Append(button) != kResultSuccess)
      delete button;
  }
  extra_width_ += kControlsRoom;
}

gResult CLM2TraceControls::Build() {
  widget_->SetKeyDownCallback(PaneCloseKeyCallback, this);
  widget_->SetMessageCallback(OnWidgetMessage, this);
  CWidget* frame = widget_->FindChildById(kPreviewFrameId);
  // The preview frame and the close button are the two widgets the pane cannot do without; the
  // others may be absent.
  if (!frame) return kResultResourceNotFound;
  frame->SetLButtonDownCallback(OnPreviewPress, this);
  BuildTextButtons();
  const gResult dial = BuildDial();
  if (dial != kResultSuccess) return dial;
  BuildDragButtons();
  close_ = widget_->FindChildById(kCloseId);
  if (!close_) return kResultResourceNotFound;
  // The time step holds the glow level that CloseButtonHeartbeat moves and ResetForShow sets back.
  // The close button takes it over only if SetTimeStep succeeds, so it is deleted here on failure.
  auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
  if (!close_->SetTimeStep(0, step)) {
    delete step;
    return kResultCreateObject;
  }
  close_->SetHeartbeatCallback(CloseButtonHeartbeat, this);
  close_->SetLButtonDownCallback(OnClosePress, this);
  return kResultSuccess;
}

// ---- Showing and hiding.

gResult CLM2TraceControls::SkinBackground(CWidget* widget, int32_t preview_width) {
  auto* background = dynamic_cast<CImWidget*>(widget);
  if (!background) return kResultResourceNotFound;
  // The skin is stretched again only when the preview's width has changed. With extra_width_ 237
  // and a preview of 200, a background already 437 wide is kept; otherwise the pane is set to 467,
  // the same sum plus kPaneMargin.
  if (background->GetWidth() == extra_width_ + preview_width) return kResultSuccess;
  widget_->SetWidth(extra_width_ + preview_width + kPaneMargin, 0);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!skin) return kResultResourceNotFound;
  // The stretch writes into the background's own picture, so one has to exist first.
  if (!background->GetImage()) background->RenderImage();
  const gResult stretched = StretchNineSlice(background->GetImage(), skin, 1);
  if (stretched != kResultSuccess) return stretched;
  background->RefreshEffects(0);
  if (auto* header = dynamic_cast<CWidgetEffectGradient*>(background->GetFrontEffect(kHeaderEffect))) {
    header->SetBlend(1, 0);
    // The header gradient covers the strip from the pane's top down to the top of the close
    // button.
    header->Invalidate(CRect(0, 0, widget_->GetWidth(), close_ ? close_->GetFrame().top : 0), 0);
  }
  return kResultSuccess;
}

void CLM2TraceControls::ResetForShow() {
  // The level and its target both go to zero, so a glow left from the last time the pane was open
  // neither shows nor goes on fading.
  if (CTimeStep* step = close_ ? dynamic_cast<CTimeStep*>(close_->GetTimeStep(0)) : nullptr) {
    step->JumpTo(0.0f);
    step->SetTarget(0.0f);
  }
  if (CWidget* background = widget_->FindChildById(kBackgroundId)) {
    if (CWidgetEffectBase* header = background->GetFrontEffect(kHeaderEffect)) header->SetOpacity(0, 0);
  }
  ResetControls();
}

gResult CLM2TraceControls::PrepareShow(int32_t, int32_t, int64_t) {
  CRefreshLock lock(Backdrop());
  // The record is borrowed to carry a size: index is the width and value the height.
  CLayerIndexRecord size;
  gResult result = QueryCore(MsgThumbnailSize, this, PointerToMessageData(&size));
  if (result != kResultSuccess) return result;
  CWidget* frame = widget_->FindChildById(kPreviewFrameId);
  if (!frame) return kResultResourceNotFound;
  // Before the layer stack sets a thumbnail size the preview keeps its resource size.
  if (size.index > 0 && size.value > 0) frame->SetSize(size.index, size.value, 0);
  // The buttons stand to the right of the preview, so they are moved only after the frame has its
  // final size. The background's width depends on it in the same way.
  for (int32_t id : {kFitModeButtonId, kLoadButtonId}) {
    if (CLM2Control* button = Control(id)) button->GetWidget()->SetX(frame->GetFrame().right + kButtonGap, 0);
  }
  result = SkinBackground(widget_->FindChildById(kBackgroundId), frame->GetWidth());
  if (result != kResultSuccess) return result;
  ResetForShow();
  // The query's result is not checked, so the dial shows 0 if no opacity is delivered.
  float opacity = 0.0f;
  QueryCore(MsgTracingValue1, this, PointerToMessageData(&opacity));
  if (CLM2Control* dial = Control(kDialId)) dial->HandleMessage(MsgSetControlValue, this, PointerToMessageData(&opacity), 1);
  int64_t hide = 0;
  result = SendToBackdrop(MsgPanesShown, this, PointerToMessageData(&hide));
  if (result != kResultSuccess) return result;
  // UpdatePreview returns at once for a pane that is not shown, so the pane is made visible just
  // for this call. The refresh lock taken at the top still holds, and the pane is hidden again
  // whatever the result.
  widget_->SetVisible(1, 0);
  result = UpdatePreview(0);
  widget_->SetVisible(0, 0);
  return result;
}

gResult CLM2TraceControls::PrepareHide(int32_t, int32_t, int64_t) {
  CRefreshLock lock(Backdrop());
  // Sends the opposite of the flag sent by PrepareShow: 0 puts the other panes away, 1 brings them
  // back.
  int64_t show = 1;
  return SendToBackdrop(MsgPanesShown, this, PointerToMessageData(&show));
}

// ---- The preview.

gResult CLM2TraceControls::UpdatePreview(int32_t refresh) {
  if (!IsShown()) return kResultSuccess;
  CImage* image = nullptr;
  if (QueryCore(MsgGetTracingImage, this, PointerToMessageData(&image)) != kResultSuccess) return kResultSuccess;
  CProjectInfo* project = nullptr;
  int32_t mode = 0;
  float scale = 0.5f;
  int32_t offset[2] = {0, 0};
  // The first query that fails ends the update before any widget is touched. The preset values
  // stand if a query succeeds without filling its variable.
  for (const auto& [id, data] : {std::pair{MsgGetProjectInfo, PointerToMessageData(&project)},
                                 std::pair{MsgTracingMode, PointerToMessageData(&mode)},
                                 std::pair{MsgTracingValue2, PointerToMessageData(&scale)},
                                 std::pair{MsgTracingOffset, PointerToMessageData(offset)}}) {
    const gResult asked = QueryCore(id, this, data);
    if (asked != kResultSuccess) return asked;
  }
  CWidget* frame = widget_->FindChildById(kPreviewFrameId);
  if (!frame) return kResultSuccess;
  auto* preview = dynamic_cast<CImWidget*>(frame->FindChildById(kPreviewImageId));
  // Without an image only the picture is hidden; the code below still runs, so the drag buttons
  // follow the mode.
  if (!image) {
    if (preview) preview->SetVisible(0, 0);
  } else {
    if (!preview) return kResultSuccess;
    preview->SetVisible(1, 0);
    const CPoint size(frame->GetWidth(), frame->GetHeight());
    const CTracingPreviewPlan plan = PlanTracingPreview(mode, size, CPoint(image->GetWidth(), image->GetHeight()));
    preview->SetSize(plan.frame.Width(), plan.frame.Height(), 0);
    preview->SetPosition(plan.frame.left, plan.frame.top, 0);
    // A picture of the right size is reused in the whole-image modes because the resampling covers
    // all of it. The placed modes render it anew each time, since mode 3 draws only where the
    // image lies and the old position would otherwise remain visible.
    if (!preview->GetImage() || preview->GetImage()->GetWidth() != plan.frame.Width() ||
        preview->GetImage()->GetHeight() != plan.frame.Height() || !plan.whole) {
      preview->RenderImage();
    }
    if (plan.whole) {
      ResampleImage(preview->GetImage(), image, 1);
    } else {
      // With no project the width is 0, and DrawPlacedTracing then returns success without
      // drawing.
      const int32_t canvas_width = project ? project->width : 0;
      DrawPlacedTracing(preview->GetImage(), image, mode, CCanvas::TracingScaleFactor(scale),
                        CPoint(offset[0], offset[1]), canvas_width);
    }
    preview->InvalidateFrame(0);
  }
  UpdateDragButtons(mode);
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

CLM2Control* CLM2TraceControls::Control(int32_t id) const {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    if (controls_[i]->GetControlId() == id) return controls_[i];
  }
  return nullptr;
}

void CLM2TraceControls::UpdateDragButtons(int32_t mode) {
  CLM2Control* move = Control(kMoveButtonId);
  CLM2Control* scale = Control(kScaleButtonId);
  if (!move || !scale) return;
  if (mode == -1) mode = AskMode();
  // Outside the placed modes both buttons are released and disabled, but drag_mode_ is kept, so
  // going back to mode 3 or 4 restores the earlier choice.
  if (!IsPlaced(mode)) {
    for (CLM2Control* button : {move, scale}) {
      button->Highlight(0, 1, 0);
      button->Enable(0, 0, 1);
    }
    return;
  }
  move->Enable(1, 0, 1);
  scale->Enable(1, 0, 1);
  // The first time a placed mode is met nothing has been chosen yet, so moving becomes the default
  // and exactly one button is held.
  if (drag_mode_ == kDragNone) drag_mode_ = kDragMove;
  CLM2Control* held = drag_mode_ == kDragMove ? move : scale;
  CLM2Control* free = held == move ? scale : move;
  held->Highlight(1, 1, 0);
  free->StopAnimation();
}

int32_t CLM2TraceControls::AskMode() {
  // A failed query leaves 0, which is not a placed mode, so dragging stays off.
  int32_t mode = 0;
  QueryCore(MsgTracingMode, this, PointerToMessageData(&mode));
  return mode;
}

// ---- Controls and menus.

gResult CLM2TraceControls::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  switch (id) {
    // The core's changes arrive here, including those this pane caused. The opacity,
    // MsgTracingValue1, is not among them because the preview does not depend on it.
    case MsgLoadTracingImage:
    case MsgRemoveTracingImage:
    case MsgTracingMode:
    case MsgTracingValue2:
    case MsgTracingOffset:
      return UpdatePreview(1);
    case MsgControlClick:
      return OnControlClick(dynamic_cast<CLM2Control*>(sender));
    case MsgControlChanged: {
      if (!data) return kResultSuccess;
      float value = *MessageDataToPointer<float>(data);
      SendToCore(MsgTracingValue1, this, PointerToMessageData(&value));
      return kResultSuccess;
    }
    case MsgMenuItem:
      // For this message data is the row's value itself, not a pointer as in the case above.
      return sender ? OnMenuItem(dynamic_cast<CLM2PopupMenu*>(sender), static_cast<int32_t>(data)) : kResultSuccess;
    case MsgQueryCursor:
      return OnQueryCursor(sender, data);
    default:
      return kResultSuccess;
  }
}

gResult CLM2TraceControls::OnQueryCursor(gCCmdTarget* sender, int64_t data) {
  if (!data || !IsShown() || sender != widget_ || !IsPlaced(AskMode())) return kResultSuccess;
  auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop());
  CAppBase* app = CAppBase::GetApp();
  if (!root || !app) return kResultSuccess;
  CPoint pointer = app->GetMousePosition();
  root->ScreenToLocal(pointer);
  // The cursor changes only where a drag could start, which is over the canvas and not over
  // another widget on top of it.
  if (root->HitWidgetAt(pointer) != root->GetCanvasChild()) return kResultSuccess;
  if (drag_mode_ == kDragMove) *MessageDataToPointer<int32_t>(data) = kMoveCursor;
  if (drag_mode_ == kDragScale) *MessageDataToPointer<int32_t>(data) = kZoomCursor;
  return kResultSuccess;
}

gResult CLM2TraceControls::OnControlClick(CLM2Control* control) {
  if (!control || control->GetOwner() != this) return kResultSuccess;
  switch (control->GetControlId()) {
    case kFitModeButtonId:
      return OpenFitModeMenu(control->GetWidget());
    case kLoadButtonId:
      if (auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop())) root->LoadTracingImage();
      return kResultSuccess;
    case kMoveButtonId:
    case kScaleButtonId:
      drag_mode_ = control->GetControlId() == kMoveButtonId ? kDragMove : kDragScale;
      // The mode is not known at this point, so -1 makes UpdateDragButtons ask for it.
      UpdateDragButtons(-1);
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

gResult CLM2TraceControls::OpenFitModeMenu(CWidget* button) {
  auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop());
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!manager || !button) return kResultSuccess;
  const int32_t mode = AskMode();
  int32_t checked_item = kFirstModeRow + mode;
  int32_t disabled_item = kResetRow;
  // An unknown mode gives a count of 0, so no row is checked. In mode 3 the checked row is
  // Row(0x93) and the disabled count is 0, which leaves the reset row usable.
  CIdList checked{&checked_item, mode >= 0 && mode < kModeCount ? 1 : 0};
  CIdList disabled{&disabled_item, IsPlaced(mode) ? 0 : 1};
  CPoint anchor(button->GetFrame().right, button->GetFrame().bottom);
  // The button's frame is relative to its parent, while the menu is placed in root coordinates.
  if (CWidget* parent = button->GetParent()) parent->LocalToRoot(anchor);
  return manager->OpenMenu(kFitModeList, kFitModeButtonId, CLM2PopupManager::kBottomLeft, &disabled, &checked,
                           anchor.x, anchor.y, this);
}

gResult CLM2TraceControls::OnMenuItem(CLM2PopupMenu* menu, int32_t value) {
  if (!menu || value == -1) return kResultSuccess;
  if (menu->GetListId() == kFitModeList) {
    if (value >= kFirstModeRow && value < kFirstModeRow + kModeCount) {
      int32_t mode = value - kFirstModeRow;
      return SendToCore(MsgTracingMode, this, PointerToMessageData(&mode));
    }
    if (value != kResetRow) return kResultSuccess;
    float scale = 0.5f;
    gResult result = kResultSuccess;
    {
      // The lock ends before the offset is sent, so the screen is not refreshed between the two
      // changes with the new scale and the old offset. The offset is sent even if the scale
      // failed, and the first error is the one returned.
      CRefreshLock lock(Backdrop());
      result = SendToCore(MsgTracingValue2, this, PointerToMessageData(&scale));
    }
    int32_t offset[2] = {0, 0};
    const gResult moved = SendToCore(MsgTracingOffset, this, PointerToMessageData(offset));
    return result != kResultSuccess ? result : moved;
  }
  if (menu->GetListId() != kTracingList) return kResultSuccess;
  switch (value) {
    case kLoadRow:
      return LoadImage();
    case kRemoveRow:
      return SendToCore(MsgRemoveTracingImage, this, 0);
    case kShowRow:
      return SendToCore(MsgTracingVisible, this, 2);
    case kColourRow: {
      // Reads the setting, flips it and sends it back. If the query fails, the value counts as off
      // and is switched on.
      int32_t on = 0;
      QueryCore(MsgTracingSetting, this, PointerToMessageData(&on));
      on = on == 0 ? 1 : 0;
      return SendToCore(MsgTracingSetting, this, PointerToMessageData(&on));
    }
    default:
      return kResultSuccess;
  }
}

gResult CLM2TraceControls::LoadImage() {
  gCFRef file;
  gCFTypeList list;
  list.AddGroup(kFileTypeBothWays);
  gCFTypeEntry entry;
  if (GetFileTypeEntry(kFileTypeAllImages, entry) == kResultSuccess) list.AppendEntry(entry);
  list.SetDefaultType(kFileTypeAllImages);
  const gResult chosen = AskOpenFileRef(file, &list);
  // kResultHandled means that there is no file to load but nothing to report either. Real failures
  // are shown to the user here, so the caller gets success for them too.
  if (chosen == kResultHandled) return kResultSuccess;
  if (chosen != kResultSuccess) {
    ShowAppMessage(chosen, kChooseFailedText);
    return kResultSuccess;
  }
  {
    // The lock keeps the load and the switch to visible from being drawn separately. It must end
    // before the Refresh below.
    CRefreshLock lock(Backdrop());
    const gResult loaded = SendToCore(MsgLoadTracingImage, this, PointerToMessageData(&file));
    if (loaded != kResultSuccess) {
      ShowAppMessage(loaded, kLoadFailedText);
    } else {
      SendToCore(MsgTracingVisible, this, 1);
    }
  }
  widget_->Refresh();
  return kResultSuccess;
}

// ---- Callbacks.

gResult CLM2TraceControls::OnPreviewPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2TraceControls*>(user);
  CImage* image = nullptr;
  // Only an empty preview works as a load button; with an image present the press is taken but
  // does nothing.
  if (pane->QueryCore(MsgGetTracingImage, pane, PointerToMessageData(&image)) != kResultSuccess || image)
    return kResultSuccess;
  // Held on the modal stack while it waits, so that the release is judged over this frame.
  if (CLM2Button::HoldPress(widget, 0)) return pane->LoadImage();
  return kResultSuccess;
}

gResult CLM2TraceControls::OnClosePress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2TraceControls*>(user);
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  pane->SendToBackdrop(MsgPlaySound, pane, 0);
  return pane->HidePopup(1, 1, kCloseId);
}

gResult CLM2TraceControls::CloseButtonHeartbeat(void* user, CWidget* widget) {
  auto* pane = static_cast<CLM2TraceControls*>(user);
  CBackdrop* backdrop = BackdropOf(widget);
  // The heartbeat also serves as the pane's regular tick: it keeps the canvas cursor up to date
  // while the pointer rests, apart from the glow handled below.
  if (pane->IsShown()) {
    if (auto* root = dynamic_cast<CGSBBackdrop*>(backdrop)) root->UpdateCursorFor(pane->widget_);
  }
  auto* step = dynamic_cast<CTimeStep*>(widget->GetTimeStep(0));
  CWidget* background = pane->widget_->FindChildById(kBackgroundId);
  CWidgetEffectBase* header = background ? background->GetFrontEffect(kHeaderEffect) : nullptr;
  if (!step || !header) return kResultSuccess;
  FollowHover(step, header, backdrop && backdrop->GetRolloverWidget() == widget,
              {kGlowLevel, kGlowInInterval, kGlowOutInterval});
  return kResultSuccess;
}

gResult CLM2TraceControls::OnWidgetMessage(void* user, CWidget*, uint32_t id, gCCmdTarget*, int64_t) {
  auto* pane = static_cast<CLM2TraceControls*>(user);
  // A press outside the modal pane starts the drag. The drag loops run until the button is
  // released, so this callback does not return before then.
  if (id != MsgModalClickOutside || !IsPlaced(pane->AskMode())) return kResultSuccess;
  if (pane->drag_mode_ == kDragMove) return pane->DragOffset();
  if (pane->drag_mode_ == kDragScale) return pane->DragScale();
  return kResultSuccess;
}

// ---- The canvas drags.

CPointF CLM2TraceControls::PointerOnCanvas() {
  CAppBase* app = CAppBase::GetApp();
  CPoint pointer = app ? app->GetMousePosition() : CPoint();
  widget_->ScreenToLocal(pointer);
  // The core converts the pair in place, from view to canvas coordinates. If the query fails, the
  // view coordinates are returned.
  float pair[2] = {static_cast<float>(pointer.x), static_cast<float>(pointer.y)};
  QueryCore(MsgViewToCanvas, this, PointerToMessageData(pair));
  return CPointF(pair[0], pair[1]);
}

gResult CLM2TraceControls::DragOffset() {
  int32_t start_offset[2] = {0, 0};
  QueryCore(MsgTracingOffset, this, PointerToMessageData(start_offset));
  const CPointF start = PointerOnCanvas();
  CBackdrop* backdrop = Backdrop();
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app || backdrop->PushModal(widget_) != kResultSuccess) return kResultSuccess;
  gResult result = kResultSuccess;
  CPointF last = start;
  // TickOnce keeps the program running and the button state current inside this loop. A failed
  // send ends the drag early, and the pane is taken off the modal stack on either way out.
  while (result == kResultSuccess && app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPointF now = PointerOnCanvas();
    if (now.x == last.x && now.y == last.y) continue;
    // Each offset is worked out from the start of the drag, so rounding errors do not add up. With
    // a start offset of 5 and the pointer going from 100.4 to 112.6, the result is 5 + (113 - 100)
    // = 18.
    int32_t offset[2] = {start_offset[0] + static_cast<int32_t>(std::lround(now.x) - std::lround(start.x)),
                         start_offset[1] + static_cast<int32_t>(std::lround(now.y) - std::lround(start.y))};
    result = SendToCore(MsgTracingOffset, this, PointerToMessageData(offset));
    last = now;
  }
  backdrop->PopModal();
  return result;
}

gResult CLM2TraceControls::DragScale() {
  float start_scale = 0.5f;
  QueryCore(MsgTracingValue2, this, PointerToMessageData(&start_scale));
  CBackdrop* backdrop = Backdrop();
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app || backdrop->PushModal(widget_) != kResultSuccess) return kResultSuccess;
  // Scaling uses screen pixels rather than canvas coordinates, so the same hand movement has the
  // same effect at any zoom.
  const CPoint start = app->GetMousePosition();
  CPoint last = start;
  gResult result = kResultSuccess;
  while (result == kResultSuccess && app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = app->GetMousePosition();
    if (now.x == last.x && now.y == last.y) continue;
    // From 0.5, a drag of 120 pixels to the right gives 0.62, and one of 600 pixels stops at
    // kMaxScale. Vertical movement does not change the value.
    float scale = std::clamp(start_scale + static_cast<float>(now.x - start.x) * kScalePerPixel, kMinScale, kMaxScale);
    result = SendToCore(MsgTracingValue2, this, PointerToMessageData(&scale));
    last = now;
  }
  backdrop->PopModal();
  return result;
}
