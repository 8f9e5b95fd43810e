/*
 * Fills in, places and runs the full-window pane with the program's name and version. Build runs
 * the one-time work in the interface language: texts, skins, the glow of the close panel and,
 * where provider files exist, a logo. It also gathers the panels into the list that StackPanels
 * later walks. PrepareShow redoes what depends on the window: size, frosted background, panel
 * positions and a glow reset to dark. While the pane is up, a heartbeat on the close panel fades
 * its glow and a press on it hides the pane, both through callbacks that carry a raw pointer to
 * the pane.
 */
#include "panes/about_pane.h"

#include <cmath>

#include "app/app.h"
#include "app/core_texts.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/random.h"
#include "foundation/resources/string_table.h"
#include "foundation/timer.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "panes/button.h"
#include "panes/frosted_background.h"
#include "panes/skinned_widget.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr uint32_t kApplicationNameText = 0xB2D05E01u;
constexpr uint32_t kVersionText = 0xB2D05E00u;
constexpr uint32_t kNameLineText = 1151;
constexpr uint32_t kThirdLineText = 0xB2D08514u;
constexpr int32_t kGlowEffect = 1;
// Build collects the panels in this order and StackPanels places them in it, so the order here is
// the order on screen from top to bottom.
constexpr int32_t kPanelIds[CLM2About::kPanelCount] = {CLM2About::kTitlePanelId, CLM2About::kRowsPanelId,
                                                       CLM2About::kPlainPanelId, CLM2About::kTextPanelId,
                                                       CLM2About::kClosePanelId};

// Interface languages and the two letters of their provider text.
struct CLanguageCode {
  uint32_t language;
  const char16_t* code;
};
constexpr CLanguageCode kLanguageCodes[] = {
    {0xB2D05E26u, u"EN"}, {0xB2D05E27u, u"FR"}, {0xB2D05E28u, u"DE"}, {0xB2D05E29u, u"NL"}, {0xB2D05E2Au, u"IT"},
    {0xB2D05E2Bu, u"ES"}, {0xB2D05E2Cu, u"JA"}, {0xB2D05E2Du, u"RU"}, {0xB2D05E2Eu, u"CH"},
};

// Answers 0 without a CGSBApp. No entry of kLanguageCodes has that value, so the pane then keeps
// its default text sizes and the English provider key.
uint32_t InterfaceLanguage() {
  auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
  return app ? app->GetLanguageId() : 0;
}

gCString AppText(uint32_t id, int32_t variant) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, variant);
  return text;
}

// A null widget, one that is not a CImWidget or a missing skin counts as success and leaves the
// widget as it was. Callers can therefore pass the result of FindChildById unchecked.
gResult Skin(CWidget* widget) {
  CImage* skin = FindOrLoadImageRes(CLM2About::kSkinId, nullptr, nullptr);
  auto* panel = dynamic_cast<CImWidget*>(widget);
  return panel && skin ? SkinWidget(panel, skin, CSkinStretch::kNine) : kResultSuccess;
}

// A null parent, a missing child and a child of another class all give null, so callers need just
// one test.
CTxWidget* Text(CWidget* parent, int32_t id) {
  return parent ? dynamic_cast<CTxWidget*>(parent->FindChildById(id)) : nullptr;
}

// Wraps the text at `width` and makes it as tall as its lines.
void FitWrapped(CTxWidget* text, int32_t width) {
  gCString string;
  text->GetTextString(string);
  // The height comes from the text's own renderer, so font and point size must be set before this
  // call.
  const int32_t height = text->GetTextRenderer()->GetTextHeight(string, width);
  text->SetSize(width, height, 0);
}

CTimeStep* GlowStep(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)); }

bool Among(uint32_t language, std::initializer_list<uint32_t> languages) {
  for (uint32_t one : languages)
    if (one == language) return true;
  return false;
}

}  // namespace

CLM2About::CLM2About() : CLM2Pane(kPaneId, -1, kKindImage, 1) {}

CLM2About::~CLM2About() {
  // The callbacks hold this pane as their user pointer, so they are taken off before the pane goes
  // away.
  if (close_panel_) {
    close_panel_->SetHeartbeatCallback(nullptr, nullptr);
    close_panel_->SetLButtonDownCallback(nullptr, nullptr);
  }
  panels_.Free();
}

