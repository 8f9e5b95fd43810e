/*
 * Lets window and application code run in tests without a desktop. A test makes a FakeWindow with
 * new, gives it a FakeContent as its backdrop and then creates it, which is the order
 * NewWindowWithBackdrop follows. Calls from the base are recorded in public fields, and the
 * answers come from other fields that the test sets beforehand. A window deletes itself on Destroy
 * or when its creation fails, so a test's pointer to it ends there. The native windows live in one
 * shared headless window system, which the fixture resets around each test.
 */
#pragma once
// Test helpers for the window base and the application base: a window whose native side is a
// window of the headless window system, and which records what the base asks of it; window
// content whose dispatch answers and hooks a test sets; and a fixture with an application object and a
// clean headless window system.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/app_base.h"
#include "host/headless/headless_window_system.h"
#include "host/window_system.h"
#include "imaging/image.h"
#include "platform/window_base.h"
#include "platform/window_content.h"
#include "foundation/cmd_target.h"
#include "support/test_host.h"

namespace lmtest {

// Must be allocated with new, since Destroy and a failed creation delete the object. Requests for
// a size or placement after creation are recorded or just accepted; they do not move or resize the
// native window.
class FakeWindow : public CWindowBase {
 public:
  ~FakeWindow() override {
    // A window whose creation failed is deleted while native is still null, so there is nothing to
    // destroy then.
    if (native) host::GetWindowSystem().DestroyWindow(native);
  }

  int32_t CreateWin(int32_t width, int32_t height, const gCString& name, int32_t icon_id) override {
    // The arguments are recorded before MakeNative, which may delete this object; writing the
    // fields after it would touch freed memory.
    created_name = name;
    created_icon = icon_id;
    created_size = CPoint(width, height);
    return MakeNative(width, height);
  }
  int32_t Create(int32_t settings, float width, float height, float x, float y, const gCString& name,
                 int32_t icon_id) override {
    created_settings = settings;
    placement = {x, y};
    // Fractions of a pixel are cut off, so a width of 300.7 becomes 300. The position stays a
    // record only: MakeNative puts the client area at its fixed place.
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
    // Reaches the native window only when the set answer is success, so a refused Show changes
    // nothing on the screen side.
    if (show_answer == kResultSuccess) host::GetWindowSystem().Show(native, show != 0);
    return show_answer;
  }
  gResult SetIcon(int32_t) override { return kResultSuccess; }
  gResult Destroy() override {
    // No member may be used after this; the return value is a constant and reads nothing from the
    // object.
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
    // CRect takes edges and not a size: a client area of 300 by 200 at (100, 50) gives (100, 50,
    // 400, 250).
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
    // Takes the invalid area from the window system as a real paint would, although nothing is
    // drawn and the rectangle is not used.
    host::GetWindowSystem().TakeInvalidRect(native, invalid);
    ++paints;
    return kResultSuccess;
  }
  int32_t IsMouseOver() override {
    // Without a native window the answer is 0 at once; otherwise a pointer over no window could
    // compare equal to the null native.
    return native && host::GetWindowSystem().WindowUnderPointer() == native ? 1 : 0;
  }

  // A client area at (100, 50) of the screen (at least 1 by 1); a window that cannot have one
  // deletes itself.
  int32_t MakeNative(int32_t width, int32_t height) {
    host::WindowOptions options;
    // The native side gets at least one pixel each way, while the base keeps the size that was
    // asked for: for 0 by 0 the native client area is 1 by 1 and client_width_ is 0.
    options.client = {100, 50, std::max(width, 1), std::max(height, 1)};
    // Setting fail_create before creation leads into the failure path without needing a window
    // system that refuses.
    native = fail_create ? nullptr : host::GetWindowSystem().CreateWindow(options);
    if (!native) {
      delete this;
      // A caller that gets 0 must not use its pointer to the window again.
      return 0;
    }
    // The base's state is filled in before Resize, so that the resize finds an existing window
    // with its client size already set.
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
  // Stays at -1 until Create is called, which tells that path apart from a direct CreateWin.
  int32_t created_settings = -1;
  CPoint created_size;
  CPointF placement;
  std::vector<CPoint> size_requests;
  std::vector<CPointF> fraction_requests;
  std::vector<int32_t> placement_settings;
  std::vector<int32_t> full_screen_changes;
  int paints = 0;
};

// Window content that records what the window asks of it and answers what a test sets: the
// platform's view of a backdrop (content and command target), without the widget toolkit.
class FakeContent : public CWindowContent, public gCCmdTarget {
 public:
  ~FakeContent() override {
    // The image is made by SetSize and owned here; GetOffscreenImage only lends it, so its pointer
    // ends with the content.
    delete image_;
    // Points to a variable of the test, which must outlive the content; a test uses it to learn
    // that the content was deleted.
    if (deleted) *deleted = true;
  }

