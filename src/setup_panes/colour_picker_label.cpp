// The tracing-colour indicator's label: two lines of text bent along a quarter ring around the
// indicator's bottom-right corner, black through a mask with a soft shadow.

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app.h"
#include "imaging/image_nav.h"
#include "setup_panes/colour_picker.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/mask_widget.h"
#include "widgets/text_renderer.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kPixelSize = 20;
// The ring's centre lies this far beyond the bottom-right corner.
constexpr int32_t kCentreBeyond = 9;
// The language whose ring spans the indicator's full width.
constexpr uint32_t kWideRingLanguage = 0xB2D05E2Cu;

// The paper's white for samples off the text picture, so that its edges leave no ink.
constexpr uint32_t kPaper = 0xFFFFFFFFu;

uint32_t TextPixel(const CImNav& text, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= text.GetWidth() || y >= text.GetHeight()) return kPaper;
  return text.Row(y)[x];
}

// The grey of the text picture at (u, v), bilinear in 16.16 fixed point: 255 on paper, 0 on ink.
int32_t SampleGrey(const CImNav& text, float u, float v) {
  const auto fu = static_cast<int64_t>(std::nearbyint(u * 65536.0f));
  const auto fv = static_cast<int64_t>(std::nearbyint(v * 65536.0f));
  const auto x = static_cast<int32_t>(fu >> 16);
  const auto y = static_cast<int32_t>(fv >> 16);
  if (x < -1 || y < -1 || x >= text.GetWidth() || y >= text.GetHeight()) return 255;
  const auto wx = static_cast<uint32_t>(fu & 0xFFFF) >> 8;
  const auto wy = static_cast<uint32_t>(fv & 0xFFFF) >> 8;
  const CPixel p = BilerpPixel(TextPixel(text, x, y), TextPixel(text, x + 1, y), TextPixel(text, x, y + 1),
                               TextPixel(text, x + 1, y + 1), wx, wy);
  return static_cast<int32_t>((PixelRed(p) + PixelGreen(p) + PixelBlue(p)) / 3);
}

// The ring's mask: the text picture (W x H) bent on the quarter ring of radius `outer`, its first
// line on the outer side, centred on the ring's diagonal.
void BendText(const CImNav& text, int32_t outer, const CImNav8& mask) {
  const int32_t w = text.GetWidth();
  const int32_t h = text.GetHeight();
  const int32_t inner = outer - (2 * h) / 3;
  const float half = static_cast<float>(w) / (2.0f * kPi * static_cast<float>(outer)) * 3.0f * 0.25f * kPi;
  const int64_t inner2 = static_cast<int64_t>(inner) * inner;
  const int64_t outer2 = static_cast<int64_t>(outer) * outer;
  for (int32_t r = 0; r < mask.GetHeight(); ++r) {
    uint8_t* row = mask.Row(r);
    for (int32_t c = 0; c < mask.GetWidth(); ++c) {
      const int64_t dx = mask.GetWidth() - c + kCentreBeyond;
      const int64_t dy = mask.GetHeight() - r + kCentreBeyond;
      const int64_t d2 = dx * dx + dy * dy;
      row[c] = 0;
      if (d2 < inner2 || d2 > outer2 || outer == inner) continue;
      const float v = static_cast<float>(h) - (std::sqrt(static_cast<float>(d2)) - static_cast<float>(inner)) /
                                                  static_cast<float>(outer - inner) * static_cast<float>(h);
      const float phi = std::atan2(static_cast<float>(dy), static_cast<float>(dx)) - kPi / 2.0f + kPi / 4.0f;
      if (!(phi > -half && phi < half)) continue;
      const float u = (phi / (2.0f * half) + 0.5f) * static_cast<float>(w);
      row[c] = static_cast<uint8_t>(255 - SampleGrey(text, u, v));
    }
  }
}

}  // namespace

void CColPick::BuildIndicatorLabel() {
  CAppBase* app = CAppBase::GetApp();
  if (!app || !tracing_colour_widget_) return;
  gCString lines[2];
  for (int32_t variant = 0; variant < 2; ++variant) app->GetString(lines[variant], kIndicatorText, variant);
  CTextRenderer renderer;
  renderer.SetFontName(gCString(u"LM2_Kabel"));
  renderer.pixel_size = kPixelSize;
  renderer.point_size = 0.0f;
  const int32_t w0 = renderer.GetTextWidth(lines[0]);
  const int32_t w1 = renderer.GetTextWidth(lines[1]);
  const int32_t width = std::max(w0, w1);
  const auto height = static_cast<int32_t>(std::nearbyint(renderer.GetLineHeight() * 2.0f));
  if (width <= 0 || height <= 0) return;

  auto* label = new CMaskWidget();
  label->SetSize(tracing_colour_widget_->GetWidth(), tracing_colour_widget_->GetHeight(), 0);
  label->SetOpacity(200, 0);
  label->SetVisible(1, 1);
  label->SetActive(0);
  label->SetColour(0xFF000000u, 1);
  auto* shadow = new CWidgetEffectShadow();
  shadow->SetRadius(3.0f, 0);
  shadow->SetOffset(CPoint(1, 0), 0);
  shadow->SetOpacity(140, 0);
  if (label->SetBehindEffect(shadow, 0, 0) != kResultSuccess) delete shadow;
  if (tracing_colour_widget_->AddChild(label, 0) != kResultSuccess) {
    delete label;
    return;
  }

  CImage text(width, height);
  CImNav text_nav(&text);
  if (!text_nav.IsLocked()) return;
  text_nav.Fill(0xFFFFFFFFu);
  renderer.DrawTextAt(lines[0], &text, static_cast<float>(width - w0) * 0.5f, 0.0f, 0);
  renderer.DrawTextAt(lines[1], &text, static_cast<float>(width - w1) * 0.5f, static_cast<float>(height) * 0.5f, 0);

  const auto* gsb = dynamic_cast<const CGSBApp*>(app);
  const int32_t side = tracing_colour_widget_->GetWidth();
  const int32_t outer = gsb && gsb->GetLanguageId() == kWideRingLanguage ? side : side * 5 / 6;
  auto mask = std::make_unique<CImage8>(label->GetWidth(), label->GetHeight());
  {
    CImNav8 mask_nav(mask.get());
    if (!mask_nav.IsLocked()) return;
    BendText(text_nav, outer, mask_nav);
  }
  if (label->SetImage(mask.get(), 0, 0) != kResultSuccess) return;
  mask.release();
  label->ApplyAllEffects();
  label->InvalidateArea(0);
}
