#include "panes/install_panes.h"

#include "app/app_panes.h"
#include "panes/busy_pane.h"
#include "panes/clean_brush.h"
#include "panes/menu_bar.h"
#include "panes/numeric_entry.h"
#include "panes/popup_manager.h"
#include "panes/progress_pane.h"
#include "panes/save_prompt.h"
#include "panes/string_prompt.h"

namespace {

CBackdropPane* NewPopupManager(const CPaneRow&) { return new CLM2PopupManager(); }
CBackdropPane* NewSavePrompt(const CPaneRow&) { return new CSavePrompt(); }
CBackdropPane* NewStringPrompt(const CPaneRow&) { return new CStringPrompt(); }
CBackdropPane* NewNumericEntry(const CPaneRow&) { return new CNumericEntry(); }
CBackdropPane* NewMenuBar(const CPaneRow&) { return new CLM2MenuBar(); }
CBackdropPane* NewBusy(const CPaneRow&) { return new CLM2Busy(); }
CBackdropPane* NewProgress(const CPaneRow&) { return new CLM2Progress(); }
CBackdropPane* NewCleanBrush(const CPaneRow&) { return new CCleanBrush(); }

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
}
