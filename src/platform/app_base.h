#pragma once
// CAppBase: the application object, one per process, reached through GetApp. It owns the program's
// folders, the system resource file with its index, the string table, the font resource file, the
// six resource pools and the message hub; it runs one heartbeat tick, creates the main window for a
// root backdrop, forwards application messages and keeps the cursor state. The platform layer
// derives from it for input state, clipboard, settings and the message loop; the application
// derives from that for its start, quit and per-tick work. It is the foundation's application
// services (CApplicationServices), and it reaches its main window's root backdrop as that
// window's content (CWindowContent).

#include <cstdint>

#include "foundation/application_services.h"
#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/files/file.h"
#include "foundation/geometry.h"
#include "foundation/resources/resource_index.h"
#include "foundation/resources/resource_pool.h"
#include "foundation/resources/string_table.h"
#include "foundation/wide_string.h"
#include "platform/sound/audio_manager.h"
#include "platform/message_hub.h"
#include "platform/window_base.h"
#include "platform/window_content.h"

class CImage;

class CAppBase : public gCCmdTarget, public CApplicationServices {
 public:
  // The pools and their numbers (kPoolCount, kPoolTextLists, ...) are CApplicationServices'.
  // The all-pool lookups search 0 to 4: fonts are found only by naming their pool.
  static constexpr int32_t kAllPools = -1;
  static constexpr int32_t kUnknownAppCode = 0x3F3F3F3F;  // '????'

  // Publishes the application pointer, builds the math tables, starts the font engine and reads
  // the program's folder; nothing here fails.
  CAppBase();
  // Empties the pools (fonts before the font engine), the string table and the indexes.
  // Playbacks go first: they read their sounds' streams on the mixer's thread.
  ~CAppBase() override {
    audio_manager_.ClearInstances();
    Teardown();
  }
  CAppBase(const CAppBase&) = delete;
  CAppBase& operator=(const CAppBase&) = delete;

  // The application object; null before it is constructed and after it is destroyed.
  static CAppBase* GetApp() { return app_; }

  // --- Start, run and end.
  // Opens "Resources:system.vrf" below the program folder and indexes it, loads the string table
  // when its file is there, and opens and indexes the font resource file (by default a second
  // handle on the system resource file) when it opens. 22 when the resource file does not open:
  // a program without its interface cannot start. Otherwise the first failure.
  virtual gResult Init();
  // The application's start-up; a non-zero answer ends the program.
  virtual gResult Start(const gCString&);
  // Starts pen input after the start-up; a non-zero answer ends the program. There is no pen
  // input to start until its manager exists.
  virtual gResult InitPenInput();
  // Called once at the end of the run; a non-zero answer is reported and is the exit code.
  virtual gResult Exit();
  virtual int32_t IsQuitting();
  // Asks the program to end; the application asks about unsaved work first.
  virtual void Quit();
  // Asked when a window is to close: 2 lets it close, anything else keeps it open.
  virtual gResult CanClose();
  virtual int32_t GetAppCode();
  virtual void SetAppCode(int32_t code);

  // --- The heartbeat.
  // One tick: the cursor widget follows the pointer, queued paints are copied to the windows and,
  // while the application is active and not quitting, the tick hook and every window's heartbeat
  // run; their first non-zero answer ends the tick. 2 while inactive.
  virtual gResult OnTick();
  // One tick for modal loops that poll the pointer; the inactive answer 2 counts as 0.
  virtual gResult TickOnce();
  // Per-tick application work; a non-zero answer ends the tick with it.
  virtual gResult OnTickHook();
  // While inactive, ticks run neither the tick hook nor the windows' heartbeat.
  void Activate() override;
  void Deactivate() override;
  int32_t IsActive() const override;
  uint32_t GetTickCount() const { return tick_count_; }
  // 1 when a paint is queued for any window.
  virtual int32_t IsPaintPending();

  // --- Cursors: the system cursor and the main backdrop's cursor widget, one shown at a time.
  // Hides the system cursor, then the cursor widget.
  void HideAllCursors() override;
  void HideSystemCursor() override;
  // The cursor widget goes away first, so that only one pointer is ever on screen.
  void ShowSystemCursor() override;
  int32_t IsSystemCursorShown() const override;
  // The cursor widget belongs to the main window's root backdrop; without one there is nothing to
  // show, hide or report.
  virtual void HideCursorWidget();
  void ShowCursorWidget() override;
  int32_t IsCursorWidgetShown() override;
  // Moves the cursor widget to the pointer while cursor tracking is on.
  virtual void UpdateCursorWidget();
  virtual void DisableCursorTracking();
  virtual void EnableCursorTracking();
  // Remembers which cursor shows and brings the system cursor up; a second save before the
  // restore changes nothing.
  virtual void SaveCursorState();
  // Brings back what was saved; nothing when nothing is saved.
  virtual void RestoreCursorState();

