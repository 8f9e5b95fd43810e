/*
 * Runs a pane that shows a colour on a wheel and a strip with markers and two previews, and keeps
 * it in step with the core. Build finds the widgets, asks for the current colour and draws
 * everything. After that OnMessage passes colour changes to OnColourChanged, which redraws only an
 * image that depends on the colour, then updates previews and markers. While a tracing image is
 * there and its setting is on, an overlay replaces wheel and strip, and the slide hooks leave
 * visibility alone. The widgets belong to the tree; the button objects belong to the pane.
 */
#include "setup_panes/colour_picker.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "foundation/command_messages.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "panes/button.h"
#include "panes/popup_menu.h"
#include "platform/app_base.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

// Interface languages whose label of the value slider runs longer.
constexpr uint32_t kLongLabelLanguages[] = {0xB2D05E27u, 0xB2D05E2Bu};
constexpr float kLongLabelPointSize = 11.0f;
const CPoint kLongLabelPosition(16, 4);

bool KnownMode(int32_t mode) { return mode >= 0 && mode < kWheelModeCount; }

// Takes back the press callback the pane set, so that no widget calls into a deleted pane.
void ReleasePress(CWidget* widget, CWidgetPointCallback function) {
  // Only the pane's own function is taken off; a callback that something else has since put in its
  // place stays.
  if (widget && widget->GetCallback(kCallbackLButtonDown) == reinterpret_cast<CWidgetCallbackFn>(function))
    widget->SetLButtonDownCallback(nullptr, nullptr);
}

}  // namespace

CColPick::CColPick() : CLM2Pane(kPaneId, kTabId, kKindWidget, 0) {
  SetPositions(CPointF(-3.0f, -3.0f), CPointF(-133.0f, -133.0f));
  // Both halves start from the same constant, so they agree even when the core answers no colour
  // during the build.
  colour_.word = kDefaultColour;
  colour_.hsl = ArgbToHsl(kDefaultColour);
}

CColPick::~CColPick() { Release(); }

// Serves the destructor and a failed build, and may run twice, since it leaves null pointers and
// an empty list behind. The callbacks go first, while the widget pointers are still set; those
// widgets must be alive at that moment. Only the button objects are deleted here.
void CColPick::Release() {
  ReleasePress(wheel_widget_, &OnWheelPress);
  ReleasePress(strip_widget_, &OnStripPress);
  ReleasePress(strip_band_, &OnStripPress);
  mode_button_.reset();
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.SetCount(0);
  strip_widget_ = wheel_widget_ = nullptr;
  wheel_marker_ = strip_marker_ = tracing_colour_widget_ = slider_track_ = strip_band_ = nullptr;
  large_preview_ = small_preview_ = nullptr;
}

void CColPick::SetMode(int32_t mode) {
  // An unknown mode falls back to the default. Before the build there is no wheel widget, so
  // RenderWheel fails and the call merely stores the mode for the first drawing.
  wheel_mode_ = KnownMode(mode) ? mode : kDefaultMode;
  if (wheel_marker_) wheel_marker_->SetVisible(1, 0);
  if (RenderWheel() != kResultSuccess) return;
  if (RenderStrip() != kResultSuccess) return;
  PlaceMarkers();
}

// ---- Build.

gResult CColPick::FindWidgets() {
  strip_widget_ = dynamic_cast<CImWidget*>(widget_->FindChildById(kStripId));
  wheel_widget_ = dynamic_cast<CImWidget*>(widget_->FindChildById(kWheelId));
  large_preview_ = dynamic_cast<CCoWidget*>(widget_->FindChildById(kLargePreviewId));
  small_preview_ = dynamic_cast<CCoWidget*>(widget_->FindChildById(kSmallPreviewId));
  // The four widgets are required, and a widget of the wrong type counts as missing because its
  // cast gives null. The check comes before the callbacks are set, so this failure leaves none
  // behind.
  if (!strip_widget_ || !wheel_widget_ || !large_preview_ || !small_preview_) return kResultResourceNotFound;
  large_preview_->SetOpaqueThreshold(250);
  strip_widget_->SetLButtonDownCallback(OnStripPress, this);
  wheel_widget_->SetLButtonDownCallback(OnWheelPress, this);
  // A missing marker fails the build after the callbacks are already in place; Build then takes
  // them back through Release.
  strip_marker_ = strip_widget_->FindChildById(kStripMarkerId);
  wheel_marker_ = wheel_widget_->FindChildById(kWheelMarkerId);
  return strip_marker_ && wheel_marker_ ? kResultSuccess : kResultResourceNotFound;
}

