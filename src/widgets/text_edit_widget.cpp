/*
 * Makes a one-line edit field out of a text-image widget: keys, mouse and clipboard change the
 * text, and the caret or selection is shown by inverting pixels over the finished drawing. The
 * parts share caret_ and anchor_, two character indexes with the selection between them, and
 * positions_, the measured x of the character boundaries. An edit stores the new text, measures it
 * with UpdateCharPositions and then calls ScrollToCaret, in that order, because scrolling and the
 * caret's rectangle read the new positions. RestartBlink(0) before a change marks the old caret
 * area for repainting, and RestartBlink(1) after it shows the new one.
 */
#include "widgets/text_edit_widget.h"

#include <algorithm>
#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_text.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_base.h"
#include "platform/key_codes.h"
#include "platform/pen_input.h"
#include "widgets/backdrop.h"
#include "widgets/new_widget.h"

namespace {

// Only the plain space separates words; tabs and punctuation count as part of a word.
bool IsSpace(char16_t c) { return c == u' '; }

}  // namespace

CTxEdWidget::CTxEdWidget() {
  type_tag_ = kTypeTextEditWidget;
  event_mask_ = eAllEvents;
  CWidgetLayout* layout = text_widget_.GetLayout();
  layout->xcnt = 0;
  // The text starts two pixels in, the same margin that ScrollToCaret keeps at both ends.
  layout->xpos = 2.0f;
  text_widget_.Layout(0);
}

// ---- Small helpers.

gCString CTxEdWidget::CurrentText() const {
  gCString text;
  GetTextString(text);
  return text;
}

int32_t CTxEdWidget::TextLength() const { return GetText() ? GetText()->GetText().GetLength() : 0; }

// A whole number passes in both modes, any other number only with decimals_ set.
bool CTxEdWidget::AcceptsNumber(const gCString& text) const {
  return text.IsInteger() || (decimals_ && text.IsNumber());
}

// Focus is held by the backdrop at the root of the widget tree, so a field whose root is no
// CBackdrop never counts as focused.
bool CTxEdWidget::IsFocusedField() {
  auto* backdrop = dynamic_cast<CBackdrop*>(GetRoot());
  return backdrop && backdrop->GetFocusedWidget() == this;
}

// Centres one line height in the image's height: an image of 30 with a line of 20 gives 5 to 25. A
// line taller than the image gives a negative top, which DrawCaret clips away. Without an image
// there is no height to centre in, and the answer is false.
bool CTxEdWidget::CaretBox(int32_t& top, int32_t& bottom) {
  if (!image_) return false;
  const double H = ImageHeight();
  const double h = GetTextRenderer()->GetLineHeight();
  top = static_cast<int32_t>(std::lround((H - h) * 0.5));
  bottom = static_cast<int32_t>(std::lround((h + H) * 0.5));
  return true;
}

CRect CTxEdWidget::CaretRect() {
  int32_t top = 0, bottom = 0;
  if (!CaretBox(top, bottom)) return CRect();
  const int32_t left = text_widget_.GetFrame().left;
  // The caret is two pixels wide and begins one pixel before its boundary: with the text at 2 and
  // a boundary at 40 it covers 41 to 43. Index 0, or an index not measured yet, falls back to the
  // text's left edge.
  const int32_t c = caret_ > 0 && caret_ < positions_.GetCount() ? positions_[caret_] - 1 : 0;
  return CRect(left + c, top, left + c + 2, bottom);
}

CRect CTxEdWidget::SelectionRect() {
  int32_t top = 0, bottom = 0;
  // The end index is checked against the measured positions because the text can change before
  // they are measured again; until then the rectangle is empty.
  if (!CaretBox(top, bottom) || !HasSelection() || SelectionEnd() >= positions_.GetCount()) return CRect();
  const int32_t left = text_widget_.GetFrame().left;
  return CRect(left + positions_[SelectionStart()], top, left + positions_[SelectionEnd()], bottom);
}

