// The preferences file "Lumivor.prs": chunk records one after another, written as the main window
// closes and read once at start-up. A reader skips what it does not know; every length is
// checked against the bytes left before anything is read, so a damaged file applies the records
// before the damage and nothing else.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.h"
#include "app/app_strings.h"
#include "app/backbone.h"
#include "app/root_backdrop.h"
#include "foundation/chunk_writer.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_system.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists_app.h"
#include "platform/window_base.h"
#include "tools/tool_base.h"
#include "widgets/widget.h"

namespace {

// Saving and loading meet in one list of tagged records: WritePreferences fills the file
// SavePreferences opens, and ReadPreferences walks the one LoadPreferences opens, handing each
// record to ApplyPreference. A record is a 4-byte tag, an 8-byte length and the payload. Records
// take effect in file order, so the order of writing matters: the window state comes before the
// tool settings position, and the recent limit before the recent files. Changing a tag's number
// makes records already saved under the old one be skipped.
enum : uint32_t {
  kTagSounds = 0xFF003013,
  kTagPaneFades = 0xFF003094,
  kTagTool = 0xFF003004,
  kTagToolSettings = 0xFF003082,
  kTagColour = 0xFF00301B,
  kTagPaintValue = 0xFF00308E,
  kTagFullScreen = 0xFF003022,
  kTagMaximised = 0xFF003021,
  kTagPressureBias = 0xFF00301F,
  kTagPenCursor = 0xFF0030A0,
  kTagWheelMode = 0xFF003020,
  kTagToolHead = 0xFF003095,
  kTagAltCursor = 0xFF003202,
  kTagColourPickerOpen = 0xFF003096,
  kTagToolPickerOpen = 0xFF003097,
  kTagMenuBarOpen = 0xFF003099,
  kTagToolSettingsOpen = 0xFF00309A,
  kTagToolSettingsY = 0xFF00309E,
  kTagLayerStackOpen = 0xFF003305,
  kTagLayerStackBottom = 0xFF003306,
  kTagToolboxOpen = 0xFF003A00,
  kTagRecentLimit = 0xFF003900,
  kTagRecentFile = 0xFF003901,
  kTagBackground = 0xFF0030A1,
  kTagNewCanvasUnit = 0xFF003403,
  kTagStencilFile = 0xFF003700,
};

constexpr char16_t kFileName[] = u"Lumivor.prs";
constexpr int32_t kNormalWidth = 1024;
constexpr int32_t kNormalHeight = 768;

// The panes whose open state is kept, with their tags.
struct OpenRecord {
  CStartPane pane;
  uint32_t tag;
};
// WritePreferences and ApplyPreference both walk this table, so a row added here is saved and read
// back with no other change. ApplyPreference searches it before its switch, so a tag listed here
// never reaches a case there.
constexpr OpenRecord kOpenRecords[] = {
    {CStartPane::kColourPicker, kTagColourPickerOpen}, {CStartPane::kToolPicker, kTagToolPickerOpen},
    {CStartPane::kMenuBar, kTagMenuBarOpen},           {CStartPane::kToolSettings, kTagToolSettingsOpen},
    {CStartPane::kLayerStack, kTagLayerStackOpen},     {CStartPane::kToolbox, kTagToolboxOpen},
};

const gCString& PathBlanks() {
  static const gCString blanks(u"\t \n\r");
  return blanks;
}

// One record's payload, bounded by the chunk's end.
class Payload {
 public:
  Payload(gCStream* stream, int64_t end) : stream_(stream), end_(end) {}
  // Measured from the present position, so earlier reads use up the room: with the end at 40, a
  // 4-byte read passes at 36 and is refused at 37.
  bool Has(int64_t bytes) { return end_ - stream_->GetPosition() >= bytes; }
  bool Int(int32_t& value) { return Has(4) && stream_->ReadInt(value) == kResultSuccess; }
  bool UInt(uint32_t& value) { return Has(4) && stream_->ReadUInt(value) == kResultSuccess; }
  // NaN and infinity are refused after the read, so value may already hold one when this answers
  // false; use it only on true.
  bool Float(float& value) { return Has(4) && stream_->ReadFloat(value) == kResultSuccess && std::isfinite(value); }
  // A UTF-16 text of the whole payload, trimmed of blanks and line ends; an odd length is damage.
  bool Text(gCString& text) {
    const int64_t bytes = end_ - stream_->GetPosition();
    if (bytes < 0 || bytes % 2 != 0) return false;
    std::u16string units(static_cast<size_t>(bytes / 2), u'\0');
    for (char16_t& unit : units) {
      uint16_t value = 0;
      if (stream_->ReadUShort(value) != kResultSuccess) return false;
      unit = static_cast<char16_t>(value);
    }
    // A memory stream's text ends in a terminator.
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    gCString read;
    if (read.SetTextN(units.data(), static_cast<int32_t>(units.size())) != kResultSuccess) return false;
    text = read.Trimmed(PathBlanks());
    return true;
  }

