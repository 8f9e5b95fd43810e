#pragma once
// CTxWidget: one text drawn in the widget colour. The embedded renderer draws the text into the
// mask widget's mask, so colour, opacity and effects apply to the glyphs. The text comes from a
// string, a string-table entry or a row of a text list; the widget can size itself to the text and
// turn it by quarter turns. Every style change renders the mask again, except while loading.

#include <cstdint>

#include "foundation/wide_string.h"
#include "widgets/mask_widget.h"
#include "widgets/text_renderer.h"

class CText;
class CTextList;

class CTxWidget : public CMaskWidget {
 public:
  static constexpr int32_t kTypeTextWidget = 0x74787767;  // 'txwg'

  struct CTxWidgetDataHolder : CMaskWidgetDataHolder {
    int32_t text_list_row = 0;
    gCString text_list_name;
  };

  // Opaque black "Helvetica" at 16 points, sized to its text.
  CTxWidget();
  // The text and the list go with the widget unless a pool holds them.
  ~CTxWidget() override;

  int32_t GetType() const override { return kTypeTextWidget; }
  gResult OnResized() override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;
  // Children are built at the end of loading, after the text is rendered.
  gResult BuildHierarchy(CWidgetDataHolder& holder, gCStream* resource_file) override;
  // Renders the text in the new colour.
  void SetColour(uint32_t colour, int32_t refresh) override;
  // The mask is made from the text: images and image lists are not taken.
  gResult SetImageListIndex(int32_t, int32_t, int32_t) override { return kResultSuccess; }
  gResult SetImage(CImage8*, int32_t, int32_t) override { return kResultSuccess; }
  gResult SetImageList(gCImageList8*) override { return kResultSuccess; }
  gResult NextImageListIndex(int32_t, int32_t) override { return kResultSuccess; }

  virtual CText* GetText() const { return text_; }
  // A copy of the text, empty without one.
  virtual void GetTextString(gCString& out) const;
  // kResultBadParameter without a list or for a row not below its row count.
  virtual gResult SetTextFromList(int32_t row, int32_t resize, int32_t refresh);
  // Takes the text over.
  virtual gResult SetText(CText* text, int32_t resize, int32_t refresh);
  virtual gResult SetTextString(const gCString& text, int32_t resize, int32_t refresh);
  virtual void SetAutoSize(int32_t flag) { auto_size_ = flag; }
  virtual int32_t GetAutoSize() const { return auto_size_; }
  virtual CTextRenderer* GetTextRenderer() { return &renderer_; }
  // Takes the list over (kResultBadParameter for none); nothing is rendered.
  virtual gResult SetTextList(CTextList* list);
  // The next row, the first after the last; kResultBadParameter without a list or with fewer than 2 rows.
  virtual gResult NextTextListRow(int32_t resize, int32_t refresh);
  // -1 without a list.
  virtual int32_t GetTextListRow() const;
  virtual const gCString& GetFontName() const { return renderer_.GetFontName(); }
  virtual gResult SetFontName(const gCString& name, int32_t resize, int32_t refresh);
  virtual int32_t GetPixelSize() const { return renderer_.pixel_size; }
  // The point size becomes 0.
  virtual gResult SetPixelSize(int32_t size, int32_t resize, int32_t refresh);
  virtual float GetPointSize() const { return renderer_.point_size; }
  // The pixel size becomes 0.
  virtual gResult SetPointSize(float size, int32_t resize, int32_t refresh);
  virtual int32_t GetJustification() const { return renderer_.justification; }
  virtual gResult SetJustification(int32_t justification, int32_t resize, int32_t refresh);
  virtual gResult SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t resize, int32_t refresh);
  virtual gResult SetBold(int32_t flag, int32_t resize, int32_t refresh);
  virtual gResult SetItalic(int32_t flag, int32_t resize, int32_t refresh);
  virtual gResult SetUnderline(int32_t flag, int32_t resize, int32_t refresh);
  virtual int32_t IsBold() const { return renderer_.bold; }
  virtual int32_t IsItalic() const { return renderer_.italic; }
  virtual int32_t IsUnderline() const { return renderer_.underline; }
  virtual gResult SetMultiLine(int32_t flag, int32_t resize, int32_t refresh);
  virtual int32_t IsMultiLine() const { return renderer_.multi_line; }
  // Quarter turns: 0 none, 1 anticlockwise, 2 half, 3 clockwise.
  virtual gResult SetTextRotation(int32_t rotation, int32_t resize, int32_t refresh);
  virtual int32_t GetTextRotation() const { return rotation_; }
  virtual float GetCharSpacing() const { return renderer_.advance_factor; }
  virtual gResult SetCharSpacing(float spacing, int32_t resize, int32_t refresh);
  virtual float GetLineSpacing() const { return renderer_.line_spacing; }
  virtual gResult SetLineSpacing(float spacing, int32_t resize, int32_t refresh);
  virtual float GetTextScale() const { return renderer_.horizontal_scale; }
  virtual gResult SetTextScale(float scale, int32_t resize, int32_t refresh);
  // Renders the text into the mask; with `resize` and auto-size the widget takes the mask's size.
  virtual gResult RebuildText(int32_t resize, int32_t refresh);

  static CTxWidget* NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);
  static CTxWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 protected:
  // The rotated forms: the text is drawn upright into a temporary and turned into the mask.
  gResult RenderRotated();

  CTextRenderer renderer_;
  CText* text_ = nullptr;
  CTextList* text_list_ = nullptr;
  int32_t text_list_row_ = 0;
  int32_t auto_size_ = 1;
  int32_t rotation_ = 0;
  int32_t suspended_ = 0;
};
