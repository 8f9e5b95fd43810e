// The menu bar's rows: what each chosen row runs, which rows are greyed or ticked when a title
// opens its menu, and the recent-file list the File menu shows.

#include <cmath>

#include "app/app.h"
#include "app/app_panes.h"
#include "app/backbone.h"
#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/resources/resource_lists.h"
#include "paint/canvas/canvas_tool.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "panes/layer_commands.h"
#include "panes/menu_bar.h"
#include "platform/app_base.h"
#include "platform/window_base.h"

// Turns a chosen row, given as a list id and a row value, into a message to the core, a call of
// the backdrop or a short sequence of them. RunCommand handles a few lists by hand first, then
// searches three tables for the exact pair, then passes what is left to a handler for the list.
// StateOf goes the other way: it asks the core and the backdrop for their current state and
// appends the row values to grey or tick, so the menu keeps no copy of that state.
class CImage;

namespace {

// The base is above the int32 maximum, so the sum is made unsigned and the cast wraps it: Row(0)
// is -1294967296. Row numbers keep their order after the wrap, which the range tests in RunCommand
// rely on.
constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

// With kMaxRecent at 10 the recent files take Row(0x11B) to Row(0x124). kClearRecent has to stay
// outside that span, or RunCommand would open a file instead of clearing the list.
constexpr int32_t kFirstRecent = Row(0x11B);
constexpr int32_t kClearRecent = Row(0x13A);
constexpr uint32_t kSeparatorText = 3000000077u;
constexpr uint32_t kFileMissingText = 3000000020u;
constexpr uint32_t kOpenFailedText = 3000000013u;
constexpr uint32_t kTracingPaneText = 3000000067u;
constexpr gResult kFileMissingCode = 16;
constexpr gResult kOpenFailedCode = 6;
// The interface languages of the language rows, by the language id.
constexpr uint32_t kFrenchId = 3000000039u;
constexpr uint32_t kGermanId = 3000000040u;

// Rows that are one message to the core with no data.
struct CCoreRow {
  int32_t list;
  int32_t value;
  uint32_t message;
  // When false, RunCommand runs the row but returns kResultSuccess whatever the core answered.
  bool answer;
};

const CCoreRow kCoreRows[] = {
    {CLM2MenuBar::kFileList, Row(0x61), MsgPrint, true},
    {CLM2MenuBar::kEditList, Row(0x64), MsgUndo, true},
    {CLM2MenuBar::kEditList, Row(0x65), MsgRedo, true},
    {CLM2MenuBar::kRecentList, kClearRecent, MsgClearRecentFiles, false},
    {CLM2MenuBar::kTracingList, Row(0x8C), MsgRemoveTracingImage, true},
    {CLM2MenuBar::kTracingList, Row(0x101), MsgTracingToLayer, false},
    {CLM2MenuBar::kHelpList, Row(0x74), MsgOpenLinkedFile, false},
    {CLM2MenuBar::kHelpList, Row(0x78), MsgOpenLinkedFile2, false},
};

// Rows that are one call of the backdrop.
struct CBackdropRow {
  int32_t list;
  int32_t value;
  gResult (*call)(CGSBBackdrop&);
  bool answer;
};

const CBackdropRow kBackdropRows[] = {
    {CLM2MenuBar::kFileList, Row(0x5B), [](CGSBBackdrop& b) { return b.NewDocument(0); }, true},
    {CLM2MenuBar::kFileList, Row(0x5C), [](CGSBBackdrop& b) { return b.OpenDocument(nullptr, 0); }, true},
    {CLM2MenuBar::kFileList, Row(0x5D), [](CGSBBackdrop& b) { return b.SaveDocument(0); }, true},
    {CLM2MenuBar::kFileList, Row(0x5E), [](CGSBBackdrop& b) { return b.SaveDocument(1); }, true},
    {CLM2MenuBar::kFileList, Row(0x5F), [](CGSBBackdrop& b) { return b.ExportImage(); }, true},
    {CLM2MenuBar::kFileList, Row(0x60), [](CGSBBackdrop& b) { return b.ImportImage(0); }, true},
    {CLM2MenuBar::kEditList, Row(0x139), [](CGSBBackdrop& b) { return b.ShowViewTransformPanel(int64_t{-1}); }, false},
    {CLM2MenuBar::kOptionsList, Row(0x69),
     [](CGSBBackdrop& b) -> gResult {
       b.SetSoundsOn(b.GetSoundsOn() ? 0 : 1);
       return kResultSuccess;
     },
     false},
    {CLM2MenuBar::kOptionsList, Row(0x6A),
     [](CGSBBackdrop& b) -> gResult {
       b.SetPaneFadesOn(b.GetPaneFadesOn() ? 0 : 1);
       return kResultSuccess;
     },
     false},
    {CLM2MenuBar::kTracingList, Row(0x8B), [](CGSBBackdrop& b) { return b.LoadTracingImage(); }, false},
    {CLM2MenuBar::kStencilList, Row(0x155),
     [](CGSBBackdrop& b) -> gResult {
       b.ShowAllStencils(0);
       return kResultSuccess;
     },
     false},
    {CLM2MenuBar::kStencilList, Row(0x156),
     [](CGSBBackdrop& b) -> gResult {
       b.ShowAllStencils(1);
       return kResultSuccess;
     },
     false},
    {CLM2MenuBar::kStencilList, Row(0x157),
     [](CGSBBackdrop& b) -> gResult {
       // A picture that cannot be read is reported by the backdrop; the new stencil can be undone.
       if (CFrisketWidget* stencil = b.VerifyImageFile(nullptr, -1, -1))
         b.SendToCore(MsgUndoRecordStencilAdd, &b, PointerToMessageData(stencil));
       return kResultSuccess;
     },
     false},
    {CLM2MenuBar::kStencilList, Row(0x15A),
     [](CGSBBackdrop& b) -> gResult {
       // The undo record goes out while the stencils still exist; after the clear there would be
       // nothing left for it to keep.
       b.SendToCore(MsgUndoRecordStencil, &b, 0);
       b.SendToBackdrop(MsgClearStencils, &b, 0);
       return kResultSuccess;
     },
     false},
    {CLM2MenuBar::kHelpList, Row(0x75), [](CGSBBackdrop& b) { return b.ShowAbout(); }, false},
    {CLM2MenuBar::kHelpList, Row(0x76), [](CGSBBackdrop& b) { return b.ShowUpdatePane(); }, false},
};

// The switches that flip through a query and a set of the same message: the core's or the
// backdrop's, by list and value.
struct CSwitchRow {
  int32_t list;
  int32_t value;
  uint32_t message;
  bool backdrop;
  bool answer;
};

const CSwitchRow kSwitchRows[] = {
    {CLM2MenuBar::kOptionsList, Row(0x6B), MsgToolHeadOption, true, false},
    {CLM2MenuBar::kOptionsList, Row(0x6C), MsgAltCursorOption, true, false},
    {CLM2MenuBar::kOptionsList, Row(0x134), MsgTabletCursorMode, false, false},
    {CLM2MenuBar::kColourModes, Row(0x8E), MsgTracingSetting, false, true},
    {CLM2MenuBar::kTracingList, Row(0x8E), MsgTracingSetting, false, true},
};

// The int32 a query fills; 0 when nobody answers.
int32_t AskCore(gCCmdTarget* sender, uint32_t id, gResult* result = nullptr) {
  int32_t value = 0;
  const gResult asked = sender->QueryCore(id, sender, PointerToMessageData(&value));
  if (result) *result = asked;
  return value;
}

int32_t AskBackdrop(gCCmdTarget* sender, uint32_t id) {
  int32_t value = 0;
  sender->QueryBackdrop(id, sender, PointerToMessageData(&value));
  return value;
}

// A layer query by index: the value it fills.
int32_t AskLayer(gCCmdTarget* sender, uint32_t id, int32_t index) {
  CLayerIndexRecord record;
  record.index = index;
  sender->QueryCore(id, sender, PointerToMessageData(&record));
  // These two queries answer in the index field, overwriting the one passed in; the others take
  // index as input and answer in value. Asked with index 0, a count that gets no answer therefore
  // comes back as 0.
  return id == MsgGetLayerCount || id == MsgCurrentLayer ? record.index : record.value;
}

gCString AppString(uint32_t id) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, 0);
  return text;
}