 private:
  gCStream* stream_;
  int64_t end_;
};

}  // namespace

gResult CGSBBackdrop::GetPreferencesFile(gCFRef* file) {
  gCFolderRef folder;
  const gResult result = GetUserDataFolder(folder);
  if (result != kResultSuccess) return result;
  return file->SetFullPath(folder.GetPath().Concat(gCString(kFileName)));
}

// A non-finite bias becomes 0.5, because std::clamp would let NaN through; 1.7 becomes 1.0. The
// core is handed the member's address, so the member has to be set first.
void CGSBBackdrop::SetPressureCurveBias(float bias) {
  pressure_bias_ = std::isfinite(bias) ? std::clamp(bias, 0.0f, 1.0f) : 0.5f;
  SendToCore(MsgPressureBias, this, PointerToMessageData(&pressure_bias_));
}

// WritePreferences prefers these notes to the live window, so they must be taken while the window
// still has the state to keep. A later call replaces them; with no window the earlier notes stay.
void CGSBBackdrop::NoteWindowState() {
  CWindowBase* window = GetWindow();
  if (!window) return;
  noted_window_[0] = window->GetFullScreenState();
  noted_window_[1] = window->IsMaximised();
}

// A file that cannot be located or opened counts as success; only a failed write or a failed Close
// reaches the caller.
gResult CGSBBackdrop::SavePreferences() {
  gCFRef path;
  // Without the per-user folder there is nowhere to keep them: nothing is written.
  if (GetPreferencesFile(&path) != kResultSuccess) return kResultSuccess;
  gCFile file;
  if (file.Open(&path, gCFile::kAccessWrite) != kResultSuccess) return kResultSuccess;
  const gResult result = WritePreferences(&file);
  if (result != kResultSuccess) {
    // The previous file stays whole.
    file.Discard();
    return result;
  }
  return file.Close();
}

