/*
 * Puts one embedded text widget inside an image widget and forwards text operations to it. A
 * setter that may change the text's size passes its value on with refresh 0 and gives the result
 * to AfterChange, which then does a single layout or redraw for the whole widget. Loading fills a
 * data holder first, with ParseChunk sorting text chunks from picture chunks, and LoadParts then
 * turns the holder into a picture and, where the class keeps one, a text list. The picture must
 * load before the text list is looked at.
 */
#include "widgets/text_image_widget.h"

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_lists.h"
#include "imaging/image.h"
#include "widgets/text_chunks.h"

namespace {

// The picture steps report as the image widget's for a shared picture and as this widget's for the rest.
constexpr CPictureLoadMessages kLoadMessages{
    "ImWidget image load.",
    "TxImWidget image load failed!",
    "TxImWidget assign image failed.",
    "TxImWidget image list load failed!",
    "TxImWidget assign image list failed.",
    "TxImWidget change image idx failed."};

}  // namespace

CTxImWidget::CTxImWidget() {
  type_tag_ = kTypeTextImageWidget;
  CWidgetLayout* layout = text_widget_.GetLayout();
  layout->xcnt = 1;
  layout->ycnt = 1;
  // The call names CWidget because this class's own AddChild takes nothing; an unqualified call
  // would leave the text widget unattached.
  CWidget::AddChild(&text_widget_, 1);
  text_widget_.SetAutoSize(1);
  text_widget_.SetVisible(1, 0);
}

CTxImWidget::~CTxImWidget() {
  // The text widget is a member: the base must not delete it with the children.
  children_.Free();
  // The text widget is destroyed before the base destructor runs, so a focus pointer to it must
  // not survive this body.
  focus_child_ = nullptr;
}

// The result is success although the child was refused, so the caller cannot tell from it and
// remains responsible for the child.
gResult CTxImWidget::AddChild(CWidget*, int32_t) { return kResultSuccess; }

// ---- Forwarding.

