#include "app/app.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_strings.h"
#include "app/backbone.h"
#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/files/file.h"
#include "foundation/files/file_system.h"
#include "foundation/keep_ticking.h"
#include "foundation/modal_guards.h"
#include "foundation/resources/string_table.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/startup_timeline.h"
#include "imaging/codecs/codecs.h"
#include "platform/win_window.h"
#include "widgets/font_engine.h"
#include "widgets/image_widget.h"
#include "widgets/splash_screen.h"

namespace {

const gCString kBlanks(u"\t \n\r");

// The resource folder's file, as "Resources:name".
gCString ResourceFile(const gCString& name) { return ConcatWide(u"Resources:", name); }

std::string Utf8Path(const gCString& path) {
  std::string text(static_cast<size_t>(path.GetUtf8Length()) + 1, '\0');
  path.CopyUtf8To(text.data(), static_cast<int32_t>(text.size()));
  text.resize(text.size() - 1);
  return text;
}

// Moves a restart file that does not open beside itself under the first free name of
// LMRestart.damaged.ptg, LMRestart.damaged-2.ptg and so on: an earlier one is never replaced (a
// hard link takes a name only when it is free; where the file system has none, a rename to a name
// not there). The name it went to, or empty when it stays where it is.
std::string KeepDamagedRestartFile(const std::string& path, const std::string& folder) {
  constexpr int32_t kNames = 100;
  for (int32_t n = 1; n <= kNames; ++n) {
    const std::string name = folder + (n == 1 ? Utf8Path(gCString(CGSBApp::kDamagedRestartFileName))
                                              : "LMRestart.damaged-" + std::to_string(n) + ".ptg");
    if (link(path.c_str(), name.c_str()) == 0) {
      // Both names hold it now; when the first cannot go, the damaged name does, so that one
      // file stays, under its first name.
      if (unlink(path.c_str()) == 0) return name;
      unlink(name.c_str());
      return std::string();
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) return std::string();
    if (access(name.c_str(), F_OK) == 0) continue;
    return std::rename(path.c_str(), name.c_str()) == 0 ? name : std::string();
  }
  return std::string();
}

bool EndsWith(const gCString& text, const char16_t* tail) {
  const gCString end(tail);
  return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()).IsEqual(end);
}

}  // namespace

gCString TrimCommandLine(const gCString& line) {
  return line.Trimmed(kBlanks).Trimmed(gCString(u"\"")).Trimmed(kBlanks);
}

const char16_t* LanguageWordFor(int32_t user_language) {
  switch (user_language) {
    case 0: return u"ENGLISH";
    case 1: return u"FRENCH";
    case 2: return u"GERMAN";
    default: return u"";
  }
}

CGSBApp::CGSBApp() {
  // The picture codecs, before Init builds the file-type registry's lists from them.
  InstallImageCodecs();
  SetAppCode(kAppCode);
  SetResourceFolderName(gCString(u"Resources"));
}

CGSBApp::~CGSBApp() {
  if (gCCmdTarget::GetCoreTarget() == backbone_) gCCmdTarget::SetCoreTarget(nullptr);
  delete backbone_;
  backbone_ = nullptr;
}

CGSBApp* CGSBApp::Get() { return dynamic_cast<CGSBApp*>(CAppBase::GetApp()); }

CGSBBackbone* CGSBApp::NewBackbone() { return new CGSBBackbone(); }

CGSBBackdrop* CGSBApp::NewBackdrop() { return new CGSBBackdrop(); }

// ---- Init.

void CGSBApp::ChooseLanguage() {
  // A program that named a string table of its own (a test gallery) keeps it.
  if (!GetStringTableName().IsEqual(gCString(u"system.vsf"))) return;
  gCStringTable defaults;
  const gCString default_table = ResourceFile(gCString(u"system.vsf"));
  if (!RelativeFileExists(default_table, 0) || defaults.LoadFile(default_table, 1) != kResultSuccess) return;
  const gCString file_name = defaults.GetText(kLanguageFileText, 0);
  const gCString folder_name = defaults.GetText(kAppFolderNameText, 0);
  if (IsMissingText(file_name.GetText()) || IsMissingText(folder_name.GetText())) return;
  gCFolderRef folder;
  if (GetAppDataFolder(folder) != kResultSuccess || folder.AppendFolder(gCString(u"Oriskel")) != kResultSuccess ||
      folder.AppendFolder(folder_name) != kResultSuccess || !FolderExists(folder))
    return;
  gCFRef language_file(folder.GetPath().Concat(file_name));

  if (!FileExists(language_file)) {
    const gCString word(LanguageWordFor(GetUserLanguage()));
    if (!word.IsEmpty()) {
      gCFile file;
      gResult result = file.OpenOrCreate(&language_file, gCFile::kAccessWrite);
      if (result == kResultSuccess) {
        result = file.WriteBOM();
        if (result == kResultSuccess) result = file.WriteWideText(word, 1);
        file.Close();
        if (result != kResultSuccess) DeleteRefFile(language_file);
      }
    }
  }

  gCFile file;
  if (file.Open(&language_file, gCFile::kAccessRead) != kResultSuccess) return;
  gCString line;
  const gResult read = file.ReadWideLine(line);
  file.Close();
  if (read != kResultSuccess) return;
  line = line.Trimmed(kBlanks);
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    const uint32_t id = kFirstLanguageText + static_cast<uint32_t>(i);
    if (!defaults.GetText(id, 0).IsEqual(line)) continue;
    SetStringTableName(gCString(id == kFrenchLanguageText   ? u"system_FR.vsf"
                                : id == kGermanLanguageText ? u"system_DE.vsf"
                                                            : u"system.vsf"));
    return;
  }
}