void ShowMessage(gResult code, uint32_t text) {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, AppString(text));
}

// A file name as a menu row: no ">" or "~" that would read as a sub-menu or a shortcut, and no
// leading "%" or separator text that would make no row.
gCString RecentRowText(gCString name) {
  name = name.Trimmed(gCString(u"\t \n\r"));
  if (name.IsEmpty()) return name;
  name.ReplaceChar(u'>', u'\u203A');
  name.ReplaceChar(u'~', u'\u223C');
  // The name is known not to be empty here, so character 0 exists. A file called %a gets a
  // no-break space in front. Just the row text changes: OpenRecent finds the file by its index.
  if (name.GetChar(0) == u'%' || name.IsEqual(AppString(kSeparatorText))) name = gCString(u"\u00A0").Concat(name);
  return name;
}

gCString RecentPath(gCCmdTarget* sender, int32_t index) {
  CRecentFileRecord record;
  record.index = index;
  sender->QueryCore(MsgGetRecentFile, sender, PointerToMessageData(&record));
  return record.text;
}

// The view changes wrapped in the notices that let the canvas redraw once.
gResult ChangeView(gCCmdTarget* sender, uint32_t message, int64_t data) {
  // Data 0 opens the change and 1 closes it. The closing notice is sent even when the change
  // fails, so the pair stays balanced; the result returned is that of the change itself.
  sender->SendToCore(MsgViewChanging, sender, 0);
  const gResult result = sender->SendToCore(message, sender, data);
  sender->SendToCore(MsgViewChanging, sender, 1);
  return result;
}

}  // namespace

