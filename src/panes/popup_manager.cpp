/*
 * Builds a tree of menus from text lists, shows it on a modal layer and reports the outcome to the
 * owner. A chosen row, a press on the layer and Escape each lead to EndActivation, then CloseAll.
 * menus_ holds the whole tree with the root first, open_menus_ the chain on screen from the root
 * to the deepest sub-menu, and key_menu_ the one that takes the keys. CloseAll moves menus to
 * retired_, because the event that closed them may still run inside one; a later OpenMenu or the
 * destructor frees them.
 */
#include "panes/popup_manager.h"

#include <vector>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "panes/button.h"
#include "panes/menu_bar.h"
#include "panes/popup_menu.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"

namespace {

constexpr int32_t kReturn = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kLeft = -256;
constexpr int32_t kDown = -253;

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

// The sub-menu anchor beside a row frame (its menu's coordinates), by placement.
bool SubmenuAnchor(const CRect& row, int32_t placement, CPoint* anchor) {
  switch (placement) {
    // The 10 matches a menu's top and bottom margin, so the sub-menu's first row lines up with
    // this one: a row at top 40 gives a corner at 30, and the first row starts 10 below it. The
    // bottom placements line up the last row in the same way.
    case CLM2PopupManager::kTopLeft: *anchor = CPoint(row.right + 5, row.top - 10); return true;
    case CLM2PopupManager::kTopRight: *anchor = CPoint(row.left - 5, row.top - 10); return true;
    case CLM2PopupManager::kBottomLeft: *anchor = CPoint(row.right + 5, row.bottom + 10); return true;
    case CLM2PopupManager::kBottomRight: *anchor = CPoint(row.left - 5, row.bottom + 10); return true;
    default: return false;
  }
}

}  // namespace

bool CIdList::Holds(int32_t value) const {
  for (int32_t i = 0; items && i < count; ++i) {
    if (items[i] == value) return true;
  }
  return false;
}

CLM2PopupManager::~CLM2PopupManager() {
  CloseAll();
  FreeRetired();
  if (layer_) {
    // The callbacks carry this object as their user pointer, so they come off the layer, which
    // itself is not deleted here.
    layer_->SetLButtonDownCallback(nullptr, nullptr);
    layer_->SetKeyDownCallback(nullptr, nullptr);
  }
}

gResult CLM2PopupManager::Create(gCCmdTarget*, CWidget* host) {
  if (!host) {
    CWindowBase* window = GetMainWindow();
    host = window ? dynamic_cast<CWidget*>(window->GetBackdrop()) : nullptr;
  }
  return Build(host);
}

gResult CLM2PopupManager::Build(CWidget* host) {
  CWidget* layer = CWidget::NewFromResId(kLayerId, nullptr, nullptr);
  if (!layer || !host) {
    // Until AddChild succeeds the layer has no other owner, so each failure deletes it; layer_ is
    // set afterwards, and OpenMenu takes a null layer_ as not built.
    delete layer;
    return kResultCreateObject;
  }
  const gResult added = host->AddChild(layer, 0);
  if (added != kResultSuccess) {
    delete layer;
    return added;
  }
  layer_ = layer;
  layer->SetLButtonDownCallback(OnLayerClick, this);
  layer->SetKeyDownCallback(OnLayerKey, this);
  return kResultSuccess;
}

bool CLM2PopupManager::IsQuitting() const {
  CAppBase* app = CAppBase::GetApp();
  return app && app->IsQuitting();
}

// Compares addresses, which makes the cast in HandleMessage valid; a retired menu is no longer in
// menus_, so its messages are ignored.
bool CLM2PopupManager::IsOurs(const gCCmdTarget* menu) const {
  for (int32_t i = 0; i < menus_.GetCount(); ++i) {
    if (menus_[i] == menu) return true;
  }
  return false;
}

