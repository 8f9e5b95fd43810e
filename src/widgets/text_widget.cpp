/*
 * Keeps a text, and optionally a list of texts to pick from, and draws it into the widget's 8-bit
 * mask through a style held in the renderer. The style setters store a value and hand over to
 * RebuildText, which renders upright or through RenderRotated and then fits the widget to the mask
 * or refreshes it. While the suspended flag is up, RebuildText and BuildHierarchy do nothing and
 * report success, so LoadData can gather the text and style first. It then lowers the flag, lays
 * out, renders once and builds the children, in that order.
 */
#include "widgets/text_widget.h"

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_lists.h"
#include "foundation/resources/resource_text.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/new_widget.h"
#include "widgets/text_chunks.h"

// Opaque black is the starting colour; RebuildText copies it to the renderer before drawing.
CTxWidget::CTxWidget() {
  type_tag_ = kTypeTextWidget;
  colour_ = 0xFF000000u;
}

// A pooled text or list belongs to its pool and is only let go of here; one that is not pooled is
// owned by the widget and deleted. The setters that replace them keep the same rule.
CTxWidget::~CTxWidget() {
  if (text_ && !text_->IsPooled()) delete text_;
  text_ = nullptr;
  if (text_list_ && !text_list_->IsPooled()) delete text_list_;
  text_list_ = nullptr;
}

// ---- Text and lists.

void CTxWidget::GetTextString(gCString& out) const {
  if (text_) {
    out.Set(text_->GetText());
  } else {
    out.Set(gCString());
  }
}

// Wraps the string in a new CText that the widget owns. The new text is in place before the mask
// is created, so it stays set even when the mask or the rendering fails.
gResult CTxWidget::SetTextString(const gCString& string, int32_t resize, int32_t refresh) {
  auto* text = new CText;
  if (!text) return kResultOutOfMemory;
  text->SetText(string);
  if (text_ && !text_->IsPooled()) delete text_;
  text_ = text;
  if (!mask_) {
    // A small starting size is enough with auto-sizing on, as the renderer then sizes the image to
    // the text.
    mask_ = new CImage8(4, 4);
    if (!mask_ || !mask_->IsValid()) {
      delete mask_;
      mask_ = nullptr;
      return kResultOutOfMemory;
    }
  }
  return suspended_ ? kResultSuccess : RebuildText(resize, refresh);
}

// Takes over the given object unless it is pooled. Passing the current text again is allowed: the
// identity test keeps it from being deleted just before use. With a null text the rebuild returns
// early and the mask keeps its pixels.
gResult CTxWidget::SetText(CText* text, int32_t resize, int32_t refresh) {
  if (text_ != text && text_ && !text_->IsPooled()) delete text_;
  text_ = text;
  if (!mask_) {
    const gResult result = CWidget::SetSize(4, 4, 0);
    if (result != kResultSuccess) return result;
  }
  return RebuildText(resize, refresh);
}

// Starts again at row 0 but leaves the displayed text alone; SetTextFromList must follow to show a
// row.
gResult CTxWidget::SetTextList(CTextList* list) {
  if (!list) return kResultBadParameter;
  if (text_list_ && text_list_ != list && !text_list_->IsPooled()) delete text_list_;
  text_list_ = list;
  text_list_row_ = 0;
  return kResultSuccess;
}

gResult CTxWidget::SetTextFromList(int32_t row, int32_t resize, int32_t refresh) {
  if (!text_list_ || row >= text_list_->GetRowCount()) return kResultBadParameter;
  // A negative row leaves the remembered row as it was, so the next step through the list
  // continues from there.
  if (row >= 0) text_list_row_ = row;
  return SetTextString(text_list_->GetRowText(row), resize, refresh);
}

gResult CTxWidget::NextTextListRow(int32_t resize, int32_t refresh) {
  // Without a list the next row is -1, which is refused below before SetTextFromList is reached.
  const int32_t next = text_list_ ? widget_picture::NextInCycle(text_list_row_, text_list_->GetRowCount()) : -1;
  return next < 0 ? kResultBadParameter : SetTextFromList(next, resize, refresh);
}

int32_t CTxWidget::GetTextListRow() const { return text_list_ ? text_list_row_ : -1; }

// ---- Style.

