#pragma once
// CLM2PopupManager: runs the program's one pop-up menu activation at a time. OpenMenu builds the
// root menu of a text list and, eagerly, every sub-menu its rows name, on a menu layer (6000) that
// covers the backdrop and is pushed on its modal stack while the activation lasts; the activation
// ends with one MsgMenuItem to its owner: the chosen row's value from its menu, or -1 from null.
// The backdrop makes it in its start-up row as a pane without a pane widget of its own.

#include <cstdint>

#include "app/app_panes.h"
#include "foundation/array.h"
#include "foundation/geometry.h"

class CLM2Button;
class CLM2PopupMenu;
class CTextList;
class gCString;

// The disabled or checked row values of an activation.
struct CIdList {
  int32_t* items = nullptr;
  int32_t count = 0;
  bool Holds(int32_t value) const;
};

class CLM2PopupManager : public CBackdropPane, public CPopupMenuOpener {
 public:
  static constexpr int32_t kLayerId = 6000;
  // Placements: the root menu's corner at the anchor, sub-menus beside their row.
  enum : int32_t { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

  CLM2PopupManager() = default;
  // Every menu goes, the ones kept after an activation too.
  ~CLM2PopupManager() override;
  CLM2PopupManager(const CLM2PopupManager&) = delete;
  CLM2PopupManager& operator=(const CLM2PopupManager&) = delete;

  // The pane interface of the start-up row: Create builds the layer on the host (null: the main
  // window's backdrop); the manager neither shows, hides nor slides (2, 2, 0).
  gResult Create(gCCmdTarget* owner, CWidget* host) override;
  gResult ShowPopup(int32_t, int32_t, int64_t, gCCmdTarget*) override { return kResultHandled; }
  gResult HidePopup(int32_t, int32_t, int64_t) override { return kResultHandled; }
  gResult SetOpen(int32_t, int32_t) override { return kResultSuccess; }
  int32_t IsOpen() const override { return 0; }
  CWidget* GetWidget() const override { return layer_; }

  // The layer (24 when it does not load) on the host, with its press and key callbacks.
  gResult Build(CWidget* host);
  // Starts an activation of the list at the point (backdrop coordinates). 24 without an owner or
  // when an object cannot be made; 22 when a list does not load, names a sub-menu already on its
  // path, or a row lacks its label; nothing is shown then and the owner hears nothing.
  virtual gResult OpenMenu(int32_t list_id, int32_t title_id, int32_t placement, const CIdList* disabled,
                   const CIdList* checked, int32_t x, int32_t y, gCCmdTarget* owner);
  // The same from the top-left corner, without a title.
  gResult OpenListMenu(int32_t list_id, int32_t x, int32_t y, const int32_t* disabled, const int32_t* checked,
                       gCCmdTarget* owner) override;
  // MsgMenuItem from one of the activation's menus; MsgCloseSubmenus.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // What the menus ask of the manager.
  gResult OpenSubmenu(CLM2Button* row, const gCString& name);
  gResult CloseSubmenusAbove(CLM2PopupMenu* menu, CLM2Button* row);
  gResult CloseMenu(CLM2PopupMenu* menu);
  CLM2PopupMenu* GetKeyMenu();
  void EndKeyboardMode();
  int32_t GetPlacement() const { return placement_; }
  CWidget* GetLayer() const { return layer_; }
  int32_t GetTitleId() const { return title_id_; }

  const CArrayT<CLM2PopupMenu*>& GetMenus() const { return menus_; }
  const CArrayT<CLM2PopupMenu*>& GetOpenMenus() const { return open_menus_; }

 private:
  // The list of the id from pool 0, else loaded and pooled there.
  static gResult FindList(int32_t id, const gCString* name, CTextList** list);
  // The menu of the list, then those of its sub-menus, depth first; `depth` names on the path.
  gResult BuildMenus(CTextList* list, const CIdList* disabled, const CIdList* checked, CArrayT<gCString>& path);
  // The end of an activation toward the owner: layer popped and hidden, the owner told, the
  // pointer refreshed; the owner's answer.
  gResult EndActivation(CLM2PopupMenu* menu, int64_t value);
  gResult OnItemChosen(int64_t value, CLM2PopupMenu* menu);
  // The activation's menus leave the screen; they are freed once no event of theirs runs.
  gResult CloseAll();
  void FreeRetired();
  bool IsQuitting() const;
  bool IsOurs(const gCCmdTarget* menu) const;
  static gResult OnLayerClick(void* manager, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnLayerKey(void* manager, CWidget* widget, intptr_t* taken, int32_t key);

  CWidget* layer_ = nullptr;
  int32_t title_id_ = -1;
  gCCmdTarget* owner_ = nullptr;
  CArrayT<CLM2PopupMenu*> menus_;
  int32_t placement_ = 0;
  CLM2PopupMenu* key_menu_ = nullptr;
  CArrayT<CLM2PopupMenu*> open_menus_;
  // Menus of ended activations, kept until the event that ended them has returned.
  CArrayT<CLM2PopupMenu*> retired_;
  // Inside the owner's handler of an activation's end.
  int32_t ending_ = 0;
};