gResult CGSBApp::LoadFontFile() {
  const gCString name = GetStringTable().GetText(kFontFileText, 0);
  if (IsMissingText(name.GetText())) return kResultSuccess;
  return LoadStartupFont(gCFRelative(name, 0));
}

gResult CGSBApp::Init() {
  ChooseLanguage();
  host::NoteStartupStage("language chosen");
  const gResult result = CApp::Init();
  if (result != kResultSuccess) return result;
  host::NoteStartupStage("resources opened");
  const gResult font = LoadFontFile();
  host::NoteStartupStage("font loaded");
  return font;
}

// ---- Start.

bool CGSBApp::GetRestartFile(gCFRef& file) {
  gCFolderRef folder;
  if (GetUserDataFolder(folder) != kResultSuccess) return false;
  return file.SetFullPath(folder.GetPath().Concat(gCString(kRestartFileName))) == kResultSuccess;
}

gResult CGSBApp::ShowSplash(const gCString& app_name) {
  const gCString splash_file = ResourceFile(splash_resource_name_);
  gCFRelative path(splash_file, 0);
  if (!path.Exists()) return kResultResourceNotFound;
  gCFile file;
  const gResult result = file.Open(&path, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  CImWidget* content = CImWidget::NewFromResId(kSplashWidgetId, &file, nullptr);
  file.Close();
  if (!content) return kResultResourceNotFound;
  content->SetVisible(1, 0);
  splash_ = CreateSplashScreen(content, app_name.GetAscii(), nullptr, 0, 1);
  if (splash_) {
    splash_->Show(1);
    splash_started_ = host::GetClock().Milliseconds();
    // The splash closes on a tick: ticks must come until then.
    KeepTickingUntil(splash_started_ + kSplashMilliseconds + 50);
  }
  return kResultSuccess;
}

int32_t CGSBApp::IsSplashShown() const { return splash_ && GetSplashWindow() ? 1 : 0; }

void CGSBApp::CloseSplash() {
  if (IsSplashShown()) splash_->Close();
  splash_ = nullptr;
}

gResult CGSBApp::Start(const gCString& command_line) {
  gCString line = TrimCommandLine(command_line);
  bool restart = false;
  if (line.IsEqual(gCString(u"-rm"))) {
    gCFRef file;
    if (GetRestartFile(file)) {
      line = file.GetPath();
      restart = true;
    }
  }

  const gCString table_language = GetStringTable().GetText(kTableLanguageText, 0);
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    const uint32_t id = kFirstLanguageText + static_cast<uint32_t>(i);
    const gCString word = GetStringTable().GetText(id, 0);
    if (!IsMissingText(word.GetText()) && !IsMissingText(table_language.GetText()) && word.IsEqual(table_language))
      language_id_ = id;
  }

  CGSBBackdrop* backdrop = NewBackdrop();
  if (!backdrop) {
    ShowMessage(kResultCreateObject, gCString(u"Error creating the Backdrop."));
    return kResultCreateObject;
  }
  gResult result = backdrop->LoadFromResName(gCString(u"Lumivor"), nullptr, nullptr);
  if (result != kResultSuccess) {
    ShowMessage(result, gCString(u"Error getting Lumivor Backdrop from resources."));
    delete backdrop;
    return result;
  }
  host::NoteStartupStage("backdrop loaded");
  backbone_ = NewBackbone();
  if (!backbone_) {
    delete backdrop;
    return kResultCreateObject;
  }
  gCCmdTarget::SetCoreTarget(backbone_);
  gCCmdTarget::SetBackdropTarget(backdrop);

  const gCString app_name = GetStringTable().GetText(kAppFolderNameText, 0);
  result = ShowSplash(app_name);
  if (result != kResultSuccess) {
    gCCmdTarget::SetBackdropTarget(nullptr);
    delete backdrop;
    return result;
  }

  host::NoteStartupStage("splash shown");
  // The window takes the backdrop over; its attach builds the panes.
  backdrop->SetHiddenPanesLate(hidden_panes_late_ ? 1 : 0);
  backdrop_ = backdrop;
  result = CreateMainWindow(backdrop, kMainIconId, kPlaceMaximised | kPlaceResizable, -1.0f, -1.0f, -1.0f, -1.0f,
                            nullptr, 1);
  if (result != kResultSuccess) {
    ShowMessage(result, gCString(u"Error creating a new Lumivor window."));
    gCCmdTarget::SetBackdropTarget(nullptr);
    // A native window that could not be made has deleted the backdrop with itself; otherwise the
    // backdrop is handed back.
    if (result != 1) delete backdrop;
    backdrop_ = nullptr;
    CloseSplash();
    return result;
  }
  if (CWindowBase* window = GetMainWindow()) window->SetHandleSystemKeys(1);
  // The main window came up over the splash: the splash goes back on top.
  if (IsSplashShown()) splash_->Show(1);

  OpenFirstDocument(line, restart);
  host::NoteStartupStage("first painting made");
  backdrop_->SetWindowTitle();
  // The first picture of the window.
  backdrop_->Refresh();
  host::NoteStartupStage("first refresh");
  Activate();
  return kResultSuccess;
}

