// The main window's keys: one table of key codes and conditions (modifiers, the interface
// language) to tools, view changes, document and pane commands. A key while the trail runs only
// stops it; a key the table does not hold goes on to the window.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/app.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/guards.h"
#include "paint/layers/layer_messages.h"
#include "platform/key_codes.h"
#include "paint/canvas/canvas_tool.h"
#include "platform/app_base.h"
#include "tools/tool_base.h"

namespace {

// Compared with the identifier from GetLanguageId. ReadKey leaves the language at 0 when there is
// no application object, and then only rows for any language match.
constexpr uint32_t kGermanKeys = 0xB2D05E28;
constexpr uint32_t kAltLayoutKeys = 0xB2D05E2C;
constexpr uint32_t kPressureLevelSetting = 0xB2D05E9A;
// ReadKey changes only a to z to upper case, so this character reaches the table with its typed
// code.
constexpr int32_t kSharpS = 223;  // typed 'ß'
// HoldToFlip polls the keyboard with these virtual key codes. The table rows hold characters
// instead, though for letters the code equals that of the capital.
constexpr uint32_t kVirtualKeyH = 0x48;
constexpr uint32_t kVirtualKeyV = 0x56;

// The value kHeld is for the ctrl column alone, where Matches treats it separately. In the shift
// or alt column Meets would handle it like kNo.
enum class Need : uint8_t { kAny, kYes, kNo, kHeld };
enum class Lang : uint8_t { kAny, kGerman, kAltLayout };

// A new action needs an entry here, a row in kKeyRows and a case in OnKeyDown, which has no
// default.
enum class Act : uint8_t {
  // Claims the key without acting on it, which keeps it from the window's own handling.
  kNothing,
  kShowPanes,
  kTogglePanes,
  kImport,
  kTabSlide,
  kQuit,
  kAbout,
  kTool,
  kUndo,
  kRedo,
  kZoomOut,
  kZoomIn,
  kHalfTurn,
  kFit,
  kFlipHorizontal,
  kFlipVertical,
  kPasteLayer,
  kCopyLayer,
  kToolHeadOption,
  kExport,
  kStencilPicker,
  kTrail,
  kNew,
  kOpen,
  kSave,
  kPrint,
  kLoadTracing,
  kToggleTracing,
  kUpdate,
  kSizeDown,
  kSizeUp,
  kLevelUp,
  kLevelDown,
  kHelp,
};

struct KeyRow {
  // At least one slot has to be left for the widest row to grow: the row of unmodified letters
  // already uses seven of the eight.
  int32_t keys[8];  // unused slots 0
  Need ctrl;        // kYes/kNo: Ctrl held or a control code; kHeld: the Ctrl key itself
  Need shift;
  Need alt;
  Lang lang;
  Act act;
  int32_t tool;   // kTool's tool id
  bool returned;  // the command's non-zero result is the key's
};

constexpr Need A = Need::kAny;
constexpr Need Y = Need::kYes;
constexpr Need N = Need::kNo;

// First match wins; a key held by no row is not claimed.
constexpr KeyRow kKeyRows[] = {
    {{kKeyCodeEscape}, A, A, A, Lang::kAny, Act::kShowPanes, 0, false},
    {{13}, A, A, A, Lang::kAny, Act::kTogglePanes, 0, true},
    {{9, 'I'}, Y, A, A, Lang::kAny, Act::kImport, 0, false},
    {{9, 'I'}, N, A, A, Lang::kAny, Act::kTabSlide, 0, false},
    {{'Q'}, Need::kHeld, A, N, Lang::kAny, Act::kQuit, 0, false},
    {{kKeyCodeF4}, A, A, Y, Lang::kAny, Act::kQuit, 0, false},
    {{'1'}, Y, A, A, Lang::kAny, Act::kAbout, 0, false},
    {{'1'}, N, A, A, Lang::kAny, Act::kTool, kToolOilPaint, false},
    {{'2'}, A, A, A, Lang::kAny, Act::kTool, kToolPencil, false},
    {{'3'}, A, A, A, Lang::kAny, Act::kTool, kToolPaletteKnife, false},
    {{'5'}, A, A, A, Lang::kAny, Act::kTool, kToolChalk, false},
    {{'9'}, A, A, A, Lang::kAny, Act::kTool, kToolSampler, false},
    {{'0'}, A, A, A, Lang::kAny, Act::kTool, kToolPen, false},
    {{'M'}, N, A, A, Lang::kAny, Act::kTool, kToolMove, false},
    {{'M'}, Y, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{'R'}, N, A, A, Lang::kAny, Act::kTool, kToolRotate, false},
    {{'R'}, Y, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{'Z'}, Y, Y, A, Lang::kAny, Act::kRedo, 0, false},
    {{'Z'}, Y, A, A, Lang::kAny, Act::kUndo, 0, false},
    {{'Z'}, N, A, A, Lang::kAny, Act::kTool, kToolZoom, false},
    {{'Y'}, Y, A, A, Lang::kAny, Act::kRedo, 0, false},
    {{'Y'}, N, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{'-'}, A, A, A, Lang::kGerman, Act::kZoomOut, 0, true},
    {{'-'}, Y, A, A, Lang::kAny, Act::kZoomOut, 0, true},
    {{'-'}, N, A, A, Lang::kAny, Act::kTool, kToolCrayon, false},
    {{'='}, A, Y, A, Lang::kAltLayout, Act::kTool, kToolCrayon, false},
    {{'='}, A, A, A, Lang::kAltLayout, Act::kTool, kToolEraser, false},
    {{'='}, A, A, A, Lang::kGerman, Act::kNothing, 0, false},
    {{'='}, Y, A, A, Lang::kAny, Act::kZoomIn, 0, true},
    {{'='}, N, A, A, Lang::kAny, Act::kTool, kToolEraser, false},
    {{'+'}, Y, Y, A, Lang::kAltLayout, Act::kZoomIn, 0, true},
    {{'+'}, A, A, A, Lang::kAltLayout, Act::kNothing, 0, false},
    {{'+'}, A, A, A, Lang::kAny, Act::kZoomIn, 0, true},
    {{kKeyCodePageUp}, A, A, A, Lang::kAny, Act::kZoomIn, 0, true},
    {{kKeyCodePageDown}, A, A, A, Lang::kAny, Act::kZoomOut, 0, true},
    {{'\''}, A, A, A, Lang::kGerman, Act::kTool, kToolEraser, false},
    {{'\''}, A, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{kSharpS}, A, A, A, Lang::kGerman, Act::kTool, kToolCrayon, false},
    {{kSharpS}, A, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{'^', '~'}, A, A, A, Lang::kAltLayout, Act::kTool, kToolEraser, false},
    {{'^', '~'}, A, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{'/', '?'}, A, A, A, Lang::kAny, Act::kHalfTurn, 0, false},
    {{'D'}, A, A, A, Lang::kAny, Act::kFit, 0, false},
    {{'H'}, A, A, A, Lang::kAny, Act::kFlipHorizontal, 0, false},
    {{'V'}, Y, A, A, Lang::kAny, Act::kPasteLayer, 0, false},
    {{'V'}, N, A, A, Lang::kAny, Act::kFlipVertical, 0, false},
    {{'C'}, Y, A, A, Lang::kAny, Act::kCopyLayer, 0, false},
    {{'C'}, N, A, A, Lang::kAny, Act::kToolHeadOption, 0, false},
    {{'E'}, Y, A, A, Lang::kAny, Act::kExport, 0, false},
    {{'F'}, A, A, A, Lang::kAny, Act::kStencilPicker, 0, false},
    {{'K'}, Y, A, A, Lang::kAny, Act::kTrail, 0, false},
    {{'N'}, Y, A, A, Lang::kAny, Act::kNew, 0, true},
    {{'O'}, Y, A, A, Lang::kAny, Act::kOpen, 0, true},
    {{'S'}, Y, A, A, Lang::kAny, Act::kSave, 0, true},
    {{'P'}, Y, A, A, Lang::kAny, Act::kPrint, 0, false},
    {{'T'}, Y, A, A, Lang::kAny, Act::kLoadTracing, 0, false},
    {{'T'}, N, A, A, Lang::kAny, Act::kToggleTracing, 0, false},
    {{'U'}, Y, A, A, Lang::kAny, Act::kUpdate, 0, false},
    {{'E', 'K', 'N', 'O', 'S', 'P', 'U'}, N, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{kKeyCodeLeft}, N, A, A, Lang::kAny, Act::kSizeDown, 0, false},
    {{kKeyCodeRight}, N, A, A, Lang::kAny, Act::kSizeUp, 0, false},
    {{kKeyCodeUp}, N, A, A, Lang::kAny, Act::kLevelUp, 0, true},
    {{kKeyCodeDown}, N, A, A, Lang::kAny, Act::kLevelDown, 0, true},
    {{kKeyCodeLeft, kKeyCodeRight, kKeyCodeUp, kKeyCodeDown}, Y, A, A, Lang::kAny, Act::kNothing, 0, false},
    {{kKeyCodeF1}, A, A, A, Lang::kAny, Act::kHelp, 0, false},
    // The window's defaults for these (maximise, 80% size, activity) stay off.
    {{kKeyCodeF1 + 6, kKeyCodeF1 + 7, kKeyCodeF1 + 10, kKeyCodeF12}, A, A, A, Lang::kAny, Act::kNothing, 0, false},
};

struct KeyState {
  int32_t key;         // letters in upper case, a control code as its letter
  bool control_code;   // the key came as a control code (Ctrl+letter)
  // Kept apart from control_code, because the quit row asks for the physical key and a control
  // code alone must not satisfy it.
  bool ctrl_held;
  bool shift;
  bool alt;
  uint32_t language;
};

KeyState ReadKey(int32_t key) {
  CAppBase* app = CAppBase::GetApp();
  // Without an application object all modifiers read as released.
  KeyState state{key, false, app && app->IsControlDown(), app && app->IsShiftDown(), app && app->IsAltDown(), 0};
  if (CGSBApp* gsb = CGSBApp::Get()) state.language = gsb->GetLanguageId();
  // Backspace, Tab and Return keep their codes; every other control code is Ctrl with its letter.
  if (key >= 1 && key <= 26 && key != 8 && key != 9 && key != 13) {
    state.key = 'A' + key - 1;
    state.control_code = true;
  } else if (key >= 'a' && key <= 'z') {
    state.key = key - 'a' + 'A';
  }
  return state;
}

// With kYes the value must be true, with kNo it must be false: kNo against a released Shift gives
// false == false and passes.
bool Meets(Need need, bool value) { return need == Need::kAny || (need == Need::kYes) == value; }

bool Matches(const KeyRow& row, const KeyState& state) {
  // Unused slots hold 0, so a key of 0 would be found in nearly every row; the second test rules
  // it out.
  if (std::find(std::begin(row.keys), std::end(row.keys), state.key) == std::end(row.keys) || state.key == 0) return false;
  const bool ctrl = state.ctrl_held || state.control_code;
  // The quit row needs Ctrl held and Alt released. Windows reports AltGr as Ctrl with Alt, so
  // typing @ with AltGr+Q on a German keyboard does not quit.
  if (row.ctrl == Need::kHeld ? !state.ctrl_held : !Meets(row.ctrl, ctrl)) return false;
  if (!Meets(row.shift, state.shift) || !Meets(row.alt, state.alt)) return false;
  switch (row.lang) {
    case Lang::kGerman: return state.language == kGermanKeys;
    case Lang::kAltLayout: return state.language == kAltLayoutKeys;
    default: return true;
  }
}

// The table is searched from the top, so narrow rows must stand before broad ones. Ctrl+Shift+Z
// finds the redo row first; if the plain Ctrl+Z row stood above it, that row would match too and
// redo would never be reached by this key. The same holds for the German and alternative layout
// rows above the general ones.
const KeyRow* FindRow(const KeyState& state) {
  for (const KeyRow& row : kKeyRows) {
    if (Matches(row, state)) return &row;
  }
  return nullptr;
}

}  // namespace