// `x` counts from the left edge of the text part, not of the field.
int32_t CTxEdWidget::IndexAt(int32_t x) const {
  const int32_t E = TextLength();
  if (x >= text_widget_.GetWidth()) return E;
  if (x <= 0) return 0;
  for (int32_t i = 1; i < positions_.GetCount(); ++i) {
    // A click in roughly the first 60% of a character goes before it, a later one after it. For a
    // character from 10 to 20, x 15 gives 19 < 20 and stays before it; x 16 gives 20, fails the
    // test and moves on to the next boundary.
    if (x + 0.4 * (positions_[i] - positions_[i - 1]) < positions_[i]) return i - 1;
  }
  return E;
}

// Sets only the layout's fields; the text part moves when Layout next runs. Alignment 0 clears all
// three flags, 1 sets xpsd and xgrd, and any other value sets xcnt.
void CTxEdWidget::ApplyAlignment() {
  CWidgetLayout* layout = text_widget_.GetLayout();
  layout->xcnt = alignment_ != 0 && alignment_ != 1 ? 1 : 0;
  layout->xpsd = alignment_ == 1 ? 1 : 0;
  layout->xgrd = alignment_ == 1 ? 1 : 0;
}

// Calls the base class by name to get past this class's own SetTextString, which would filter the
// text again and select all of it, losing the caret's place during an edit.
gResult CTxEdWidget::StoreText(const gCString& text, int32_t refresh) {
  return CTxImWidget::SetTextString(text, 1, refresh);
}

// ---- Selection and caret.

gResult CTxEdWidget::UpdateCharPositions() {
  const gCString text = CurrentText();
  if (!image_ || !GetText() || text.IsEmpty()) {
    caret_ = anchor_ = 0;
    positions_.Free();
    return kResultSuccess;
  }
  const gResult result = GetTextRenderer()->MeasureBounds(text, positions_, 0);
  if (result != kResultSuccess) return result;
  // There must be one boundary more than characters, four for "abc", so that the index after the
  // last character can be looked up too.
  if (positions_.GetCount() != text.GetLength() + 1) return kResultOutOfMemory;
  // The text may have become shorter since the indexes were set: a caret at 10 in a text of 4
  // characters moves to 4.
  caret_ = std::min(caret_, text.GetLength());
  anchor_ = std::min(anchor_, text.GetLength());
  return kResultSuccess;
}

// With `restart` 0 it only marks the present selection and caret areas, which callers do before
// they change the indexes. With 1 it also starts the blink anew and passes 1 on with the caret's
// area, or calls Refresh when there is no caret rectangle.
gResult CTxEdWidget::RestartBlink(int32_t restart) {
  if (restart) blink_.Restart();
  const CRect selection = SelectionRect();
  if (!IsEmptyRect(selection)) InvalidateInFrame(selection, 0);
  const CRect caret = CaretRect();
  if (!IsEmptyRect(caret)) {
    InvalidateInFrame(caret, restart);
  } else if (restart) {
    Refresh();
  }
  return kResultSuccess;
}

gResult CTxEdWidget::SelectAll(int32_t refresh) {
  // Measured first, because without positions the selection has no rectangle to repaint.
  const gResult result = UpdateCharPositions();
  if (result != kResultSuccess) return result;
  RestartBlink(0);
  anchor_ = 0;
  caret_ = TextLength();
  OnHeartbeat();
  return RestartBlink(refresh);
}

gResult CTxEdWidget::ClearSelection(int32_t refresh) {
  RestartBlink(0);
  // The selection collapses onto the caret's end of it, which may be the left or the right one.
  anchor_ = caret_;
  OnHeartbeat();
  return RestartBlink(refresh);
}

gResult CTxEdWidget::SetCaret(int32_t index, int32_t extend, int32_t refresh) {
  if (!GetText() || positions_.GetCount() == 0) return kResultSuccess;
  // The index after the last character is valid: a text of 5 characters takes 0 to 5. Anything
  // else answers kResultHandled and moves nothing.
  if (index < 0 || index >= TextLength() + 1) return kResultHandled;
  caret_ = index;
  if (!extend) anchor_ = index;
  const gResult result = ScrollToCaret(caret_);
  if (result != kResultSuccess) return result;
  return InvalidateFrame(refresh);
}

