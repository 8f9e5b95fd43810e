/*
 * Builds the application object, loads its resource files, opens the main window and then drives
 * the program one heartbeat at a time. The constructor registers the object and sets default file
 * names; LoadResources later opens and indexes what those names give, so changed names must be set
 * before Init. OpenMainWindow joins a root backdrop to a new window, and RunTick then serves
 * cursor, sound, paints, the tick hook and window heartbeats in that order. The active, quit and
 * cursor members decide how far a tick goes and which pointer shows. Key, button, clipboard and
 * settings operations give fixed answers here for a derived class to override.
 */
#include "platform/app_base.h"

#include "foundation/files/file_system.h"
#include "foundation/files/file_types.h"
#include "foundation/math_tables.h"
#include "foundation/files/program_folders.h"
#include "foundation/resources/resource_file.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/startup_timeline.h"
#include "host/window_system.h"
#include "platform/window_base.h"
#include "platform/font_engine.h"

namespace {

// One pool, or pools 0 to 4 in order for kAllPools; null for any other pool number.
template <class FindFn>
gCResourceObject* FindInPools(const CResourcePool* pools, int32_t pool, FindFn find) {
  // kAllPools is -1, so it has to be told apart before the range test, which would refuse it. With
  // six pools, 5 searches the fonts, while 6 or -2 answers null.
  if (pool != CAppBase::kAllPools) {
    return pool >= 0 && pool < CAppBase::kPoolCount ? find(pools[pool]) : nullptr;
  }
  // The fonts' number serves as the end of the loop, which keeps that pool out. When two pools
  // hold a match, the lower number wins.
  for (int32_t i = 0; i < CAppBase::kPoolFonts; ++i) {
    if (gCResourceObject* found = find(pools[i])) return found;
  }
  return nullptr;
}

}  // namespace

CAppBase::CAppBase() {
  // Registered first, so that code called by the rest of the constructor can already reach the
  // object. The derived part does not exist yet: a virtual call made now runs this class's
  // version.
  app_ = this;
  SetApplicationServices(this);
  BuildSinCosTable();
  // Without the engine no text draws; that shows the first time a font loads.
  InitFontEngine();
  BuildGammaTables(1.0f);
  // A folder or name that cannot be stored stays empty: construction never fails.
  GetAppFolder(working_dir_);
  // Starts out equal to the working folder, and is empty too when that folder could not be read.
  support_dir_.Set(working_dir_);
  // These are defaults that the setters may replace. The font resource name is left empty here,
  // and LoadResources takes that as a request for the system resource file.
  resource_folder_name_.SetText(u"Resources");
  system_resource_name_.SetText(u"system.vrf");
  string_table_name_.SetText(u"system.vsf");
}

// Runs from the destructor, after the sound playbacks are gone and while the members still exist.
// The sources go first, because they point at the files and indexes of this object.
void CAppBase::Teardown() {
  // Loads go nowhere once the files are about to close.
  SetSystemResourceSource({});
  SetFontResourceSource({});
  // Pools are emptied from 0 to 5, so the fonts go last but still ahead of the engine that
  // DoneFontEngine ends.
  for (CResourcePool& pool : pools_) pool.DeleteAll();
  DoneFontEngine();
  string_table_.Clear();
  system_resource_index_.Clear();
  font_resource_index_.Clear();
  FreeFileTypeRegistry();
  // Each registration is withdrawn only if it still names this object; one that has since been
  // made for another object stays.
  if (app_ == this) app_ = nullptr;
  if (GetApplicationServices() == this) SetApplicationServices(nullptr);
}

// For the name "system.vrf" and the default folder this gives "Resources:system.vrf". If either
// append fails, the answer is empty instead of a path cut short.
gCString CAppBase::ResourcePath(const gCString& name) const {
  gCString path(resource_folder_name_);
  if (path.AppendChar(u':') != kResultSuccess || path.Append(name) != kResultSuccess) return gCString(u"");
  return path;
}