std::vector<gCString> CGSBApp::RecentFiles() {
  std::vector<gCString> files;
  int32_t count = 0;
  if (gCCmdTarget::QueryCore(MsgGetRecentCount, this, PointerToMessageData(&count)) != kResultSuccess) return files;
  for (int32_t i = 0; i < count; ++i) {
    CRecentFileRecord record;
    record.index = i;
    if (gCCmdTarget::QueryCore(MsgGetRecentFile, this, PointerToMessageData(&record)) == kResultSuccess) files.push_back(record.text);
  }
  return files;
}

void CGSBApp::RestoreRecentFiles(const std::vector<gCString>& files) {
  gCCmdTarget::SendToCore(MsgClearRecentFiles, this, 0);
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    gCString path = *it;
    gCCmdTarget::SendToCore(MsgAddRecentFile, this, PointerToMessageData(&path));
  }
}

void CGSBApp::OpenFirstDocument(const gCString& line, bool restart) {
  if (EndsWith(line, u".ptg")) {
    CProjectInfo info;
    info.file_ref.SetFullPath(line);
    info.name = info.file_ref.GetBaseName();
    gResult result = kResultSuccess;
    std::vector<gCString> recent;
    if (restart) recent = RecentFiles();
    {
      CCursorGuard cursors;
      result = gCCmdTarget::SendToCore(MsgOpenProject, backdrop_, PointerToMessageData(&info));
    }
    if (result == kResultSuccess) {
      if (restart) {
        // The restart file is no painting of the user's: it stays out of the recent files, which
        // come back as they were before the open.
        RestoreRecentFiles(recent);
        // The work is not in a file of the user's yet: saving asks where, and the next restart
        // file cannot overwrite it.
        CProjectInfo* project = nullptr;
        gCCmdTarget::QueryCore(MsgGetProjectInfo, this, PointerToMessageData(&project));
        if (project) {
          project->file_ref.Clear();
          project->name = GetStringTable().GetText(kDefaultDocumentNameText, 0);
        }
        int32_t modified = 1;
        gCCmdTarget::SendToCore(MsgModifiedFlag, this, PointerToMessageData(&modified));
      }
      return;
    }
    if (!restart) {
      ReportError(result, nullptr);
    } else if (FileExists(info.file_ref)) {
      // A restart file that cannot be read is kept aside for the user, where the next restart
      // file cannot overwrite it; the report says where it is. When it cannot be moved it stays
      // under its own name (the folder that refuses the move refuses the next restart save too)
      // and the report gives that path.
      const std::string path = Utf8Path(info.file_ref.GetPath());
      const std::string kept = KeepDamagedRestartFile(path, Utf8Path(info.file_ref.GetFolderPath()));
      const std::string text = std::string(GetStringTable().GetText(kOpenFailedText, 0).GetAscii()) + "\n" + (kept.empty() ? path : kept);
      ReportError(result, text.c_str());
    }
  }
  CProjectInfo info;
  info.width = backdrop_->GetWidth();
  info.height = backdrop_->GetHeight();
  info.name = GetStringTable().GetText(kDefaultDocumentNameText, 0);
  info.unit = backdrop_->GetNewCanvasUnit();
  // The panes refresh one by one as the new painting reaches them; the window shows it once, whole,
  // with Start's first refresh.
  CRefreshLock whole(backdrop_);
  gCCmdTarget::SendToCore(MsgNewCanvas, this, PointerToMessageData(&info));
}