gResult CLM2PopupManager::FindList(int32_t id, const gCString* name, CTextList** list) {
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultCreateObject;
  gCResourceObject* pooled =
      name ? app->FindResourceByName(CAppBase::kPoolTextLists, *name) : app->FindResourceById(CAppBase::kPoolTextLists, id);
  *list = dynamic_cast<CTextList*>(pooled);
  if (*list) return kResultSuccess;
  CTextList* loaded = name ? CTextList::NewFromName(*name, nullptr, nullptr) : CTextList::NewFromId(id, nullptr, nullptr);
  if (!loaded) return kResultResourceNotFound;
  if (app->AddResource(CAppBase::kPoolTextLists, loaded) != kResultSuccess) {
    delete loaded;
    return kResultCreateObject;
  }
  *list = loaded;
  return kResultSuccess;
}

gResult CLM2PopupManager::OpenListMenu(int32_t list_id, int32_t x, int32_t y, const int32_t* disabled,
                                       const int32_t* checked, gCCmdTarget* owner) {
  // Lists ended by 0, as ids.
  std::vector<int32_t> off, on;
  for (const int32_t* v = disabled; v && *v; ++v) off.push_back(*v);
  for (const int32_t* v = checked; v && *v; ++v) on.push_back(*v);
  // The id lists point into the vectors, which outlive the call; the menus read them while they
  // are built and keep no pointer. {5, 7, 0} becomes two ids, so 0 itself cannot be given.
  CIdList off_list{off.data(), static_cast<int32_t>(off.size())};
  CIdList on_list{on.data(), static_cast<int32_t>(on.size())};
  return OpenMenu(list_id, 0, kTopLeft, &off_list, &on_list, x, y, owner);
}

gResult CLM2PopupManager::OpenMenu(int32_t list_id, int32_t title_id, int32_t placement, const CIdList* disabled,
                                   const CIdList* checked, int32_t x, int32_t y, gCCmdTarget* owner) {
  if (!owner) return kResultCreateObject;
  if (!layer_) return kResultCreateObject;
  owner_ = owner;
  title_id_ = title_id;
  placement_ = placement;
  open_menus_.Free();
  key_menu_ = nullptr;
  gResult result = CloseAll();
  if (result != kResultSuccess) return result;
  // Inside the owner's handler the ended activation's rows may still be on the call stack.
  if (!ending_) FreeRetired();
  CTextList* list = nullptr;
  result = FindList(list_id, nullptr, &list);
  if (result != kResultSuccess) return result;
  CArrayT<gCString> path;
  result = BuildMenus(list, disabled, checked, path);
  if (result != kResultSuccess) {
    CloseAll();
    return result;
  }
  CBackdrop* backdrop = BackdropOf(layer_);
  // Keyboard mode may have left the layer's heartbeats off.
  layer_->EnableEvents(eHeartbeatEvent, 0);
  layer_->BringToFront(0);
  layer_->SetVisible(1, 0);
  if (backdrop) backdrop->PushModalKeepHeartbeat(layer_);
  CPoint point(x, y);
  layer_->RootToLocal(point);
  // BuildMenus appends a list's menu before those of its sub-menus, so index 0 is the root.
  result = menus_[0]->Place(point, placement, 1);
  if (result != kResultSuccess) return result;
  return open_menus_.Append(menus_[0]);
}

gResult CLM2PopupManager::BuildMenus(CTextList* list, const CIdList* disabled, const CIdList* checked,
                                     CArrayT<gCString>& path) {
  if (!list) return kResultBadParameter;
  auto* menu = new CLM2PopupMenu();
  if (!menu) return kResultCreateObject;
  if (menus_.Append(menu) != kResultSuccess) {
    delete menu;
    return kResultCreateObject;
  }
  menu->SetName(list->GetName());
  menu->SetListId(list->GetId());
  gResult result = menu->Attach(layer_, this, menus_.GetCount() - 1, list, placement_, disabled, checked);
  if (result != kResultSuccess) return result;
  if (path.Append(list->GetName()) != kResultSuccess) return kResultCreateObject;
  for (int32_t i = 0; i < list->GetRowCount() && result == kResultSuccess; ++i) {
    const gCString name = SplitMenuRowText(list->GetRowText(i)).submenu;
    if (name.IsEmpty()) continue;
    // A list that names itself, directly or through its sub-menus, would build without end.
    for (int32_t j = 0; j < path.GetCount(); ++j) {
      if (path[j].IsEqual(name)) return kResultResourceNotFound;
    }
    CTextList* sub = nullptr;
    result = FindList(0, &name, &sub);
    if (result == kResultSuccess) result = BuildMenus(sub, disabled, checked, path);
  }
  // The name leaves the path again, so two rows may share a sub-menu, while A naming B and B
  // naming A fails: the path is then [A, B] and already holds A.
  path.RemoveAt(path.GetCount() - 1);
  return result;
}

