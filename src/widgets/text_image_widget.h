#pragma once
// CTxImWidget: an image widget with one text widget on top, centred over the picture. The text
// widget is a member and the only child (no other can be added); this widget offers its text
// operations and lays itself out again after changes, so the text stays centred when it changes
// size. The base of the text field; the factory makes none of its own.

#include <cstdint>

#include "foundation/wide_string.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

class CTxImWidget : public CImWidget {
 public:
  static constexpr int32_t kTypeTextImageWidget = 0x74697767;  // 'tiwg'

  struct CTxImWidgetDataHolder : CImWidgetDataHolder {
    int32_t text_list_row = 0;
    gCString text_list_name;
  };

  // The text widget is attached centred, sized to its text and shown.
  CTxImWidget();
  // The child list's storage goes; the text widget goes with this widget.
  ~CTxImWidget() override;

  int32_t GetType() const override { return kTypeTextImageWidget; }
  // No other child is taken: 0, nothing added.
  gResult AddChild(CWidget* child, int32_t refresh) override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;
  // A 'hier' chunk is read, and nothing is built from it.
  gResult BuildHierarchy(CWidgetDataHolder&, gCStream*) override { return kResultSuccess; }

  // The text widget's operations; the setters with a resize flag lay this widget out after them.
  virtual CText* GetText() const { return text_widget_.GetText(); }
  virtual void GetTextString(gCString& out) const { text_widget_.GetTextString(out); }
  virtual gResult SetTextFromList(int32_t row, int32_t resize, int32_t refresh);
  virtual gResult SetText(CText* text, int32_t resize, int32_t refresh);
  virtual gResult SetTextString(const gCString& text, int32_t resize, int32_t refresh);
  virtual void SetAutoSize(int32_t flag) { text_widget_.SetAutoSize(flag); }
  virtual int32_t GetAutoSize() const { return text_widget_.GetAutoSize(); }
  virtual gResult SetTextList(CTextList* list) { return text_widget_.SetTextList(list); }
  virtual gResult NextTextListRow(int32_t resize, int32_t refresh);
  virtual uint32_t GetTextColour() const;
  // Always 0.
  virtual gResult SetTextColour(uint32_t colour, int32_t refresh);
  virtual const gCString& GetFontName() const { return text_widget_.GetFontName(); }
  virtual gResult SetFontName(const gCString& name, int32_t resize, int32_t refresh);
  virtual int32_t GetPixelSize() const { return text_widget_.GetPixelSize(); }
  virtual gResult SetPixelSize(int32_t size, int32_t resize, int32_t refresh);
  virtual gResult SetPointSize(float size, int32_t resize, int32_t refresh);
  virtual int32_t GetJustification() const { return text_widget_.GetJustification(); }
  virtual gResult SetJustification(int32_t justification, int32_t resize, int32_t refresh);
  // The style flags re-render the text at once, whatever the flags.
  virtual gResult SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t resize, int32_t refresh);
  virtual gResult SetBold(int32_t flag, int32_t resize, int32_t refresh);
  virtual gResult SetItalic(int32_t flag, int32_t resize, int32_t refresh);
  virtual gResult SetUnderline(int32_t flag, int32_t resize, int32_t refresh);
  virtual float GetCharSpacing() const { return text_widget_.GetCharSpacing(); }
  virtual float GetLineSpacing() const { return text_widget_.GetLineSpacing(); }
  virtual float GetTextScale() const { return text_widget_.GetTextScale(); }
  virtual gResult SetCharSpacing(float spacing, int32_t resize, int32_t refresh);
  virtual gResult SetLineSpacing(float spacing, int32_t resize, int32_t refresh);
  virtual gResult SetTextScale(float scale, int32_t resize, int32_t refresh);

  CTextRenderer* GetTextRenderer() { return text_widget_.GetTextRenderer(); }
  CTxWidget* GetTextWidget() { return &text_widget_; }

 protected:
  // The "layout" step after a forwarded setter.
  gResult AfterChange(gResult forwarded, int32_t resize, int32_t refresh);
  // The picture or list the block names, then its text list.
  gResult LoadParts(CTxImWidgetDataHolder& holder, gCStream& stream);
  // Whether a text list named in the block is kept; one that is not is deleted after the lookup.
  virtual bool KeepsTextList() const { return true; }

  CTxWidget text_widget_;
};
