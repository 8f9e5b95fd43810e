/*
 * Slides a brush indicator in and out at the window's bottom edge and repaints its icon when it is
 * clicked. Messages and CanToggleOpen only change three flags; Target turns them into a position,
 * and the heartbeat, through Slide, moves the widget there. A click goes through OnPress to Clean,
 * which informs the core and then asks it for the current colour. SetColour recolours the tint
 * image, multiplies it with the shade into the icon's image and remembers the colour shown for the
 * next blend.
 */
#include "panes/clean_brush.h"

#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "panes/button.h"
#include "tools/tool_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"

namespace {

constexpr float kSlideInterval = 1.0f;
// How far a click moves the shown colour toward the paint's, in 256ths.
constexpr int32_t kColourStep = 80;

// The value starts at 0, so a query that writes nothing reads as 0; a caller that must tell the
// two apart passes result.
int32_t AskInt(gCCmdTarget* sender, uint32_t id, gResult* result = nullptr) {
  int32_t value = 0;
  const gResult asked = sender->QueryCore(id, sender, PointerToMessageData(&value));
  if (result) *result = asked;
  return value;
}

// Each channel goes 80/256 of the way: from 0 toward 255 gives (256 * 80) >> 8 = 80, and from 255
// toward 0 gives 175. A channel already at its goal stays there, since 80 >> 8 is 0. Alpha is
// always full.
uint32_t Towards(uint32_t shown, uint32_t colour) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const auto from = static_cast<int32_t>((shown >> shift) & 0xFF);
    const auto to = static_cast<int32_t>((colour >> shift) & 0xFF);
    const int32_t moved = from + (((to - from + 1) * kColourStep) >> 8);
    out |= static_cast<uint32_t>(moved & 0xFF) << shift;
  }
  return out;
}

}  // namespace

CCleanBrush::CCleanBrush() : CLM2Pane(kResourceId, -1, kKindImage, 0) {}

gResult CCleanBrush::Build() {
  gResult asked = kResultSuccess;
  const int32_t auto_clean = AskInt(this, MsgToolAutoClean, &asked);
  if (asked != kResultSuccess) return asked;
  needs_manual_clean_ = auto_clean == 0 ? 1 : 0;
  tool_can_clean_ = AskInt(this, MsgToolCanClean) ? 1 : 0;
  // In view only when the tool in hand asks for it: the slide runs only while the pointer is over
  // the window, so a wrong start would stay on screen until then.
  const float start = static_cast<float>(Target() == kShownY ? kShownY : kHiddenY + 10);
  // Out of view the step starts at -90 while Target() is -100, so the first Slide finds a new
  // target and asks for ticks.
  auto* step = new CTimeStep(start, start, kSlideInterval, 1.0f, 1);
  if (!step || !widget_->SetTimeStep(kSlideSlot, step)) {
    delete step;
    return kResultCreateObject;
  }
  // Puts the widget where the step starts, as the heartbeat does nothing until the pointer is over
  // the window.
  widget_->SetY(static_cast<int32_t>(start), 0);
  widget_->SetHeartbeatCallback(OnHeartbeat, this);
  widget_->SetLButtonDownCallback(OnPress, this);
  icon_ = widget_->FindChildById(kIconId);
  if (!icon_ || icon_ == widget_) return kResultResourceNotFound;
  shade_ = FindOrLoadImageRes(kShadeImage, nullptr, nullptr);
  tint_ = FindOrLoadImageRes(kTintImage, nullptr, nullptr);
  if (!shade_ || !tint_) return kResultCreateObject;
  // Nothing has been shown yet, so this first colour is painted in full, not blended.
  return SetColour(kFirstColour, 0);
}

int32_t CCleanBrush::Target() const {
  return !tucked_away_ && tool_can_clean_ && needs_manual_clean_ ? kShownY : kHiddenY;
}

gResult CCleanBrush::OnHeartbeat(void* user, CWidget* widget) {
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  if (!backdrop || !backdrop->GetRolloverWidget()) return kResultSuccess;
  return static_cast<CCleanBrush*>(user)->Slide();
}

