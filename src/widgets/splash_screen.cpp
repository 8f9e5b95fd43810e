/*
 * Builds the start-up splash and ties the life of its screen to that of its window.
 * CreateSplashScreen works out a rectangle, makes the screen and then the window, and only once
 * the window exists attaches the screen to it, adds the content, draws once and pumps the message
 * loop once. From the attachment on, the window owns the screen through its backdrop pointer,
 * while the screen keeps a plain pointer back, so the side that goes first has to clear the
 * other's pointer. A file-wide pointer names the current window until that window is torn down.
 */
#include "widgets/splash_screen.h"

#include <cmath>

#include "foundation/error_report.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/window_system.h"
#include "platform/app_base.h"

namespace {

CSplashWindow* gSplashWindow = nullptr;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(float value) { return static_cast<int32_t>(std::lround(value)); }

// One axis of the layout in an area of `extent` whose far edge is at `far_edge`.
void LayOut(float pos, float size, int32_t fraction_pos, int32_t from_far_edge, int32_t fraction_size,
            int32_t area_minus, int32_t anchor, int32_t centre, int32_t extent, int32_t far_edge, int32_t& start,
            int32_t& length) {
  // The length comes first because centring and anchoring subtract it. With an extent of 1920, a
  // size of 100 gives 1820 here, a size of 0.5 gives 960 as a fraction, and otherwise a size of
  // 400 is taken as it is.
  if (area_minus) {
    length = extent - Round(size);
  } else if (fraction_size) {
    length = Round(size * static_cast<float>(extent));
  } else {
    length = Round(size);
  }
  if (centre) {
    start = Round(static_cast<float>(extent - length) * 0.5f);
  } else {
    start = fraction_pos ? Round(pos * static_cast<float>(extent)) : Round(pos);
    // With a far edge of 1920, a position of 20 becomes 1900; the anchor then takes a length of
    // 400 off, so the piece starts at 1500 and ends 20 short of the edge.
    if (from_far_edge) start = far_edge - start;
    if (anchor) start -= length;
  }
  // Subtracting a size larger than the extent leaves a negative length; it ends as 0, so the
  // rectangle is not inverted.
  if (length < 0) length = 0;
}

}  // namespace

// --- The screen.

CSplashScreen::~CSplashScreen() {
  // Deleting the screen directly must not leave the window with a dangling backdrop. When the
  // window does the deleting, DestroyBackdrop has already cleared both pointers and this is
  // skipped.
  if (splash_window_ && splash_window_->GetBackdrop() == this) splash_window_->SetBackdrop(nullptr, 0);
}

void CSplashScreen::Refresh() {
  if (!refresh_enabled_) return;
  for (int32_t i = 0; i < dirty_region_.GetRectCount(); ++i) {
    const CRect rect = dirty_region_.GetRect(i);
    gResult result = RenderRect(rect, offscreen_image_, 255);
    if (result == kResultSuccess) result = ComposeRect(rect);
    if (result != kResultSuccess) {
      ReportError(result, nullptr);
      return;
    }
  }
  // All rectangles are rendered and composed before the first is presented, so a failure in one of
  // them shows nothing of this pass.
  host::NativeWindow* native = splash_window_ ? splash_window_->GetNative() : nullptr;
  CImNav nav(offscreen_image_);
  if (native && nav.IsLocked()) {
    for (int32_t i = 0; i < dirty_region_.GetRectCount(); ++i) {
      const CRect rect = dirty_region_.GetRect(i);
      host::GetWindowSystem().Present(native, reinterpret_cast<const uint32_t*>(nav.GetFirstPixel()), nav.GetWidth(),
                                      nav.GetHeight(), nav.GetPixelStride(),
                                      {rect.left, rect.top, rect.Width(), rect.Height()});
    }
  }
  dirty_region_.Clear();
  ++draw_count_;
}

gResult CSplashScreen::Show(int32_t flag) {
  if (!splash_window_) return kResultSuccess;
  splash_window_->Show(flag);
  host::GetWindowSystem().SetKeepAbove(splash_window_->GetNative(), true);
  return kResultSuccess;
}

gResult CSplashScreen::Close() {
  // The window's teardown deletes this object, so no member may be touched after this call.
  if (splash_window_) splash_window_->Destroy();
  return kResultSuccess;
}

// --- The window.

CSplashWindow::~CSplashWindow() {
  if (backdrop_) CSplashWindow::DestroyBackdrop();
  if (gSplashWindow == this) gSplashWindow = nullptr;
}

void CSplashWindow::KeyDown(int32_t key) {
  auto* splash = static_cast<CSplashScreen*>(backdrop_);
  if (!splash) return;
  intptr_t taken = 0;
  const gResult result = splash->KeyDown(&taken, key);
  if (result != kResultSuccess) ReportError(result, nullptr);
}

