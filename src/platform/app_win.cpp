#include "platform/app_win.h"

#include "foundation/error_report.h"
#include "foundation/keep_ticking.h"
#include "foundation/wide_string.h"
#include "platform/command_line.h"
#include "platform/crash_handler.h"
#include "host/clock.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/startup_timeline.h"
#include "platform/win_window.h"
#include "platform/net/resolver.h"

namespace {

bool IsTick(const host::Message& message) {
  return !message.window && message.id == host::kWmTimer && message.wparam == host::kTickTimerId;
}

}  // namespace

CAppWin::CAppWin() { app_win_ = this; }

CAppWin::~CAppWin() {
  ticks_.Stop();
  DeletePenInput();
  if (app_win_ == this) app_win_ = nullptr;
}

CWindowBase* CAppWin::NewMainWindow() { return new CAppWindow; }

gResult CAppWin::Run(const gCString& command_line) {
  if (!ticks_.Start()) {
    ReportError(kResultCreateObject, nullptr);
    return kResultCreateObject;
  }
  gResult result = Init();
  if (result != kResultSuccess) {
    ticks_.Stop();
    ReportError(result, nullptr);
    return result;
  }
  result = Start(command_line);
  host::NoteStartupStage("started");
  if (result == kResultSuccess) result = InitPenInput();
  host::NoteStartupStage("pen input ready");
  if (result == kResultSuccess) result = MainLoop();
  ticks_.Stop();
  if (result != kResultSuccess) {
    ReportError(result, nullptr);
    DestroyMainWindow();
  }
  const gResult exit = Exit();
  if (exit != kResultSuccess) ReportError(exit, nullptr);
  // A start that failed was reported already, but the caller (a shell, a session) must see it too.
  return result != kResultSuccess ? result : exit;
}

gResult CAppWin::PumpMessages() {
  host::MessageQueue& queue = host::GetMessageQueue();
  ticks_.ClearPending();
  host::Message message;
  if (!queue.Get(message)) {
    CAppBase::Quit();
    return kResultSuccess;
  }
  if (IsTick(message)) {
    const gResult result = OnTick();
    ticks_.ClearPending();
    if (result != kResultSuccess && result != kResultHandled) return result;
  }
  ticks_.ClearPending();
  bool had_event = false;
  // Everything already queued goes now; a tick met here is dispatched only (it has no window),
  // which skips it rather than running it late. Events the system still holds come with the next
  // pass, whose get takes them first.
  for (int32_t taken = 0;; ++taken) {
    had_event = had_event || !IsTick(message);
    const gResult result = DispatchPumped(message);
    if (result != kResultSuccess) return result;
    if (!queue.HasQueued()) break;
    if (!queue.Get(message)) {
      CAppBase::Quit();
      if (taken == 0) break;
    }
  }
  PaceTicks(had_event);
  return kResultSuccess;
}

void CAppWin::PaceTicks(bool had_event) {
  const uint32_t now = host::GetClock().Milliseconds();
  // Hover, the cursor widget and whatever the event started catch up on the ticks that follow it.
  if (had_event) KeepTickingUntil(now + kTicksAfterEventMs);
  const bool busy = IsTickingRequested(now) || IsAnyButtonDown() || IsPaintPending();
  ticks_.SetResting(!busy);
}

gResult CAppWin::DispatchPumped(const host::Message& message) {
  if (!message.window && message.id == host::kWmEndSession) {
    OnSessionEnd(message.lparam);
  } else if (!message.window && message.id == host::kWmLookupDone) {
    CResolver::Get().OnLookupDone(message);
  } else {
    host::MessageQueue::Dispatch(message);
  }
  return OnMessage(message);
}

void CAppWin::OnSessionEnd(int64_t reason) {
  // The session manager ends the process soon after asking: save first, then leave without
  // questions (nobody is there to answer them).
  if (reason & host::kEndSessionCloseApp) EmergencySave(static_cast<int32_t>(reason));
  CAppBase::Quit();
  host::GetMessageQueue().PostQuit(0);
}

gResult CAppWin::MainLoop() {
  gResult result = kResultSuccess;
  while (!IsQuitting() && result == kResultSuccess) result = PumpMessages();
  // What is still queued is handled, without ticks and without the application's hook.
  host::MessageQueue& queue = host::GetMessageQueue();
  host::Message message;
  while (queue.Peek(message, nullptr, 0, 0, false)) {
    if (queue.Get(message)) host::MessageQueue::Dispatch(message);
  }
  AfterMainLoop();
  ticks_.Stop();
  DestroyMainWindow();
  return result;
}

void CAppWin::DestroyMainWindow() {
  CWindowBase* window = GetMainWindow();
  if (!window) return;
  SetMainWindow(nullptr);
  if (window->Exists()) window->Destroy();
}

void CAppWin::Quit() {
  CAppBase::Quit();
  auto* window = dynamic_cast<CWinWindow*>(GetMainWindow());
  if (window && window->GetNative()) {
    host::GetMessageQueue().Send(window->GetNative(), host::kWmClose, kQuitCloseRequest, 0);
  } else {
    host::GetMessageQueue().PostQuit(0);
  }
}

int32_t WinMainBody(int argc, char** argv) {
  CAppWin* app = CAppWin::GetAppWin();
  if (!app) return -1;
  InstallCrashHandler();
  gCString line;
  // Out of memory the start gets no arguments rather than half of them.
  BuildCommandLine(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0, line);
  return app->Run(line);
}