gResult CTxEdWidget::ScrollToCaret(int32_t index) {
  if (positions_.GetCount() == 0 || index < 0 || index >= positions_.GetCount()) return kResultSuccess;
  const int32_t a = positions_[index];
  // The character after the caret is kept in view as well; at the end of the text there is none,
  // and b equals a.
  const int32_t b = index + 1 < positions_.GetCount() ? positions_[index + 1] : a;
  const int32_t W = GetWidth();
  const int32_t T = text_widget_.GetWidth();
  const int32_t L = text_widget_.GetFrame().left;
  int32_t x = 0;
  // Positions count from the text part's left edge L, so L + a is the caret's place in the field.
  // In a field 100 wide, with L = 2 and b = 138, the end lies at 140, past 98; x becomes 100 - 2 -
  // 138 = -40 and puts it at 98.
  if (L + a < 2) {
    x = 2 - a;
  } else if (L + b > W - 2) {
    x = W - 2 - b;
  } else if (T > W && L + T < W) {
    x = W - T;
  } else if (T > W && L > 0) {
    x = 2;
  } else {
    // No scrolling is needed. A text narrower than the field gets its margin and alignment flags
    // back, which an earlier scroll had cleared.
    if (T < W) {
      text_widget_.GetLayout()->xpos = 2.0f;
      ApplyAlignment();
    }
    return kResultSuccess;
  }
  CWidgetLayout* layout = text_widget_.GetLayout();
  // The alignment flags are cleared so that xpos alone places the scrolled text.
  layout->xcnt = layout->xpsd = layout->xgrd = 0;
  layout->xpos = static_cast<float>(x);
  return text_widget_.Layout(0);
}

gResult CTxEdWidget::MoveCaretByKey(int32_t key) {
  if (!GetText() || positions_.GetCount() == 0) return kResultSuccess;
  const gCString text = CurrentText();
  const int32_t E = text.GetLength();
  // With a single line, Up and Down act as Left and Right, and Page Up and Page Down as Home and
  // End.
  const bool back = key == kKeyCodeLeft || key == kKeyCodeUp;
  const bool forward = key == kKeyCodeRight || key == kKeyCodeDown;
  CAppBase* app = CAppBase::GetApp();
  const bool shift = app && app->IsShiftDown();
  const bool control = app && app->IsControlDown();
  if (key == kKeyCodeHome || key == kKeyCodePageUp) {
    caret_ = 0;
  } else if (key == kKeyCodeEnd || key == kKeyCodePageDown) {
    caret_ = E;
  } else if (shift) {
    caret_ = back ? std::max(caret_ - 1, 0) : std::min(caret_ + 1, E);
  } else if (back) {
    // A selection collapses to the side of the key without a further step: with 2 to 5 selected,
    // Left goes to 2 and Right to 5.
    caret_ = HasSelection() ? SelectionStart() : std::max(caret_ - 1, 0);
  } else if (forward) {
    caret_ = HasSelection() ? SelectionEnd() : std::min(caret_ + 1, E);
  }
  if (control && forward) {
    while (caret_ < E && !IsSpace(text.GetChar(caret_))) ++caret_;
    while (caret_ < E && IsSpace(text.GetChar(caret_))) ++caret_;
  } else if (control && back) {
    while (caret_ > 0 && IsSpace(text.GetChar(caret_ - 1))) --caret_;
    if (caret_ > 0) --caret_;
    while (caret_ > 0 && !IsSpace(text.GetChar(caret_ - 1))) --caret_;
  }
  // With Shift the anchor stays where it was, so the selection grows or shrinks from there.
  if (!shift) anchor_ = caret_;
  ScrollToCaret(caret_);
  return kResultSuccess;
}

// ---- Editing.

gResult CTxEdWidget::BuildEditedText(char16_t character, gCString& out, int32_t move) {
  // Without a text object the character becomes the whole text. `move` 0 leaves the caret alone,
  // which lets OnKeyDown build a trial text and discard it.
  if (!GetText()) {
    gCString one;
    gResult result = one.AppendChar(character);
    if (result == kResultSuccess) result = out.Set(one);
    if (result == kResultSuccess && move) caret_ = anchor_ = 1;
    return result;
  }
  gCString text = CurrentText();
  const int32_t start = std::min(SelectionStart(), text.GetLength());
  text.Erase(start, std::min(SelectionEnd(), text.GetLength()) - start);
  gResult result = text.InsertChar(character, start);
  if (result == kResultSuccess) result = out.Set(text);
  if (result == kResultSuccess && move) caret_ = anchor_ = start + 1;
  return result;
}

