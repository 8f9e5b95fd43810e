#include "setup_panes/install_setup_panes.h"

#include "app/app_panes.h"
#include "setup_panes/new_file.h"
#include "setup_panes/paper_controls.h"

namespace {

CBackdropPane* NewNewCanvas(const CPaneRow&) { return new CNewFile(); }
CBackdropPane* NewPaperControls(const CPaneRow&) { return new CLM2PaperControls(); }

}  // namespace

void InstallSetupPaneFactories() {
  // Rows without a class built yet (colour picker, grain picker, floating colour) keep empty
  // slots, which the backdrop skips.
  SetPaneFactory(CStartPane::kNewCanvas, NewNewCanvas);
  SetPaneFactory(CStartPane::kPaperControls, NewPaperControls);
}
