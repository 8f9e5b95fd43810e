#include "platform/app_base.h"

#include "foundation/file_system.h"
#include "foundation/file_types.h"
#include "foundation/math_tables.h"
#include "foundation/program_folders.h"
#include "foundation/resource_file.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/window_system.h"
#include "platform/window_base.h"
#include "platform/font_engine.h"

namespace {

// One pool, or pools 0 to 4 in order for kAllPools; null for any other pool number.
template <class FindFn>
gCResourceObject* FindInPools(const CResourcePool* pools, int32_t pool, FindFn find) {
  if (pool != CAppBase::kAllPools) {
    return pool >= 0 && pool < CAppBase::kPoolCount ? find(pools[pool]) : nullptr;
  }
  for (int32_t i = 0; i < CAppBase::kPoolFonts; ++i) {
    if (gCResourceObject* found = find(pools[i])) return found;
  }
  return nullptr;
}

}  // namespace

CAppBase::CAppBase() {
  app_ = this;
  SetApplicationServices(this);
  BuildSinCosTable();
  // Without the engine no text draws; that shows the first time a font loads.
  InitFontEngine();
  BuildGammaTables(1.0f);
  // A folder or name that cannot be stored stays empty: construction never fails.
  GetAppFolder(working_dir_);
  support_dir_.Set(working_dir_);
  resource_folder_name_.SetText(u"Resources");
  system_resource_name_.SetText(u"system.vrf");
  string_table_name_.SetText(u"system.vsf");
}

void CAppBase::Teardown() {
  // Loads go nowhere once the files are about to close.
  SetSystemResourceSource({});
  SetFontResourceSource({});
  for (CResourcePool& pool : pools_) pool.DeleteAll();
  DoneFontEngine();
  string_table_.Clear();
  system_resource_index_.Clear();
  font_resource_index_.Clear();
  FreeFileTypeRegistry();
  if (app_ == this) app_ = nullptr;
  if (GetApplicationServices() == this) SetApplicationServices(nullptr);
}

gCString CAppBase::ResourcePath(const gCString& name) const {
  gCString path(resource_folder_name_);
  if (path.AppendChar(u':') != kResultSuccess || path.Append(name) != kResultSuccess) return gCString(u"");
  return path;
}

bool CAppBase::OpenResource(const gCString& name, gCFile& file) const {
  return OpenRelativeFile(file, ResourcePath(name), gCFile::kAccessRead) == kResultSuccess && file.IsOpen();
}

gResult CAppBase::LoadResources() {
  gResult result = BuildFileTypeRegistry();
  if (result != kResultSuccess) return result;

  if (!OpenResource(system_resource_name_, system_resource_file_)) return kResultResourceNotFound;
  result = system_resource_index_.Build(&system_resource_file_);
  if (result != kResultSuccess) return result;
  SetSystemResourceSource({&system_resource_file_, &system_resource_index_});

  const gCString table = ResourcePath(string_table_name_);
  if (RelativeFileExists(table, 0)) {
    result = string_table_.MergeFile(table);
    if (result != kResultSuccess) return result;
  }

  if (font_resource_name_.IsEmpty()) font_resource_name_.Set(system_resource_name_);
  // Fonts may come from the system resource file alone.
  if (!OpenResource(font_resource_name_, font_resource_file_)) return kResultSuccess;
  result = font_resource_index_.Build(&font_resource_file_);
  if (result != kResultSuccess) return result;
  SetFontResourceSource({&font_resource_file_, &font_resource_index_});
  return kResultSuccess;
}

gResult CAppBase::RunTick() {
  UpdateCursorWidget();
  ++tick_count_;
  // Taken once: windows made during the tick wait for the next one. Windows that go during it
  // shorten the list, so every pass checks the live count as well.
  const int32_t count = GetWindowCount();
  if (IsPaintPending() && GetMainWindow()) {
    for (int32_t i = 0; i < count && i < GetWindowCount(); ++i) GetWindowAt(i)->Paint();
  }
  if (quit_) return kResultSuccess;
  if (!active_) return kResultHandled;
  const gResult result = OnTickHook();
  if (result != kResultSuccess) return result;
  if (!GetMainWindow()) return kResultSuccess;
  for (int32_t i = 0; i < count && i < GetWindowCount(); ++i) {
    const gResult beat = GetWindowAt(i)->Heartbeat();
    if (beat != kResultSuccess) return beat;
  }
  return kResultSuccess;
}

int32_t CAppBase::PaintQueued() {
  host::Message message;
  return host::GetMessageQueue().Peek(message, nullptr, host::kWmPaint, host::kWmPaint, false) ? 1 : 0;
}

gResult CAppBase::OpenMainWindow(CWindowContent* backdrop, const char* title, int32_t windowed,
                                 const CWindowShape& shape) {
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
  window->SetBackdrop(backdrop, 1);
  const int32_t created =
      shape.sized ? window->CreateWin(static_cast<int32_t>(shape.width), static_cast<int32_t>(shape.height), name,
                                      shape.icon_id)
                  : window->Create(shape.settings, shape.width, shape.height, shape.x, shape.y, name, shape.icon_id);
  // A window that was not created has deleted itself, and the backdrop with it.
  if (!created) return kResultGenericFailure;
  gResult result = backdrop->OnAttach();
  if (result == kResultSuccess) {
    backdrop->EnableRefresh();
    result = window->Show(1);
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

gResult CAppBase::AddResource(int32_t pool, gCResourceObject* object) {
  if (pool < 0 || pool >= kPoolCount) return kResultBadParameter;
  return pools_[pool].Add(object);
}

gCString& CAppBase::GetString(gCString& text, uint32_t id, int32_t variant) const {
  text = string_table_.GetText(id, variant);
  return text;
}