gResult CTxEdWidget::TypeChar(char16_t character) {
  gCString text;
  gResult result = BuildEditedText(character, text, 1);
  if (result == kResultSuccess) result = StoreText(text, 0);
  // The caret index has already moved past the new character; it needs the new positions before
  // ScrollToCaret, which ignores an index outside the measured ones.
  if (result == kResultSuccess) result = UpdateCharPositions();
  if (result == kResultSuccess) result = ScrollToCaret(caret_);
  return result;
}

gResult CTxEdWidget::DeleteSelection(int32_t backspace) {
  if (!GetText()) return kResultSuccess;
  gCString text = CurrentText();
  // A selection is removed whole by either key. Otherwise, in "abcd" with the caret at 2,
  // backspace leaves "acd" with the caret at 1 and Delete leaves "abd" with the caret still at 2.
  if (HasSelection()) {
    const int32_t start = SelectionStart();
    text.Erase(start, SelectionEnd() - start);
    caret_ = start;
  } else if (text.IsEmpty()) {
    caret_ = anchor_ = 0;
    return kResultSuccess;
  } else if (backspace) {
    if (caret_ == 0) return kResultSuccess;
    text.Erase(caret_ - 1, 1);
    --caret_;
  } else {
    if (caret_ >= text.GetLength()) return kResultSuccess;
    text.Erase(caret_, 1);
  }
  anchor_ = caret_;
  gResult result = StoreText(text, 0);
  if (result == kResultSuccess) result = UpdateCharPositions();
  if (result == kResultSuccess) result = ScrollToCaret(caret_);
  return result;
}

void CTxEdWidget::GetSelectedText(gCString& out, int32_t whole) const {
  if (!GetText()) {
    out.Set(gCString());
    return;
  }
  const gCString text = CurrentText();
  if (HasSelection()) {
    out.Set(text.Mid(SelectionStart(), SelectionEnd() - SelectionStart()));
  } else {
    // `whole` matters only when nothing is selected: it chooses between the full text and an empty
    // one.
    out.Set(whole ? text : gCString());
  }
}

void CTxEdWidget::RemoveSelection(int32_t clear_all, int32_t refresh) {
  if (!GetText()) {
    if (refresh) Refresh();
    return;
  }
  gCString text = CurrentText();
  if (HasSelection()) {
    const int32_t start = SelectionStart();
    text.Erase(start, SelectionEnd() - start);
    caret_ = anchor_ = start;
  } else {
    if (clear_all) text.Set(gCString());
    caret_ = anchor_ = 0;
  }
  StoreText(text, refresh);
  UpdateCharPositions();
}

// Replaces the selection and puts the caret behind the new text: "XYZ" over characters 1 to 3 of
// "abcd" gives "aXYZd" with the caret at 4. The numeric rule and the length limit are not applied
// here, so the caller checks them first, as PasteClipboard does.
void CTxEdWidget::InsertText(const gCString* string, int32_t refresh) {
  if (!string) {
    RemoveSelection(0, refresh);
    return;
  }
  if (GetText()) {
    gCString text = CurrentText();
    const int32_t start = SelectionStart();
    text.Erase(start, SelectionEnd() - start);
    text.Insert(*string, start);
    caret_ = start;
    StoreText(text, refresh);
    caret_ += string->GetLength();
  } else {
    StoreText(*string, refresh);
    caret_ = string->GetLength();
  }
  anchor_ = caret_;
  UpdateCharPositions();
  ScrollToCaret(caret_);
}

gResult CTxEdWidget::SetTextString(const gCString& string, int32_t resize, int32_t refresh) {
  RestartBlink(0);
  gCString text;
  text.Set(string);
  if (numeric_) {
    // A field for whole numbers rounds other numbers, so 2.6 is stored as 3; text that is no
    // number is refused with kResultHandled and the old text stays.
    if (!decimals_ && !string.IsInteger()) {
      if (!string.IsNumber()) return kResultHandled;
      text.SetInt(static_cast<int32_t>(std::lround(string.ToFloat())));
    } else if (decimals_ && !AcceptsNumber(string)) {
      return kResultHandled;
    }
  }
  // Checked after the rounding: with a limit of 2, "12.75" is accepted as "13".
  if (Limited() && text.GetLength() > max_length_) return kResultHandled;
  const gResult result = CTxImWidget::SetTextString(text, resize, 0);
  if (result != kResultSuccess) return result;
  caret_ = anchor_ = 0;
  SelectAll(refresh);
  // SelectAll leaves the caret at the end, but the view is scrolled to the start of the new text.
  return ScrollToCaret(0);
}