gResult CTxWidget::SetFontName(const gCString& name, int32_t resize, int32_t refresh) {
  renderer_.SetFontName(name);
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetPixelSize(int32_t size, int32_t resize, int32_t refresh) {
  renderer_.pixel_size = size;
  // Pixel size and point size exclude each other: setting one clears the other, here and in
  // SetPointSize.
  renderer_.point_size = 0.0f;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetPointSize(float size, int32_t resize, int32_t refresh) {
  renderer_.point_size = size;
  renderer_.pixel_size = 0;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetJustification(int32_t justification, int32_t resize, int32_t refresh) {
  renderer_.justification = justification;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t resize, int32_t refresh) {
  renderer_.bold = bold;
  renderer_.italic = italic;
  renderer_.underline = underline;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetBold(int32_t flag, int32_t resize, int32_t refresh) {
  renderer_.bold = flag;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetItalic(int32_t flag, int32_t resize, int32_t refresh) {
  renderer_.italic = flag;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetUnderline(int32_t flag, int32_t resize, int32_t refresh) {
  renderer_.underline = flag;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetMultiLine(int32_t flag, int32_t resize, int32_t refresh) {
  renderer_.multi_line = flag;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetTextRotation(int32_t rotation, int32_t resize, int32_t refresh) {
  rotation_ = rotation;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetCharSpacing(float spacing, int32_t resize, int32_t refresh) {
  renderer_.advance_factor = spacing;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetLineSpacing(float spacing, int32_t resize, int32_t refresh) {
  renderer_.line_spacing = spacing;
  return RebuildText(resize, refresh);
}

gResult CTxWidget::SetTextScale(float scale, int32_t resize, int32_t refresh) {
  renderer_.horizontal_scale = scale;
  return RebuildText(resize, refresh);
}

void CTxWidget::SetColour(uint32_t colour, int32_t refresh) {
  // The base gets 0 for refresh because the mask still shows the old rendering; the caller's
  // refresh is passed to the rebuild instead.
  CCoWidget::SetColour(colour, 0);
  RebuildText(1, refresh);
}

gResult CTxWidget::OnResized() {
  // The base handles the new size first, so that the text is drawn afterwards; if it fails,
  // nothing is redrawn.
  const gResult result = CMaskWidget::OnResized();
  if (result != kResultSuccess) return result;
  return RebuildText(1, 0);
}

// ---- Rendering.

gResult CTxWidget::RenderRotated() {
  // Quarter turns swap width and height, so the upright image is created with the mask's sides
  // exchanged: a mask 10 wide and 40 high gives an upright image of 40 by 10.
  const bool turned = rotation_ == 1 || rotation_ == 3;
  CImage8 upright(turned ? mask_->GetHeight() : mask_->GetWidth(), turned ? mask_->GetWidth() : mask_->GetHeight());
  if (!upright.IsValid()) return kResultOutOfMemory;
  gResult result = renderer_.RenderToImage(text_->GetText(), &upright, auto_size_);
  if (result != kResultSuccess) return result;
  // Read after rendering, since auto-sizing may have changed the upright image's size.
  const int32_t W = turned ? upright.GetHeight() : upright.GetWidth();
  const int32_t H = turned ? upright.GetWidth() : upright.GetHeight();
  if (mask_->GetWidth() != W || mask_->GetHeight() != H || !mask_->HasPixels()) {
    result = mask_->SetSize(W, H);
    if (result != kResultSuccess) return result;
  }
  CImNav8 from(&upright);
  CImNav8 to(mask_);
  if (!from.IsLocked() || !to.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < from.GetHeight(); ++y) {
    const uint8_t* row = from.Row(y);
    for (int32_t x = 0; x < from.GetWidth(); ++x) {
      switch (rotation_) {
        case 1:
          // Counter-clockwise quarter turn. With an upright image of 40 by 10, W is 10 and H is
          // 40, so its top left pixel lands in row 39, column 0, and the text reads upwards.
          to.Row(H - 1 - x)[y] = row[x];
          break;
        case 2:
          to.Row(H - 1 - y)[W - 1 - x] = row[x];
          break;
        default:
          // Clockwise quarter turn, for rotation 3: with the same sizes the top left pixel lands
          // in row 0, column 9, and the text reads downwards.
          to.Row(x)[W - 1 - y] = row[x];
          break;
      }
    }
  }
  return kResultSuccess;
}

gResult CTxWidget::RebuildText(int32_t resize, int32_t refresh) {
  if (suspended_ || !text_) return kResultSuccess;
  renderer_.colour = colour_;
  // The plain average of red, green and blue, alpha left out, decides the light-text flag: grey
  // 0x7F gives 127 and counts as light, 0x7E gives 126 and does not.
  const uint32_t mean = (((colour_ >> 16) & 0xFFu) + ((colour_ >> 8) & 0xFFu) + (colour_ & 0xFFu)) / 3u;
  renderer_.light_text = mean > 126 ? 1 : 0;
  if (mask_) {
    // The mask's pixels are about to be written directly, so a compressed mask is unpacked first.
    if (mask_->IsCompressed()) {
      const gResult result = mask_->Decompress();
      if (result != kResultSuccess) return result;
    }
    gResult result = kResultSuccess;
    // A rotation outside 0 to 3 draws nothing and leaves the mask's pixels as they are, without an
    // error.
    if (rotation_ == 0) {
      result = renderer_.RenderToImage(text_->GetText(), mask_, auto_size_);
    } else if (rotation_ >= 1 && rotation_ <= 3) {
      result = RenderRotated();
    }
    if (result != kResultSuccess) return result;
  }
  if (!text_ || !mask_) return kResultSuccess;
  // The widget follows the mask only when auto-sizing is on and the caller asks for it. If the
  // sizes already agree, refreshing the effects is enough.
  if (resize && auto_size_) {
    const gResult result = mask_->GetWidth() == GetWidth() && mask_->GetHeight() == GetHeight()
                               ? RefreshEffects(refresh)
                               : SizeToImage(refresh);
    if (result != kResultSuccess) return result;
  }
  if (visible_) InvalidateFrame(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

// ---- Loading.

gResult CTxWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  // Another kind of holder has no room for the text fields, so the chunk goes straight to the base
  // class.
  auto* holder = dynamic_cast<CTxWidgetDataHolder*>(&base_holder);
  if (!holder) return CMaskWidget::ParseChunk(tag, block, base_holder);
  gResult result = kResultSuccess;
  // The shared text chunks are tried first; a true return means the tag was handled there, and
  // result carries its outcome.
  if (text_chunks::Parse(*this, tag, block, *holder, result)) return result;
  auto report = [](gResult code, const char* message) {
    if (code != kResultSuccess) ReportError(kResultResourceRead, message);
    return code;
  };
  int32_t value = 0;
  gCString text;
  if (tag == ResourceTag("fjst")) {
    result = report(ReadWidgetChunkString(block, text), "TxWidget fjst.");
    if (result != kResultSuccess) return result;
    // Any word other than the ones tested below leaves the text left-justified.
    int32_t justification = CTextRenderer::kLeft;
    if (text == gCString(u"right")) justification = CTextRenderer::kRight;
    if (text == gCString(u"centre") || text == gCString(u"center")) justification = CTextRenderer::kCentre;
    return SetJustification(justification, 0, 0);
  }
  if (tag == ResourceTag("txwr")) {
    result = report(block.ReadInt(value), "TxWidget txwr.");
    if (result == kResultSuccess) result = report(SetMultiLine(value != 0 ? 1 : 0, 0, 0), "TxWidget txwr.");
    return result;
  }
  return CMaskWidget::ParseChunk(tag, block, base_holder);
}

// Does nothing during a load. LoadData calls the CWidget version itself once the text is rendered.
gResult CTxWidget::BuildHierarchy(CWidgetDataHolder& holder, gCStream* resource_file) {
  return suspended_ ? kResultSuccess : CWidget::BuildHierarchy(holder, resource_file);
}

gResult CTxWidget::LoadData(gCStream& stream) {
  // Raised before the block is read, so that style chunks calling the setters do not each render.
  // Every early exit up to the point where it is lowered has to clear it, or the widget would
  // never draw again.
  suspended_ = 1;
  CTxWidgetDataHolder holder;
  gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) {
    suspended_ = 0;
    return result;
  }
  if (holder.text_list_name.GetLength() > 0) {
    CTextList* list = CTextList::NewFromName(holder.text_list_name, &stream, nullptr);
    if (!list) {
      // The load goes on without the list: the text, layout and children still come.
      ReportError(kResultCreateObject, "TxWidget text list failed.");
    } else {
      result = SetTextList(list);
      if (result != kResultSuccess) {
        // The refused list was not stored in the widget, so it must be freed here unless a pool
        // owns it.
        if (!list->IsPooled()) delete list;
        ReportError(kResultCreateObject, "TxWidget text list failed.");
        suspended_ = 0;
        return result;
      }
      // Still suspended, so this only stores the row's text, replacing one set by the block; a row
      // beyond the end of the list fails the load.
      result = SetTextFromList(holder.text_list_row, 0, 0);
      if (result != kResultSuccess) {
        ReportError(kResultCreateObject, "TxWidget text list entry index failed.");
        suspended_ = 0;
        return result;
      }
    }
  }
  // Must come before the layout and the rebuild, which would otherwise skip the rendering.
  suspended_ = 0;
  result = Layout(0);
  if (result != kResultSuccess) return result;
  result = RebuildText(1, 0);
  if (result != kResultSuccess) return result;
  result = CWidget::BuildHierarchy(holder, &stream);
  if (result != kResultSuccess) ReportError(kResultCreateObject, "Error constructing widget hierarchy.");
  return result;
}

CTxWidget* CTxWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResId<CTxWidget>(id, resource_file, index);
}

CTxWidget* CTxWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResName<CTxWidget>(name, resource_file, index);
}