// The list is emptied and filled anew, so repeated calls do not pile up rows. The return value is
// the core's count, not the number of rows added: with 14 recent files the list shows at most 10
// and 14 is returned.
int32_t CLM2MenuBar::FillRecentList() {
  const int32_t count = AskCore(this, MsgGetRecentCount);
  CTextList* list = GetTextListById(kRecentList, nullptr, nullptr);
  if (!list) return count;
  list->RemoveAllRows();
  for (int32_t i = 0; i < count && i < kMaxRecent; ++i) {
    const gCString text = RecentRowText(gCFRef(RecentPath(this, i)).GetFileName());
    // The value follows the core's index even when an earlier name was skipped as empty, so
    // RunCommand can subtract kFirstRecent to get back to the right file. Index 3 becomes
    // Row(0x11E).
    if (!text.IsEmpty()) list->AddRow(text, kFirstRecent + i);
  }
  list->AddRow(AppString(kSeparatorText), static_cast<int32_t>(kSeparatorText));
  list->AddRow(AppString(static_cast<uint32_t>(kClearRecent)), kClearRecent);
  return count;
}

gResult CLM2MenuBar::OpenRecent(int32_t index) {
  const gCFRef file(RecentPath(this, index));
  if (!FileExists(file)) {
    ShowMessage(kFileMissingCode, kFileMissingText);
    gCString path = file.GetPath();
    SendToCore(MsgRemoveRecentFile, this, PointerToMessageData(&path));
    return kResultSuccess;
  }
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  // The backdrop reports its own failures; the menu adds only that the painting did not open.
  if (root && root->OpenDocument(&file, 0) != kResultSuccess) ShowMessage(kOpenFailedCode, kOpenFailedText);
  return kResultSuccess;
}