gResult CGSBBackdrop::WritePreferences(gCStream* stream) {
  gCChunkWriter out(stream);
  out.Int(kTagSounds, sounds_on_ ? 1 : 0).Int(kTagPaneFades, pane_fades_on_ ? 1 : 0);
  int32_t tool = 0;
  // The query fills tool and the next call stores it. This leans on the C++17 rule that the left
  // side of a chained call is evaluated before its arguments, so tool is read after the query and
  // not as the initial 0.
  out.Then([&] { return QueryCore(MsgGetToolId, this, PointerToMessageData(&tool)); }).Int(kTagTool, tool);
  CToolList* tools = nullptr;
  if (out.Ok() && QueryCore(MsgGetToolList, this, PointerToMessageData(&tools)) == kResultSuccess && tools) {
    for (int32_t i = 0; i < tools->GetCount() && out.Ok(); ++i) {
      CToolBase* each = (*tools)[i];
      if (!each) continue;
      int64_t field = 0;
      // Begin and End bracket a payload whose length is known only once the tool has written it.
      // WriteSettings writes straight to the stream, and its first 4 bytes must be the tool id, by
      // which ApplyPreference finds the tool again.
      out.Begin(kTagToolSettings, field).Then([&] { return each->WriteSettings(stream); }).End(field);
    }
  }
  uint32_t colour = 0;
  float paint_value = 0.0f;
  out.Then([&] { return QueryCore(MsgGetColour, this, PointerToMessageData(&colour)); })
      .UInt(kTagColour, colour | 0xFF000000u)
      .Then([&] { return QueryCore(MsgPaintValue, this, PointerToMessageData(&paint_value)); })
      .Float(kTagPaintValue, paint_value);
  if (!out.Ok()) return out.Result();

  CWindowBase* window = GetWindow();
  // A note of 0 or more wins, then the live window, then 0. A negative note counts as none taken,
  // so a note of 0 still beats a live window that answers 1.
  const int32_t full_screen = noted_window_[0] >= 0 ? noted_window_[0] : window ? window->GetFullScreenState() : 0;
  const int32_t maximised = noted_window_[1] >= 0 ? noted_window_[1] : window ? window->IsMaximised() : 0;
  float bias = pressure_bias_;
  QueryCore(MsgPressureBias, this, PointerToMessageData(&bias));
  int32_t pen_cursor = pen_cursor_option_;
  QueryCore(MsgTabletCursorMode, this, PointerToMessageData(&pen_cursor));
  out.Int(kTagFullScreen, full_screen).Int(kTagMaximised, maximised).Float(kTagPressureBias, bias).Int(kTagPenCursor, pen_cursor);
  if (auto* wheel = dynamic_cast<CColourWheelModes*>(GetPane(CStartPane::kColourPicker)))
    out.Int(kTagWheelMode, wheel->GetMode());
  out.Int(kTagToolHead, cursor_.GetToolHeadOption()).Int(kTagAltCursor, cursor_.GetAltPaintCursor());

  for (const OpenRecord& record : kOpenRecords) {
    // GetPane makes a start pane that is still waiting, so saving can create panes; one that
    // cannot be made gets no record.
    CBackdropPane* pane = GetPane(record.pane);
    if (!pane) continue;
    out.Int(record.tag, pane->IsOpen() ? 1 : 0);
    CWidget* widget = pane->GetWidget();
    if (record.pane == CStartPane::kToolSettings) {
      // Kept as a fraction of the backdrop's height so that it fits another window size: 300 of
      // 1200 is saved as 0.25 and comes back as 200 in a height of 800. The height test avoids a
      // division by zero.
      const float y = widget && GetHeight() > 0 ? static_cast<float>(widget->GetPosition().y) / static_cast<float>(GetHeight()) : 0.0f;
      out.Float(kTagToolSettingsY, y);
    }
    if (record.pane == CStartPane::kLayerStack) {
      if (auto* placement = dynamic_cast<CLayerStackPlacement*>(pane)) out.Int(kTagLayerStackBottom, placement->GetBottom());
    }
  }

  int32_t limit = 0;
  if (QueryCore(MsgRecentLimit, this, PointerToMessageData(&limit)) == kResultSuccess) out.Int(kTagRecentLimit, limit);
  int32_t count = 0;
  if (QueryCore(MsgGetRecentCount, this, PointerToMessageData(&count)) == kResultSuccess) {
    // Oldest first: adding each in turn at the front brings the list back in its order.
    for (int32_t i = count - 1; i >= 0 && out.Ok(); --i) {
      CRecentFileRecord record;
      record.index = i;
      if (QueryCore(MsgGetRecentFile, this, PointerToMessageData(&record)) != kResultSuccess) continue;
      const gCString path = record.text.Trimmed(PathBlanks());
      if (!path.IsEmpty()) out.String(kTagRecentFile, path);
    }
  }
  out.UInt(kTagBackground, GetBackgroundColour()).Int(kTagNewCanvasUnit, new_canvas_unit_);

  CArrayT<gCString> picker_paths;
  // Until the stencil picker has been made, the paths read at start-up are written back, so a
  // session that never opens it keeps them. picker_paths sits outside the if because paths may
  // point to it until the loop below ends.
  const CArrayT<gCString>* paths = &stored_stencil_paths_;
  if (auto* source = dynamic_cast<CStencilPathSource*>(GetLaterPane(CLaterPane::kStencilPicker))) {
    if (source->GetStencilPaths(&picker_paths) == kResultSuccess) paths = &picker_paths;
  }
  for (int32_t i = 0; i < paths->GetCount(); ++i) out.String(kTagStencilFile, (*paths)[i]);
  return out.Result();
}