gResult CLM2About::Build() {
  widget_->SetKeyDownCallback(PaneCloseKeyCallback, this);
  // Checked up front because Skin passes over a missing skin in silence; here it fails the build.
  if (!FindOrLoadImageRes(kSkinId, nullptr, nullptr)) return kResultCreateObject;
  const uint32_t language = InterfaceLanguage();
  gResult result = BuildTitle(language);
  if (result != kResultSuccess) return result;
  BuildRows(language);
  Skin(widget_->FindChildById(kPlainPanelId));
  BuildTextPanel(language);
  result = BuildClosePanel();
  if (result != kResultSuccess) return result;
  // A panel the resource lacks is stored as null, which keeps the other panels at their index in
  // kPanelIds; StackPanels skips the nulls.
  for (int32_t id : kPanelIds) {
    if (panels_.Append(widget_->FindChildById(id)) != kResultSuccess) return kResultCreateObject;
  }
  AddProviderLogo(language);
  return kResultSuccess;
}

gResult CLM2About::BuildTitle(uint32_t) {
  CWidget* panel = widget_->FindChildById(kTitlePanelId);
  // The extras are placed against the title panel.
  if (!panel) return widget_->FindChildById(kExtraId) ? kResultResourceNotFound : kResultSuccess;
  Skin(panel);
  if (CTxWidget* title = Text(panel, kTitleId)) {
    gCString text = AppText(kApplicationNameText, 0);
    text.Append(u" ");
    text.Append(AppText(kVersionText, 0));
    title->SetTextString(text, 1, 0);
    title->SetPointSize(kTitlePoints, 1, 0);
    title->SetY(8, 0);
  }
  return kResultSuccess;
}

void CLM2About::BuildRows(uint32_t language) {
  CWidget* panel = widget_->FindChildById(kRowsPanelId);
  if (!panel) return;
  Skin(panel);
  // Dutch, Italian, Spanish and Russian get the smaller size. It is set before the widths are
  // measured, since the widest value decides where both columns stand.
  const bool smaller = Among(language, {0xB2D05E29u, 0xB2D05E2Au, 0xB2D05E2Bu, 0xB2D05E2Du});
  int32_t widest = 0;
  for (int32_t k = 0; k < 4; ++k) {
    for (CTxWidget* text : {Text(panel, kFirstLabelId + k), Text(panel, kFirstValueId + k)}) {
      if (text && smaller) text->SetPointSize(13.0f, 1, 0);
    }
    if (CTxWidget* value = Text(panel, kFirstValueId + k)) widest = std::max(widest, value->GetWidth());
  }
  // Values share a left edge and labels end 10 before it. With a panel 400 wide and a widest value
  // of 120, values start at 270, and a label 80 wide starts at 180 and ends at 260.
  for (int32_t k = 0; k < 4; ++k) {
    if (CTxWidget* value = Text(panel, kFirstValueId + k)) value->SetX(panel->GetWidth() - 10 - widest, 0);
    if (CTxWidget* label = Text(panel, kFirstLabelId + k)) label->SetX(panel->GetWidth() - 20 - widest - label->GetWidth(), 0);
  }
}

void CLM2About::BuildTextPanel(uint32_t language) {
  CWidget* panel = widget_->FindChildById(kTextPanelId);
  if (!panel) return;
  Skin(panel);
  if (CTxWidget* line = Text(panel, kNameLineId)) {
    // Variants 0 and 1 of the name line's text enclose the program name and the version.
    gCString text = AppText(kNameLineText, 0);
    text.Append(AppText(kApplicationNameText, 0));
    text.Append(u" ");
    text.Append(AppText(kVersionText, 1));
    text.Append(AppText(kNameLineText, 1));
    line->SetTextString(text, 1, 0);
  }
  if (CTxWidget* second = Text(panel, kSecondLineId); second && language == 0xB2D05E27u) second->SetY(21, 0);
  if (CTxWidget* third = Text(panel, kThirdLineId)) third->SetTextString(AppText(kThirdLineText, 0), 1, 0);
  // The point size is chosen before FitWrapped, which measures the height with it.
  if (CTxWidget* wrapped = Text(panel, kWrappedTextId)) {
    if (language == 0xB2D05E27u) wrapped->SetY(5, 0);
    if (Among(language, {0xB2D05E28u, 0xB2D05E29u, 0xB2D05E2Au, 0xB2D05E2Du})) wrapped->SetPointSize(12.0f, 1, 0);
    if (language == 0xB2D05E2Bu) wrapped->SetPointSize(13.0f, 1, 0);
    FitWrapped(wrapped, kWrapWidth);
  }
}

