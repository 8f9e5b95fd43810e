#include "panes/install_panes.h"

#include "app/app_panes.h"
#include "panes/menu_bar.h"
#include "panes/popup_manager.h"

namespace {

CBackdropPane* NewPopupManager(const CPaneRow&) { return new CLM2PopupManager(); }
CBackdropPane* NewMenuBar(const CPaneRow&) { return new CLM2MenuBar(); }

}  // namespace

void InstallPaneFactories() {
  // Each pane class sets its row's slot here as it is built; a row without one is skipped.
  SetPaneFactory(CStartPane::kPopupManager, NewPopupManager);
  SetPaneFactory(CStartPane::kMenuBar, NewMenuBar);
}
