/*
 * Turns a text list into a menu widget and answers the mouse and the keys on its rows. Attach must
 * come first: it puts the widget on the layer, and Fill adds the rows, sizes the menu and draws
 * its skin. Row clicks and hovers arrive in HandleMessage, keys from the manager in OnKey; a row
 * with a sub-menu asks the manager to open it, and a chosen plain row sends its value up.
 * open_row_ is the row whose sub-menu is open, key_row_ the one the keys stand on; GetCurrentRow
 * moves the first into the second.
 */
#include "panes/popup_menu.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "panes/button.h"
#include "panes/popup_manager.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

// SubmenuAnchor in the manager offsets by the same 10; a change here needs one there to keep the
// rows level.
constexpr int32_t kTopMargin = 10;
constexpr int32_t kRowRoom = 30;
constexpr int32_t kShortcutRoom = 15;
// Between a label and its sub-menu arrow.
constexpr int32_t kArrowGap = 8;
constexpr int32_t kDisabledChildOpacity = 80;
constexpr int32_t kReturn = 13;
constexpr int32_t kLeft = -256;
constexpr int32_t kRight = -255;
constexpr int32_t kUp = -254;
constexpr int32_t kDown = -253;

gCString AppString(uint32_t id) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, 0);
  return text;
}

// Splits at the first `mark` when it stands at index 1 or later.
bool SplitAt(const gCString& text, char16_t mark, gCString* before, gCString* after) {
  const int32_t at = text.FindChar(mark);
  if (at < 1) return false;
  *before = text.Left(at);
  *after = text.Mid(at + 1, text.GetLength() - at - 1);
  return true;
}

CPoint PlacedCorner(CPoint point, int32_t placement, int32_t width, int32_t height) {
  // The point is the corner the placement names. A 120 by 80 menu at (300, 200) with kBottomRight
  // has its top-left corner at (180, 120).
  if (placement == CLM2PopupManager::kTopRight || placement == CLM2PopupManager::kBottomRight) point.x -= width;
  if (placement == CLM2PopupManager::kBottomLeft || placement == CLM2PopupManager::kBottomRight) point.y -= height;
  return point;
}

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

}  // namespace

CMenuRowText SplitMenuRowText(const gCString& text) {
  CMenuRowText parts;
  gCString rest = text;
  gCString before;
  gCString after;
  // The sub-menu is cut off first, so it cannot end up in the shortcut: "Export~CE>Formats" gives
  // Formats, then CE and the label Export.
  if (SplitAt(rest, u'>', &before, &after)) {
    parts.submenu = after;
    rest = before;
  }
  if (SplitAt(rest, u'~', &before, &after)) {
    parts.label = before;
    parts.shortcut_code = after;
  } else {
    parts.label = rest;
  }
  return parts;
}

gCString ShortcutText(const gCString& code) {
  if (code.GetLength() < 2) return code;
  const gCString key = code.Mid(1, code.GetLength() - 1);
  // The order must match kModifierTexts. CF5 gives the text for C, then " + F5"; XF5 gives just
  // F5, as the first character is dropped whether or not it is a modifier.
  const char16_t modifiers[3] = {u'C', u'S', u'A'};
  for (int32_t i = 0; i < 3; ++i) {
    if (code.GetChar(0) == modifiers[i]) return AppString(CLM2PopupMenu::kModifierTexts[i]).Concat(gCString(u" + ")).Concat(key);
  }
  return key;
}

CLM2PopupMenu::~CLM2PopupMenu() { Clear(); }

gResult CLM2PopupMenu::Attach(CWidget* layer, CLM2PopupManager* manager, int32_t index, CTextList* list,
                              int32_t placement, const CIdList* disabled, const CIdList* checked) {
  if (!manager || !layer) return kResultCreateObject;
  manager_ = manager;
  index_ = index;
  placement_ = placement;
  Clear();
  CImWidget* widget = CImWidget::NewFromResId(kMenuId, nullptr, nullptr);
  if (!widget) return kResultResourceNotFound;
  const gResult added = layer->AddChild(widget, 0);
  if (added != kResultSuccess) {
    delete widget;
    return added;
  }
  widget_ = widget;
  widget->SetMessageCallback(SwallowMessage, this);
  widget->SetHeartbeatCallback(SubmenuHeartbeat, this);
  widget->SetMouseMoveCallback(OnMouseMove, this);
  return Fill(list, disabled, checked);
}