gResult CColPick::AddStripBand() {
  // The strip's press is taken over the whole band from the wheel's right edge to the right edge
  // of the strip's parent, at the strip's height: a press beside the narrow strip still drags it.
  CWidget* strip_parent = strip_widget_->GetParent();
  CWidget* wheel_parent = wheel_widget_->GetParent();
  if (!strip_parent || !wheel_parent) return kResultSuccess;
  auto* band = new CWidget;
  band->SetVisible(1, 0);
  band->SetOpaqueThreshold(1);
  // With a wheel parent 300 wide and the wheel's right edge at 220, the band is 80 wide; in a
  // strip parent of 300 it starts at x = 220.
  const int32_t width = wheel_parent->GetWidth() - wheel_widget_->GetFrame().right;
  band->SetSize(width, strip_widget_->GetHeight(), 0);
  band->SetPosition(strip_parent->GetWidth() - width, strip_widget_->GetFrame().top, 0);
  if (strip_parent->AddChild(band, 0) != kResultSuccess) {
    delete band;
    return kResultSuccess;
  }
  // The press moves to the band only once the band is in the tree. On the earlier exits the strip
  // keeps its own callback, which is why those count as success.
  strip_widget_->SetLButtonDownCallback(nullptr, nullptr);
  band->SetLButtonDownCallback(OnStripPress, this);
  strip_band_ = band;
  return kResultSuccess;
}

// The slider is optional: a missing track, label or application object ends the set-up quietly and
// the build goes on.
void CColPick::SetUpSlider() {
  slider_track_ = widget_->FindChildById(kTrackId);
  if (!slider_track_) return;
  slider_track_->SetOpacity(50, 0);
  for (int32_t id : {kLabelId, kKnobId}) {
    if (CWidget* part = widget_->FindChildById(id)) part->SetOpacity(100, 0);
  }
  const auto* app = dynamic_cast<const CGSBApp*>(CAppBase::GetApp());
  auto* label = dynamic_cast<CTxWidget*>(widget_->FindChildById(kLabelId));
  if (!app || !label) return;
  const uint32_t language = app->GetLanguageId();
  if (std::find(std::begin(kLongLabelLanguages), std::end(kLongLabelLanguages), language) ==
      std::end(kLongLabelLanguages)) {
    return;
  }
  label->SetPointSize(kLongLabelPointSize, 1, 1);
  label->SetPositionPoint(kLongLabelPosition, 1);
}

// Unlike the slider, this button is required. On failure the pointer is emptied again, so a
// non-null mode_button_ means an attached one.
gResult CColPick::AttachModeButton() {
  mode_button_.reset(new CLM2Button());
  if (!mode_button_) return kResultCreateObject;
  CWidget* button = widget_->FindChildById(kModeButtonId);
  if (!button) {
    mode_button_.reset();
    return kResultResourceNotFound;
  }
  const gResult attached = mode_button_->Attach(button, this, button->GetId(), nullptr);
  if (attached != kResultSuccess) mode_button_.reset();
  return attached;
}

void CColPick::AddIndicatorButton() {
  // The pointer is kept even when no button can be attached, because the slide hooks read this
  // widget's visibility to tell whether the tracing overlay is up.
  tracing_colour_widget_ = widget_->FindChildById(kIndicatorId);
  if (!tracing_colour_widget_) return;
  auto* button = new CLM2Button();
  // A button that cannot be attached or kept is left out; the indicator then only shows.
  if (button->Attach(tracing_colour_widget_, this, -1, nullptr) != kResultSuccess ||
      controls_.Append(button) != kResultSuccess) {
    delete button;
  }
  BuildIndicatorLabel();
}

gResult CColPick::LoadTemplate() {
  template_.reset(CreateImageFromResId(template_id_, nullptr, nullptr));
  if (!template_) return kResultResourceNotFound;
  CImage* wheel = wheel_widget_->GetImage();
  bool fits = false;
  {
    // The inner block ends the navigator before the template may be dropped below; otherwise it
    // would outlive the image it refers to. Template and wheel image must match in size, because
    // they are handed to the renderer as a pair.
    CImNav shape(template_.get());
    fits = shape.IsLocked() && wheel && shape.GetWidth() == wheel->GetWidth() && shape.GetHeight() == wheel->GetHeight();
  }
  if (!fits) template_.reset();
  return fits ? kResultSuccess : kResultCreateObject;
}

