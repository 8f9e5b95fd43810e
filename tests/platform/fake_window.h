#pragma once
// Test helpers for the window base and the application base: a window whose native side is a
// window of the headless window system, and which records what the base asks of it; a backdrop
// whose dispatch answers and hooks a test sets; and a fixture with an application object and a
// clean headless window system.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/app_base.h"
#include "host/headless/headless_window_system.h"
#include "host/window_system.h"
#include "platform/window_base.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"

namespace lmtest {

class FakeWindow : public CWindowBase {
 public:
  ~FakeWindow() override {
    if (native) host::GetWindowSystem().DestroyWindow(native);
  }

  int32_t CreateWin(int32_t width, int32_t height, const gCString& name, int32_t icon_id) override {
    created_name = name;
    created_icon = icon_id;
    created_size = CPoint(width, height);
    return MakeNative(width, height);
  }
  int32_t Create(int32_t settings, float width, float height, float x, float y, const gCString& name,
                 int32_t icon_id) override {
    created_settings = settings;
    placement = {x, y};
    return CreateWin(static_cast<int32_t>(width), static_cast<int32_t>(height), name, icon_id);
  }
  gResult SetSize(int32_t width, int32_t height, int32_t) override {
    size_requests.push_back(CPoint(width, height));
    return kResultSuccess;
  }
  gResult SetSizeFraction(float width, float height, int32_t) override {
    fraction_requests.push_back(CPointF(width, height));
    return kResultSuccess;
  }
  gResult Show(int32_t show) override {
    if (show_answer == kResultSuccess) host::GetWindowSystem().Show(native, show != 0);
    return show_answer;
  }
  gResult SetIcon(int32_t) override { return kResultSuccess; }
  gResult Destroy() override {
    delete this;
    return kResultSuccess;
  }
  gResult SetPositionFraction(float, float, int32_t) override { return kResultSuccess; }
  gResult SetPosition(int32_t, int32_t, int32_t) override { return kResultSuccess; }
  CPoint GetClientOrigin() override {
    const host::Rect client = host::GetWindowSystem().GetClientRect(native);
    return CPoint(client.x, client.y);
  }
  CRect GetClientScreenRect() override {
    const host::Rect client = host::GetWindowSystem().GetClientRect(native);
    return CRect(client.x, client.y, client.x + client.width, client.y + client.height);
  }
  gResult CentreOnMonitor(int32_t) override { return kResultSuccess; }
  gResult SetClientRect(int32_t, int32_t, int32_t, int32_t, int32_t) override { return kResultSuccess; }
  gResult SetPlacement(int32_t settings, float, float, float, float, int32_t) override {
    placement_settings.push_back(settings);
    return kResultSuccess;
  }
  CRect ApplyWindowSettings(int32_t, float, float, float, float) override { return CRect(); }
  void OnFullScreenChanged(int32_t state, int32_t) override { full_screen_changes.push_back(state); }
  gResult Paint() override {
    host::Rect invalid;
    host::GetWindowSystem().TakeInvalidRect(native, invalid);
    ++paints;
    return kResultSuccess;
  }
  int32_t IsMouseOver() override {
    return native && host::GetWindowSystem().WindowUnderPointer() == native ? 1 : 0;
  }

  // A client area at (100, 50) of the screen (at least 1 by 1); a window that cannot have one
  // deletes itself.
  int32_t MakeNative(int32_t width, int32_t height) {
    host::WindowOptions options;
    options.client = {100, 50, std::max(width, 1), std::max(height, 1)};
    native = fail_create ? nullptr : host::GetWindowSystem().CreateWindow(options);
    if (!native) {
      delete this;
      return 0;
    }
    exists_ = 1;
    client_width_ = width;
    client_height_ = height;
    Resize(width, height);
    return 1;
  }

  host::NativeWindow* native = nullptr;
  bool fail_create = false;
  gResult show_answer = kResultSuccess;
  gCString created_name;
  int32_t created_icon = 0;
  int32_t created_settings = -1;
  CPoint created_size;
  CPointF placement;
  std::vector<CPoint> size_requests;
  std::vector<CPointF> fraction_requests;
  std::vector<int32_t> placement_settings;
  std::vector<int32_t> full_screen_changes;
  int paints = 0;
};

class FakeBackdrop : public CBackdrop {
 public:
  ~FakeBackdrop() override {
    if (deleted) *deleted = true;
  }

  gResult SetSize(int32_t width, int32_t height, int32_t refresh) override {
    sizes.push_back(CPoint(width, height));
    return size_answer != kResultSuccess ? size_answer : CBackdrop::SetSize(width, height, refresh);
  }
  gResult OnAttach() override { return attach_answer; }
  void OnDetach() override { ++detaches; }
  gResult DispatchHeartbeat() override {
    ++heartbeats;
    if (on_heartbeat) on_heartbeat();
    return heartbeat_answer;
  }
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override {
    keys.push_back(key);
    if (take_keys) *taken = 1;
    return dispatch_answer;
  }
  gResult DispatchRButtonDown(intptr_t*, CPoint* point) override {
    clicks.push_back(*point);
    return dispatch_answer;
  }
  gResult DispatchMButtonDown(intptr_t*, CPoint* point) override {
    clicks.push_back(*point);
    return dispatch_answer;
  }
  gResult DispatchWheel(intptr_t*, int32_t first, int32_t second, CPoint* point) override {
    wheels.push_back(CPoint(first, second));
    clicks.push_back(*point);
    return dispatch_answer;
  }
  gResult HandleNotification(uint32_t code, gCCmdTarget*, int64_t) override {
    notifications.push_back(code);
    return notification_answer;
  }
  void UpdateCursorPosition() override { ++cursor_updates; }

  gResult size_answer = kResultSuccess;
  gResult attach_answer = kResultSuccess;
  gResult heartbeat_answer = kResultSuccess;
  gResult dispatch_answer = kResultSuccess;
  gResult notification_answer = kResultSuccess;
  bool take_keys = false;
  std::function<void()> on_heartbeat;
  bool* deleted = nullptr;
  int detaches = 0;
  int heartbeats = 0;
  int cursor_updates = 0;
  std::vector<CPoint> sizes;
  std::vector<int32_t> keys;
  std::vector<CPoint> clicks;
  std::vector<CPoint> wheels;
  std::vector<uint32_t> notifications;
};

// A fresh headless window system and an application object for every test.
template <class App>
class WindowTestWith : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    host::GetHeadlessWindowSystem().Reset();
  }
  void TearDown() override {
    gCCmdTarget::SetBackdropTarget(nullptr);
    host::GetHeadlessWindowSystem().Reset();
    HeadlessTest::TearDown();
  }

  // A created window with a backdrop of its size, as the main window when asked.
  FakeWindow* NewWindowWithBackdrop(int32_t width, int32_t height, FakeBackdrop** backdrop = nullptr) {
    auto* window = new FakeWindow;
    auto* made = new FakeBackdrop;
    window->SetBackdrop(made, 0);
    EXPECT_EQ(window->CreateWin(width, height, gCString(u"test"), -1), 1);
    if (backdrop) *backdrop = made;
    return window;
  }

  App app;
};
using WindowTest = WindowTestWith<CAppBase>;

}  // namespace lmtest
