#include "setup_panes/install_setup_panes.h"

#include "app/app_panes.h"

void InstallSetupPaneFactories() {
  // No setup pane class is built yet: its rows (colour picker, grain picker, floating colour)
  // keep empty slots, which the backdrop skips.
}
