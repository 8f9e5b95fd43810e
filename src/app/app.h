#pragma once
// CGSBApp: the application object, one per process. It picks the interface language and its
// string table, makes the root backdrop, the core and the main window, shows the splash screen,
// opens the first painting (a ".ptg" on the command line, the restart file with "-rm", else a new
// one) and answers the framework's hooks: quitting and closing with the save prompt first, files
// dropped on the window, message boxes, the per-tick poll and the emergency save.

#include <cstdint>
#include <vector>

#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "foundation/wide_string.h"
#include "platform/app_win.h"

class CGSBBackbone;
class CGSBBackdrop;
class CSplashScreen;

class CGSBApp : public CApp {
 public:
  static constexpr int32_t kAppCode = 0x4C4D5652;  // 'LMVR'
  static constexpr int32_t kSplashWidgetId = 108201;
  static constexpr int32_t kSplashTextIds[2] = {108202, 108203};
  static constexpr uint32_t kSplashMilliseconds = 2000;
  static constexpr int32_t kMainIconId = 129;
  static constexpr const char16_t* kRestartFileName = u"LMRestart.ptg";
  static constexpr const char16_t* kDamagedRestartFileName = u"LMRestart.damaged.ptg";
  // The restart save in a crash must end even when it deadlocks.
  static constexpr unsigned kCrashSaveSeconds = 10;

  CGSBApp();
  // The core goes first, then the rest of the application.
  ~CGSBApp() override;

  // The application object when it is one of these, else null.
  static CGSBApp* Get();

  // Language and string tables, the resource files, the optional font file.
  gResult Init() override;
  gResult Start(const gCString& command_line) override;
  // Quits, first raising the save prompt for a modified painting.
  void Quit() override;
  // The main window asks before closing: 0 keeps it while the save prompt is up, 2 lets it close.
  gResult CanClose() override;
  // Opens the first of the files that exists (through the backdrop's open, with its prompt).
  gResult OpenFiles(CArrayT<gCString> files) override;
  // A box titled by the code's text (string 110000 + code) showing `text`; none when that title is
  // missing.
  gResult ShowMessageBox(gResult code, const gCString& text) override;
  gResult ShowMessage(gResult code, const gCString& text) { return ShowMessageBox(code, text); }
  // The end of the run: a splash still up (a quit within its time) goes.
  gResult Exit() override;
  // Every heartbeat: the splash closes once its time is up; while an update transfer runs, the
  // transfer manager is polled.
  gResult OnTickHook() override;
  gResult PollUpdate() { return OnTickHook(); }
  // Writes the restart file and quits. `reason` 0 is the crash filter, inside a signal handler:
  // no box, no progress, no quit, and an alarm ends the process if the save hangs.
  gResult EmergencySave(int32_t reason) override;

  CGSBBackbone* GetBackbone() const { return backbone_; }
  CGSBBackdrop* GetBackdrop() const { return backdrop_; }
  uint32_t GetLanguageId() const { return language_id_; }
  // The keyboard's language (tests give one no table ships).
  void SetLanguageId(uint32_t id) { language_id_ = id; }
  int32_t IsUpdateRunning() const { return update_running_; }
  void SetUpdateRunning(int32_t flag) { update_running_ = flag; }
  int32_t IsSplashShown() const;
  // The splash's resource file in the resource folder ("splash.vrf").
  void SetSplashResourceName(const gCString& name) { splash_resource_name_ = name; }
  // The program sets it: the backdrop's late panes wait until the first frame is on the screen
  // (CGSBBackdrop::SetHiddenPanesLate). Off, every pane is made before the window shows.
  void SetHiddenPanesLate(bool on) { hidden_panes_late_ = on; }
  // The restart file in the per-user folder; false when the folder cannot be had.
  static bool GetRestartFile(gCFRef& file);

 protected:
  // The core and the root backdrop, as Start makes them (tests give their own).
  virtual CGSBBackbone* NewBackbone();
  virtual CGSBBackdrop* NewBackdrop();
  // Start's first painting: the file on the command line (with `restart` the restart file), or a
  // new one of the backdrop's size.
  void OpenFirstDocument(const gCString& command_line, bool restart);
  // The core's recent files, first first, and putting them back as they were.
  std::vector<gCString> RecentFiles();
  void RestoreRecentFiles(const std::vector<gCString>& files);

 private:
  // Steps of Init before the resource files: the language file and the table it names.
  void ChooseLanguage();
  gResult LoadFontFile();
  // Steps of Start: the splash (kResultResourceNotFound or the open's code when its file fails),
  // the main window.
  gResult ShowSplash(const gCString& app_name);
  void CloseSplash();

  CGSBBackbone* backbone_ = nullptr;
  CGSBBackdrop* backdrop_ = nullptr;
  uint32_t language_id_ = 0xB2D05E26;
  int32_t update_running_ = 0;
  uint32_t layer_clipboard_format_ = 0;
  gCString splash_resource_name_ = gCString(u"splash.vrf");
  CSplashScreen* splash_ = nullptr;
  bool hidden_panes_late_ = false;
  uint32_t splash_started_ = 0;
  // The session is ending (the emergency save has run): closing asks nothing.
  bool session_ending_ = false;
};

// The command line as Start reads it: trimmed of blanks, then of double quotes, then of blanks.
gCString TrimCommandLine(const gCString& line);
// The language file's word for the user's interface language (0 English, 1 French, 2 German);
// empty for any other.
const char16_t* LanguageWordFor(int32_t user_language);