gResult CLM2About::BuildClosePanel() {
  close_panel_ = widget_->FindChildById(kClosePanelId);
  // A resource without a close panel is accepted: close_panel_ stays null, which PrepareShow and
  // the destructor test for. A panel without its glow effect fails the build.
  if (!close_panel_) return kResultSuccess;
  Skin(close_panel_);
  CWidgetEffectBase* glow = close_panel_->GetFrontEffect(kGlowEffect);
  if (!glow) return kResultBadParameter;
  if (auto* gradient = dynamic_cast<CWidgetEffectGradient*>(glow)) gradient->SetBlend(1, 0);
  close_panel_->ApplyEffect(glow, 0);
  auto* step = new CTimeStep(0.0f, 0.0f, 2.0f, 1.0f, 0);
  if (!step) return kResultCreateObject;
  // The panel takes the step over only on success; after a refusal it is still ours to delete.
  if (!close_panel_->SetTimeStep(0, step)) {
    delete step;
    return kResultCreateObject;
  }
  close_panel_->SetHeartbeatCallback(ClosePanelHover, this);
  close_panel_->SetLButtonDownCallback(ClosePanelPress, this);
  return kResultSuccess;
}

gCString CLM2About::ProviderKey(uint32_t language) {
  // An unlisted language keeps this default: 0xB2D05E28 gives "OEM_LogoString_DE", 0 gives
  // "OEM_LogoString_EN".
  const char16_t* code = u"EN";
  for (const CLanguageCode& entry : kLanguageCodes) {
    if (entry.language == language) code = entry.code;
  }
  gCString key(u"OEM_LogoString_");
  key.Append(code);
  return key;
}

void CLM2About::AddProviderLogo(uint32_t language) {
  const gCFRelative resources(gCString(u"Resources:provider.vrf"), 0);
  const gCFRelative strings(gCString(u"Resources:provider.vsf"), 0);
  // Either file is enough to go on, but the panel itself comes from the resource file; with only
  // the string file the function ends at the null logo.
  if (!FileExists(resources) && !FileExists(strings)) return;
  gCFile resource_file, string_file;
  resource_file.Open(&resources, gCFile::kAccessRead);
  string_file.Open(&strings, gCFile::kAccessRead);
  gCStringTable table;
  // Set before loading, because the text is looked up by its key below.
  table.SetKeepKeys(1);
  if (string_file.IsOpen()) table.ClearAndLoad(&string_file);
  CImWidget* logo = resource_file.IsOpen() ? CImWidget::NewFromResName(gCString(u"OEM_LogoPane"), &resource_file, nullptr)
                                           : nullptr;
  if (!logo) return;
  if (widget_->AddChild(logo, 0) != kResultSuccess) {
    delete logo;
    return;
  }
  provider_logo_ = logo;
  if (auto* text = dynamic_cast<CTxWidget*>(logo->FindChildByName(gCString(u"OEM_Text")))) {
    const gCString provided = table.GetTextByKey(ProviderKey(language), 0);
    // Without a provided text the logo panel keeps the text and height from its resource.
    if (!IsMissingText(provided)) {
      text->SetFontName(gCString(u"LM2_Kabel"), 1, 0);
      text->SetTextString(provided, 1, 0);
      FitWrapped(text, 300);
      text->RefreshEffects(0);
      // The panel grows with its wrapped text: 60 of text gives a height of 161.
      logo->SetHeight(text->GetHeight() + 101, 0);
    }
  }
  Skin(logo);
  // Centres the logo in the left half of the pane: in a pane of 1200 by 800, a logo of 300 by 160
  // lands at 150, 320.
  logo->SetPosition((widget_->GetWidth() / 2) / 2 - logo->GetWidth() / 2, widget_->GetHeight() / 2 - logo->GetHeight() / 2, 0);
}

