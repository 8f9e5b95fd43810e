#include "app/app_panes.h"

namespace {

constexpr int32_t kStartCount = static_cast<int32_t>(CStartPane::kCount);
constexpr int32_t kLaterCount = static_cast<int32_t>(CLaterPane::kCount);

// Resource ids of the pane widgets and their tabs. The late rows are those that no start-up step
// and no offered message needs: the prompts, the paper controls and the grain picker.
constexpr CPaneRow kRows[kStartCount] = {
    {CStartPane::kBrushClean, 900, -1, 1, 0},
    {CStartPane::kNewCanvas, 2000, -1, 0, 0},
    {CStartPane::kBusy, 106000, -1, 0, 0},
    {CStartPane::kProgress, 106500, -1, 0, 0},
    {CStartPane::kSavePrompt, 1000, -1, 0, 1},
    {CStartPane::kColourPicker, 5000, 5007, 1, 0},
    {CStartPane::kToolPicker, 100700, 100703, 1, 0},
    {CStartPane::kToolSettings, 100800, 100805, 1, 0},
    {CStartPane::kLayerStack, 9000, 53010, 1, 0},
    {CStartPane::kTracingControls, 10000, -1, 0, 0},
    {CStartPane::kPaperControls, 100500, -1, 0, 1},
    {CStartPane::kMenuBar, 8000, 8010, 1, 0},
    {CStartPane::kTextPrompt, 101000, -1, 0, 1},
    {CStartPane::kNumericEntry, 105000, -1, 0, 1},
    {CStartPane::kGrainPicker, 100950, -1, 0, 1},
    {CStartPane::kPopupManager, -1, -1, 0, 0},
    {CStartPane::kToolbox, 51700, 51701, 1, 0},
};

// A late pane is never one that hide-all, show-all and Tab walk: those are registered at start.
constexpr bool LateRowsUnregistered() {
  for (const CPaneRow& row : kRows) {
    if (row.late && row.registered) return false;
  }
  return true;
}
static_assert(LateRowsUnregistered());

CPaneFactory gFactories[kStartCount] = {};
CLaterPaneFactory gLaterFactories[kLaterCount] = {};

}  // namespace

const CPaneRow& GetPaneRow(CStartPane pane) { return kRows[static_cast<int32_t>(pane)]; }

void SetPaneFactory(CStartPane pane, CPaneFactory factory) { gFactories[static_cast<int32_t>(pane)] = factory; }

CPaneFactory GetPaneFactory(CStartPane pane) { return gFactories[static_cast<int32_t>(pane)]; }

void SetLaterPaneFactory(CLaterPane pane, CLaterPaneFactory factory) {
  gLaterFactories[static_cast<int32_t>(pane)] = factory;
}

CLaterPaneFactory GetLaterPaneFactory(CLaterPane pane) { return gLaterFactories[static_cast<int32_t>(pane)]; }

void ClearPaneFactories() {
  for (CPaneFactory& factory : gFactories) factory = nullptr;
  for (CLaterPaneFactory& factory : gLaterFactories) factory = nullptr;
}
