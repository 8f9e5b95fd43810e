#pragma once
// CAppWin: the application object's platform layer. It runs the program (Run: initialise, start,
// loop, end), owns the message loop and the tick thread that paces it, and answers the platform
// services the application base declares: the main window's minimise and restore, key, button and
// pointer state, the system cursor, the clipboard, the settings that stand for the registry, and
// the user's language. CApp is the class the application derives from.

#include <cstdint>

#include "platform/app_base.h"
#include "platform/tick_thread.h"

namespace host {
struct Message;
class NativeWindow;
}  // namespace host

class CAppWin : public CAppBase {
 public:
  // wParam of the close request Quit sends the main window: it goes past a modal widget.
  static constexpr uint64_t kQuitCloseRequest = 1;
  // How long ticks keep coming after an event (input, a post, a paint) with no other timed work.
  static constexpr uint32_t kTicksAfterEventMs = 250;

  CAppWin();
  ~CAppWin() override;

  // The platform layer of the application object, or null (no object, or one without the layer).
  static CAppWin* GetAppWin() { return app_win_; }

  // The whole run: the tick thread, Init, Start, pen input and the main loop, then Exit. Answers
  // the code of the step that failed (after its error box), else Exit's answer.
  virtual gResult Run(const gCString& command_line);
  // The application's look at every message the pump dispatches; non-zero ends the loop with it.
  virtual gResult OnMessage(const host::Message&) { return kResultSuccess; }
  // The session is ending: the emergency save, then the loop ends.
  virtual void OnSessionEnd(int64_t reason);

  // --- The loop.
  // One pass: waits for a message, runs the tick it may be, then dispatches everything queued.
  // At its end the ticks go on while there is timed work (foundation/keep_ticking.h), an event
  // came in the last kTicksAfterEventMs, a button is down or a paint is queued; otherwise the tick
  // thread rests until the next pass that has some.
  gResult PumpMessages() override;
  // Passes until quitting or a failure, then drains the queue, stops the ticks and destroys the
  // main window; answers the failure.
  gResult MainLoop() override;
  // Sets the quit flag and asks the main window to close (or ends the loop without one).
  void Quit() override;
  // The main window is going: the tick thread may end.
  void EndRunning() { ticks_.RequestStop(); }
  CTickThread& GetTickThread() { return ticks_; }
  // The main window of this layer's class, made by the application base's window creation.
  CWindowBase* NewMainWindow() override;

  // --- Main window.
  gResult MinimizeMainWindow() override;
  gResult RestoreMainWindow() override;

  // --- Keys and buttons, live (pending system events are taken first). The primary button is the
  // one the system calls so; "held" means down with no button message waiting to be handled.
  int32_t IsKeyDown(uint32_t vk) override;
  int32_t IsShiftDown() override;
  int32_t IsControlDown() override;
  int32_t IsAltDown() override;
  int32_t IsAppsKeyDown() override;
  int32_t IsPrimaryButtonDown() override;
  int32_t IsSecondaryButtonDown() override;
  int32_t IsMiddleButtonDown() override;
  int32_t IsPrimaryButtonHeld() override;
  int32_t IsSecondaryButtonHeld() override;
  int32_t IsMiddleButtonHeld() override;
  int32_t IsAnyButtonDown() override;
  int32_t IsAnyButtonHeld() override;
  // A mouse-button message queued for the main window (for any window without one).
  int32_t IsButtonMessagePending() override;

  // --- Pointer (the system cursor is the base's: the window system shows or hides it).
  gResult SetMousePosition(int32_t x, int32_t y) override;

  // --- Clipboard. Put: 0, 2 for an image without pixels (or only a run-length copy), 24 when
  // the clipboard cannot be written. Get: 0, 2 when it holds nothing of the kind, 5 out of
  // memory, 24 when it cannot be read.
  gResult PutClipboardText(const gCString& text) override;
  gResult GetClipboardText(gCString& text) override;
  gResult PutClipboardImage(CImage* image) override;
  gResult GetClipboardImage(CImage* image) override;

  // --- Settings of the machine (read-only) and of the user: 0, or 11 for any failure (a missing
  // key or value, another type, a file that cannot be read or written).
  gResult GetMachineString(const gCString& key, const gCString& name, gCString& value) override;
  gResult GetMachineDword(const gCString& key, const gCString& name, uint32_t* value) override;
  gResult SetMachineString(const gCString& key, const gCString& name, const gCString& value) override;
  gResult SetMachineDword(const gCString& key, const gCString& name, uint32_t value) override;
  gResult GetUserString(const gCString& key, const gCString& name, gCString& value) override;
  gResult GetUserDword(const gCString& key, const gCString& name, uint32_t* value) override;
  gResult SetUserString(const gCString& key, const gCString& name, const gCString& value) override;
  gResult SetUserDword(const gCString& key, const gCString& name, uint32_t value) override;

  // --- Pen input: makes the pen-input manager once (GetPenInput, pen_input.h) and starts it:
  // its Init's answer, 0 when it exists already, 5 when it cannot be made.
  gResult InitPenInput() override;

  // --- The interface language of the user's locale: 0 English, 1 French, 2 German, 3 Italian,
  // 4 Spanish, 5 Dutch, 6 Russian, 7 Chinese, 8 Chinese in traditional script, 9 Japanese, -1
  // any other.
  virtual int32_t GetUserLanguage();

 private:
  // Lets the tick thread rest or run on after a pass; `had_event` when it took other than a tick.
  void PaceTicks(bool had_event);
  // Runs one dispatched message: its window's handler (the session end goes to OnSessionEnd),
  // then OnMessage.
  gResult DispatchPumped(const host::Message& message);
  // Destroys a created main window and forgets it.
  void DestroyMainWindow();
  // Shuts the pen-input manager down and deletes it.
  void DeletePenInput();

  inline static CAppWin* app_win_ = nullptr;

  CTickThread ticks_;
};

// The class the application derives from; it adds nothing to the platform layer.
class CApp : public CAppWin {};

// The body of the program's entry point: the crash handler, the command line from the arguments
// after the program's name, then Run. -1 without an application object.
int32_t WinMainBody(int argc, char** argv);