gResult CLM2PopupManager::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  if (!IsOurs(sender)) return kResultSuccess;
  auto* menu = static_cast<CLM2PopupMenu*>(sender);
  if (id == MsgMenuItem) return OnItemChosen(data, menu);
  if (id == MsgCloseSubmenus) return CloseSubmenusAbove(menu, MessageDataToPointer<CLM2Button>(data));
  return kResultSuccess;
}

gResult CLM2PopupManager::EndActivation(CLM2PopupMenu* menu, int64_t value) {
  CBackdrop* backdrop = BackdropOf(layer_);
  // Popped just when it is on top, so a modal widget pushed above the layer is left alone. The
  // layer goes before the owner hears, as the owner may open a new menu from its handler.
  if (backdrop && backdrop->GetModalTop() == layer_) backdrop->PopModal();
  layer_->SetVisible(0, 1);
  if (value == -1 || !menu) {
    menu = nullptr;
    value = -1;
  }
  gResult answer = kResultSuccess;
  if (owner_) {
    // A count and not a flag, since the handler can open a menu that ends in turn; while it is
    // above 0, OpenMenu keeps the retired menus whose rows may be on the call stack.
    ++ending_;
    answer = owner_->HandleMessage(MsgMenuItem, menu, value, 1);
    --ending_;
  }
  if (!IsQuitting()) SendToCore(MsgRefreshCursor, this, 0);
  return answer;
}

gResult CLM2PopupManager::OnItemChosen(int64_t value, CLM2PopupMenu* menu) {
  const gResult answer = EndActivation(menu, value);
  // An answer other than success skips CloseAll. An owner that opened a new menu in its handler
  // must answer so, or the new menu would be closed here.
  if (answer != kResultSuccess) return answer;
  if (!IsQuitting()) CloseAll();
  return kResultSuccess;
}

gResult CLM2PopupManager::CloseAll() {
  for (int32_t i = 0; i < menus_.GetCount(); ++i) {
    menus_[i]->Close();
    if (retired_.Append(menus_[i]) != kResultSuccess) {
      // No room to keep it: it goes now, as it would have without the keeping.
      menus_[i]->Clear();
      delete menus_[i];
    }
  }
  menus_.Free();
  // The chain and the key menu point into menus_, so they are emptied with it.
  open_menus_.Free();
  key_menu_ = nullptr;
  return kResultSuccess;
}

// No handler of a retired menu may be running when this is called.
void CLM2PopupManager::FreeRetired() {
  for (int32_t i = 0; i < retired_.GetCount(); ++i) delete retired_[i];
  retired_.Free();
}

gResult CLM2PopupManager::OpenSubmenu(CLM2Button* row, const gCString& name) {
  // Cleared so that GetKeyMenu next picks the deepest open menu, the one opened here.
  key_menu_ = nullptr;
  CLM2PopupMenu* sub = nullptr;
  for (int32_t i = 0; i < menus_.GetCount() && !sub; ++i) {
    if (menus_[i]->GetName().IsEqual(name)) sub = menus_[i];
  }
  if (!sub || !row) return kResultSuccess;
  // A sub-menu already on screen stays as it is, so the chain never holds it twice.
  for (int32_t i = 0; i < open_menus_.GetCount(); ++i) {
    if (open_menus_[i] == sub) return kResultSuccess;
  }
  CWidget* row_widget = row->GetWidget();
  CPoint anchor;
  if (!SubmenuAnchor(row_widget->GetFrame(), placement_, &anchor)) return kResultBadParameter;
  // The row frame is in its menu's coordinates and the sub-menu is a child of the layer, so the
  // anchor is converted by way of the screen.
  anchor = row_widget->GetParent()->LocalToScreen(anchor);
  layer_->ScreenToLocal(anchor);
  row->Highlight(1, 1, 0);
  const gResult placed = sub->Place(anchor, placement_, 1);
  if (placed != kResultSuccess) return placed;
  return open_menus_.Append(sub);
}