// Answers kResultHandled when no file could be read, and success once reading has begun, however
// many records applied.
gResult CGSBBackdrop::LoadPreferences() {
  gCFRef path;
  if (GetPreferencesFile(&path) != kResultSuccess || !FileExists(path)) return kResultHandled;
  gCFile file;
  if (file.Open(&path, gCFile::kAccessRead) != kResultSuccess) return kResultHandled;
  return ReadPreferences(&file);
}

gResult CGSBBackdrop::ReadPreferences(gCStream* stream) {
  const int64_t length = stream->GetLength();
  for (;;) {
    const int64_t position = stream->GetPosition();
    if (position >= length) break;
    uint32_t tag = 0;
    const gResult read = stream->ReadUInt(tag);
    if (read != kResultSuccess) {
      if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(read, GetAppString(kPreferencesReadFailedText, 0));
      break;
    }
    int64_t size = 0;
    if (stream->ReadInt64(size) != kResultSuccess) break;
    const int64_t start = stream->GetPosition();
    // A length that leaves the file is damage: nothing from here on is trusted.
    if (size < 0 || size > length - start) break;
    // The answer is not used: the Seek below goes to the record's end whether the payload was read
    // whole, in part or not at all, which is how unknown tags are passed over.
    ApplyPreference(tag, stream, start + size);
    if (stream->Seek(start + size) != kResultSuccess) break;
  }
  return kResultSuccess;
}

// A stored 0 does not close a pane, it leaves it as it is. GetPane comes first, so a waiting pane
// is made either way.
void CGSBBackdrop::SetPaneOpenFromPreference(CStartPane which, int32_t open) {
  CBackdropPane* pane = GetPane(which);
  if (pane && open) pane->SetOpen(1, 0);
}