gResult CGSBApp::Exit() {
  CloseSplash();
  return CApp::Exit();
}

gResult CGSBApp::OnTickHook() {
  if (splash_ && host::GetClock().Milliseconds() - splash_started_ >= kSplashMilliseconds) CloseSplash();
  // A transfer that ended may still hold sessions to delete.
  if (backbone_ && (update_running_ || backbone_->GetTransferManager().IsBusy())) backbone_->GetTransferManager().Poll();
  return kResultSuccess;
}

// ---- Quitting.

void CGSBApp::Quit() {
  int32_t modified = 0;
  if (gCCmdTarget::QueryCore(MsgModifiedFlag, this, PointerToMessageData(&modified)) == kResultSuccess && modified) {
    const gResult result = gCCmdTarget::SendToBackdrop(MsgAskSave, this, CGSBBackdrop::kActionQuit);
    if (result == kResultSuccess) return;
    // Without a prompt nothing is discarded: the painting stays open.
    ShowMessage(kResultBadParameter, GetStringTable().GetText(kSaveFailedText, 0));
    return;
  }
  CApp::Quit();
}

gResult CGSBApp::CanClose() {
  // Restoring un-maximises the window: the preferences keep the state it had.
  if (CGSBBackdrop* main = CGSBBackdrop::GetMain()) main->NoteWindowState();
  RestoreMainWindow();
  int32_t modified = 0;
  if (!session_ending_ && gCCmdTarget::QueryCore(MsgModifiedFlag, this, PointerToMessageData(&modified)) == kResultSuccess &&
      modified) {
    const gResult result = gCCmdTarget::SendToBackdrop(MsgAskSave, this, CGSBBackdrop::kActionQuit);
    if (result != kResultSuccess) ShowMessage(kResultBadParameter, GetStringTable().GetText(kSaveFailedText, 0));
    return kResultSuccess;
  }
  if (CGSBBackdrop* main = CGSBBackdrop::GetMain()) main->SavePreferences();
  return kResultHandled;
}

gResult CGSBApp::EmergencySave(int32_t reason) {
  const bool in_signal_handler = reason == 0;
  if (in_signal_handler) alarm(kCrashSaveSeconds);
  gCFRef file;
  gResult saved = kResultPathName;
  if (GetRestartFile(file)) {
    CProjectInfo info;
    info.file_ref = file;
    info.name = file.GetBaseName();
    saved = gCCmdTarget::SendToCore(MsgSaveProject, this, PointerToMessageData(&info));
  }
  if (in_signal_handler) return kResultSuccess;
  // The session ends whether or not the painting could be kept: nobody is there to answer a
  // prompt, and the earlier restart file stays where the save did not replace it.
  if (saved != kResultSuccess) {
    std::fprintf(stderr, "lumivor: the painting could not be saved to the restart file %s (code %d)\n",
                 file.GetPath().IsEmpty() ? "(no user folder)" : file.GetPath().GetAscii(), static_cast<int>(saved));
  }
  session_ending_ = true;
  CApp::Quit();
  return kResultSuccess;
}

// ---- Files and messages.

gResult CGSBApp::OpenFiles(CArrayT<gCString> files) {
  gCFRef chosen;
  bool found = false;
  for (int32_t i = 0; i < files.GetCount() && !found; ++i) {
    chosen.SetFullPath(files[i]);
    found = FileExists(chosen) != 0;
  }
  const gCString not_found = GetStringTable().GetText(kFileNotFoundText, 0);
  if (!found) {
    ShowMessage(kResultBadParameter, not_found);
  } else if (CGSBBackdrop* backdrop = CGSBBackdrop::GetMain();
             !backdrop || backdrop->OpenDocument(&chosen, 0) != kResultSuccess) {
    ShowMessage(kResultBadParameter, not_found);
  }
  return kResultSuccess;
}

gResult CGSBApp::ShowMessageBox(gResult code, const gCString& text) {
  const gCString title = GetStringTable().GetText(kMessageTitleBase + static_cast<uint32_t>(code), 0);
  if (IsMissingText(title.GetText())) return kResultSuccess;
  CCursorGuard cursors;
  CSystemCursorGuard system_cursor;
  CAppActiveGuard inactive;
  host::GetBackend().MessageBox(MainNativeWindow(), std::u16string(text.GetText(), static_cast<size_t>(text.GetLength())),
                                std::u16string(title.GetText(), static_cast<size_t>(title.GetLength())), host::kMbOk);
  return kResultSuccess;
}