gResult CLM2PopupManager::CloseSubmenusAbove(CLM2PopupMenu* menu, CLM2Button* row) {
  // With one open menu there is nothing above it to close. Otherwise the deepest goes first: with
  // [root, A, B] and root given, B closes, then A.
  if (!menu || !row || open_menus_.GetCount() < 2) return kResultSuccess;
  while (open_menus_.GetCount() > 0 && open_menus_[open_menus_.GetCount() - 1] != menu) {
    open_menus_[open_menus_.GetCount() - 1]->Close();
    open_menus_.RemoveAt(open_menus_.GetCount() - 1);
  }
  menu->SetOpenRow(nullptr);
  menu->MarkOpenRow(nullptr);
  row->StopAnimation();
  return kResultSuccess;
}

gResult CLM2PopupManager::CloseMenu(CLM2PopupMenu* menu) {
  // Starts at 1, so the root stays open; the entry before the closed one takes the keys.
  for (int32_t i = 1; i < open_menus_.GetCount(); ++i) {
    if (open_menus_[i] != menu) continue;
    menu->Close();
    open_menus_.RemoveAt(i);
    key_menu_ = open_menus_[i - 1];
    key_menu_->MarkOpenRow(nullptr);
    return kResultSuccess;
  }
  return kResultSuccess;
}

CLM2PopupMenu* CLM2PopupManager::GetKeyMenu() {
  for (int32_t i = open_menus_.GetCount() - 1; !key_menu_ && i >= 0; --i) key_menu_ = open_menus_[i];
  return key_menu_;
}

void CLM2PopupManager::EndKeyboardMode() {
  if (layer_) layer_->EnableEvents(eHeartbeatEvent, 0);
  if (!key_menu_) return;
  key_menu_ = nullptr;
  for (int32_t i = 0; i < open_menus_.GetCount(); ++i) {
    // Rows the keys stood on are let go in each open menu, so the next key starts from the open
    // row or the pointer again.
    if (CLM2Button* row = open_menus_[i]->GetKeyRow()) {
      row->StopAnimation();
      open_menus_[i]->SetKeyRow(nullptr);
    }
  }
}

gResult CLM2PopupManager::OnLayerClick(void* user, CWidget* widget, intptr_t* taken, CPoint* point) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* manager = static_cast<CLM2PopupManager*>(user);
  const CPoint press = *point;
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  auto* bar = root ? dynamic_cast<CLM2MenuBar*>(root->GetPane(CStartPane::kMenuBar)) : nullptr;
  const int32_t title = bar ? bar->TitleAt(press.x, press.y) : -1;
  const gResult answer = manager->EndActivation(nullptr, -1);
  if (answer == kResultSuccess && !manager->IsQuitting()) manager->CloseAll();
  // With the menu of title 2 open, a press on title 3 is sent to the window again now that the
  // layer is hidden, while one on title 2 or outside the bar just closes the menu.
  if (title == -1 || title == manager->title_id_) return kResultSuccess;
  if (CWindowBase* window = GetMainWindow()) window->LButtonDown(press);
  return kResultSuccess;
}

gResult CLM2PopupManager::OnLayerKey(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* manager = static_cast<CLM2PopupManager*>(user);
  if (key == kEscape) {
    if (manager->EndActivation(nullptr, -1) == kResultSuccess && !manager->IsQuitting()) manager->CloseAll();
    return kResultSuccess;
  }
  if (key != kReturn && (key < kLeft || key > kDown)) return kResultSuccess;
  widget->DisableEvents(eHeartbeatEvent);
  CLM2PopupMenu* menu = manager->GetKeyMenu();
  return menu ? menu->OnKey(key) : kResultSuccess;
}
