#pragma once
// CDebugInfoWidget: the developer's widget inspector, opened by the root backdrop over the running
// interface (Control, Shift and Alt with a click, CBackdrop::ShowDebugInfo). It shows a widget's
// place in the tree (a table to click through: twice quickly re-roots it), its properties and
// event settings, and warnings in plain words about why it might not get events or not show; its
// search row finds widgets by id or by part of their name (debug_info_find.cpp). It is modal while
// open; Escape or a click outside closes it.
//
// debug_info_widget.cpp builds the panel and handles its events; debug_info_text.cpp writes the
// hierarchy, the fields and the warnings; debug_info_find.cpp is the search. The texts are a
// developer's tool's own, in English.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/timer.h"
#include "widgets/rounded_rect_widget.h"

class CTableWidget;

class CDebugInfoWidget : public CRoRectWidget {
 public:
  static constexpr int32_t kId = 0x5F44625F;  // '_Db_'
  static const char16_t kName[];

  // The panel: square, bordered, with its title bar, title and drop shadow.
  CDebugInfoWidget();
  // The table's owner is detached first, so the table's last notices do not reach a half-gone panel.
  ~CDebugInfoWidget() override;

  // The table's notices (scroll bar, row clicks).
  gResult HandleNotification(uint32_t id, gCCmdTarget* sender, int64_t data) override;
  // A click outside closes the panel; other messages go on as for any widget.
  gResult DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) override;
  // Escape closes the panel whatever child has the focus; other keys go on as for any widget.
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override;
  // Every key is taken.
  gResult OnKeyDown(intptr_t* taken, int32_t key) override;
  // Drags the panel while the button is held.
  gResult OnLButtonDown(intptr_t* taken, CPoint* point) override;

  // Builds the children and shows the widget; kResultOutOfMemory when a child cannot be made.
  gResult Setup(CWidget* widget);
  gResult AddInfoField(int32_t id, const char16_t* label, int32_t label_x, int32_t value_x, int32_t y, int32_t right);
  gResult AddButton(int32_t id, const char16_t* text, int32_t x, int32_t y, int32_t width, int32_t height);

  // --- The texts (debug_info_text.cpp).
  // The table lists the widget's ancestors, the widget (selected) and its subtree.
  gResult ShowHierarchy(CTableWidget* table, CWidget* widget);
  gResult AddSubtreeRows(CWidget* widget, CTableWidget* table, const gCString& indent, int32_t depth);
  gResult ShowWidgetInfo(CWidget* widget);
  gResult ShowWarnings(CWidget* widget);
  gResult AppendAncestorWarnings(CWidget* selected, CWidget* ancestor, gCString& text);
  // A hierarchy row's text: the indent, the quoted name and the id.
  static gCString RowText(const gCString& indent, CWidget* widget);
  // " 255,  (0x0FF)".
  static gCString IdText(int32_t id);

  // --- The search (debug_info_find.cpp): the buttons' callback, with the panel as user data.
  static gResult OnFindButton(void* inspector, CWidget* button, intptr_t* taken, CPoint* point);
  gResult FindById(const gCString& text);
  gResult FindByName(const gCString& text);
  void FindNextById(CWidget* widget, int32_t id, int32_t depth);
  void FindNextByName(CWidget* widget, const gCString& pattern, int32_t depth);

  // The thumb's drag: scrolls the table (the callback's user data) while the button is held.
  static gResult OnThumbDown(void* table, CWidget* thumb, intptr_t* taken, CPoint* point);

  // The widget a hierarchy row names; null for a recursion row, or when the widget has left the tree.
  CWidget* RowWidget(int32_t row) const;
  CTableWidget* GetTable() const;
  CWidget* GetFoundWidget() const { return found_; }
  int32_t GetSearchState() const { return search_state_; }
  CWidget* GetShownWidget() const { return shown_; }

 private:
  enum : int32_t { kWalking = 0, kPassed = 1, kFound = 2, kGivenUp = 3 };
  // What the search looks for: a name holding the pattern when there is one, else the id.
  struct CMatch {
    int32_t id;
    const gCString* pattern;
    bool Matches(const CWidget* widget) const;
  };
  // One depth-first walk of the search from `widget`.
  void FindNext(CWidget* widget, const CMatch& match, int32_t depth);

  // The tree the inspector looks at: the main window's backdrop, else its own root.
  CWidget* TreeRoot() const;
  // Whether the widget is still somewhere in that tree (compared, never followed).
  bool IsInTree(const CWidget* widget) const;
  // The search's end: the found widget shown, or the message that there is none.
  gResult ShowSearchResult(const gCString& text);
  // Pops the panel and deletes it, as the last thing it does; during a drag loop, once it ends.
  void Close();
  // The thumb follows the table's scroll offset.
  void PlaceThumb(int32_t refresh);

  CWidget* found_ = nullptr;
  int32_t search_state_ = kWalking;
  CWidget* last_clicked_ = nullptr;
  CTimer click_timer_;
  // The widget of every hierarchy row, in row order; a row's id is its index here.
  CArrayT<CWidget*> row_widgets_;
  CWidget* shown_ = nullptr;
  int32_t dragging_ = 0;
  int32_t close_pending_ = 0;
};
