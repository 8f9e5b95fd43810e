#include "panes/install_panes.h"

#include "app/app_panes.h"

void InstallPaneFactories() {
  // No pane class has its factory yet: the backdrop skips every row, and the save prompt stands
  // in as a message box. Each pane class sets its slot here (SetPaneFactory) as it is built.
}