// A claimed key is marked by storing this object in taken. For a key without a row, taken stays
// untouched and the result is success, which lets the window go on with it.
gResult CGSBBackdrop::OnKeyDown(intptr_t* taken, int32_t key) {
  if (animation_mode_ != 0) {
    *taken = reinterpret_cast<intptr_t>(this);
    StopTrailAnimation();
    return kResultSuccess;
  }
  const KeyState state = ReadKey(key);
  const KeyRow* row = FindRow(state);
  if (!row) return kResultSuccess;
  *taken = reinterpret_cast<intptr_t>(this);
  // Shift makes the arrow keys ten times coarser, for the tool size as well as for the pressure
  // level.
  const float step = state.shift ? 0.1f : 0.01f;
  gResult result = kResultSuccess;
  switch (row->act) {
    case Act::kNothing: break;
    case Act::kShowPanes:
      // Escape is claimed in any case but brings panes back only after they were all hidden.
      if (hide_all_) ShowAllPanes();
      break;
    case Act::kTogglePanes: result = ToggleAllPanes(); break;
    case Act::kImport: ImportImage(0); break;
    case Act::kTabSlide: SlidePanesForTab(); break;
    case Act::kQuit: QuitApplication(); break;
    case Act::kAbout: ShowAbout(); break;
    case Act::kTool: SendToCore(MsgSelectTool, this, row->tool); break;
    case Act::kUndo: SendToCore(MsgUndo, this, 0); break;
    case Act::kRedo: SendToCore(MsgRedo, this, 0); break;
    case Act::kZoomOut: result = SendToCore(MsgZoomOut, this, 0); break;
    case Act::kZoomIn: result = SendToCore(MsgZoomIn, this, 0); break;
    case Act::kHalfTurn: SendToCore(MsgRotateHalfTurn, this, 0); break;
    case Act::kFit: SendToCore(MsgFitView, this, 0); break;
    case Act::kFlipHorizontal: HoldToFlip(MsgFlipHorizontal, kVirtualKeyH); break;
    case Act::kFlipVertical: HoldToFlip(MsgFlipVertical, kVirtualKeyV); break;
    case Act::kPasteLayer: SendToCore(MsgLayerAction2, nullptr, 0); break;
    case Act::kCopyLayer: {
      CLayerIndexRecord current;
      QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current));
      SendToCore(MsgLayerAction1, this, current.index);
      break;
    }
    case Act::kToolHeadOption: cursor_.SetToolHeadOption(cursor_.GetToolHeadOption() ? 0 : 1); break;
    case Act::kExport: ExportImage(); break;
    case Act::kStencilPicker: ToggleStencilPicker(); break;
    case Act::kTrail: StartTrailAnimation(); break;
    case Act::kNew: result = NewDocument(0); break;
    case Act::kOpen: result = OpenDocument(nullptr, 0); break;
    case Act::kSave: result = SaveDocument(0); break;
    case Act::kPrint:
      // The head overlay would otherwise stay drawn where the pointer was while the dialog is up.
      cursor_.UpdateCursor(nullptr);
      SendToCore(MsgPrint, this, 0);
      break;
    case Act::kLoadTracing: LoadTracingImage(); break;
    // The value 2 asks for a switch between shown and hidden, where LoadTracingImage sends 1 to
    // show the image.
    case Act::kToggleTracing: SendToCore(MsgTracingVisible, this, 2); break;
    case Act::kUpdate: ShowUpdatePane(); break;
    case Act::kSizeDown: StepToolSize(-step); break;
    case Act::kSizeUp: StepToolSize(step); break;
    case Act::kLevelUp: result = StepPressureLevel(step); break;
    case Act::kLevelDown: result = StepPressureLevel(-step); break;
    case Act::kHelp: OpenHelpDocument(); break;
  }
  // Most commands' failures stop here, so that a refused undo, for example, does not turn into a
  // failed key press. Rows with returned set let the result through, including the kResultHandled
  // of a save dialog the user cancelled.
  return row->returned ? result : kResultSuccess;
}

