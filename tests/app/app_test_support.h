#pragma once
// Test helpers for the application object and the root backdrop: a core that records the messages
// it gets and answers the document queries from its own record, an application that makes it,
// a per-user folder of the test's own (XDG_CONFIG_HOME), and a fixture that starts the
// application with the real Resources beside the test program on the headless window system.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/backbone.h"
#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/headless/headless_window_system.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/text_convert.h"
#include "platform/win_window.h"
#include "recording_core.h"
#include "support/test_host.h"

namespace lmtest {

class TestApplication : public CGSBApp {
 public:
  RecordingCore* core() const { return static_cast<RecordingCore*>(GetBackbone()); }
  int32_t GetUserLanguage() override { return user_language; }
  // Counts the quit requests; with pass_quit false they go no further.
  void Quit() override {
    ++quit_requests;
    if (pass_quit) CGSBApp::Quit();
  }

  // A scripted keyboard for keys held down, and the rounds of the message pump: with
  // `scripted_pump` set each round is counted and handled by it instead.
  int32_t IsKeyDown(uint32_t vk) override { return held_key && *held_key == vk ? 1 : CGSBApp::IsKeyDown(vk); }
  gResult PumpMessages() override { return scripted_pump ? scripted_pump() : CGSBApp::PumpMessages(); }
  std::optional<uint32_t> held_key;
  std::function<gResult()> scripted_pump;

  int32_t user_language = 0;
  int quit_requests = 0;
  bool pass_quit = true;
  // The core's answer to an open, set before the start makes the core.
  gResult open_answer = kResultSuccess;

 protected:
  CGSBBackbone* NewBackbone() override {
    auto* core = new RecordingCore();
    core->open_answer = open_answer;
    for (auto it = recent_files.rbegin(); it != recent_files.rend(); ++it) {
      gCString path(it->c_str());
      core->HandleMessage(MsgAddRecentFile, nullptr, PointerToMessageData(&path), 1);
    }
    return core;
  }

 public:
  // The core's recent files when it is made, first first.
  std::vector<std::u16string> recent_files;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// The application started with the real Resources, its core recording.
class AppStartTest : public HeadlessTest {
 protected:
  void TearDown() override {
    app_.Exit();
    if (CWindowBase* window = app_.GetMainWindow()) window->Destroy();
    gCCmdTarget::SetBackdropTarget(nullptr);
    HeadlessTest::TearDown();
  }

  gResult Start(const char16_t* line = u"") {
    gResult result = app_.Init();
    if (result != kResultSuccess) return result;
    return app_.Start(gCString(line));
  }
  CGSBBackdrop* backdrop() { return CGSBBackdrop::GetMain(); }
  RecordingCore& core() { return *app_.core(); }
  host::HeadlessWindowSystem& windows() { return host::GetHeadlessWindowSystem(); }
  host::HeadlessFileDialogs& dialogs() { return host::GetHeadlessFileDialogs(); }
  host::NativeWindow* native() { return MainNativeWindow(); }
  const host::HeadlessWindow* window_record() { return windows().Record(native()); }
  // Lets the scripted events arrive and handles every queued message.
  void Pump() {
    host::Message message;
    while (host::GetMessageQueue().Peek(message, nullptr, 0, 0, true)) {
      if (message.id == host::kWmQuit) continue;
      host::MessageQueue::Dispatch(message);
    }
  }
  // The titles of the message boxes shown so far.
  std::vector<std::u16string> BoxTitles() {
    std::vector<std::u16string> titles;
    for (const host::RecordedMessageBox& box : headless().message_boxes()) titles.push_back(box.caption);
    return titles;
  }

  PaneSlots slots_;
  ConfigFolder config_;
  TestApplication app_;
};

}  // namespace lmtest
