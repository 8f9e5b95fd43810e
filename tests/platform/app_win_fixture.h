#pragma once
// Test helpers for the platform layer of the application: an application whose hooks answer what
// a test sets and record what they were asked, and a fixture that gives it a main window of the
// real window class on the headless window system.

#include <gtest/gtest.h>

#include <vector>

#include "platform/app_win.h"
#include "platform/fake_window.h"
#include "host/headless/headless_window_system.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "platform/win_window.h"

namespace lmtest {

class TestApp : public CApp {
 public:
  gResult Init() override { return init_answer; }
  gResult Start(const gCString& line) override {
    start_line = line;
    if (on_start) on_start();
    return start_answer;
  }
  gResult InitPenInput() override { return pen_answer; }
  gResult Exit() override { return exit_answer; }
  gResult CanClose() override {
    ++close_questions;
    return can_close_answer;
  }
  gResult OnTickHook() override {
    ++ticks;
    if (on_tick) on_tick();
    return tick_answer;
  }
  gResult OnMessage(const host::Message& message) override {
    seen.push_back(message.id);
    if (on_message) on_message(message);
    return message_answer;
  }
  gResult EmergencySave(int32_t reason) override {
    saves.push_back(reason);
    return kResultSuccess;
  }
  gResult OpenFiles(CArrayT<gCString> files) override {
    dropped.clear();
    for (int32_t i = 0; i < files.GetCount(); ++i) dropped.emplace_back(files[i].GetText());
    return kResultSuccess;
  }

  gResult init_answer = kResultSuccess;
  gResult start_answer = kResultSuccess;
  gResult pen_answer = kResultSuccess;
  gResult exit_answer = kResultSuccess;
  gResult can_close_answer = kResultHandled;
  gResult tick_answer = kResultSuccess;
  gResult message_answer = kResultSuccess;
  std::function<void()> on_start;
  std::function<void()> on_tick;
  std::function<void(const host::Message&)> on_message;
  gCString start_line;
  int close_questions = 0;
  int ticks = 0;
  std::vector<uint32_t> seen;
  std::vector<int32_t> saves;
  std::vector<std::u16string> dropped;
};

class AppWinTest : public WindowTestWith<TestApp> {
 protected:
  void TearDown() override {
    if (CWindowBase* window = app.GetMainWindow()) window->Destroy();
    SetWindowActive(0);  // shown windows take the focus, and the flag is process-wide
    WindowTestWith<TestApp>::TearDown();
  }
  host::HeadlessWindowSystem& windows() { return host::GetHeadlessWindowSystem(); }
  host::MessageQueue& queue() { return host::GetMessageQueue(); }

  // The main window of the window class, `width` by `height` in the middle of the monitor's work
  // area, showing `backdrop` (a plain one for null); null when it cannot be made.
  CWinWindow* OpenMainWindow(int32_t width, int32_t height, CWindowContent* backdrop = nullptr) {
    if (!backdrop) backdrop = new FakeContent;
    if (app.CreateMainWindowSized(backdrop, -1, width, height, "test", 1) != kResultSuccess) return nullptr;
    return dynamic_cast<CWinWindow*>(app.GetMainWindow());
  }
  const host::HeadlessWindow* Record(CWinWindow* window) { return windows().Record(window->GetNative()); }
  // Lets the scripted events arrive and handles every queued message.
  void Pump() {
    host::Message message;
    while (queue().Peek(message, nullptr, 0, 0, true)) {
      if (message.id == host::kWmQuit) continue;
      host::MessageQueue::Dispatch(message);
    }
  }
};

}  // namespace lmtest