gResult CLM2PopupMenu::Fill(CTextList* list, const CIdList* disabled, const CIdList* checked) {
  if (!list) return kResultBadParameter;
  const gCString separator = AppString(kSeparatorText);
  int32_t y = kTopMargin;
  int32_t width = 0;
  int32_t shortcut_width = 0;
  for (int32_t i = 0; i < list->GetRowCount(); ++i) {
    const gCString text = list->GetRowText(i);
    // Skipped rows and separators get no control, so an index into row_controls_ is not a row
    // number of the list, and the keys step over separators.
    if (text.IsEmpty() || text.GetChar(0) == u'%') continue;
    CWidget* row = nullptr;
    if (text.IsEqual(separator)) {
      row = CCoWidget::NewFromResId(kSeparatorId, nullptr, nullptr);
      if (!row || widget_->AddChild(row, 0) != kResultSuccess) {
        delete row;
        Clear();
        return kResultCreateObject;
      }
    } else {
      const gResult made = AddItemRow(text, list->GetRowValue(i), disabled, checked, &width, &shortcut_width, &row);
      if (made != kResultSuccess) return made;
    }
    row->SetPosition(0, y, 0);
    y += row->GetHeight();
  }
  y += kTopMargin;
  // Shortcuts form a column of their own, added once: rows of up to 130 with shortcuts of up to 40
  // need 130 + 40 + 15 = 185, or kMinimumWidth if that is larger. The widest row and the widest
  // shortcut need not belong together.
  width = std::max(width + (shortcut_width > 0 ? shortcut_width + kShortcutRoom : 0), kMinimumWidth);
  for (int32_t i = 0; i < widget_->GetChildCount(); ++i) widget_->GetChild(i)->SetWidth(width, 0);
  widget_->SetSize(width, y, 0);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  CImage* image = widget_->GetImage();
  if (skin && image && image->GetWidth() == width && image->GetHeight() == y) {
    image->Clear();
    StretchNineSlice(image, skin, 1);
  } else if (skin) {
    auto* drawn = new CImage(width, y);
    if (drawn && drawn->HasPixels() && StretchNineSlice(drawn, skin, 1) == kResultSuccess &&
        widget_->SetImage(drawn, 0, 0) == kResultSuccess) {
      // The widget holds the image now, so the delete below must not free it.
      drawn = nullptr;
    }
    delete drawn;
  }
  widget_->RefreshEffects(0);
  return kResultSuccess;
}

gResult CLM2PopupMenu::AddItemRow(const gCString& text, int32_t value, const CIdList* disabled,
                                  const CIdList* checked, int32_t* width, int32_t* shortcut_width, CWidget** made) {
  CWidget* row = CCoWidget::NewFromResId(kRowId, nullptr, nullptr);
  if (!row || widget_->AddChild(row, 0) != kResultSuccess) {
    delete row;
    Clear();
    return kResultCreateObject;
  }
  *made = row;
  // Slot 0 holds the value that ChooseRow sends, slot 1 the index that SubmenuOf looks up. The row
  // now belongs to the menu widget, so later failures leave it for Clear.
  row->SetUserData(0, value);
  auto* control = new CLM2Button();
  if (!control) return kResultCreateObject;
  const gResult attached = control->Attach(row, this, -1, nullptr);
  if (attached != kResultSuccess || row_controls_.Append(control) != kResultSuccess) {
    delete control;
    return attached != kResultSuccess ? attached : kResultCreateObject;
  }
  control->SetHoverAlpha(kRowHoverAlpha);
  auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(kLabelId));
  if (!label) return kResultResourceNotFound;

  const CMenuRowText parts = SplitMenuRowText(text);
  int32_t arrow_room = 0;
  if (!parts.submenu.IsEmpty()) {
    // With the right-hand placements sub-menus open to the left of their row, hence the other
    // arrow.
    const bool leftward = placement_ == CLM2PopupManager::kTopRight || placement_ == CLM2PopupManager::kBottomRight;
    const bool known = placement_ >= CLM2PopupManager::kTopLeft && placement_ <= CLM2PopupManager::kBottomRight;
    if (CWidget* arrow = known ? row->FindChildById(leftward ? kArrowLeftId : kArrowId) : nullptr) {
      arrow->SetVisible(1, 0);
      arrow_room = arrow->GetWidth() + kArrowGap;
    }
  }
  // Rows without a sub-menu store an empty name, which keeps the index in slot 1 valid for them
  // too.
  if (submenu_names_.Append(parts.submenu) != kResultSuccess) return kResultCreateObject;
  row->SetUserData(1, submenu_names_.GetCount() - 1);
  if (!parts.shortcut_code.IsEmpty()) {
    if (auto* shortcut = dynamic_cast<CTxWidget*>(row->FindChildById(kShortcutId))) {
      shortcut->SetTextString(ShortcutText(parts.shortcut_code), 1, 0);
      *shortcut_width = std::max(*shortcut_width, shortcut->GetWidth());
    }
  }
  const gResult labelled = label->SetTextString(parts.label, 1, 0);
  if (labelled != kResultSuccess) return labelled;
  row->SetWidth(label->GetWidth() + kRowRoom + arrow_room, 0);
  *width = std::max(*width, row->GetWidth());
  // Matching goes by value, so rows with the same value are disabled or checked together, in
  // sub-menus too, as BuildMenus hands on the same lists.
  if (disabled && disabled->Holds(value)) DisableRow(row);
  if (checked && checked->Holds(value)) {
    if (CWidget* mark = row->FindChildById(kCheckId)) mark->SetVisible(1, 0);
  }
  return kResultSuccess;
}