// Asks for both a good result and an open file. The caller gets only a bool, so the cause of a
// failure ends here.
bool CAppBase::OpenResource(const gCString& name, gCFile& file) const {
  return OpenRelativeFile(file, ResourcePath(name), gCFile::kAccessRead) == kResultSuccess && file.IsOpen();
}

// The file type registry comes before the first open, and a failure stops the sequence where it
// is. Sources that were already set then stay set until Teardown.
gResult CAppBase::LoadResources() {
  gResult result = BuildFileTypeRegistry();
  if (result != kResultSuccess) return result;

  if (!OpenResource(system_resource_name_, system_resource_file_)) return kResultResourceNotFound;
  result = system_resource_index_.Build(&system_resource_file_);
  if (result != kResultSuccess) return result;
  // The source gets pointers to the members, not copies, and only once the index is complete, so
  // that no load meets a half-built one.
  SetSystemResourceSource({&system_resource_file_, &system_resource_index_});

  const gCString table = ResourcePath(string_table_name_);
  // A missing table is skipped, but one that is present and cannot be merged fails the start.
  if (RelativeFileExists(table, 0)) {
    result = string_table_.MergeFile(table);
    if (result != kResultSuccess) return result;
  }

  // Filled in this late, the default follows a system resource name that was changed after
  // construction.
  if (font_resource_name_.IsEmpty()) font_resource_name_.Set(system_resource_name_);
  // Fonts may come from the system resource file alone.
  if (!OpenResource(font_resource_name_, font_resource_file_)) return kResultSuccess;
  // Past this point the file did open, so a font index that cannot be built is an error, unlike an
  // absent file.
  result = font_resource_index_.Build(&font_resource_file_);
  if (result != kResultSuccess) return result;
  SetFontResourceSource({&font_resource_file_, &font_resource_index_});
  return kResultSuccess;
}

// The first three steps run on every tick, even while inactive or quitting. The answer is
// kResultSuccess when quitting and kResultHandled when inactive, so a caller can tell these two
// states apart only by asking IsQuitting.
gResult CAppBase::RunTick() {
  UpdateCursorWidget();
  ++tick_count_;
  audio_manager_.OnTick(tick_count_);
  // Taken once: windows made during the tick wait for the next one. Windows that go during it
  // shorten the list, so every pass checks the live count as well.
  const int32_t count = GetWindowCount();
  // Paints come before the quit and active tests, so an inactive application still redraws its
  // windows.
  if (IsPaintPending() && GetMainWindow()) {
    for (int32_t i = 0; i < count && i < GetWindowCount(); ++i) GetWindowAt(i)->Paint();
    host::NoteStartupStage("first frame painted");
  }
  if (quit_) return kResultSuccess;
  if (!active_) return kResultHandled;
  const gResult result = OnTickHook();
  if (result != kResultSuccess) return result;
  // Asked again because the hook may have closed the main window; without one no window gets a
  // heartbeat.
  if (!GetMainWindow()) return kResultSuccess;
  for (int32_t i = 0; i < count && i < GetWindowCount(); ++i) {
    const gResult beat = GetWindowAt(i)->Heartbeat();
    // A non-zero answer goes straight to the caller, and the windows after this one miss their
    // heartbeat for this tick.
    if (beat != kResultSuccess) return beat;
  }
  return kResultSuccess;
}

// The null window stands for any window, and naming kWmPaint as both ends of the range leaves out
// every other message.
int32_t CAppBase::PaintQueued() {
  host::Message message;
  return host::GetMessageQueue().Peek(message, nullptr, host::kWmPaint, host::kWmPaint, false) ? 1 : 0;
}

