#pragma once
// CLM2PopupMenu: one menu of a pop-up menu activation, built from a text list: a menu widget
// (6001) on the manager's layer with an item row (6010, a button control) per row of the list and
// a separator (6030) per separator row. A row text reads "Label", "Label~Code" (a shortcut: C, S
// or A for Ctrl, Shift or Alt, then the key) or "Label>SubList" (the resource name of a sub-menu's
// list); ">" and "~" at the first place are part of the label.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/wide_string.h"

class CImWidget;
class CLM2Button;
class CLM2PopupManager;
class CTextList;
class CWidget;
struct CIdList;

class CLM2PopupMenu : public gCCmdTarget {
 public:
  static constexpr int32_t kMenuId = 6001;
  static constexpr int32_t kSkinId = 6002;
  static constexpr int32_t kRowId = 6010;
  static constexpr int32_t kLabelId = 6011;
  static constexpr int32_t kShortcutId = 6012;
  static constexpr int32_t kArrowId = 6013;         // placements 0 and 2
  static constexpr int32_t kArrowLeftId = 6015;     // placements 1 and 3
  static constexpr int32_t kCheckId = 6017;
  static constexpr int32_t kOpenBarId = 6018;       // marks the row whose sub-menu is open
  static constexpr int32_t kSeparatorId = 6030;
  static constexpr uint32_t kSeparatorText = 3000000077u;
  static constexpr uint32_t kModifierTexts[3] = {3000000078u, 3000000079u, 3000000080u};  // Ctrl, Shift, Alt
  static constexpr float kRowHoverAlpha = 90.0f;
  static constexpr int32_t kMinimumWidth = 100;

  CLM2PopupMenu() = default;
  // Clear, then the names go.
  ~CLM2PopupMenu() override;
  CLM2PopupMenu(const CLM2PopupMenu&) = delete;
  CLM2PopupMenu& operator=(const CLM2PopupMenu&) = delete;

  // The menu widget on the layer, its callbacks, then Fill. 24 without the manager or layer; 22
  // when the widget does not load or a row lacks its label; the toolkit's error.
  gResult Attach(CWidget* layer, CLM2PopupManager* manager, int32_t index, CTextList* list, int32_t placement,
                 const CIdList* disabled, const CIdList* checked);
  // The rows of the list, the menu's size and skin.
  gResult Fill(CTextList* list, const CIdList* disabled, const CIdList* checked);
  // Shown with its corner (by placement) at the point in layer coordinates.
  gResult Place(CPoint point, int32_t placement, int32_t refresh);
  void Close();
  // The row controls go, then the menu widget with its rows.
  gResult Clear();
  // Row notices: a click chooses, a hover opens a sub-menu.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult ChooseRow(CLM2Button* row);
  // Return, the arrows.
  gResult OnKey(int32_t key);
  // The row the keys act on: the key row, else the open row, else the row under the pointer.
  CLM2Button* GetCurrentRow();

  gCString GetName() const { return menu_name_; }
  void SetName(const gCString& name) { menu_name_.Set(name); }
  int32_t GetListId() const { return list_id_; }
  void SetListId(int32_t id) { list_id_ = id; }
  int32_t GetIndex() const { return index_; }
  CImWidget* GetWidget() const { return widget_; }
  const CArrayT<CLM2Button*>& GetRows() const { return row_controls_; }
  // The sub-menu name of a row control; empty without one.
  gCString SubmenuOf(const CLM2Button* row) const;
  CLM2Button* GetOpenRow() const { return open_row_; }
  void SetOpenRow(CLM2Button* row) { open_row_ = row; }
  CLM2Button* GetKeyRow() const { return key_row_; }
  void SetKeyRow(CLM2Button* row) { key_row_ = row; }
  // Shows the open-row bar on the row (a row of this menu) and hides it on the others; null hides it.
  void MarkOpenRow(const CLM2Button* row);

 private:
  gResult AddItemRow(const gCString& text, int32_t value, const CIdList* disabled,
                     const CIdList* checked, int32_t* width, int32_t* shortcut_width, CWidget** made);
  void DisableRow(CWidget* row);
  void OnRowHover(CLM2Button* row);
  static gResult SubmenuHeartbeat(void* menu, CWidget* widget);
  static gResult OnMouseMove(void* menu, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult SwallowMessage(void*, CWidget*, uint32_t, gCCmdTarget*, int64_t) { return kResultSuccess; }

  int32_t index_ = -1;
  int32_t list_id_ = -1;
  gCString menu_name_;
  CImWidget* widget_ = nullptr;
  CLM2PopupManager* manager_ = nullptr;
  CArrayT<CLM2Button*> row_controls_;
  int32_t placement_ = 0;
  CArrayT<gCString> submenu_names_;
  CLM2Button* open_row_ = nullptr;
  CLM2Button* key_row_ = nullptr;
};

// The parts of a row text: its label, shortcut code and sub-menu name.
struct CMenuRowText {
  gCString label;
  gCString shortcut_code;
  gCString submenu;
};
CMenuRowText SplitMenuRowText(const gCString& text);
// The shortcut as shown: the modifier word (from the string table), " + ", the rest of the code.
gCString ShortcutText(const gCString& code);