  // --- Application messages.
  // The application's own handler, then the listeners, then the main backdrop's widget tree; the
  // first non-zero answer.
  gResult SendAppMessage(uint32_t code, gCCmdTarget* sender, int64_t data) override;
  // 0, or 5 when the hub cannot grow.
  virtual gResult AddListener(gCCmdTarget* target);
  virtual void RemoveListener(gCCmdTarget* target);
  virtual gResult BroadcastToListeners(uint32_t code, gCCmdTarget* sender, int64_t data);

  // --- The main window.
  // Makes the main window for the backdrop (which it takes over), placed by the kPlace...
  // settings and four values; a null title (UTF-8) becomes the backdrop's resource name. 5 when
  // the window cannot be made; 1 when the native window cannot be created (the window has then
  // deleted itself with the backdrop); otherwise the first failure of the backdrop's attach hook
  // or of showing the window, after which the backdrop is detached and left to the caller.
  virtual gResult CreateMainWindow(CWindowContent* backdrop, int32_t icon_id, int32_t settings, float width, float height,
                                   float x, float y, const char* title, int32_t windowed);
  // The same with a client size; 0 by 0 takes the backdrop's layout size (truncated).
  virtual gResult CreateMainWindowSized(CWindowContent* backdrop, int32_t icon_id, int32_t width, int32_t height,
                                        const char* title, int32_t windowed);
  // The window that GetMainWindow (window_base.h) answers: set as a main window is made, unset
  // when its backdrop goes.
  CWindowBase* GetMainWindow() const { return main_window_; }
  void SetMainWindow(CWindowBase* window) { main_window_ = window; }
  // The platform layer's main-window class; the base has none to make and answers null.
  virtual CWindowBase* NewMainWindow();

  // --- Hooks the application overrides.
  // Files dropped on the main window; the receiver owns the list.
  virtual gResult OpenFiles(CArrayT<gCString>);
  virtual gResult ShowMessageBox(gResult, const gCString&);
  // Writes what can be saved after a crash or at the end of the user's session.
  virtual gResult EmergencySave(int32_t);

  // --- Platform services: the platform layer answers these. The base reads only the pointer
  // from the window system; otherwise it has no input, no clipboard and no settings.
  virtual void AfterMainLoop();
  virtual gResult PumpMessages();
  virtual gResult MainLoop();
  virtual void CreateInstanceMutex(const gCString&);
  virtual gResult MinimizeMainWindow();
  virtual gResult RestoreMainWindow();
  virtual int32_t IsPrimaryButtonDown();
  virtual int32_t IsSecondaryButtonDown();
  virtual int32_t IsMiddleButtonDown();
  virtual int32_t IsPrimaryButtonHeld();
  virtual int32_t IsSecondaryButtonHeld();
  virtual int32_t IsMiddleButtonHeld();
  virtual int32_t IsAnyButtonDown();
  virtual int32_t IsAnyButtonHeld();
  virtual int32_t IsButtonMessagePending();
  virtual int32_t IsKeyDown(uint32_t);
  virtual int32_t IsShiftDown();
  virtual int32_t IsControlDown();
  virtual int32_t IsAltDown();
  virtual int32_t IsAppsKeyDown();
  // Screen coordinates.
  virtual CPoint GetMousePosition();
  virtual gResult SetMousePosition(int32_t, int32_t);
  // Clipboard: 2 when it holds nothing of the kind, 24 when it cannot be written.
  virtual gResult PutClipboardImage(CImage*);
  virtual gResult PutClipboardText(const gCString&);
  virtual gResult GetClipboardImage(CImage*);
  virtual gResult GetClipboardText(gCString&);
  // Settings of the machine and of the user: 11 when a value cannot be read or written.
  virtual gResult GetMachineString(const gCString&, const gCString&, gCString&);
  virtual gResult GetMachineDword(const gCString&, const gCString&, uint32_t*);
  virtual gResult SetMachineString(const gCString&, const gCString&, const gCString&);
  virtual gResult SetMachineDword(const gCString&, const gCString&, uint32_t);
  virtual gResult GetUserString(const gCString&, const gCString&, gCString&);
  virtual gResult GetUserDword(const gCString&, const gCString&, uint32_t*);
  virtual gResult SetUserString(const gCString&, const gCString&, const gCString&);
  virtual gResult SetUserDword(const gCString&, const gCString&, uint32_t);