gResult CAppBase::OpenMainWindow(CWindowContent* backdrop, const char* title, int32_t windowed,
                                 const CWindowShape& shape) {
  // Nothing has touched the backdrop yet, so on this failure it still belongs to the caller.
  CWindowBase* window = NewMainWindow();
  if (!window) return kResultOutOfMemory;
  // The window procedure hands every message to the main window, from the first one on.
  main_window_ = window;
  if (!windowed) window->SetFullScreenState(1);
  gCString name;
  if (title) {
    name.SetAscii(title);
  } else {
    name.Set(backdrop->GetName());
  }
  // The backdrop goes in before the native window is made, so MainBackdrop can already answer it
  // for messages that arrive during creation.
  window->SetBackdrop(backdrop, 1);
  const int32_t created =
      shape.sized ? window->CreateWin(static_cast<int32_t>(shape.width), static_cast<int32_t>(shape.height), name,
                                      shape.icon_id)
                  : window->Create(shape.settings, shape.width, shape.height, shape.x, shape.y, name, shape.icon_id);
  // A window that was not created has deleted itself, and the backdrop with it.
  if (!created) return kResultGenericFailure;
  host::NoteStartupStage("main window made");
  // Attaching waits for the native window. Refresh is enabled only after a successful attach and
  // before the window is shown.
  gResult result = backdrop->OnAttach();
  host::NoteStartupStage("panes built");
  if (result == kResultSuccess) {
    backdrop->EnableRefresh();
    result = window->Show(1);
    host::NoteStartupStage("main window shown");
  }
  if (result != kResultSuccess) window->SetBackdrop(nullptr, 0);
  return result;
}

CPoint CAppBase::PointerPosition() {
  const host::Point point = host::GetWindowSystem().GetPointerPosition();
  return CPoint(point.x, point.y);
}

gCResourceObject* CAppBase::FindResourceByName(int32_t pool, const gCString& name) const {
  return FindInPools(pools_, pool, [&](const CResourcePool& p) { return p.FindByName(name); });
}

gCResourceObject* CAppBase::FindResourceById(int32_t pool, int32_t id) const {
  return FindInPools(pools_, pool, [id](const CResourcePool& p) { return p.FindById(id); });
}

// kAllPools is refused here too, since an object needs one definite pool. An object refused for
// its pool number remains with the caller.
gResult CAppBase::AddResource(int32_t pool, gCResourceObject* object) {
  if (pool < 0 || pool >= kPoolCount) return kResultBadParameter;
  return pools_[pool].Add(object);
}

gCString& CAppBase::GetString(gCString& text, uint32_t id, int32_t variant) const {
  text = string_table_.GetText(id, variant);
  return text;
}

// --- The virtual operations that the platform layer and the application override.

gResult CAppBase::Init() { return LoadResources(); }

gResult CAppBase::Start(const gCString&) { return kResultSuccess; }

gResult CAppBase::InitPenInput() { return kResultSuccess; }

gResult CAppBase::Exit() { return kResultSuccess; }

int32_t CAppBase::IsQuitting() { return quit_; }

void CAppBase::Quit() { quit_ = 1; }

gResult CAppBase::CanClose() { return kResultHandled; }

int32_t CAppBase::GetAppCode() { return app_code_; }

void CAppBase::SetAppCode(int32_t code) { app_code_ = code; }

gResult CAppBase::OnTick() { return RunTick(); }

// Goes through the virtual OnTick, so an override takes part. A kResultHandled from the hook or a
// heartbeat is turned into success as well, not just the inactive answer.
gResult CAppBase::TickOnce() {
  const gResult result = OnTick();
  return result == kResultHandled ? kResultSuccess : result;
}

gResult CAppBase::OnTickHook() { return kResultSuccess; }

void CAppBase::Activate() { active_ = 1; }

void CAppBase::Deactivate() { active_ = 0; }

int32_t CAppBase::IsActive() const { return active_; }

int32_t CAppBase::IsPaintPending() { return PaintQueued(); }

void CAppBase::HideAllCursors() {
  HideSystemCursor();
  HideCursorWidget();
}