// True means the record was understood, even if its window or pane is missing and nothing changed;
// false covers a short payload, an unknown tag or tool settings that no tool takes.
bool CGSBBackdrop::ApplyPreference(uint32_t tag, gCStream* stream, int64_t end) {
  Payload payload(stream, end);
  int32_t value = 0;
  uint32_t word = 0;
  float number = 0.0f;
  gCString text;
  for (const OpenRecord& record : kOpenRecords) {
    if (record.tag != tag) continue;
    if (!payload.Int(value)) return false;
    SetPaneOpenFromPreference(record.pane, value);
    return true;
  }
  switch (tag) {
    case kTagSounds:
      if (!payload.Int(value)) return false;
      // Only an exact 1 switches sounds on, so 2 reads as off. The pane fades follow the same
      // rule, while the open records take any nonzero value.
      sounds_on_ = value == 1 ? 1 : 0;
      return true;
    case kTagPaneFades:
      if (!payload.Int(value)) return false;
      pane_fades_on_ = value == 1 ? 1 : 0;
      return true;
    case kTagTool:
      if (!payload.Int(value)) return false;
      start_tool_ = value;
      return true;
    case kTagToolSettings: {
      if (!payload.Int(value)) return false;
      CToolList* tools = nullptr;
      if (QueryCore(MsgGetToolList, this, PointerToMessageData(&tools)) != kResultSuccess || !tools) return false;
      for (int32_t i = 0; i < tools->GetCount(); ++i) {
        CToolBase* tool = (*tools)[i];
        if (!tool || tool->GetToolId() != value) continue;
        // The id was read only to find the tool. ReadSettings expects the payload from its start,
        // so the 4 bytes are given back.
        if (stream->Seek(stream->GetPosition() - 4) != kResultSuccess) return false;
        return tool->ReadSettings(stream, end) == kResultSuccess;
      }
      return false;
    }
    case kTagColour:
      if (!payload.UInt(word)) return false;
      SendToCore(MsgColourChanged, this, static_cast<int64_t>(word | 0xFF000000u));
      return true;
    case kTagPaintValue:
      return payload.Float(number);
    case kTagFullScreen:
      if (!payload.Int(value)) return false;
      if (CWindowBase* window = GetWindow()) window->SetFullScreenState(value);
      return true;
    case kTagMaximised:
      if (!payload.Int(value)) return false;
      if (CWindowBase* window = GetWindow()) {
        if (value) {
          window->SetPlacement(kPlaceMaximised | kPlaceResizable, -1.0f, -1.0f, -1.0f, -1.0f, 1);
        } else {
          window->SetPlacement(kPlaceCentreX | kPlaceCentreY | kPlaceResizable, static_cast<float>(kNormalWidth),
                               static_cast<float>(kNormalHeight), -1.0f, -1.0f, 1);
        }
      }
      return true;
    case kTagPressureBias:
      if (!payload.Float(number)) return false;
      SetPressureCurveBias(number);
      return true;
    case kTagPenCursor:
      if (!payload.Int(value)) return false;
      pen_cursor_option_ = value;
      SendToCore(MsgTabletCursorMode, this, PointerToMessageData(&pen_cursor_option_));
      return true;
    case kTagWheelMode:
      if (!payload.Int(value)) return false;
      if (auto* wheel = dynamic_cast<CColourWheelModes*>(GetPane(CStartPane::kColourPicker))) wheel->SetMode(value);
      return true;
    case kTagToolHead:
      if (!payload.Int(value)) return false;
      cursor_.SetToolHeadOption(value);
      return true;
    case kTagAltCursor:
      if (!payload.Int(value)) return false;
      cursor_.SetAltPaintCursor(value);
      return true;
    case kTagToolSettingsY: {
      if (!payload.Float(number)) return false;
      CBackdropPane* pane = GetPane(CStartPane::kToolSettings);
      CWidget* widget = pane ? pane->GetWidget() : nullptr;
      if (!widget) return true;
      const double y = std::nearbyint(static_cast<double>(GetHeight()) * number);
      // Held at 0 when the widget is taller than the backdrop, since std::clamp needs a low bound
      // no greater than its high one.
      const int32_t lowest = std::max(0, GetHeight() - widget->GetHeight());
      // Clamped while still a double, so a wild fraction cannot overflow the cast. With a height
      // of 800 and a widget of 300, 0.25 gives 200, while 0.9 gives 720 and is cut to 500.
      widget->SetPosition(widget->GetPosition().x, static_cast<int32_t>(std::clamp(y, 0.0, static_cast<double>(lowest))), 0);
      return true;
    }
    case kTagLayerStackBottom:
      if (!payload.Int(value)) return false;
      if (auto* placement = dynamic_cast<CLayerStackPlacement*>(GetPane(CStartPane::kLayerStack))) placement->SetBottom(value);
      return true;
    case kTagRecentLimit: {
      if (!payload.Int(value)) return false;
      int32_t limit = std::clamp(value, 0, kMaxRecentLimit);
      SendToCore(MsgRecentLimit, this, PointerToMessageData(&limit));
      return true;
    }
    case kTagRecentFile:
      if (!payload.Text(text)) return false;
      if (!text.IsEmpty()) SendToCore(MsgAddRecentFile, this, PointerToMessageData(&text));
      return true;
    case kTagBackground:
      if (!payload.UInt(word)) return false;
      SetBackgroundColour(word, 0);
      return true;
    case kTagNewCanvasUnit:
      if (!payload.Int(value)) return false;
      new_canvas_unit_ = value;
      return true;
    case kTagStencilFile:
      if (!payload.Text(text)) return false;
      // Appended without a check for duplicates, so reading the file a second time would double
      // the list.
      if (!text.IsEmpty()) stored_stencil_paths_.Append(text);
      return true;
    default:
      return false;
  }
}
