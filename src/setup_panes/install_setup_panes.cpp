#include "setup_panes/install_setup_panes.h"

#include "setup_panes/colour_picker.h"

CBackdropPane* NewColourPicker(const CPaneRow&) { return new CColPick(); }

void InstallSetupPaneFactories() {
  // Each setup pane class sets its slot here as it is built; a row without one is skipped.
  SetPaneFactory(CStartPane::kColourPicker, NewColourPicker);
}