  void SetWindow(CWindowBase* window) override { window_ = window; }
  CWindowBase* GetWindow() const { return window_; }
  gResult OnAttach() override { return attach_answer; }
  void OnDetach() override { ++detaches; }
  void EnableRefresh() override { refresh_enabled = 1; }
  const gCString& GetName() const override { return name; }

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  gResult SetSize(int32_t width, int32_t height, int32_t) override {
    // Recorded before the answer is looked at, so refused requests appear in the list as well.
    sizes.push_back(CPoint(width, height));
    // A refusal returns before the image or the reported size changes, so GetWidth and GetHeight
    // keep the last accepted size.
    if (size_answer != kResultSuccess) return size_answer;
    if (!image_) image_ = new CImage(width, height, true);
    if (image_->SetSize(width, height) != kResultSuccess) return kResultOutOfMemory;
    // Written only after the image has taken the new size; when that fails, the former width and
    // height stay.
    width_ = width;
    height_ = height;
    return kResultSuccess;
  }
  CPoint GetLayoutSize() override { return CPoint(static_cast<int32_t>(layout_size.x), static_cast<int32_t>(layout_size.y)); }
  // With a window whose client area begins at (100, 50), the point (10, 20) becomes (110, 70).
  // Without a window the point comes back unchanged.
  CPoint LocalToScreen(CPoint point) override { return window_ ? point.Add(window_->GetClientOrigin()) : point; }
  int32_t GetFrameFlag() const override { return 1; }
  int32_t GetFullScreenFlag() const override { return 0; }
  int32_t GetLayeredFlag() const override { return layered; }
  CImage* GetOffscreenImage() const override { return image_; }
  int32_t HasModalWidget() override { return modal ? 1 : 0; }

  void UpdateCursorPosition() override { ++cursor_updates; }
  void HideCursor() override {}
  void ShowCursor() override {}
  int32_t IsCursorShown() override { return 1; }
  void UpdateRollover() override { rolled_over = true; }
  void ForgetRolloverWidget() override { rolled_over = false; }

  gResult DispatchHeartbeat() override {
    // Counted before the callback runs, so on_heartbeat can read the number of the current beat.
    ++heartbeats;
    if (on_heartbeat) on_heartbeat();
    // Read after the callback, which can therefore change the answer of the very beat that called
    // it.
    return heartbeat_answer;
  }
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override {
    keys.push_back(key);
    // Written only when the test wants the key taken; otherwise the caller's starting value
    // stands.
    if (take_keys) *taken = 1;
    return dispatch_answer;
  }
  gResult DispatchKeyUp(intptr_t*, int32_t key) override {
    key_ups.push_back(key);
    return kResultSuccess;
  }
  gResult DispatchTimer(intptr_t*, int32_t) override { return kResultSuccess; }
  gResult DispatchMouseMove(intptr_t*, CPoint*) override { return kResultSuccess; }
  // Left button presses are accepted without a record; clicks is filled by the middle button, the
  // right button and the wheel.
  gResult DispatchLButtonDown(intptr_t*, CPoint*) override { return kResultSuccess; }
  gResult DispatchLButtonUp(intptr_t*, CPoint*) override { return kResultSuccess; }
  gResult DispatchMButtonDown(intptr_t*, CPoint* point) override {
    clicks.push_back(*point);
    return dispatch_answer;
  }
  gResult DispatchMButtonUp(intptr_t*, CPoint*) override { return kResultSuccess; }
  gResult DispatchWheel(intptr_t*, int32_t first, int32_t second, CPoint* point) override {
    // The two wheel values are stored as the x and y of a point. The position goes into clicks, so
    // a wheel turn adds to both lists.
    wheels.push_back(CPoint(first, second));
    clicks.push_back(*point);
    return dispatch_answer;
  }
  gResult DispatchRButtonDown(intptr_t*, CPoint* point) override {
    clicks.push_back(*point);
    return dispatch_answer;
  }
  gResult DispatchRButtonUp(intptr_t*, CPoint*) override { return kResultSuccess; }
  gResult DispatchMessageEvent(uint32_t id, gCCmdTarget*, int64_t) override {
    notifications.push_back(id);
    return notification_answer;
  }

  gCString name;
  CPointF layout_size;
  int32_t layered = 0;
  bool modal = false;
  int32_t refresh_enabled = 0;
  bool rolled_over = false;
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
  std::vector<int32_t> key_ups;
  std::vector<CPoint> clicks;
  std::vector<CPoint> wheels;
  std::vector<uint32_t> notifications;

 private:
  CWindowBase* window_ = nullptr;
  CImage* image_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// A fresh headless window system and an application object for every test.
template <class App>
class WindowTestWith : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Clears what an earlier test may have left in the shared window system before this one makes
    // windows.
    host::GetHeadlessWindowSystem().Reset();
  }
  void TearDown() override {
    // The backdrop target is static and would otherwise still be set when the next test begins.
    gCCmdTarget::SetBackdropTarget(nullptr);
    host::GetHeadlessWindowSystem().Reset();
    HeadlessTest::TearDown();
  }

  // A created window with a backdrop of its size, as the main window when asked.
  FakeWindow* NewWindowWithBackdrop(int32_t width, int32_t height, FakeContent** backdrop = nullptr) {
    auto* window = new FakeWindow;
    auto* made = new FakeContent;
    // The backdrop is attached first, so that it is already in place while the window is being
    // created and sized.
    window->SetBackdrop(made, 0);
    EXPECT_EQ(window->CreateWin(width, height, gCString(u"test"), -1), 1);
    if (backdrop) *backdrop = made;
    return window;
  }

  // GoogleTest builds a new fixture object for each test, so app exists before SetUp and is
  // destroyed after TearDown.
  App app;
};
using WindowTest = WindowTestWith<CAppBase>;

}  // namespace lmtest