gResult CTxEdWidget::SetJustification(int32_t alignment, int32_t layout, int32_t refresh) {
  alignment_ = alignment;
  text_widget_.GetLayout()->xpos = 0.0f;
  ApplyAlignment();
  // With `layout` 0 the new alignment is only recorded, and the text part stays where it is for
  // now.
  if (layout) {
    const gResult result = text_widget_.Layout(0);
    if (result != kResultSuccess) return result;
  }
  if (refresh && image_) RestartBlink(1);
  return kResultSuccess;
}

// ---- Clipboard.

gResult CTxEdWidget::PutSelectionOnClipboard(const char* failure) {
  gCString text;
  GetSelectedText(text, 0);
  // With nothing selected the clipboard keeps what it held.
  if (text.IsEmpty()) return kResultSuccess;
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultSuccess;
  const gResult result = app->PutClipboardText(text);
  if (result != kResultSuccess) ReportError(result, failure);
  return result;
}

gResult CTxEdWidget::CopySelection() { return PutSelectionOnClipboard("Failed to copy the requested text."); }

gResult CTxEdWidget::CutSelection() {
  const gResult result = PutSelectionOnClipboard("Failed to cut the requested text.");
  // A clipboard failure returns before the removal, so the selected text is not lost.
  if (result != kResultSuccess) return result;
  RemoveSelection(0, 1);
  return kResultSuccess;
}

gResult CTxEdWidget::PasteClipboard() {
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultSuccess;
  gCString text;
  const gResult result = app->GetClipboardText(text);
  // This answer from the clipboard counts as nothing to paste, not as an error.
  if (result == kResultHandled) return kResultSuccess;
  if (result != kResultSuccess) {
    ReportError(result, "Failed to paste clipboard text.");
    return result;
  }
  if (numeric_ && !AcceptsNumber(text)) return kResultSuccess;
  const int32_t selected = SelectionEnd() - SelectionStart();
  // The selected characters will be replaced and do not count. With a limit of 10 and 3 of 8
  // characters selected, 5 more fit exactly; a paste of 6 is refused whole, not cut short.
  if (Limited() && TextLength() - selected + text.GetLength() > max_length_) return kResultSuccess;
  InsertText(&text, 1);
  return kResultSuccess;
}

gResult CTxEdWidget::HandleMessage(uint32_t id, gCCmdTarget*, int64_t, int32_t) {
  if (id == MsgEditCut) return CutSelection();
  if (id == MsgEditCopy) return CopySelection();
  if (id == MsgEditPaste) return PasteClipboard();
  return kResultSuccess;
}

// ---- Events.

gResult CTxEdWidget::SendNotice(uint32_t message) {
  // The owner takes precedence over the application; with neither, the notice is dropped and
  // counts as a success.
  if (owner_) return owner_->HandleMessage(message, this, 0, 1);
  CAppBase* app = CAppBase::GetApp();
  return app ? app->SendAppMessage(message, this, 0) : kResultSuccess;
}

