/*
 * Gives the application a maker function for each of a list of pane classes, so that panes can be
 * built by slot without the caller knowing their classes. The makers only call new and return the
 * raw pointer; none runs here, since InstallPaneFactories just hands over their addresses. Start
 * panes and later panes are registered through separate functions, because their makers take
 * different arguments: a pane row for the first, the slot's id for the second.
 */
#include "panes/install_panes.h"

#include "app/app_panes.h"
#include "panes/about_pane.h"
#include "panes/busy_pane.h"
#include "panes/clean_brush.h"
#include "panes/update_pane.h"
#include "panes/layer_info.h"
#include "panes/layer_stack.h"
#include "panes/layer_transform_panel.h"
#include "panes/menu_bar.h"
#include "panes/numeric_entry.h"
#include "panes/popup_manager.h"
#include "panes/progress_pane.h"
#include "panes/save_prompt.h"
#include "panes/string_prompt.h"
#include "panes/tool_controls.h"
#include "panes/tool_picker.h"
#include "panes/toolbox.h"

namespace {

CBackdropPane* NewPopupManager(const CPaneRow&) { return new CLM2PopupManager(); }
CBackdropPane* NewSavePrompt(const CPaneRow&) { return new CSavePrompt(); }
CBackdropPane* NewStringPrompt(const CPaneRow&) { return new CStringPrompt(); }
CBackdropPane* NewNumericEntry(const CPaneRow&) { return new CNumericEntry(); }
CBackdropPane* NewMenuBar(const CPaneRow&) { return new CLM2MenuBar(); }
CBackdropPane* NewBusy(const CPaneRow&) { return new CLM2Busy(); }
CBackdropPane* NewProgress(const CPaneRow&) { return new CLM2Progress(); }
CBackdropPane* NewCleanBrush(const CPaneRow&) { return new CCleanBrush(); }
// A later-pane maker receives the slot's id instead of a row, and so goes with
// SetLaterPaneFactory.
CBackdropPane* NewAbout(CLaterPane) { return new CLM2About(); }
CBackdropPane* NewUpdate(CLaterPane) { return new CLM2Update(); }
CBackdropPane* NewToolPicker(const CPaneRow&) { return new CLM2ToolPicker(); }
CBackdropPane* NewToolSettings(const CPaneRow&) { return new CLM2ToolControls(); }
CBackdropPane* NewToolbox(const CPaneRow&) { return new CLM3Toolbox(); }
CBackdropPane* NewLayerTransformPanel(CLaterPane) { return new CLM3LayerTransformPanel(); }
CBackdropPane* NewLayerStack(const CPaneRow&) { return new CLM2LayerStack(); }
// The group instance shows group properties.
CBackdropPane* NewLayerInfo(CLaterPane pane) { return new CLM3LayerInfo(pane == CLaterPane::kLayerInfoAlt ? 1 : 0); }

}  // namespace

void InstallPaneFactories() {
  // Each pane class sets its row's slot here as it is built; a row without one is skipped.
  SetPaneFactory(CStartPane::kPopupManager, NewPopupManager);
  SetPaneFactory(CStartPane::kSavePrompt, NewSavePrompt);
  SetPaneFactory(CStartPane::kTextPrompt, NewStringPrompt);
  SetPaneFactory(CStartPane::kNumericEntry, NewNumericEntry);
  SetPaneFactory(CStartPane::kMenuBar, NewMenuBar);
  SetPaneFactory(CStartPane::kBusy, NewBusy);
  SetPaneFactory(CStartPane::kProgress, NewProgress);
  SetPaneFactory(CStartPane::kBrushClean, NewCleanBrush);
  SetLaterPaneFactory(CLaterPane::kAbout, NewAbout);
  SetLaterPaneFactory(CLaterPane::kUpdate, NewUpdate);
  SetPaneFactory(CStartPane::kToolPicker, NewToolPicker);
  SetPaneFactory(CStartPane::kToolSettings, NewToolSettings);
  SetPaneFactory(CStartPane::kToolbox, NewToolbox);
  // Slot and class names differ here: the kViewTransform slot holds the layer transform panel.
  SetLaterPaneFactory(CLaterPane::kViewTransform, NewLayerTransformPanel);
  SetPaneFactory(CStartPane::kLayerStack, NewLayerStack);
  // Both layer info slots share one maker, which tells them apart by the id it is passed:
  // kLayerInfo builds mode 0, kLayerInfoAlt mode 1.
  SetLaterPaneFactory(CLaterPane::kLayerInfo, NewLayerInfo);
  SetLaterPaneFactory(CLaterPane::kLayerInfoAlt, NewLayerInfo);
}