gResult CCleanBrush::Slide() {
  auto* step = dynamic_cast<CTimeStep*>(widget_->GetTimeStep(kSlideSlot));
  CWidget* parent = widget_->GetParent();
  if (!step || !parent) return kResultSuccess;
  const auto target = static_cast<float>(Target());
  // A changed flag shows up here as a new target. A slide reversed midway goes on from the current
  // position; the full way from 5 to -100 asks for 105 + 10 ms of ticks.
  if (step->GetTarget() != target) {
    step->SetTarget(target);
    // The slide alone asks for ticks, one pixel a millisecond.
    KeepTickingUntil(host::GetClock().Milliseconds() +
                     static_cast<uint32_t>(std::fabs(target - step->GetCurrent()) * kSlideInterval) + 10);
  }
  const auto y = static_cast<int32_t>(std::lround(step->GetValue()));
  // Compares the gap to the parent's bottom edge as the frame has it now, so the widget is moved
  // only when it is not already on that pixel.
  if (parent->GetHeight() - widget_->GetFrame().bottom != y) widget_->SetY(y, 1);
  return kResultSuccess;
}

gResult CCleanBrush::OnPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  return static_cast<CCleanBrush*>(user)->Clean();
}

gResult CCleanBrush::Clean() {
  SendToCore(MsgCleanBrush, this, 0);
  SendToBackdrop(MsgPlaySound, this, kCleanSound);
  gResult asked = kResultSuccess;
  const auto colour = static_cast<uint32_t>(AskInt(this, MsgGetColour, &asked));
  // If the core gives no colour, the icon keeps its paint and the click still succeeds.
  return asked == kResultSuccess ? SetColour(colour, 1) : kResultSuccess;
}

gResult CCleanBrush::SetColour(uint32_t colour, int32_t refresh) {
  auto* icon = dynamic_cast<CImWidget*>(icon_);
  if (!icon || !tint_ || !shade_) return kResultResourceNotFound;
  // Zero stands for nothing shown yet; a blended colour is never zero because its alpha is FF.
  const uint32_t shown = shown_colour_ ? Towards(shown_colour_, colour) : colour;
  CImNav tint(tint_);
  if (!tint.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < tint.GetHeight(); ++y) {
    CPixel* row = tint.Row(y);
    // The tint keeps its own alpha, which holds its shape, and takes only the new red, green and
    // blue.
    for (int32_t x = 0; x < tint.GetWidth(); ++x) row[x] = (row[x] & 0xFF000000u) | (shown & 0x00FFFFFFu);
  }
  CImage* image = icon->GetImage();
  // The icon's image is reused while it matches the tint's size; otherwise a new one is made for
  // the product.
  if (!image || image->GetWidth() != tint_->GetWidth() || image->GetHeight() != tint_->GetHeight()) {
    auto* made = new CImage(tint_->GetWidth(), tint_->GetHeight());
    if (!made || !made->HasPixels() || icon->SetImage(made, 0, 0) != kResultSuccess) {
      // The icon owns the new image only once SetImage succeeds; until then it is freed here.
      delete made;
      return kResultOutOfMemory;
    }
    image = made;
  }
  const gResult multiplied = MultiplyImages(image, shade_, tint_);
  if (multiplied != kResultSuccess) return multiplied;
  icon->InvalidateArea(refresh);
  // Stored only after a successful multiply, so a failed paint does not move the blend forward.
  shown_colour_ = shown;
  return kResultSuccess;
}

void CCleanBrush::AskTool() {
  tool_can_clean_ = AskInt(this, MsgToolCanClean) ? 1 : 0;
  needs_manual_clean_ = AskInt(this, MsgToolAutoClean) ? 0 : 1;
}

// The flags are all that changes here; the next heartbeat compares Target() with the step and
// starts any slide.
gResult CCleanBrush::OnMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) {
  switch (id) {
    case MsgToolAutoClean:
      if (const auto* value = MessageDataToPointer<int32_t>(data)) needs_manual_clean_ = *value == 0 ? 1 : 0;
      break;
    case MsgSelectTool:
    case MsgResetTool:
      AskTool();
      break;
    case MsgToolSetting:
      if (const auto* setting = MessageDataToPointer<CToolSettingRecord>(data)) {
        if (setting->string_id == kAutoCleanSetting) needs_manual_clean_ = setting->value == 1.0f ? 0 : 1;
      }
      break;
    default:
      break;
  }
  return kResultSuccess;
}

gResult CCleanBrush::CanToggleOpen(int32_t flag, int32_t) {
  tucked_away_ = flag;
  is_open_ = flag;
  return kResultHandled;
}