gResult CColPick::Build() {
  // A failed build leaves nothing pointing into the tree its creator is about to delete.
  const gResult result = BuildParts();
  if (result != kResultSuccess) Release();
  return result;
}

// The order matters: FindWidgets comes first because the band and the template use its pointers
// without a check, and the colour is asked for before anything is drawn.
gResult CColPick::BuildParts() {
  gResult result = FindWidgets();
  if (result != kResultSuccess) return result;
  AddStripBand();
  SetUpSlider();
  result = AttachModeButton();
  if (result != kResultSuccess) return result;
  // The core writes into a local copy, which is taken over only on success, so a failed query
  // cannot leave word and HSL values out of step.
  uint32_t word = colour_.word;
  if (QueryCore(MsgGetColour, this, PointerToMessageData(&word)) == kResultSuccess) {
    colour_.word = word;
    colour_.hsl = ArgbToHsl(word);
  }
  AddIndicatorButton();
  result = LoadTemplate();
  if (result != kResultSuccess) return result;
  // The braced list runs all four steps, left to right, before the loop looks at a result. A
  // failed wheel therefore does not keep the strip or the previews from being drawn, and the first
  // failure is the one returned.
  for (gResult step : {RenderWheel(), RenderStrip(), UpdatePreviews(), PlaceMarkers()}) {
    if (step != kResultSuccess) return step;
  }
  return kResultSuccess;
}

// ---- Messages.

gResult CColPick::OnColourChanged(gCCmdTarget* sender, int64_t data) {
  const auto word = static_cast<uint32_t>(data);
  // The pane's own change keeps the HSL values the drag set; any other change is taken over.
  if (sender != this && word != colour_.word) {
    colour_.word = word;
    colour_.hsl = ArgbToHsl(word);
  }
  gResult result = kResultSuccess;
  // In modes 0 and 1 the strip is drawn with the colour, in mode 2 the wheel is. In modes 3 to 5
  // neither image depends on it, so only previews and markers change.
  if (wheel_mode_ == 0 || wheel_mode_ == 1) result = RenderStrip();
  if (wheel_mode_ == 2) result = RenderWheel();
  // Both run before any result is checked, so a failed redraw does not leave them showing the old
  // colour.
  const gResult previews = UpdatePreviews();
  const gResult markers = PlaceMarkers();
  for (gResult step : {result, previews, markers}) {
    if (step != kResultSuccess) return step;
  }
  return kResultSuccess;
}

gResult CColPick::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgColourChanged:
      return set ? OnColourChanged(sender, data) : kResultSuccess;
    case MsgLoadTracingImage:
    case MsgSetTracingImage:
      // These messages are not read for a setting; the core is asked for the current one instead.
      ShowTracingColourState(QueryTracingSetting());
      return kResultSuccess;
    case MsgTracingSetting: {
      const auto* setting = MessageDataToPointer<int32_t>(data);
      ShowTracingColourState(setting ? *setting : 0);
      return kResultSuccess;
    }
    case MsgRemoveTracingImage:
      ShowTracingColourState(0);
      return kResultSuccess;
    case MsgControlPress:
      if (!mode_button_ || sender != mode_button_.get()) return kResultSuccess;
      OpenModeMenu();
      return kResultHandled;
    case MsgControlClick: {
      const auto* control = dynamic_cast<const CLM2Control*>(sender);
      return control && control->GetControlId() == kIndicatorId ? SendTracingSetting(0) : kResultSuccess;
    }
    case MsgMenuItem: {
      if (!sender) return kResultSuccess;
      const gResult result = OnModeMenuItem(dynamic_cast<CLM2PopupMenu*>(sender), data);
      // A failure is passed on as it is, while success becomes "handled".
      return result != kResultSuccess ? result : kResultHandled;
    }
    case MsgColourPicked: {
      // Sent on in the backdrop's name, so that the change comes back as one from elsewhere.
      CWindowBase* window = GetMainWindow();
      // Without a window or a backdrop the sender is null. That still differs from this pane, so
      // OnColourChanged would take the new word and recompute the HSL values.
      auto* backdrop = window ? dynamic_cast<gCCmdTarget*>(window->GetBackdrop()) : nullptr;
      SendToCore(MsgColourChanged, backdrop, data);
      return kResultSuccess;
    }
    case MsgPaintValue: {
      const auto* value = MessageDataToPointer<float>(data);
      return value ? SetValueKnob(*value) : kResultSuccess;
    }
    default:
      return kResultSuccess;
  }
}