// Values are appended without clearing the arrays first. They are not tied to one list: the Edit
// title ticks Row(0x69) and its neighbours, which RunCommand knows under kOptionsList.
void CLM2MenuBar::StateOf(int32_t title, CArrayT<int32_t>* disabled, CArrayT<int32_t>* checked) {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  switch (title) {
    case kFileList:
      if (FillRecentList() == 0) disabled->Append(kClearRecent);
      break;
    case kEditList: {
      if (!AskCore(this, MsgCanUndo)) disabled->Append(Row(0x64));
      if (!AskCore(this, MsgCanRedo)) disabled->Append(Row(0x65));
      if (root && root->GetSoundsOn()) checked->Append(Row(0x69));
      if (root && root->GetPaneFadesOn()) checked->Append(Row(0x6A));
      CWindowBase* window = GetMainWindow();
      if (window && window->GetFullScreenState()) checked->Append(Row(0x6D));
      if (AskBackdrop(this, MsgToolHeadOption)) checked->Append(Row(0x6B));
      if (AskBackdrop(this, MsgAltCursorOption)) checked->Append(Row(0x6C));
      // This row is ticked when the core's mode is 0, the reverse of the options above.
      if (!AskCore(this, MsgTabletCursorMode)) checked->Append(Row(0x134));
      break;
    }
    case kPaintingList:
      PaintingState(disabled, checked);
      break;
    case kHelpList: {
      auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
      const uint32_t language = app ? app->GetLanguageId() : 0;
      // Row(0x192) is the fallback: it is ticked for an id that is neither of the two, including
      // the 0 used when there is no app.
      checked->Append(language == kFrenchId ? Row(0x193) : language == kGermanId ? Row(0x194) : Row(0x192));
      break;
    }
    default:
      break;
  }
}

void CLM2MenuBar::PaintingState(CArrayT<int32_t>* disabled, CArrayT<int32_t>* checked) {
  const int32_t current = AskLayer(this, MsgCurrentLayer, 0);
  const int32_t count = AskLayer(this, MsgGetLayerCount, 0);
  // With one layer or none, both rows go grey. With more, Row(0xC2) still goes grey when the core
  // refuses to delete the current layer or when that is layer 0; the else keeps the row from being
  // appended twice.
  if (count < 2) {
    disabled->Append(Row(0xC2));
    disabled->Append(Row(0xC5));
  } else if (!AskLayer(this, MsgCanDeleteLayer, current) || current == 0) {
    disabled->Append(Row(0xC2));
  }
  if (current == 0) {
    disabled->Append(Row(0xC4));
    disabled->Append(Row(0xC6));
  } else {
    // The record carries the index of the layer underneath in word: with layer 3 current it asks
    // about layer 2. A kind other than 0 greys the row, while a failed query leaves it usable.
    CLayerGroupRecord below;
    below.word = current - 1;
    if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&below)) == kResultSuccess && below.kind != 0)
      disabled->Append(Row(0xC4));
  }
  CImage* tracing = nullptr;
  QueryCore(MsgGetTracingImage, this, PointerToMessageData(&tracing));
  if (!tracing) {
    for (int32_t row : {Row(0x8C), Row(0x8D), Row(0xFF)}) disabled->Append(row);
  }
  if (AskBackdrop(this, MsgGetStencilCount) < 1) {
    for (int32_t row : {Row(0x155), Row(0x156), Row(0x15A)}) disabled->Append(row);
  }
  // Tool rows use the tool id as their value, so the id can be ticked as it comes.
  checked->Append(AskCore(this, MsgGetToolId));
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  // Wheel mode 2 ticks Row(0x53), the inverse of the subtraction in RunCommand. Without a
  // backdrop, or with a pane that has no wheel modes, nothing is ticked here.
  if (auto* wheel = root ? dynamic_cast<CColourWheelModes*>(root->GetPane(CStartPane::kColourPicker)) : nullptr)
    checked->Append(Row(0x51) + wheel->GetMode());
  if (AskCore(this, MsgTracingVisible)) checked->Append(Row(0x8D));
  if (AskCore(this, MsgTracingSetting)) checked->Append(Row(0x8E));
  // The blend and relief lists tick the current layer's modes (string ids; 0 without a layer).
  for (uint32_t mode : {MsgLayerBlendModeName, MsgLayerHeightModeName}) {
    if (const int32_t name = AskLayer(this, mode, current)) checked->Append(name);
  }
}

