/*
 * Defines small factory functions that create the setup panes and registers them in the root's
 * slots; registering hands over a function, so the pane itself is made when that function is
 * called.
 */
#include "setup_panes/install_setup_panes.h"

#include "app/app_panes.h"
#include "setup_panes/colour_picker.h"
#include "setup_panes/floating_colour.h"
#include "setup_panes/frisket_picker.h"
#include "setup_panes/grain_picker.h"
#include "setup_panes/new_file.h"
#include "setup_panes/paper_controls.h"
#include "setup_panes/trace_controls.h"

// Two signatures are in use: a CStartPane factory is handed its row and a CLaterPane factory its
// enum value, and a factory must go in through the setter that matches. The argument is not read,
// and the caller receives the new pane as a raw pointer.
CBackdropPane* NewColourPicker(const CPaneRow&) { return new CColPick(); }
CBackdropPane* NewFloatingColour(CLaterPane) { return new CLM2FloatingColour(); }
CBackdropPane* NewGrainPicker(const CPaneRow&) { return new CLM2GrainPicker(); }
CBackdropPane* NewStencilPicker(CLaterPane) { return new CLM3FrisketPicker(); }

namespace {

CBackdropPane* NewNewCanvas(const CPaneRow&) { return new CNewFile(); }
CBackdropPane* NewPaperControls(const CPaneRow&) { return new CLM2PaperControls(); }
CBackdropPane* NewTraceControls(const CPaneRow&) { return new CLM2TraceControls(); }

}  // namespace

void InstallSetupPaneFactories() {
  // Each setup pane class sets its slot here as it is built; a row without one is skipped.
  SetPaneFactory(CStartPane::kColourPicker, NewColourPicker);
  SetPaneFactory(CStartPane::kGrainPicker, NewGrainPicker);
  SetLaterPaneFactory(CLaterPane::kFloatingColour, NewFloatingColour);
  SetPaneFactory(CStartPane::kNewCanvas, NewNewCanvas);
  SetPaneFactory(CStartPane::kPaperControls, NewPaperControls);
  SetPaneFactory(CStartPane::kTracingControls, NewTraceControls);
  SetLaterPaneFactory(CLaterPane::kStencilPicker, NewStencilPicker);
}