// Left and Right arrive here with a signed step. The present size is read from the core, stepped
// and sent back under the same message. If it cannot be read or is not finite, nothing is sent,
// since clamping would not remove a NaN.
gResult CGSBBackdrop::StepToolSize(float step) {
  float size = 0.0f;
  if (QueryCore(MsgToolSize, this, PointerToMessageData(&size)) != kResultSuccess || !std::isfinite(size))
    return kResultSuccess;
  // Sizes above 1 are legal: a step never cuts one down to 1.
  float stepped = std::clamp(size + step, 0.0f, std::max(1.0f, size));
  return SendToCore(MsgToolSize, this, PointerToMessageData(&stepped));
}

gResult CGSBBackdrop::StepPressureLevel(float step) {
  CToolSettingRecord record;
  // The identifier tells the core which setting is meant; the query fills in the value, and the
  // same record then carries the new one back.
  record.string_id = static_cast<int32_t>(kPressureLevelSetting);
  if (QueryCore(MsgToolSetting, this, PointerToMessageData(&record)) != kResultSuccess || !std::isfinite(record.value))
    return kResultSuccess;
  // Unlike the tool size, the pressure level has a fixed top: 0.97 plus 0.1 ends at 1.
  record.value = std::clamp(record.value + step, 0.0f, 1.0f);
  SendToCore(MsgToolSetting, this, PointerToMessageData(&record));
  // Sent after the new value is written, so that a receiver that reads the setting again gets the
  // stepped one. The result of this notice is what the key returns.
  return SendToCore(MsgToolSettingsChanged, nullptr, 0);
}