// ---- Tracing colour.

int32_t CColPick::QueryTracingSetting() {
  int32_t setting = 0;
  return QueryCore(MsgTracingSetting, this, PointerToMessageData(&setting)) == kResultSuccess ? setting : 0;
}

bool CColPick::HasTracingImage() {
  CImage* image = nullptr;
  return QueryCore(MsgGetTracingImage, this, PointerToMessageData(&image)) == kResultSuccess && image;
}

gResult CColPick::SendTracingSetting(int64_t value) {
  // The message carries the address of this call's own parameter, which is valid only until
  // SendToCore returns.
  return SendToCore(MsgTracingSetting, this, PointerToMessageData(&value));
}

gResult CColPick::ShowTracingColourState(int32_t setting) {
  // Without a tracing image the setting counts as off, whatever value was passed in.
  if (!HasTracingImage()) setting = 0;
  CWidget* overlay = widget_ ? widget_->FindChildById(kOverlayId) : nullptr;
  CWidget* indicator = widget_ ? widget_->FindChildById(kIndicatorId) : nullptr;
  if (!indicator || !wheel_widget_ || !overlay) return kResultSuccess;
  const int32_t on = setting != 0 ? 1 : 0;
  // Wheel and small preview take turns. With tracing off, an open pane shows the preview and hides
  // the wheel, and a closed pane does the reverse; with tracing on, both are hidden.
  wheel_widget_->SetVisible(on ? 0 : (is_open_ ? 0 : 1), 0);
  if (strip_widget_) strip_widget_->SetVisible(on ? 0 : 1, 0);
  // The band beside the strip takes no press while the strip is away.
  if (strip_band_) strip_band_->SetVisible(on ? 0 : 1, 0);
  if (small_preview_) small_preview_->SetVisible(on ? 0 : is_open_, 0);
  indicator->SetVisible(on, 0);
  overlay->SetVisible(on, 0);
  widget_->Refresh();
  return kResultSuccess;
}

gResult CColPick::OnSlideStart(int32_t open) {
  // While the indicator is visible, ShowTracingColourState decides what is shown, and swapping
  // here would bring the wheel back under the overlay.
  if (tracing_colour_widget_ && tracing_colour_widget_->IsVisible()) return kResultSuccess;
  // Closing swaps the wheel back in before the movement, while opening waits for OnSlideEnd, so
  // the wheel stays visible during the slide both ways.
  if (!open) {
    if (small_preview_) small_preview_->SetVisible(0, 0);
    if (wheel_widget_) wheel_widget_->SetVisible(1, 0);
  }
  return kResultSuccess;
}

gResult CColPick::OnSlideEnd() {
  if (tracing_colour_widget_ && tracing_colour_widget_->IsVisible()) return kResultSuccess;
  if (is_open_) {
    if (small_preview_) small_preview_->SetVisible(1, 0);
    if (wheel_widget_) wheel_widget_->SetVisible(0, 0);
  }
  return kResultSuccess;
}

// ---- Drawing.

CColPick::CShown CColPick::WheelInputs(int32_t width, int32_t height) const {
  // The record holds just the values that the picture depends on; the others keep their initial
  // value, so changing them causes no redraw. A renderer that starts to use another colour value
  // needs it added here, or the picture goes stale.
  CShown shown{true, wheel_mode_, width, height, {}};
  // Only mode 2 draws the wheel with the colour: at its hue.
  if (wheel_mode_ == 2) shown.hsl.hue = colour_.hsl.hue;
  return shown;
}

CColPick::CShown CColPick::StripInputs(int32_t width, int32_t height) const {
  CShown shown{true, wheel_mode_, width, height, {}};
  if (wheel_mode_ == 0 || wheel_mode_ == 1) {
    shown.hsl.hue = colour_.hsl.hue;
    // The strip varies one coordinate and is drawn at the other two: mode 0 varies saturation and
    // needs hue and lightness, mode 1 varies lightness and needs hue and saturation.
    if (wheel_mode_ == 0) shown.hsl.lightness = colour_.hsl.lightness;
    if (wheel_mode_ == 1) shown.hsl.saturation = colour_.hsl.saturation;
  }
  return shown;
}