gResult CTxEdWidget::OnKeyDown(intptr_t* taken, int32_t key) {
  // The field must be its parent's focus child and also the backdrop's focused widget; a key
  // already taken is left alone.
  if (*taken || !parent_ || parent_->GetFocusChild() != this || !IsFocusedField()) return kResultSuccess;
  RestartBlink(0);
  CAppBase* app = CAppBase::GetApp();
  const bool navigation = key >= kKeyCodeLeft && key <= kKeyCodePageDown;
  // With Control the navigation keys still move the caret, by words.
  if (app && app->IsControlDown() && !navigation) {
    if (key == 1 || key == 33) {
      SelectAll(1);
    } else if (key == 3 || key == 35) {
      CopySelection();
    } else if (key == 22 || key == 54) {
      PasteClipboard();
    } else if (key == 24 || key == 56) {
      CutSelection();
    } else {
      // Other Control combinations stay untaken, so another handler can still use them.
      return kResultSuccess;
    }
    *taken = 1;
    return RestartBlink(1);
  }
  gResult result = kResultSuccess;
  // This range is tested before Delete, Escape and the navigation keys, so their codes have to lie
  // outside it to be reached.
  if ((key >= 32 && key <= 126) || key >= 128) {
    *taken = 1;
    const auto character = static_cast<char16_t>(key);
    if (numeric_) {
      gCString edited;
      result = BuildEditedText(character, edited, 0);
      if (result != kResultSuccess) return result;
      // The added zero exists only in the trial text. It lets a number be typed from its
      // beginning: "-" is tested as "-0" and, with decimals_, "1." as "1.0".
      result = edited.AppendChar(u'0');
      if (result != kResultSuccess) return result;
      // A refused character is still marked as taken, so no other widget acts on it.
      if (!AcceptsNumber(edited)) return kResultSuccess;
    }
    if (Limited() && TextLength() - (SelectionEnd() - SelectionStart()) + 1 > max_length_) return kResultSuccess;
    result = TypeChar(character);
  } else if (key == 8 || key == kKeyCodeDelete) {
    *taken = 1;
    result = DeleteSelection(key == 8 ? 1 : 0);
  } else if (key == 13 || key == 11 || key == kKeyCodeEscape) {
    *taken = 1;
    return SendNotice(key == kKeyCodeEscape ? MsgEditEscape : MsgEditEnter);
  } else if (navigation) {
    *taken = 1;
    result = MoveCaretByKey(key);
  } else {
    return kResultSuccess;
  }
  if (result != kResultSuccess) return result;
  return RestartBlink(1);
}

gResult CTxEdWidget::OnHeartbeat() {
  if (!IsFocusedField()) return kResultSuccess;
  // A blink that has run out keeps its end value. The value is cut to a whole number and repaints
  // the caret only when that number changes, not on every heartbeat.
  const int32_t value = static_cast<int32_t>(blink_.running ? blink_.GetValue() : blink_.to);
  if (value != caret_hidden_) {
    caret_hidden_ = value;
    const CRect caret = CaretRect();
    if (!IsEmptyRect(caret)) InvalidateInFrame(caret, 1);
  }
  return kResultSuccess;
}

gResult CTxEdWidget::OnLButtonDown(intptr_t* taken, CPoint* point) {
  *taken = 1;
  gResult result = UpdateCharPositions();
  if (result != kResultSuccess) return result;
  if (positions_.GetCount() == 0) {
    caret_ = anchor_ = 0;
    return kResultSuccess;
  }
  // Quick clicks count up from 0: the first places the caret, the second selects a word, the third
  // everything, and further ones only place the caret. A slow click starts again at 0. The clamp
  // keeps a negative interval from turning into a huge unsigned one.
  click_count_ = click_timer_.GetElapsedMilliseconds() < static_cast<uint32_t>(std::max(double_click_ms_, 0))
                     ? click_count_ + 1
                     : 0;
  click_timer_.Restart();
  RestartBlink(0);
  const gCString text = CurrentText();
  const int32_t E = text.GetLength();
  caret_ = anchor_ = IndexAt(point->x - text_widget_.GetFrame().left);
  if (click_count_ == 1) {
    // The word grows both ways from the clicked index: in "ab cd" a click at 4 selects 3 to 5.
    int32_t start = caret_;
    while (start > 0 && !IsSpace(text.GetChar(start - 1))) --start;
    int32_t end = caret_;
    while (end < E && !IsSpace(text.GetChar(end))) ++end;
    anchor_ = start;
    caret_ = end;
  } else if (click_count_ == 2) {
    anchor_ = 0;
    caret_ = E;
  } else if (click_count_ == 0) {
    ScrollToCaret(caret_);
    CAppBase* app = CAppBase::GetApp();
    CPoint last = app ? app->GetMousePosition() : CPoint();
    // Dragging is followed in a loop inside this handler until the button is released; TickOnce
    // keeps the application running meanwhile. The anchor stays at the pressed character and only
    // the caret moves.
    while (app && app->IsPrimaryButtonHeld()) {
      app->TickOnce();
      CPoint now = app->GetMousePosition();
      if (now == last) continue;
      last = now;
      // Converted anew for each move, because ScrollToCaret may have shifted the text part under
      // the mouse.
      text_widget_.ScreenToLocal(now);
      caret_ = IndexAt(now.x);
      ScrollToCaret(caret_);
      RestartBlink(1);
    }
  }
  return RestartBlink(1);
}