void CLM2PopupMenu::DisableRow(CWidget* row) {
  row->SetActive(0);
  for (int32_t i = 0; i < row->GetChildCount(); ++i) row->GetChild(i)->SetOpacity(kDisabledChildOpacity, 0);
}

gResult CLM2PopupMenu::Place(CPoint point, int32_t placement, int32_t refresh) {
  // A menu can be placed again after Close without being rebuilt, so leftovers of its last showing
  // go first. The size from Fill must stand by now, as PlacedCorner uses it.
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) row_controls_[i]->ResetNormal();
  key_row_ = nullptr;
  point = PlacedCorner(point, placement, widget_->GetWidth(), widget_->GetHeight());
  widget_->SetPosition(point.x, point.y, 0);
  widget_->SetActive(1);
  widget_->BringToFront(0);
  widget_->SetVisible(1, 0);
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

void CLM2PopupMenu::MarkOpenRow(const CLM2Button* row) {
  // Null matches no control and so hides each bar; bars already in the right state are left alone
  // to spare a redraw.
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) {
    CWidget* bar = row_controls_[i]->GetWidget()->FindChildById(kOpenBarId);
    const int32_t on = row_controls_[i] == row ? 1 : 0;
    if (bar && bar->IsVisible() != on) bar->SetVisible(on, 1);
  }
}

void CLM2PopupMenu::Close() {
  MarkOpenRow(nullptr);
  open_row_ = nullptr;
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) {
    row_controls_[i]->StopAnimation();
    row_controls_[i]->ResetNormal();
  }
  // The rows are kept for the next Place. After a failed Attach there may be no widget, hence the
  // test.
  if (!widget_) return;
  widget_->SetActive(0);
  widget_->SetVisible(0, 1);
}

gResult CLM2PopupMenu::Clear() {
  // The controls first: they take their callbacks back from the row widgets.
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) delete row_controls_[i];
  row_controls_.Free();
  open_row_ = nullptr;
  key_row_ = nullptr;
  if (widget_) {
    // The backdrop has to drop the widget before it is deleted.
    if (CBackdrop* backdrop = BackdropOf(widget_)) backdrop->ForgetWidget(widget_);
    if (CWidget* parent = widget_->GetParent()) {
      parent->DeleteChild(widget_, 0);
    } else {
      delete widget_;
    }
    widget_ = nullptr;
  }
  return kResultSuccess;
}

gCString CLM2PopupMenu::SubmenuOf(const CLM2Button* row) const {
  if (!row || !row->GetWidget()) return gCString();
  const int32_t index = row->GetWidget()->GetUserData(1);
  return index >= 0 && index < submenu_names_.GetCount() ? submenu_names_[index] : gCString();
}

gResult CLM2PopupMenu::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t, int32_t) {
  CLM2Button* row = nullptr;
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) {
    if (row_controls_[i] == sender) row = row_controls_[i];
  }
  if (!row) return kResultSuccess;
  if (id == MsgControlClick) return ChooseRow(row);
  if (id == MsgControlHover) OnRowHover(row);
  return kResultSuccess;
}

void CLM2PopupMenu::OnRowHover(CLM2Button* row) {
  const gCString name = SubmenuOf(row);
  // A plain row does nothing here; SubmenuHeartbeat closes the sub-menu left open by another row.
  if (name.IsEmpty()) return;
  // The old sub-menus close first, and that may reset open_row_, so the new row is stored after
  // it.
  if (open_row_) manager_->HandleMessage(MsgCloseSubmenus, this, PointerToMessageData(open_row_), 1);
  open_row_ = row;
  manager_->OpenSubmenu(row, name);
  MarkOpenRow(row);
}

gResult CLM2PopupMenu::ChooseRow(CLM2Button* row) {
  if (!row) return kResultSuccess;
  if (!SubmenuOf(row).IsEmpty()) {
    OnRowHover(row);
    return kResultSuccess;
  }
  const int32_t value = row->GetWidget()->GetUserData(0);
  if (CBackdrop* backdrop = BackdropOf(widget_)) backdrop->TakeFocus(0);
  // The manager may close the menus within this call, so nothing of this menu is used after it.
  return manager_->HandleMessage(MsgMenuItem, this, value, 1);
}

