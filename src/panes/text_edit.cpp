/*
 * Skins a text field and places its text. Build sets the renderer's vertical offset from the
 * interface language, 7 for kLowTextLanguage and 0.5 otherwise, then RenderStates stretches the
 * skin across the widget's picture. The edit widget is looked up by id on each call instead of
 * being kept.
 */
#include "panes/text_edit.h"

#include "app/app.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "widgets/text_edit_widget.h"

gResult CLM2TextEdit::Build(const void*) {
  if (CTxEdWidget* edit = GetEditWidget()) {
    auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
    const bool low = app && app->GetLanguageId() == kLowTextLanguage;
    CTextRenderer* renderer = edit->GetTextRenderer();
    renderer->offset_x = 0.0f;
    renderer->offset_y = low ? kLowTextOffsetY : kTextOffsetY;
  }
  return RenderStates(0);
}

CTxEdWidget* CLM2TextEdit::GetEditWidget() const {
  return widget_ ? dynamic_cast<CTxEdWidget*>(widget_->FindChildById(kEditId)) : nullptr;
}

gResult CLM2TextEdit::RenderStates(int32_t refresh) {
  auto* widget = dynamic_cast<CImWidget*>(widget_);
  CImage* image = widget ? widget->GetImage() : nullptr;
  if (!image) return kResultSuccess;
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!skin) return kResultResourceNotFound;
  widget->DecompressImage();
  if (StretchThreeSlice(image, skin, 1, 1) != kResultSuccess) {
    // The navigator lives in this block so that it is gone before the picture is compressed again.
    CImNav nav(image);
    if (nav.IsLocked()) nav.Fill(0xFFFFFFFFu);
  }
  widget->CompressImage();
  return widget->RefreshEffects(refresh);
}