void CSplashWindow::DestroyBackdrop() {
  if (backdrop_) {
    // A window of the widget toolkit shows a backdrop.
    CBackdrop* backdrop = static_cast<CBackdrop*>(backdrop_);
    backdrop->OnDetach();
    // Cleared before the delete, so that the screen's destructor does not call back into this
    // window.
    backdrop_ = nullptr;
    if (backdrop->GetType() == CSplashScreen::kTypeSplash) static_cast<CSplashScreen*>(backdrop)->SetSplashWindow(nullptr);
    delete backdrop;
  }
  if (gSplashWindow == this) gSplashWindow = nullptr;
}

int32_t CSplashWindow::CreateSplash(int32_t left, int32_t top, int32_t right, int32_t bottom, const gCString& name) {
  const int32_t width = right - left, height = bottom - top;
  // Made centred, without a frame (no backdrop is attached yet), then put at its place.
  if (!CreateWin(width, height, name, -1)) return 0;
  // The plain backdrop the creation attached goes: the splash screen comes with its own size.
  CWindowContent* made = backdrop_;
  backdrop_ = nullptr;
  delete made;
  host::WindowSystem& windows = host::GetWindowSystem();
  windows.SetDecorated(GetNative(), false);
  windows.SetResizable(GetNative(), false);
  windows.SetKeepAbove(GetNative(), true);
  windows.SetClientRect(GetNative(), {left, top, width, height});
  return 1;
}

CSplashWindow* GetSplashWindow() { return gSplashWindow; }

// --- Building.

CRect ComputeSplashRect(CWidget* content, const CWidgetLayout* layout) {
  host::Rect area = host::GetWindowSystem().GetMonitorArea(MainNativeWindow()).work_area;
  // A negative extent is turned round: x 100 with width -50 becomes x 50 with width 50.
  if (area.width < 0) area.x += area.width, area.width = -area.width;
  if (area.height < 0) area.y += area.height, area.height = -area.height;
  if (!layout) layout = content ? content->GetLayout() : nullptr;
  const CWidgetLayout none;
  if (!layout) layout = &none;
  int32_t x, y, width, height;
  LayOut(layout->xpos, layout->xsiz, layout->xpsr, layout->xpsd, layout->relative_width, layout->parent_minus_width,
         layout->xgrd, layout->xcnt, area.width, area.x + area.width, x, width);
  LayOut(layout->ypos, layout->ysiz, layout->ypsr, layout->ypsd, layout->relative_height, layout->parent_minus_height,
         layout->ygrd, layout->ycnt, area.height, area.y + area.height, y, height);
  return CRect(x, y, x + width, y + height);
}

gResult CaptureDesktop(CImage*, const CRect&) { return kResultHandled; }

CSplashScreen* CreateSplashScreen(CWidget* content, const char* title, const CWidgetLayout* layout, int32_t capture,
                                  int32_t show) {
  const CRect rect = ComputeSplashRect(content, layout);
  auto* splash = new CSplashScreen;
  if (!splash) return nullptr;
  if (splash->SetSize(rect.Width(), rect.Height(), 0) != kResultSuccess) {
    delete splash;
    return nullptr;
  }
  if (capture) {
    auto* image = new CImage(rect.Width(), rect.Height());
    if (!image || !image->IsValid()) {
      delete image;
      delete splash;
      return nullptr;
    }
    // Nothing captured: the splash shows its own background.
    if (CaptureDesktop(image, rect) == kResultSuccess) {
      splash->SetBackgroundImage(image, 0);
    } else {
      delete image;
    }
  }
  auto* window = new CSplashWindow;
  if (!window) {
    delete splash;
    return nullptr;
  }
  // Set before creation; if that fails, the window's destructor resets it.
  gSplashWindow = window;
  splash->SetSplashWindow(window);
  gCString name(u"Splash Screen");
  if (title && name.SetAscii(title) != kResultSuccess) name.SetText(u"Splash Screen");
  if (!window->CreateSplash(rect.left, rect.top, rect.right, rect.bottom, name)) {
    splash->SetSplashWindow(nullptr);  // the window has deleted itself
    delete splash;
    return nullptr;
  }
  window->SetBackdrop(splash, 1);
  splash->EnableRefresh();
  if (splash->AddChild(content, 0) != kResultSuccess || (show && splash->Show(1) != kResultSuccess)) {
    // The window already holds the screen, so destroying it releases both; deleting the screen
    // here as well would free it twice.
    window->Destroy();
    return nullptr;
  }
  splash->Refresh();
  // One pass of the loop lets the new window reach the screen. The null message keeps the pass
  // from waiting when nothing else is queued (no tick thread runs yet, for one).
  if (CAppBase* app = CAppBase::GetApp()) {
    host::GetMessageQueue().Post(nullptr, host::kWmNull, 0, 0);
    app->PumpMessages();
  }
  return splash;
}