CLM2Button* CLM2PopupMenu::GetCurrentRow() {
  if (key_row_) return key_row_;
  if (open_row_) {
    key_row_ = open_row_;
    // The row changes hands: with open_row_ null the heartbeat does nothing.
    open_row_ = nullptr;
    return key_row_;
  }
  CAppBase* app = CAppBase::GetApp();
  if (!app || !widget_) return nullptr;
  CPoint point = app->GetMousePosition();
  widget_->ScreenToLocal(point);
  for (int32_t i = 0; i < row_controls_.GetCount(); ++i) {
    const CRect& frame = row_controls_[i]->GetWidget()->GetFrame();
    if (point.x >= frame.left && point.x <= frame.right && point.y >= frame.top && point.y <= frame.bottom) {
      key_row_ = row_controls_[i];
      return key_row_;
    }
  }
  return nullptr;
}

gResult CLM2PopupMenu::OnKey(int32_t key) {
  if (key == kReturn) {
    CLM2Button* row = GetCurrentRow();
    return row && row->IsEnabled() ? ChooseRow(row) : kResultSuccess;
  }
  if (key == kLeft || key == kRight) {
    // With kTopLeft, Right opens and Left goes back; with kTopRight it is the reverse.
    const bool leftward = placement_ == CLM2PopupManager::kTopRight || placement_ == CLM2PopupManager::kBottomRight;
    // The back key closes this menu when it is a sub-menu, whether or not a row is lit.
    if (key != (leftward ? kLeft : kRight)) return manager_->CloseMenu(this);
    CLM2Button* row = GetCurrentRow();
    const gCString name = row ? SubmenuOf(row) : gCString();
    if (row && row->IsEnabled() && !name.IsEmpty()) {
      // GetCurrentRow has set key_row_ to this row. OpenSubmenu then clears the key menu, so the
      // next key goes to the new sub-menu.
      open_row_ = key_row_;
      manager_->OpenSubmenu(row, name);
      MarkOpenRow(row);
    }
    return kResultSuccess;
  }
  if (key != kUp && key != kDown) return kResultSuccess;
  CBackdrop* backdrop = BackdropOf(widget_);
  const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
  if (backdrop) backdrop->SetRefreshSuspended(1);
  const int32_t count = row_controls_.GetCount();
  CLM2Button* row = GetCurrentRow();
  int32_t next = -1;
  if (row) {
    row->Highlight(0, 1, 0);
    row->StopAnimation();
    int32_t at = 0;
    while (at < count && row_controls_[at] != row) ++at;
    // Wraps at both ends: with 5 rows, Up from 0 gives (0 + 4) % 5 = 4 and Down from 4 gives 5 % 5
    // = 0. Disabled rows are visited too, and Return does nothing on them.
    next = key == kUp ? (at + count - 1) % count : (at + 1) % count;
  } else if (count > 0) {
    // With no current row, Up starts at the last and Down at the first.
    next = key == kUp ? count - 1 : 0;
  }
  if (backdrop) backdrop->SetRefreshSuspended(suspended);
  if (next < 0) return kResultSuccess;
  key_row_ = row_controls_[next];
  return key_row_->Highlight(1, 1, 1);
}

gResult CLM2PopupMenu::SubmenuHeartbeat(void* user, CWidget* widget) {
  auto* menu = static_cast<CLM2PopupMenu*>(user);
  if (!menu->open_row_) return kResultSuccess;
  CBackdrop* backdrop = BackdropOf(widget);
  CWidget* rollover = backdrop ? backdrop->GetRolloverWidget() : nullptr;
  // The sub-menu is a sibling on the layer, so a pointer over it is outside this menu and keeps it
  // open.
  if (rollover && rollover != widget && !rollover->IsDescendantOf(widget)) return kResultSuccess;
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultSuccess;
  CPoint point = app->GetMousePosition();
  widget->ScreenToLocal(point);
  const CRect& frame = menu->open_row_->GetWidget()->GetFrame();
  if (point.x >= frame.left && point.x <= frame.right && point.y >= frame.top && point.y <= frame.bottom)
    return kResultSuccess;
  // The pointer has left the open row for another part of this menu, or for no widget at all, so
  // what hangs off the row closes.
  return menu->manager_->HandleMessage(MsgCloseSubmenus, menu, PointerToMessageData(menu->open_row_), 1);
}

gResult CLM2PopupMenu::OnMouseMove(void* user, CWidget*, intptr_t*, CPoint*) {
  // Moving the mouse over one menu ends keyboard mode for the whole open chain.
  static_cast<CLM2PopupMenu*>(user)->manager_->EndKeyboardMode();
  return kResultSuccess;
}
