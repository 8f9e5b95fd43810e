#pragma once
// CColPick: the docked colour picker at the bottom-right corner. It shows the core's paint colour
// on a quarter-disc wheel and a strip in one of six wheel modes, sends the colour of every pass of
// a drag on either to the core and redraws from the change the core passes back. A menu switches
// the mode and the tracing-colour switch, whose indicator stands in for the wheel while it is on.
// colour_picker.cpp holds building, messages and drawing; colour_picker_track.cpp the drags and
// the menu; colour_picker_label.cpp the indicator's curved label.

#include <cstdint>
#include <memory>

#include "app/app_panes.h"
#include "imaging/image.h"
#include "panes/pane.h"
#include "setup_panes/colour_pick.h"
#include "setup_panes/colour_wheel_render.h"

class CCoWidget;
class CImWidget;
class CLM2Button;
class CLM2PopupMenu;

class CColPick : public CLM2Pane, public CColourWheelModes {
 public:
  static constexpr int32_t kPaneId = 5000;
  static constexpr int32_t kTabId = 5007;
  static constexpr int32_t kWheelId = 5015;
  static constexpr int32_t kTemplateId = 5016;
  static constexpr int32_t kWheelMarkerId = 5017;
  static constexpr int32_t kStripId = 5020;
  static constexpr int32_t kStripMarkerId = 5022;
  static constexpr int32_t kLargePreviewId = 5030;
  static constexpr int32_t kModeButtonId = 5052;
  static constexpr int32_t kSmallPreviewId = 5054;
  static constexpr int32_t kIndicatorId = 5060;
  static constexpr int32_t kOverlayId = 5070;
  static constexpr int32_t kTrackId = 5072;
  static constexpr int32_t kLabelId = 5073;
  static constexpr int32_t kKnobId = 5074;
  static constexpr int32_t kModeListId = 6500;
  // Menu rows: mode m is kFirstModeItem + m.
  static constexpr int32_t kFirstModeItem = static_cast<int32_t>(0xB2D05E51u);
  static constexpr int32_t kTracingColourItem = static_cast<int32_t>(0xB2D05E8Eu);
  static constexpr uint32_t kIndicatorText = 0xB2D05E48u;
  static constexpr uint32_t kDefaultColour = 0xFF80A0FFu;
  static constexpr int32_t kDefaultMode = 1;

  CColPick();
  ~CColPick() override;

  int32_t GetMode() const override { return wheel_mode_; }
  // Stores the mode (one outside 0..5 as 1), shows the wheel marker and redraws.
  void SetMode(int32_t mode) override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnSlideStart(int32_t open) override;
  gResult OnSlideEnd() override;

  // The drawing steps: 6 without the widget, 5 when its picture cannot be locked. The wheel and
  // the strip are drawn only when what they show differs from their picture.
  gResult RenderWheel();
  gResult RenderStrip();
  gResult PlaceMarkers();
  gResult UpdatePreviews();
  // A negative value asks the core for its paint value; the knob is held on its track.
  gResult SetValueKnob(float value);
  gResult OpenModeMenu();
  gResult OnModeMenuItem(CLM2PopupMenu* menu, int64_t value);
  // Non-zero with a tracing image: the indicator stands in for the wheel, strip and small swatch.
  gResult ShowTracingColourState(int32_t setting);

  uint32_t GetColour() const { return colour_.word; }
  const CHsl& GetHsl() const { return colour_.hsl; }

  // Press callbacks of the wheel and the strip's band, the pane as user data.
  static gResult OnWheelPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnStripPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);

 protected:
  // The wheel's template image; another record's picker may name another.
  int32_t template_id_ = kTemplateId;

 private:
  // What a wheel or strip picture shows; a change of any of these redraws it.
  struct CShown {
    bool valid = false;
    int32_t mode = 0;
    int32_t width = 0;
    int32_t height = 0;
    CHsl hsl;
    bool operator==(const CShown& other) const {
      return valid == other.valid && mode == other.mode && width == other.width && height == other.height &&
             hsl.hue == other.hsl.hue && hsl.saturation == other.hsl.saturation &&
             hsl.lightness == other.hsl.lightness;
    }
  };
  // The values of the colour that mode `mode` draws the wheel or the strip with.
  CShown WheelInputs(int32_t width, int32_t height) const;
  CShown StripInputs(int32_t width, int32_t height) const;

  gResult BuildParts();
  // The controls deleted and the callbacks taken back, while the widgets still exist.
  void Release();
  gResult FindWidgets();
  gResult AddStripBand();
  void SetUpSlider();
  gResult LoadTemplate();
  gResult AttachModeButton();
  void AddIndicatorButton();
  // The curved two-line label of the indicator; its failures leave the label out.
  void BuildIndicatorLabel();
  // The drag loop over the widget: a pick per moved pass, the colour sent on every pass.
  gResult TrackDrag(CWidget* widget, bool wheel);
  gResult OnColourChanged(gCCmdTarget* sender, int64_t data);
  int32_t QueryTracingSetting();
  bool HasTracingImage();
  gResult SendTracingSetting(int64_t value);

  CImWidget* strip_widget_ = nullptr;
  CImWidget* wheel_widget_ = nullptr;
  CWidget* wheel_marker_ = nullptr;
  CWidget* strip_marker_ = nullptr;
  CCoWidget* large_preview_ = nullptr;
  CCoWidget* small_preview_ = nullptr;
  CWidget* tracing_colour_widget_ = nullptr;
  CPickedColour colour_;
  int32_t wheel_mode_ = kDefaultMode;
  std::unique_ptr<CLM2Button> mode_button_;
  CWidget* slider_track_ = nullptr;
  CWidget* strip_band_ = nullptr;
  std::unique_ptr<CImage> template_;
  CColourWheelGeometry geometry_;
  CShown wheel_shown_;
  CShown strip_shown_;
};