  // --- Resources and texts.
  // The first object with the name / id in the pool, or with kAllPools in pools 0 to 4; null.
  gCResourceObject* FindResourceByName(int32_t pool, const gCString& name) const;
  gCResourceObject* FindResourceById(int32_t pool, int32_t id) const;
  // The pool takes the object: 0, 5 when it cannot grow, 6 for a pool outside 0 to 5.
  gResult AddResource(int32_t pool, gCResourceObject* object);
  // Unchecked: callers pass 0 to 5.
  CResourcePool& GetResourcePool(int32_t pool) override;
  // The variant (0 the first) of the text with the id, "%%String Table Error" when the id or the
  // variant is missing; answers `text`.
  gCString& GetString(gCString& text, uint32_t id, int32_t variant) const;
  gCStringTable& GetStringTable() override;
  // Plays the sounds (sound.h); made with the application, and the first member to go.
  CPlatformAudioManager& GetAudioManager() { return audio_manager_; }
  gCFile& GetSystemResourceFile() { return system_resource_file_; }
  CResourceIndex& GetSystemResourceIndex() { return system_resource_index_; }
  gCFile& GetFontResourceFile() { return font_resource_file_; }
  CResourceIndex& GetFontResourceIndex() { return font_resource_index_; }

  // --- Folders and file names. The application sets the names it needs before Init.
  gCString GetWorkingDir() const { return working_dir_; }
  gCString GetSupportDir() const { return support_dir_; }
  const gCString& GetResourceFolderName() const { return resource_folder_name_; }
  gResult SetResourceFolderName(const gCString& name) { return resource_folder_name_.Set(name); }
  const gCString& GetSystemResourceName() const { return system_resource_name_; }
  gResult SetSystemResourceName(const gCString& name) { return system_resource_name_.Set(name); }
  // The language's table: "system.vsf", "system_FR.vsf", "system_DE.vsf".
  const gCString& GetStringTableName() const { return string_table_name_; }
  gResult SetStringTableName(const gCString& name) { return string_table_name_.Set(name); }
  // Empty: the system resource file's name.
  const gCString& GetFontResourceName() const { return font_resource_name_; }
  gResult SetFontResourceName(const gCString& name) { return font_resource_name_.Set(name); }

 private:
  // How the native main window is made: at a client size (CreateWin), or placed by settings and
  // four values (Create).
  struct CWindowShape {
    int32_t sized;
    int32_t settings;
    float width;
    float height;
    float x;
    float y;
    int32_t icon_id;
  };

  // The main window's root backdrop, or null.
  CWindowContent* MainBackdrop() const { return main_window_ ? main_window_->GetBackdrop() : nullptr; }
  void Teardown();
  gResult LoadResources();
  gResult RunTick();
  gResult OpenMainWindow(CWindowContent* backdrop, const char* title, int32_t windowed, const CWindowShape& shape);
  static int32_t PaintQueued();
  static CPoint PointerPosition();
  // "Resources:name", as relative references take it.
  gCString ResourcePath(const gCString& name) const;
  // Opens a file of the resource folder for reading; false when it does not open.
  bool OpenResource(const gCString& name, gCFile& file) const;

  inline static CAppBase* app_ = nullptr;

  int32_t app_code_ = kUnknownAppCode;
  int32_t active_ = 0;
  int32_t quit_ = 0;
  int32_t saved_system_cursor_ = 1;
  int32_t saved_cursor_widget_ = 0;
  int32_t system_cursor_shown_ = 1;
  int32_t cursor_state_saved_ = 0;
  int32_t cursor_tracking_ = 1;
  gCString working_dir_;
  gCString support_dir_;
  gCString resource_folder_name_;
  gCString system_resource_name_;
  gCString string_table_name_;
  gCFile system_resource_file_;
  gCStringTable string_table_;
  CResourceIndex system_resource_index_;
  gCString font_resource_name_;
  gCFile font_resource_file_;
  CResourceIndex font_resource_index_;
  CResourcePool pools_[kPoolCount];
  CMessageHub hub_;
  uint32_t tick_count_ = 0;
  CWindowBase* main_window_ = nullptr;
  CPlatformAudioManager audio_manager_;
};