void CAppBase::HideSystemCursor() {
  host::GetWindowSystem().SetCursorVisible(false);
  system_cursor_shown_ = 0;
}

void CAppBase::ShowSystemCursor() {
  HideCursorWidget();
  host::GetWindowSystem().SetCursorVisible(true);
  system_cursor_shown_ = 1;
}

int32_t CAppBase::IsSystemCursorShown() const { return system_cursor_shown_; }

void CAppBase::HideCursorWidget() {
  if (CWindowContent* backdrop = MainBackdrop()) backdrop->HideCursor();
}

// Leaves before hiding anything when there is no backdrop; otherwise the system cursor would
// vanish with no widget to replace it.
void CAppBase::ShowCursorWidget() {
  CWindowContent* backdrop = MainBackdrop();
  if (!backdrop) return;
  HideSystemCursor();
  backdrop->ShowCursor();
}

int32_t CAppBase::IsCursorWidgetShown() {
  CWindowContent* backdrop = MainBackdrop();
  return backdrop && backdrop->IsCursorShown() && !system_cursor_shown_ ? 1 : 0;
}

void CAppBase::UpdateCursorWidget() {
  CWindowContent* backdrop = MainBackdrop();
  if (cursor_tracking_ && backdrop) backdrop->UpdateCursorPosition();
}

void CAppBase::DisableCursorTracking() { cursor_tracking_ = 0; }

void CAppBase::EnableCursorTracking() { cursor_tracking_ = 1; }

// The widget's state must be read before ShowSystemCursor, which hides the widget. With the widget
// showing, the saved pair is system 0 and widget 1, and RestoreCursorState then brings the widget
// back.
void CAppBase::SaveCursorState() {
  if (cursor_state_saved_) return;
  saved_system_cursor_ = system_cursor_shown_;
  saved_cursor_widget_ = IsCursorWidgetShown();
  cursor_state_saved_ = 1;
  if (!saved_system_cursor_) ShowSystemCursor();
}

void CAppBase::RestoreCursorState() {
  if (!cursor_state_saved_) return;
  cursor_state_saved_ = 0;
  if (saved_system_cursor_) {
    ShowSystemCursor();
  } else if (saved_cursor_widget_) {
    ShowCursorWidget();
  }
}

// The backdrop is looked up after the handlers have run, because one of them may have closed the
// main window.
gResult CAppBase::SendAppMessage(uint32_t code, gCCmdTarget* sender, int64_t data) {
  gResult result = HandleNotification(code, sender, data);
  if (result == kResultSuccess) result = BroadcastToListeners(code, sender, data);
  CWindowContent* backdrop = MainBackdrop();
  if (result == kResultSuccess && backdrop) result = backdrop->DispatchMessageEvent(code, sender, data);
  return result;
}

gResult CAppBase::AddListener(gCCmdTarget* target) { return hub_.AddListener(target); }

void CAppBase::RemoveListener(gCCmdTarget* target) { hub_.RemoveListener(target); }

gResult CAppBase::BroadcastToListeners(uint32_t code, gCCmdTarget* sender, int64_t data) {
  return hub_.HandleNotification(code, sender, data);
}

gResult CAppBase::CreateMainWindow(CWindowContent* backdrop, int32_t icon_id, int32_t settings, float width,
                                   float height, float x, float y, const char* title, int32_t windowed) {
  return OpenMainWindow(backdrop, title, windowed, {0, settings, width, height, x, y, icon_id});
}

gResult CAppBase::CreateMainWindowSized(CWindowContent* backdrop, int32_t icon_id, int32_t width, int32_t height,
                                        const char* title, int32_t windowed) {
  CWindowShape shape{1, 0, static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f, icon_id};
  // Only 0 by 0 takes the layout size; 0 by 300 is passed on as it stands.
  if (width == 0 && height == 0) {
    const CPoint size = backdrop->GetLayoutSize();
    shape.width = static_cast<float>(size.x);
    shape.height = static_cast<float>(size.y);
  }
  return OpenMainWindow(backdrop, title, windowed, shape);
}