// The order of the tests matters: layer rows in the Edit list are taken before the tables are
// searched, and the handlers at the end see just what the tables did not match. A pair that
// nothing knows ends in kResultSuccess.
gResult CLM2MenuBar::RunCommand(int32_t list_id, int32_t value) {
  StopTitleAnimations();
  if (list_id == kToolList) {
    // Only a tool row selects: -1 (nothing chosen) would have the core report a missing tool.
    const bool tool = value >= kToolOilPaint && value <= kToolRoller;
    return tool ? SendToCore(MsgSelectTool, this, value) : kResultSuccess;
  }
  if (list_id == kLayerMenuList || (list_id == kEditList && IsLayerCommand(value))) {
    // The rows act on the current layer; RunLayerCommand reports its own failures.
    CLayerIndexRecord current;
    if (QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current)) == kResultSuccess)
      RunLayerCommand(this, value, current.index);
    return kResultSuccess;
  }
  if (list_id == kFileList && value == Row(0x63)) {
    if (CAppBase* app = CAppBase::GetApp()) app->Quit();
    return kResultSuccess;
  }
  if (list_id == kRecentList && value >= kFirstRecent && value < kFirstRecent + kMaxRecent)
    return OpenRecent(value - kFirstRecent);
  for (const CCoreRow& row : kCoreRows) {
    if (row.list != list_id || row.value != value) continue;
    const gResult result = SendToCore(row.message, this, 0);
    return row.answer ? result : kResultSuccess;
  }
  for (const CSwitchRow& row : kSwitchRows) {
    if (row.list != list_id || row.value != value) continue;
    int32_t on = 0;
    const gResult asked = row.backdrop ? QueryBackdrop(row.message, this, PointerToMessageData(&on))
                                       : QueryCore(row.message, this, PointerToMessageData(&on));
    // Without a known state there is nothing to flip, so a failed query leaves the switch as it
    // is.
    if (asked != kResultSuccess) return row.answer ? asked : kResultSuccess;
    // A non-zero state of whatever size flips to 0. The set takes a pointer to the new state, as
    // the query did, not the state itself.
    int32_t flipped = on == 0 ? 1 : 0;
    const int64_t data = PointerToMessageData(&flipped);
    const gResult result = row.backdrop ? SendToBackdrop(row.message, this, data) : SendToCore(row.message, this, data);
    return row.answer ? result : kResultSuccess;
  }
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  for (const CBackdropRow& row : kBackdropRows) {
    // Without a backdrop a matching row is passed over too, and the tests below then let it end in
    // kResultSuccess.
    if (row.list != list_id || row.value != value || !root) continue;
    const gResult result = row.call(*root);
    return row.answer ? result : kResultSuccess;
  }
  // Six modes, 0 to 5: the upper bound is not part of the range. Row(0x8E) of this list was
  // already taken by kSwitchRows.
  if (list_id == kColourModes && value >= Row(0x51) && value < Row(0x57)) {
    auto* wheel = root ? dynamic_cast<CColourWheelModes*>(root->GetPane(CStartPane::kColourPicker)) : nullptr;
    if (wheel) wheel->SetMode(value - Row(0x51));
    return kResultSuccess;
  }
  if (list_id == kLanguageList && root) return root->SetLanguage(static_cast<uint32_t>(value));
  if (list_id == kOptionsList) return RunOptionCommand(value);
  if (list_id == kPaintingList) return RunViewCommand(value);
  if (list_id == kTracingList) return RunTracingCommand(value);
  if (list_id == kBlendList || list_id == kBlendModes || list_id == kReliefModes) return RunModeCommand(list_id, value);
  if (list_id == kEditList && value == Row(0x138)) {
    // This row passes the current layer's index to the panel, where Row(0x139) in kBackdropRows
    // passes -1.
    CLayerIndexRecord current;
    if (root && QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current)) == kResultSuccess)
      root->ShowViewTransformPanel(current.index);
  }
  return kResultSuccess;
}