gResult CColPick::RenderWheel() {
  if (!wheel_widget_) return kResultBadParameter;
  CImNav wheel(wheel_widget_->GetImage());
  if (!wheel.IsLocked()) return kResultOutOfMemory;
  if (!template_) return kResultResourceNotFound;
  CImNav shape(template_.get());
  // The size is compared again on each call, because the wheel's image is fetched anew and need
  // not be the one LoadTemplate measured.
  if (!shape.IsLocked() || shape.GetWidth() != wheel.GetWidth() || shape.GetHeight() != wheel.GetHeight())
    return kResultCreateObject;
  const CShown inputs = WheelInputs(wheel.GetWidth(), wheel.GetHeight());
  // Equal inputs mean the image already holds these pixels. In mode 2, for example, a drag that
  // changes only saturation or lightness ends here.
  if (inputs == wheel_shown_) return kResultSuccess;
  geometry_.SetSize(wheel.GetWidth(), wheel.GetHeight());
  RenderWheelPixels(geometry_, wheel_mode_, colour_.hsl, shape, wheel);
  // Recorded only after the pixels are written, so an earlier failure leaves the record describing
  // what the image really holds.
  wheel_shown_ = inputs;
  wheel_widget_->RefreshEffects(0);
  wheel_widget_->InvalidateFrame(0);
  return kResultSuccess;
}

gResult CColPick::RenderStrip() {
  if (!strip_widget_) return kResultBadParameter;
  CImNav strip(strip_widget_->GetImage());
  if (!strip.IsLocked()) return kResultOutOfMemory;
  const CShown inputs = StripInputs(strip.GetWidth(), strip.GetHeight());
  if (inputs == strip_shown_) return kResultSuccess;
  RenderStripPixels(wheel_mode_, colour_.hsl, strip);
  // As with the wheel, the record follows the drawing. No template is involved, so the strip can
  // be drawn even when the template is missing.
  strip_shown_ = inputs;
  strip_widget_->InvalidateFrame(0);
  return kResultSuccess;
}

gResult CColPick::PlaceMarkers() {
  if (!strip_widget_ || !wheel_widget_ || !wheel_marker_ || !strip_marker_) return kResultBadParameter;
  // The wheel marker moves on both axes and needs its full size to be centred; the strip marker
  // moves only vertically, so its height is enough.
  const CPoint size(wheel_marker_->GetWidth(), wheel_marker_->GetHeight());
  const CPoint at = WheelMarkerPosition(wheel_mode_, colour_, wheel_widget_->GetWidth(), size);
  gResult result = wheel_marker_->SetPosition(at.x, at.y, 0);
  if (result != kResultSuccess) return result;
  const int32_t y = StripMarkerY(wheel_mode_, colour_, strip_widget_->GetHeight(), strip_marker_->GetHeight());
  result = strip_marker_->SetY(y, 0);
  if (result != kResultSuccess) return result;
  wheel_widget_->Refresh();
  return kResultSuccess;
}

gResult CColPick::UpdatePreviews() {
  for (CCoWidget* preview : {large_preview_, small_preview_}) {
    // Previews are shown opaque whatever the alpha byte: 0x00336699 is displayed as 0xFF336699,
    // while the stored word keeps its own alpha.
    if (preview) preview->SetColour(colour_.word | 0xFF000000u, 0);
  }
  return kResultSuccess;
}

gResult CColPick::SetValueKnob(float value) {
  CWidget* knob = widget_ ? widget_->FindChildById(kKnobId) : nullptr;
  if (!knob) return kResultSuccess;
  // A negative value is a request to ask the core, which writes its answer into the same variable;
  // if that fails, the knob stays where it is. A NaN is not below zero, so it skips the query and
  // ends up as 0.
  if (value < 0.0f && QueryCore(MsgPaintValue, this, PointerToMessageData(&value)) != kResultSuccess)
    return kResultSuccess;
  // The knob stays on its track whatever value arrives.
  value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  const int32_t travel = (knob->GetParent() ? knob->GetParent()->GetWidth() : 0) - knob->GetWidth();
  // A parent 200 wide and a knob of 20 leave 180 of travel, so a value of 0.25 puts the knob at x
  // = 45 and a value of 1 puts its right edge at the parent's.
  knob->SetX(static_cast<int32_t>(std::nearbyint(static_cast<float>(travel) * value)), 1);
  return kResultSuccess;
}