gResult CTxImWidget::AfterChange(gResult forwarded, int32_t resize, int32_t refresh) {
  // A failed change is handed back untouched, with neither layout nor redraw.
  if (forwarded != kResultSuccess) return forwarded;
  // Layout receives the refresh flag itself, so the separate Refresh serves only the case without
  // a resize.
  if (resize) return Layout(refresh);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CTxImWidget::SetTextFromList(int32_t row, int32_t resize, int32_t refresh) {
  // The text widget gets refresh 0 so that redrawing waits until this widget has been laid out
  // around the new text.
  return AfterChange(text_widget_.SetTextFromList(row, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetText(CText* text, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetText(text, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetTextString(const gCString& text, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetTextString(text, resize, 0), resize, refresh);
}

gResult CTxImWidget::NextTextListRow(int32_t resize, int32_t refresh) {
  // A text widget without an image is given a 4 by 4 size before the list advances; if that fails,
  // the row stays where it was.
  if (!text_widget_.GetImage()) {
    const gResult result = text_widget_.SetSize(4, 4, 0);
    if (result != kResultSuccess) return result;
  }
  return AfterChange(text_widget_.NextTextListRow(resize, 0), resize, refresh);
}

uint32_t CTxImWidget::GetTextColour() const {
  // Starting from 0 gives a defined answer even if GetColour stores nothing, since its result is
  // not looked at.
  uint32_t colour = 0;
  text_widget_.GetColour(&colour);
  return colour;
}

gResult CTxImWidget::SetTextColour(uint32_t colour, int32_t refresh) {
  // A colour does not alter the text's measurements, so no layout follows and the text widget
  // handles the refresh flag itself.
  text_widget_.SetColour(colour, refresh);
  return kResultSuccess;
}

gResult CTxImWidget::SetFontName(const gCString& name, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetFontName(name, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetPixelSize(int32_t size, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetPixelSize(size, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetPointSize(float size, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetPointSize(size, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetJustification(int32_t justification, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetJustification(justification, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t resize, int32_t refresh) {
  // Each style is set only if the one before succeeded. A failure at italic therefore leaves bold
  // already changed, and AfterChange returns the error without a layout.
  gResult result = text_widget_.SetBold(bold, 1, 1);
  if (result == kResultSuccess) result = text_widget_.SetItalic(italic, 1, 1);
  if (result == kResultSuccess) result = text_widget_.SetUnderline(underline, 1, 1);
  return AfterChange(result, resize, refresh);
}

gResult CTxImWidget::SetBold(int32_t flag, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetBold(flag, 1, 1), resize, refresh);
}

gResult CTxImWidget::SetItalic(int32_t flag, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetItalic(flag, 1, 1), resize, refresh);
}

gResult CTxImWidget::SetUnderline(int32_t flag, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetUnderline(flag, 1, 1), resize, refresh);
}

gResult CTxImWidget::SetCharSpacing(float spacing, int32_t resize, int32_t refresh) {
  return text_widget_.SetCharSpacing(spacing, resize, refresh);
}

gResult CTxImWidget::SetLineSpacing(float spacing, int32_t resize, int32_t refresh) {
  return text_widget_.SetLineSpacing(spacing, resize, refresh);
}

gResult CTxImWidget::SetTextScale(float scale, int32_t resize, int32_t refresh) {
  return text_widget_.SetTextScale(scale, resize, refresh);
}

// ---- Loading.

gResult CTxImWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  // A holder of another type has no place for the text fields, so its chunks go straight to the
  // image widget.
  auto* holder = dynamic_cast<CTxImWidgetDataHolder*>(&base_holder);
  if (!holder) return CImWidget::ParseChunk(tag, block, base_holder);
  gResult result = kResultSuccess;
  // The shared text chunks get the first try; when Parse claims the tag, its own result is the
  // answer, good or bad.
  if (text_chunks::Parse(*this, tag, block, *holder, result)) return result;
  gCString text;
  if (tag == ResourceTag("fjst")) {
    // Only ever places the text widget: "centre" leaves it uncentred, anything else at x 0.
    result = ReadWidgetChunkString(block, text);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "TxWidget fjst.");
      return result;
    }
    if (text == gCString(u"centre")) {
      text_widget_.GetLayout()->xcnt = 0;
    } else {
      text_widget_.GetLayout()->xpos = 0.0f;
    }
    return kResultSuccess;
  }
  return CImWidget::ParseChunk(tag, block, base_holder);
}

gResult CTxImWidget::LoadData(gCStream& stream) {
  CTxImWidgetDataHolder holder;
  const gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  return LoadParts(holder, stream);
}

gResult CTxImWidget::LoadParts(CTxImWidgetDataHolder& holder, gCStream& stream) {
  // A picture failure ends the load here, before any text list is created.
  const gResult loaded = LoadPicture(holder, stream, kLoadMessages);
  if (loaded != kResultSuccess) return loaded;
  if (holder.text_list_name.GetLength() > 0) {
    CTextList* list = CTextList::NewFromName(holder.text_list_name, &stream, nullptr);
    // A list that cannot be found is reported, but the load still succeeds and the widget keeps
    // its picture.
    if (!list) {
      ReportError(kResultCreateObject, "TxImWidget text list failed.");
      return kResultSuccess;
    }
    // The list is looked up even for a class that keeps none, such as CTxEdWidget, so a missing
    // one is still reported. Pooled lists are not this code's to delete.
    if (!KeepsTextList()) {
      if (!list->IsPooled()) delete list;
      return kResultSuccess;
    }
    gResult result = SetTextList(list);
    if (result != kResultSuccess) {
      // A list that was not accepted still belongs to this method; once SetTextList succeeds it is
      // no longer deleted here, even if choosing the row fails.
      if (!list->IsPooled()) delete list;
      ReportError(kResultCreateObject, "TxImWidget text list failed.");
      return result;
    }
    result = SetTextFromList(holder.text_list_row, 0, 0);
    if (result != kResultSuccess) {
      ReportError(kResultCreateObject, "TxImWidget text list entry index failed.");
      return result;
    }
  }
  return kResultSuccess;
}