gResult CLM2About::PrepareShow(int32_t, int32_t refresh, int64_t) {
  CWidget* parent = widget_->GetParent();
  auto* backdrop = dynamic_cast<CBackdrop*>(widget_->GetRoot());
  // The size comes first, since the frosting and all placing below work from it.
  if (parent) widget_->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
  if (auto* pane = dynamic_cast<CImWidget*>(widget_); pane && backdrop) {
    pane->DecompressImage();
    DrawFrostedBackground(backdrop->GetOffscreenImage(), pane->GetImage());
  }
  if (CWidget* picture = widget_->FindChildById(kPictureId)) {
    // The picture ends 40 left of the centre, as the panels start 40 right of it: in a width of
    // 1200, a picture 300 wide spans 260 to 560 and the panels start at 640.
    picture->SetX(widget_->GetWidth() / 2 - picture->GetWidth() - 40, 0);
    picture->SetVisible(1, 0);
  }
  if (CWidget* hidden = widget_->FindChildById(kHiddenWhileShownId)) hidden->SetVisible(0, 0);
  // PlaceExtras reads the title panel's frame, so the panels must be stacked first.
  StackPanels();
  PlaceExtras();
  // Value, target and opacity all return to 0, so a glow left from the last showing does not
  // reappear.
  if (CTimeStep* step = close_panel_ ? GlowStep(close_panel_) : nullptr) {
    step->JumpTo(0.0f);
    step->SetTarget(0.0f);
  }
  if (CWidgetEffectBase* glow = close_panel_ ? close_panel_->GetFrontEffect(kGlowEffect) : nullptr) glow->SetOpacity(0, 0);
  widget_->BringToFront(0);
  widget_->SetVisible(1, 0);
  widget_->TakeFocus(1);
  if (backdrop) backdrop->PushModal(widget_);
  if (refresh) widget_->Refresh();
  return kResultHandled;
}

void CLM2About::StackPanels() {
  // One gap fewer than panels: five give 40. If their heights add up to 360 in a pane 800 high,
  // the total is 400 and the stack starts at 200.
  int32_t total = kPanelGap * panels_.GetCount() - kPanelGap;
  for (int32_t i = 0; i < panels_.GetCount(); ++i) {
    if (panels_[i]) total += panels_[i]->GetHeight();
  }
  int32_t y = widget_->GetHeight() / 2 - total / 2;
  for (int32_t i = 0; i < panels_.GetCount(); ++i) {
    if (!panels_[i]) continue;
    panels_[i]->SetPosition(widget_->GetWidth() / 2 + 40, y, 0);
    y += panels_[i]->GetHeight() + kPanelGap;
  }
}

void CLM2About::PlaceExtras() {
  CWidget* extra = widget_->FindChildById(kExtraId);
  CWidget* second = widget_->FindChildById(kSecondExtraId);
  uint32_t draw = static_cast<uint32_t>(extras_draw_);
  if (extras_draw_ < 0) {
    CRandom random;
    random.SeedFromTime();
    draw = random.Next();
  }
  // Only the low four bits count, so a fixed draw of 10 or 26 shows the extras and 0 hides them.
  const bool shown = (draw & 15u) == 10u;
  for (CWidget* one : {extra, second}) {
    if (one) one->SetVisible(shown ? 1 : 0, 0);
  }
  CWidget* title = widget_->FindChildById(kTitlePanelId);
  if (!extra || !title) return;
  const CRect frame = title->GetFrame();
  extra->SetPosition(frame.right - 54, frame.top - 67, 0);
  // Placed from the frame the first extra has just been given: with the title panel's right at
  // 1000 and top at 200, the extras land at 946, 133 and 983, 194.
  if (second) second->SetPosition(extra->GetFrame().left + 37, extra->GetFrame().top + 61, 0);
}

gResult CLM2About::PrepareHide(int32_t, int32_t refresh, int64_t) { return HideFullWindow(refresh); }

// Runs at each heartbeat: the rollover state picks the target, the time step moves towards it, and
// the glow takes the step's rounded value. Target and opacity are set only when they differ from
// the current ones.
gResult CLM2About::ClosePanelHover(void*, CWidget* widget) {
  CTimeStep* step = GlowStep(widget);
  CWidgetEffectBase* glow = widget->GetFrontEffect(kGlowEffect);
  if (!step || !glow) return kResultSuccess;
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  const float target = backdrop && backdrop->GetRolloverWidget() == widget ? kGlowLevel : 0.0f;
  if (step->GetTarget() != target) step->SetTarget(target);
  const auto opacity = static_cast<int32_t>(std::nearbyint(step->GetValueNow()));
  if (opacity != glow->GetOpacity()) glow->SetOpacity(opacity, 1);
  return kResultSuccess;
}

// The press is claimed for the panel before HoldPress decides; when that answers 0, the pane stays
// open.
gResult CLM2About::ClosePanelPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  return static_cast<CLM2About*>(user)->HidePopup(1, 1, 0);
}