gResult CLM2MenuBar::RunOptionCommand(int32_t value) {
  CWindowBase* window = GetMainWindow();
  if (value == Row(0x6D) && window) window->SetFullScreen(window->GetFullScreenState() ? 0 : 1, 1);
  return kResultSuccess;
}

gResult CLM2MenuBar::RunViewCommand(int32_t value) {
  switch (value - Row(0)) {
    case 0x70:
      SendToCore(MsgResetTool, this, 0);
      // Sent after the reset, so that a receiver reading the tool settings finds the new ones.
      SendToCore(MsgToolSettingsChanged, nullptr, 0);
      return kResultSuccess;
    case 0x96: {
      float angle = 0.0f;
      ChangeView(this, MsgCanvasRotation, PointerToMessageData(&angle));
      return kResultSuccess;
    }
    case 0x97: {
      float zoom = 1.0f;
      ChangeView(this, MsgCanvasZoom, PointerToMessageData(&zoom));
      return kResultSuccess;
    }
    case 0x98: {
      float zoom = 1.0f;
      QueryCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
      CProjectInfo* project = nullptr;
      CPoint offset(0, 0);
      CGSBBackdrop* root = CGSBBackdrop::GetMain();
      if (root && QueryCore(MsgGetProjectInfo, this, PointerToMessageData(&project)) == kResultSuccess && project) {
        // Half the space left over. A backdrop 1200 wide and a project 2000 wide at zoom 0.5 leave
        // 200, so x is 100; at zoom 1 they leave -800 and x is -400, the picture overhanging
        // equally at both edges. The difference is rounded before the halving, so an odd one loses
        // its half pixel.
        offset.x = static_cast<int32_t>(std::lround(root->GetWidth() - project->width * zoom)) / 2;
        offset.y = static_cast<int32_t>(std::lround(root->GetHeight() - project->height * zoom)) / 2;
      }
      ChangeView(this, MsgCanvasOffset, PointerToMessageData(&offset));
      return kResultSuccess;
    }
    default:
      return kResultSuccess;
  }
}

gResult CLM2MenuBar::RunTracingCommand(int32_t value) {
  if (value == Row(0x8D)) return SendToCore(MsgTracingVisible, this, 2);
  if (value != Row(0xFF)) return kResultSuccess;
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  // A missing backdrop or pane gives a code of its own, so it is reported in the same way as a
  // pane that will not open.
  CBackdropPane* pane = root ? root->GetPane(CStartPane::kTracingControls) : nullptr;
  const gResult shown = pane ? pane->ShowPopup(1, 1, 0, nullptr) : kResultCreateObject;
  if (shown != kResultSuccess) ShowMessage(shown, kTracingPaneText);
  return kResultSuccess;
}

gResult CLM2MenuBar::RunModeCommand(int32_t list_id, int32_t value) {
  CLayerIndexRecord record;
  if (QueryCore(MsgCurrentLayer, this, PointerToMessageData(&record)) != kResultSuccess) return kResultSuccess;
  // The bottom layer keeps its modes.
  if (record.index == 0) return kResultSuccess;
  record.value = value;
  SendToCore(list_id == kReliefModes ? MsgLayerHeightModeName : MsgLayerBlendModeName, this,
             PointerToMessageData(&record));
  return kResultSuccess;
}