gResult CTxEdWidget::DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) {
  if (id == MsgFocusLost) {
    if (sender == this) {
      if (focus_only_) {
        const gResult result = ClearSelection(0);
        if (result != kResultSuccess) return result;
      }
      // Hidden by hand, since OnHeartbeat returns early once the field has lost the focus.
      caret_hidden_ = 1;
      InvalidateFrame(1);
      // The pen's input scope has no meaning on this desktop; the flag is kept for its owner.
      if (AsksPenForNumbers() && GetPenInput()) GetPenInput()->SetInputScope(0);
    } else if (AsksPenForNumbers() && IsFocusedField() && GetPenInput()) {
      GetPenInput()->SetInputScope(1);
    }
  }
  return CTxImWidget::DispatchMessageEvent(id, sender, data);
}

void CTxEdWidget::TakeFocusAndSelect(int32_t flag) {
  TakeFocus(flag);
  SelectAll(1);
}

// ---- Drawing.

gResult CTxEdWidget::DrawCaret(const CRect& rect, CImage* image) {
  if (focus_only_ && !IsFocusedField()) return kResultSuccess;
  CRect box;
  if (HasSelection()) {
    box = SelectionRect();
  } else if (caret_hidden_ == 0) {
    box = CaretRect();
  }
  if (IsEmptyRect(box)) return kResultSuccess;
  // The rectangle is clipped to the field in its own coordinates first, then moved to the parent's
  // and clipped to the area being drawn.
  box = box.Intersect(CRect(0, 0, GetWidth(), GetHeight()));
  RectToParent(box);
  box = box.Intersect(rect);
  if (IsEmptyRect(box)) return kResultSuccess;
  CImNav nav(image, &box);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    CPixel* row = nav.Row(y);
    // Flips the three colour channels and keeps the top byte: 0xFF102030 becomes 0xFFEFDFCF. A
    // second pass over the same pixels would undo the first, so they have to be freshly drawn.
    for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] ^= 0x00FFFFFFu;
  }
  return kResultSuccess;
}

gResult CTxEdWidget::RenderTree(const CRect& rect, CImage* image, int32_t opacity, CRect& touched) {
  const gResult result = CTxImWidget::RenderTree(rect, image, opacity, touched);
  if (result != kResultSuccess || !visible_) return result;
  // The inversion works on pixels already in the image, so it has to follow the base class's
  // drawing.
  return DrawCaret(rect, image);
}

gResult CTxEdWidget::RenderSubtree(const CRect& rect, CImage* image, int32_t opacity) {
  const gResult result = CTxImWidget::RenderSubtree(rect, image, opacity);
  if (result != kResultSuccess || opaque_blit_ || !visible_) return result;
  return DrawCaret(rect, image);
}

// ---- Loading.

gResult CTxEdWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  auto* holder = dynamic_cast<CTxEdWidgetDataHolder*>(&base_holder);
  if (holder && tag == ResourceTag("txcl")) {
    int32_t value = 0;
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "TxEdWidget txcl.");
      return result;
    }
    // The colour waits in the holder; LoadData applies it once the block and the parts have
    // loaded.
    holder->text_colour = static_cast<uint32_t>(value);
    return kResultSuccess;
  }
  return CTxImWidget::ParseChunk(tag, block, base_holder);
}

gResult CTxEdWidget::LoadData(gCStream& stream) {
  CTxEdWidgetDataHolder holder;
  // The block fills the holder that LoadParts then reads; a failure in either returns before the
  // colour is set.
  gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  result = LoadParts(holder, stream);
  if (result != kResultSuccess) return result;
  text_widget_.SetColour(holder.text_colour, 0);
  return kResultSuccess;
}

CTxEdWidget* CTxEdWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResName<CTxEdWidget>(name, resource_file, index);
}
