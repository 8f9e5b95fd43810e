#pragma once
// CTxEdWidget: the single-line text field. A text-image widget whose picture is the field's
// background and whose text widget shows the text, with a caret and a selection counted in
// characters, keyboard and mouse editing, clipboard cut, copy and paste, an optional numeric mode
// and length limit, horizontal scrolling of the text in the field, and the Enter and Escape
// notices to its owner. The caret blinks on the heartbeat while the field has the focus; the
// blink, double clicks and drag selection follow the host's clock and button state.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/timer.h"
#include "widgets/text_image_widget.h"
#include "widgets/time_track.h"

class CTxEdWidget : public CTxImWidget {
 public:
  static constexpr int32_t kTypeTextEditWidget = 0x74657767;  // 'tewg'

  struct CTxEdWidgetDataHolder : CTxImWidgetDataHolder {
    uint32_t text_colour = 0xFF000000u;
  };

  // Every event enabled; the text 2 pixels from the left edge.
  CTxEdWidget();
  ~CTxEdWidget() override = default;

  int32_t GetType() const override { return kTypeTextEditWidget; }
  // Cut, copy and paste by message; every other message answers 0.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnKeyDown(intptr_t* taken, int32_t key) override;
  // The caret's blink, for the focused field.
  gResult OnHeartbeat() override;
  // Places the caret; double and triple clicks select the word and everything; a held button
  // drags the selection, ticking the application meanwhile.
  gResult OnLButtonDown(intptr_t* taken, CPoint* point) override;
  // Losing the focus hides the caret (and collapses the selection with the focus-only flag).
  gResult DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) override;
  void TakeFocusAndSelect(int32_t flag) override;
  // The caret and the selection are drawn over the tree.
  gResult RenderTree(const CRect& rect, CImage* image, int32_t opacity, CRect& touched) override;
  gResult RenderSubtree(const CRect& rect, CImage* image, int32_t opacity) override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;
  // The field's whole text: numbers only in a numeric field, no more than the length limit
  // (kResultHandled and nothing changed otherwise); all of it ends selected.
  gResult SetTextString(const gCString& text, int32_t resize, int32_t refresh) override;
  // The field has no text list.
  gResult SetTextList(CTextList*) override { return kResultSuccess; }
  int32_t GetJustification() const override { return alignment_; }
  // 0 left, 1 right, anything else centred: where the text sits while it fits.
  gResult SetJustification(int32_t alignment, int32_t layout, int32_t refresh) override;

  virtual void SetBlinkPeriod(int32_t ms) { blink_.duration = static_cast<float>(ms); }
  virtual int32_t GetBlinkPeriod() const { return static_cast<int32_t>(blink_.duration); }
  virtual gResult SelectAll(int32_t refresh);
  virtual gResult ClearSelection(int32_t refresh);
  virtual gResult CutSelection();
  virtual gResult CopySelection();
  virtual gResult PasteClipboard();
  // kResultHandled for an index past the end.
  virtual gResult SetCaret(int32_t index, int32_t extend, int32_t refresh);
  virtual void SetNumericInput(int32_t numeric, int32_t decimals) {
    numeric_ = numeric;
    decimals_ = decimals;
  }
  // While focused, the pen's input scope asks for numbers, as a numeric field's does, without the
  // field refusing other typed text.
  void SetPenNumberScope(int32_t flag) { pen_numbers_ = flag; }
  // The text with the selection replaced by the character.
  virtual gResult BuildEditedText(char16_t character, gCString& out, int32_t move);
  virtual gResult TypeChar(char16_t character);
  virtual gResult DeleteSelection(int32_t backspace);
  virtual gResult UpdateCharPositions();
  virtual gResult DrawCaret(const CRect& rect, CImage* image);
  virtual gResult RestartBlink(int32_t restart);
  virtual gResult ScrollToCaret(int32_t index);
  virtual gResult MoveCaretByKey(int32_t key);

  // The selected characters; with none, the whole text when `whole` is set, else nothing.
  void GetSelectedText(gCString& out, int32_t whole) const;
  void RemoveSelection(int32_t clear_all, int32_t refresh);
  void InsertText(const gCString* text, int32_t refresh);

  int32_t GetCaret() const { return caret_; }
  int32_t GetAnchor() const { return anchor_; }
  const CArrayT<int32_t>& GetPositions() const { return positions_; }
  int32_t GetCaretHidden() const { return caret_hidden_; }
  void SetOwner(gCCmdTarget* owner) { owner_ = owner; }
  void SetMaxLength(int32_t length) { max_length_ = length; }
  int32_t GetMaxLength() const { return max_length_; }
  void SetFocusOnly(int32_t flag) { focus_only_ = flag; }
  void SetDoubleClickInterval(int32_t ms) { double_click_ms_ = ms; }
  CTimeTrack& GetBlinkTrack() { return blink_; }

  static CTxEdWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 protected:
  bool KeepsTextList() const override { return false; }

 private:
  int32_t TextLength() const;
  gCString CurrentText() const;
  bool HasSelection() const { return caret_ != anchor_; }
  int32_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  int32_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  // A length limit applies from 1 up.
  bool Limited() const { return max_length_ >= 1; }
  bool AcceptsNumber(const gCString& text) const;
  bool AsksPenForNumbers() const { return numeric_ || pen_numbers_; }
  // The vertical extent of the caret box; false without a picture.
  bool CaretBox(int32_t& top, int32_t& bottom);
  CRect CaretRect();
  CRect SelectionRect();
  // The caret index for a point x in the text widget's coordinates.
  int32_t IndexAt(int32_t x) const;
  bool IsFocusedField();
  // Sets the text widget's layout flags for the alignment.
  void ApplyAlignment();
  // The edited text into the text widget without the field's own rules.
  gResult StoreText(const gCString& text, int32_t refresh);
  gResult SendNotice(uint32_t message);
  gResult PutSelectionOnClipboard(const char* failure);

  int32_t caret_ = 0;
  int32_t anchor_ = 0;
  CArrayT<int32_t> positions_;
  CTimeTrack blink_{0.0f, 100.0f, 500.0f, 2.0f, CTimeTrack::kPingPong, 1};
  int32_t caret_hidden_ = 0;
  int32_t focus_only_ = 1;
  int32_t alignment_ = 0;
  int32_t numeric_ = 0;
  int32_t decimals_ = 1;
  int32_t pen_numbers_ = 0;
  int32_t max_length_ = -1;
  gCCmdTarget* owner_ = nullptr;
  int32_t double_click_ms_ = 200;
  CTimer click_timer_;
  int32_t click_count_ = 0;
};