// With this answer OpenMainWindow ends in kResultOutOfMemory, so a derived class has to override
// it before a main window can be made.
CWindowBase* CAppBase::NewMainWindow() { return nullptr; }

gResult CAppBase::OpenFiles(CArrayT<gCString>) { return kResultSuccess; }

gResult CAppBase::ShowMessageBox(gResult, const gCString&) { return kResultSuccess; }

gResult CAppBase::EmergencySave(int32_t) { return kResultSuccess; }

void CAppBase::AfterMainLoop() {}

gResult CAppBase::PumpMessages() { return kResultSuccess; }

gResult CAppBase::MainLoop() { return kResultSuccess; }

void CAppBase::CreateInstanceMutex(const gCString&) {}

gResult CAppBase::MinimizeMainWindow() { return kResultSuccess; }

gResult CAppBase::RestoreMainWindow() { return kResultSuccess; }

int32_t CAppBase::IsPrimaryButtonDown() { return 0; }

int32_t CAppBase::IsSecondaryButtonDown() { return 0; }

int32_t CAppBase::IsMiddleButtonDown() { return 0; }

int32_t CAppBase::IsPrimaryButtonHeld() { return 0; }

int32_t CAppBase::IsSecondaryButtonHeld() { return 0; }

int32_t CAppBase::IsMiddleButtonHeld() { return 0; }

int32_t CAppBase::IsAnyButtonDown() { return 0; }

int32_t CAppBase::IsAnyButtonHeld() { return 0; }

int32_t CAppBase::IsButtonMessagePending() { return 0; }

int32_t CAppBase::IsKeyDown(uint32_t) { return 0; }

int32_t CAppBase::IsShiftDown() { return 0; }

int32_t CAppBase::IsControlDown() { return 0; }

int32_t CAppBase::IsAltDown() { return 0; }

int32_t CAppBase::IsAppsKeyDown() { return 0; }

CPoint CAppBase::GetMousePosition() { return PointerPosition(); }

gResult CAppBase::SetMousePosition(int32_t, int32_t) { return kResultSuccess; }

gResult CAppBase::PutClipboardImage(CImage*) { return kResultCreateObject; }

gResult CAppBase::PutClipboardText(const gCString&) { return kResultCreateObject; }

gResult CAppBase::GetClipboardImage(CImage*) { return kResultHandled; }

gResult CAppBase::GetClipboardText(gCString&) { return kResultHandled; }

// This and the other settings readers below leave the output value as it was, so callers must
// check the result before using it.
gResult CAppBase::GetMachineString(const gCString&, const gCString&, gCString&) { return kResultPreference; }

gResult CAppBase::GetMachineDword(const gCString&, const gCString&, uint32_t*) { return kResultPreference; }

gResult CAppBase::SetMachineString(const gCString&, const gCString&, const gCString&) { return kResultPreference; }

gResult CAppBase::SetMachineDword(const gCString&, const gCString&, uint32_t) { return kResultPreference; }

gResult CAppBase::GetUserString(const gCString&, const gCString&, gCString&) { return kResultPreference; }

gResult CAppBase::GetUserDword(const gCString&, const gCString&, uint32_t*) { return kResultPreference; }

gResult CAppBase::SetUserString(const gCString&, const gCString&, const gCString&) { return kResultPreference; }

gResult CAppBase::SetUserDword(const gCString&, const gCString&, uint32_t) { return kResultPreference; }

// kAllPools must not be passed: as an index, -1 lies in front of the array.
CResourcePool& CAppBase::GetResourcePool(int32_t pool) { return pools_[pool]; }

gCStringTable& CAppBase::GetStringTable() { return string_table_; }
