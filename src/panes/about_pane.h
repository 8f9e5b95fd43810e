#pragma once
// CLM2About: the full-window modal pane with the program's name and version over a frosted copy of
// the window: a picture left of the centre and a stack of information panels right of it, with a
// provider's logo panel when the installation carries provider files. Return, Escape or a click
// on the close panel closes it; it sends no commands.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CWidget;

class CLM2About : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 1100;
  static constexpr int32_t kPictureId = 1101;
  static constexpr int32_t kHiddenWhileShownId = 15;
  static constexpr int32_t kExtraId = 1102;
  static constexpr int32_t kSecondExtraId = 1103;
  static constexpr int32_t kTitlePanelId = 1110;
  static constexpr int32_t kTitleId = 1111;
  static constexpr int32_t kRowsPanelId = 1120;
  static constexpr int32_t kFirstLabelId = 1121;
  static constexpr int32_t kFirstValueId = 1125;
  static constexpr int32_t kPlainPanelId = 1130;
  static constexpr int32_t kTextPanelId = 1150;
  static constexpr int32_t kNameLineId = 1151;
  static constexpr int32_t kSecondLineId = 1152;
  static constexpr int32_t kThirdLineId = 1153;
  static constexpr int32_t kWrappedTextId = 1154;
  static constexpr int32_t kClosePanelId = 1160;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kPanelGap = 10;
  static constexpr int32_t kPanelCount = 5;
  static constexpr int32_t kWrapWidth = 380;
  static constexpr float kGlowLevel = 80.0f;
  static constexpr float kTitlePoints = 34.0f;

  CLM2About();
  ~CLM2About() override;

  gResult Build() override;
  gResult OnMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) override { return kResultSuccess; }
  // Shows the pane itself (answers 2): sized to the backdrop, frosted, panels stacked.
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  // Hides at once (answers 2), off the modal stack, the focus back to the backdrop.
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;

  // The panels in stacking order, null where the resource has none.
  const CArrayT<CWidget*>& GetPanels() const { return panels_; }
  CWidget* GetProviderLogo() const { return provider_logo_; }
  // Replaces the one-in-sixteen draw of the extras (tests); -1 draws again from the clock.
  void SetExtrasDraw(int32_t draw) { extras_draw_ = draw; }

  // The provider text's key for an interface language: "OEM_LogoString_" and its two letters.
  static gCString ProviderKey(uint32_t language);
  static gResult ClosePanelHover(void* pane, CWidget* widget);
  static gResult ClosePanelPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);

 private:
  gResult BuildTitle(uint32_t language);
  void BuildRows(uint32_t language);
  void BuildTextPanel(uint32_t language);
  gResult BuildClosePanel();
  void AddProviderLogo(uint32_t language);
  void StackPanels();
  void PlaceExtras();

  CArrayT<CWidget*> panels_;
  CWidget* close_panel_ = nullptr;
  CWidget* provider_logo_ = nullptr;
  int32_t extras_draw_ = -1;
};