// Mirrors the view for as long as the key is down and does not return until it is released. The
// loop pumps messages, so key repeats arrive in OnKeyDown while this call is still running;
// flip_guard_ makes those nested calls return at once, for either flip key.
gResult CGSBBackdrop::HoldToFlip(uint32_t message, uint32_t virtual_key) {
  if (flip_guard_) return kResultSuccess;
  CAppBase* app = CAppBase::GetApp();
  // Cleared on every way out; the modal stack and the flag are restored below before that.
  gCValueGuard guard(&flip_guard_, 0);
  flip_guard_ = 1;
  int32_t before = 0;
  gResult result = QueryCore(message, this, PointerToMessageData(&before));
  if (result != kResultSuccess) return result;
  // The opposite of the present state is shown, so a view that was already flipped turns back to
  // normal while the key is held.
  int32_t flipped = before ? 0 : 1;
  result = SendToCore(message, this, PointerToMessageData(&flipped));
  if (result != kResultSuccess) return result;
  // Input goes nowhere else while the key is held.
  CWidget* picker = GetPane(CStartPane::kColourPicker) ? GetPane(CStartPane::kColourPicker)->GetWidget() : nullptr;
  CWidget* holder = picker ? picker : hidden_notice_;
  // A failed push does not stop the flip. The outcome is remembered so that PopModal removes only
  // an entry pushed here.
  const bool pushed = holder && PushModal(holder) == kResultSuccess;
  // Sent with 0 before the hold and with 1 after it. No return lies between the two, so each start
  // gets its end.
  SendToCore(MsgViewChanging, this, 0);
  // The loop also ends when the application is quitting or pumping fails, so it cannot wait
  // forever for a release that is no longer delivered. Without an application object it is skipped
  // and the view is restored immediately.
  while (app && app->IsKeyDown(virtual_key) && !app->IsQuitting()) {
    if (app->PumpMessages() != kResultSuccess) break;
  }
  if (pushed) PopModal();
  // The saved state is sent instead of another reversal, so the view ends as it began even if
  // something changed the flip during the hold.
  int32_t restored = before;
  result = SendToCore(message, this, PointerToMessageData(&restored));
  SendToCore(MsgViewChanging, this, 1);
  // Pumped while flip_guard_ is still set: repeats of the key left in the queue are swallowed here
  // and cannot start a second flip after the release.
  if (app) app->PumpMessages();
  return result;
}
