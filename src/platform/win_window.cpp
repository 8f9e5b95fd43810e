/*
 * Ties a native window of the window system to a CWinWindow and its backdrop. Creation makes the
 * native window first, then attaches default content when there is none, then places the window
 * and sizes the backdrop to match. Placement is worked out against the monitor area, and
 * client_width_ and client_height_ carry the chosen size from one step to the next. Native
 * messages enter through WindowProc, and HandleMessage turns them into window base calls or passes
 * them to the default handling. The last native message deletes the object, so callers must not
 * use it after a failed creation or after Destroy.
 */
#include "platform/win_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/wide_string.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_win.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/pen_tablet.h"
#include "host/text_convert.h"
#include "host/window_system.h"
#include "platform/key_codes.h"
#include "platform/pen_input.h"
#include "platform/window_content.h"
#include "platform/window_icon.h"

namespace {

host::WindowSystem& Windows() { return host::GetWindowSystem(); }

// CRect holds edges and host::Rect holds a size: x 10 with width 100 becomes left 10, right 110.
CRect ToCRect(const host::Rect& r) { return CRect(r.x, r.y, r.x + r.width, r.y + r.height); }
host::Rect ToHostRect(const CRect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

CPoint PointOf(int64_t lparam) { return CPoint(host::ParamLow(lparam), host::ParamHigh(lparam)); }

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t Round(float value) { return static_cast<int32_t>(std::lround(value)); }

// Where the window goes along one axis when it is not maximised: centred in the area, at the
// backdrop's current place (exactly -1), at a position or a fraction of the area (0 or more), or
// at the screen's origin (any other negative value).
int32_t PlaceAlong(bool centre, bool fraction, float value, int32_t area_start, int32_t area_size, int32_t size,
                   int32_t current) {
  // An area starting at 1920 and 1000 wide puts a window 400 wide at 1920 + 500 - 200 = 2220.
  if (centre) return area_start + area_size / 2 - size / 2;
  if (value == -1.0f) return current;
  if (value < 0.0f) return 0;
  return area_start + (fraction ? Round(value * static_cast<float>(area_size)) : Round(value));
}

}  // namespace

host::NativeWindow* MainNativeWindow() {
  // The cast gives null both for a missing main window and for one of another class.
  auto* window = dynamic_cast<CWinWindow*>(GetMainWindow());
  return window ? window->GetNative() : nullptr;
}

CWinWindow::~CWinWindow() {
  // OnNcDestroy clears native_ before it deletes the object, so a deletion that comes from the
  // native window's end stops here and destroys nothing twice.
  if (!native_) return;
  // Deleted while its native window lives: the native window must not come back to this object.
  Windows().SetWindowProc(native_, nullptr, nullptr);
  Windows().DestroyWindow(native_);
}

int64_t CWinWindow::WindowProc(void* user, const host::Message& message) {
  return static_cast<CWinWindow*>(user)->HandleMessage(message);
}

// --- Creation.

bool CWinWindow::CreateNative(const CRect& client, const gCString& name, int32_t resizable) {
  host::WindowOptions options;
  options.title.assign(name.GetText(), static_cast<size_t>(name.GetLength()));
  options.client = ToHostRect(client);
  // The backdrop may not be attached yet, in which case the window starts without a frame; the
  // later placement sets the decoration again from the backdrop's flag.
  options.decorated = backdrop_ && backdrop_->GetFrameFlag();
  options.resizable = resizable != 0;
  options.proc = &CWinWindow::WindowProc;
  // This pointer comes back as the user argument of WindowProc, which is how a static function
  // finds its object.
  options.user = this;
  native_ = Windows().CreateWindow(options);
  if (native_) return true;
  // The object is gone after this, so a caller that gets false must return without touching a
  // member.
  delete this;
  return false;
}

bool CWinWindow::EnsureBackdrop() {
  if (backdrop_) return true;
  const CWindowContentMaker make = GetDefaultWindowContentMaker();
  if (!make) return true;  // nothing to show: the window stays empty
  CWindowContent* backdrop = make();
  if (!backdrop) {
    // Destroying the native window also deletes this object through its last message, so the rule
    // for callers is the same as after CreateNative fails.
    Windows().DestroyWindow(native_);
    return false;
  }
  // There is no old backdrop to take a size from, so keep_size is 0; the Resize at the end of
  // creation gives the content its size.
  SetBackdrop(backdrop, 0);
  return true;
}

int32_t CWinWindow::CreateWin(int32_t width, int32_t height, const gCString& name, int32_t icon_id) {
  if (CAppBase* app = CAppBase::GetApp()) app->Deactivate();
  const host::Rect screen = Windows().GetMonitorArea(nullptr).geometry;
  // This limits the size to the whole monitor; SetSize below limits it again, to the area
  // placements work in.
  width = std::min(width, screen.width);
  height = std::min(height, screen.height);
  // The order matters: the second call needs the native window the first one makes, and after
  // either fails this object may no longer be used.
  if (!CreateNative(CRect(0, 0, width, height), name, 0) || !EnsureBackdrop()) return 0;
  SetIcon(icon_id);
  if (SetSize(width, height, 1) != kResultSuccess) {
    Windows().DestroyWindow(native_);
    return 0;
  }
  // SetSize may have cut the size down, so the backdrop gets the stored client size and not the
  // arguments.
  Resize(client_width_, client_height_);
  exists_ = 1;
  return 1;
}

int32_t CWinWindow::Create(int32_t settings, float width, float height, float x, float y, const gCString& name,
                           int32_t icon_id) {
  if (CAppBase* app = CAppBase::GetApp()) app->Deactivate();
  // Set before CreateNative, which takes the flag as an argument, and before SetPlacement, which
  // reads the member.
  if (settings & kPlaceResizable) resizable_ = 1;
  CRect rect = ApplyWindowSettings(settings, width, height, x, y);
  const host::Rect screen = Windows().GetMonitorArea(nullptr).geometry;
  // The top-left corner stays where it is and only the right and bottom edges move in.
  rect.right = rect.left + std::min(rect.Width(), screen.width);
  rect.bottom = rect.top + std::min(rect.Height(), screen.height);
  if (!CreateNative(rect, name, resizable_) || !EnsureBackdrop()) return 0;
  SetIcon(icon_id);
  // The rectangle is worked out a second time because a backdrop may have been attached since, and
  // its frame flag and screen position now count.
  SetPlacement(settings, width, height, x, y, 0);
  Resize(client_width_, client_height_);
  exists_ = 1;
  return 1;
}

gResult CWinWindow::Show(int32_t show) {
  if (!native_) return kResultSuccess;
  Windows().Show(native_, show != 0);
  if (show) Windows().Focus(native_);
  return kResultSuccess;
}

gResult CWinWindow::SetIcon(int32_t icon_id) {
  host::Image32 icon;
  // When the icon cannot be loaded the window keeps the one it has, and the call still answers
  // success.
  if (native_ && LoadWindowIcon(icon_id, icon)) Windows().SetIcon(native_, icon);
  return kResultSuccess;
}

gResult CWinWindow::Destroy() {
  if (native_) {
    Windows().DestroyWindow(native_);  // its last message deletes this object
  } else {
    delete this;
  }
  return kResultSuccess;
}

gResult CWinWindow::SetTitle(const gCString& title) {
  Windows().SetTitle(native_, std::u16string(title.GetText(), static_cast<size_t>(title.GetLength())));
  return kResultSuccess;
}

gCString CWinWindow::GetTitle() {
  const std::u16string title = Windows().GetTitle(native_);
  gCString text;
  text.SetTextN(title.data(), static_cast<int32_t>(title.size()));
  return text;
}

// --- Placement. Positions are measured from the area's top-left corner, so that a window on a
// second monitor stays there.

CRect CWinWindow::MonitorRect(bool whole) {
  // Before the main window exists this passes null, so the window system picks the monitor.
  const host::MonitorArea monitor = Windows().GetMonitorArea(MainNativeWindow());
  return ToCRect(whole ? monitor.geometry : monitor.work_area);
}

CRect CWinWindow::MonitorRect() { return MonitorRect(backdrop_ && backdrop_->GetFullScreenFlag()); }

gResult CWinWindow::SetSize(int32_t width, int32_t height, int32_t redraw) {
  const CRect area = MonitorRect();
  // In an area from 0 to 1920, a width of 800 gives x = 960 - 400 = 560. SetClientRect then limits
  // the size and moves the window to fit.
  return SetClientRect(area.left + area.Width() / 2 - width / 2, area.top + area.Height() / 2 - height / 2, width,
                       height, redraw);
}

gResult CWinWindow::SetSizeFraction(float width_fraction, float height_fraction, int32_t redraw) {
  const CRect area = MonitorRect();
  // Fractions are cut to whole pixels, not rounded: half of 1365 gives 682.
  return SetSize(static_cast<int32_t>(static_cast<float>(area.Width()) * width_fraction),
                 static_cast<int32_t>(static_cast<float>(area.Height()) * height_fraction), redraw);
}

gResult CWinWindow::SetPosition(int32_t x, int32_t y, int32_t) {
  // The size is read from the native window and handed back unchanged. The position is used as
  // given, without the limits SetClientRect applies.
  const host::Rect client = Windows().GetClientRect(native_);
  return Windows().SetClientRect(native_, {x, y, client.width, client.height}) ? kResultSuccess
                                                                               : kResultBadParameter;
}

gResult CWinWindow::SetPositionFraction(float x_fraction, float y_fraction, int32_t redraw) {
  if (x_fraction < 0.0f || y_fraction < 0.0f || (x_fraction > 1.0f && y_fraction > 1.0f)) return kResultBadParameter;
  const CRect area = MonitorRect();
  return SetPosition(area.left + static_cast<int32_t>(static_cast<float>(area.Width()) * x_fraction),
                     area.top + static_cast<int32_t>(static_cast<float>(area.Height()) * y_fraction), redraw);
}

gResult CWinWindow::CentreOnMonitor(int32_t redraw) {
  const CRect area = MonitorRect();
  // Uses the stored client size, so the client area is centred and a frame around it is not
  // counted.
  return SetPosition(area.left + (area.Width() - client_width_) / 2, area.top + (area.Height() - client_height_) / 2,
                     redraw);
}

gResult CWinWindow::SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  const CRect area = MonitorRect();
  // The size is limited first, because the fill test and the position limits below depend on the
  // size really used.
  const int32_t used_width = std::min(width, area.Width());
  const int32_t used_height = std::min(height, area.Height());
  if (used_width <= 0 || used_height <= 0) return kResultGenericFailure;
  // Stored before the native calls: the size message handler compares a maximised size with these
  // members.
  client_width_ = used_width;
  client_height_ = used_height;
  host::WindowSystem& windows = Windows();
  // A window that fills the area loses its frame, which would otherwise lie outside it, and the
  // requested position is ignored.
  if (used_width == area.Width() && used_height == area.Height()) {
    windows.SetDecorated(native_, false);
    windows.SetClientRect(native_, ToHostRect(area));
    return kResultSuccess;
  }
  const bool framed = backdrop_ && backdrop_->GetFrameFlag();
  // Decoration is set before the rectangles are read, since the frame margins are the difference
  // between the two.
  windows.SetDecorated(native_, framed);
  // The frame the window manager adds must stay on the area too: the top-left corner wins when
  // the whole does not fit.
  const host::Rect client = windows.GetClientRect(native_), frame = windows.GetFrameRect(native_);
  // With the client at (100, 130) and the frame at (96, 100), the left margin is 4 and the top
  // margin 30.
  const int32_t left = framed ? client.x - frame.x : 0, top = framed ? client.y - frame.y : 0;
  const int32_t right = framed ? frame.x + frame.width - client.x - client.width : 0;
  const int32_t bottom = framed ? frame.y + frame.height - client.y - client.height : 0;
  // In an area from 0 to 1920 with margins of 4, a window 800 wide asked to x = 1500 goes to 1920
  // - 4 - 800 = 1116. The outer max comes last, which is what lets the left edge win.
  x = std::max(std::min(x, area.right - right - used_width), area.left + left);
  y = std::max(std::min(y, area.bottom - bottom - used_height), area.top + top);
  return windows.SetClientRect(native_, {x, y, used_width, used_height}) ? kResultSuccess : kResultBadParameter;
}

gResult CWinWindow::SetPlacement(int32_t settings, float width, float height, float x, float y, int32_t) {
  // This call also updates maximised_, so it must come before the branch below.
  const CRect rect = ApplyWindowSettings(settings, width, height, x, y);
  client_width_ = rect.Width();
  client_height_ = rect.Height();
  host::WindowSystem& windows = Windows();
  if (maximised_) {
    windows.SetDecorated(native_, false);
    windows.SetResizable(native_, false);
    windows.SetFullScreen(native_, full_screen_ != 0);
    windows.SetClientRect(native_, ToHostRect(rect));
  } else {
    const bool framed = backdrop_ && backdrop_->GetFrameFlag();
    // Full screen is left before the frame and the rectangle are set for an ordinary window.
    windows.SetFullScreen(native_, false);
    windows.SetDecorated(native_, framed);
    windows.SetResizable(native_, framed && resizable_);
    // On failure the backdrop is not resized, though the stored client size has already changed.
    if (!windows.SetClientRect(native_, ToHostRect(rect))) return kResultBadParameter;
  }
  Resize(client_width_, client_height_);
  return kResultSuccess;
}

CRect CWinWindow::ApplyWindowSettings(int32_t settings, float width, float height, float x, float y) {
  // The flag keeps the masked bit itself, and the display change handler passes it back in as the
  // settings.
  maximised_ = settings & kPlaceMaximised;
  // The whole monitor counts only for a maximised window in full screen; otherwise the work area
  // is used.
  const CRect area = MonitorRect(maximised_ && full_screen_);
  const int32_t area_width = area.Width(), area_height = area.Height();
  int32_t size_width, size_height;
  if (maximised_) {
    size_width = area_width;
    size_height = area_height;
  } else if (width <= -1.0f || height <= -1.0f) {
    if (area_width > 0 || area_height > 0) {
      size_width = std::min(client_width_, area_width);
      size_height = std::min(client_height_, area_height);
    } else {
      size_width = area_width;
      size_height = area_height;
      maximised_ = 1;
    }
  } else if (settings & kPlaceFractionSize) {
    // The fraction is held between 0 and 1 first: 0.5 of 1920 gives 960, and 1.5 gives the full
    // 1920.
    size_width = Round(std::clamp(width, 0.0f, 1.0f) * static_cast<float>(area_width));
    size_height = Round(std::clamp(height, 0.0f, 1.0f) * static_cast<float>(area_height));
  } else {
    size_width = std::min(Round(width), area_width);
    size_height = std::min(Round(height), area_height);
  }
  // A size that fills the area counts as maximised even when the settings did not ask for it, so
  // SetPlacement drops the frame and any requested position is ignored.
  if (size_width == area_width && size_height == area_height) {
    maximised_ = 1;
    return area;
  }
  // The backdrop's origin on the screen stands for the window's present place, used along an axis
  // whose value is exactly -1.
  const CPoint current = backdrop_ ? backdrop_->LocalToScreen(CPoint(0, 0)) : CPoint(0, 0);
  const bool fraction = settings & kPlaceFractionPosition;
  const int32_t left =
      PlaceAlong(settings & kPlaceCentreX, fraction, x, area.left, area_width, size_width, current.x);
  const int32_t top =
      PlaceAlong(settings & kPlaceCentreY, fraction, y, area.top, area_height, size_height, current.y);
  return CRect(left, top, left + size_width, top + size_height);
}

CPoint CWinWindow::GetClientOrigin() {
  const host::Rect client = Windows().GetClientRect(native_);
  return CPoint(client.x, client.y);
}

CRect CWinWindow::GetClientScreenRect() { return ToCRect(Windows().GetClientRect(native_)); }

// --- Painting and pointer.

gResult CWinWindow::Paint() {
  host::Rect invalid;
  if (!Windows().TakeInvalidRect(native_, invalid)) return kResultSuccess;
  CImage* image = backdrop_ ? backdrop_->GetOffscreenImage() : nullptr;
  // A layered backdrop is not copied to the screen from here.
  if (!image || backdrop_->GetLayeredFlag()) return kResultSuccess;
  CImNav nav(image);
  // The pixels may be read only under the lock; without it this paint is skipped and still counts
  // as success.
  if (!nav.IsLocked()) return kResultSuccess;
  Windows().Present(native_, reinterpret_cast<const uint32_t*>(nav.GetFirstPixel()), nav.GetWidth(),
                    nav.GetHeight(), nav.GetPixelStride(), invalid);
  return kResultSuccess;
}

void CWinWindow::Invalidate(const CRect& rect) { Windows().Invalidate(native_, ToHostRect(rect)); }

// The native_ test keeps a window without a native one from matching a null answer.
int32_t CWinWindow::IsMouseOver() { return native_ && Windows().WindowUnderPointer() == native_ ? 1 : 0; }

// --- Messages.

bool CWinWindow::HasModalWidget() const { return backdrop_ && backdrop_->HasModalWidget(); }

void CWinWindow::TranslateKeyDown(uint32_t vk) {
  CKeyModifiers modifiers;
  if (CAppBase* app = CAppBase::GetApp()) {
    modifiers.ctrl = app->IsControlDown();
    modifiers.shift = app->IsShiftDown();
    modifiers.alt = app->IsAltDown();
  }
  modifiers.modal = HasModalWidget();
  int32_t code = 0;
  // A key without a code is dropped here, and HandleMessage does not give it the default handling
  // either.
  if (KeyCodeForVirtualKey(vk, modifiers, code)) KeyDown(code);
}

void CWinWindow::DropFiles(uint64_t drop) {
  std::vector<std::string> paths;
  if (!Windows().TakeDroppedFiles(drop, paths)) return;
  CArrayT<gCString> files;
  for (const std::string& path : paths) {
    // A name that is not UTF-8 cannot be held as text, so it could never be opened again.
    if (path.empty() || host::ToUtf8(host::ToUtf16(path)) != path) continue;
    gCString file;
    if (file.SetAsciiN(path.data(), static_cast<int32_t>(path.size())) != kResultSuccess) continue;
    files.Append(std::move(file));
  }
  CAppBase* app = CAppBase::GetApp();
  // The application is called only when at least one name survived the checks above.
  if (app && files.GetCount() > 0) app->OpenFiles(std::move(files));
}

void CWinWindow::OnNcDestroy() {
  // Cleared first, so that the destructor does not try to destroy the native window again.
  native_ = nullptr;
  delete this;
}

int64_t CWinWindow::HandleMessage(const host::Message& message) {
  host::WindowSystem& windows = Windows();
  const uint64_t wparam = message.wparam;
  switch (message.id) {
    case host::kWmDestroy:
      // Only the end of the main window ends the program; other windows just go.
      if (GetMainWindow() == this) {
        if (CAppWin* app = CAppWin::GetAppWin()) app->EndRunning();
        host::GetMessageQueue().PostQuit(0);
      }
      return 0;
    case host::kWmSize: {
      const int32_t width = host::ParamLow(message.lparam), height = host::ParamHigh(message.lparam);
      // A maximise that came from outside is turned into a placement of our own. The comparison
      // keeps a size already adopted from being placed again.
      if (wparam == host::kSizeMaximized && (width != client_width_ || height != client_height_)) {
        SetPlacement(kPlaceMaximised, -1.0f, -1.0f, -1.0f, -1.0f, 1);
      } else {
        // Resize ignores widths of 7 or less, so a tiny minimised size leaves the off-screen image
        // as it was.
        if (wparam == host::kSizeMinimized) SetWindowActive(0);
        Resize(width, height);
      }
      break;
    }
    case host::kWmPaint:
      Paint();
      return 0;
    case host::kWmClose: {
      // The window manager's close (Alt+F4 among others) dismisses a prompt that is up.
      if (wparam != CAppWin::kQuitCloseRequest && HasModalWidget()) {
        KeyDown(kKeyCodeEscape);
        return 0;
      }
      CAppBase* app = CAppBase::GetApp();
      // Here kResultHandled means the window may close; any other answer keeps it open. Without an
      // application it closes unasked.
      if (app && app->CanClose() != kResultHandled) return 0;
      return windows.DefaultWindowProc(message);  // destroys the window and this object
    }
    case host::kWmDisplayChange:
      // The -1 values keep size and place, limited to the new area, while a maximised window fills
      // the new area.
      if (!windows.IsMinimized(native_)) SetPlacement(maximised_, -1.0f, -1.0f, -1.0f, -1.0f, 1);
      break;
    case host::kWmNcDestroy:
      // The object no longer exists after this call, so it must return at once.
      OnNcDestroy();
      return 0;
    case host::kWmNcActivate:
      SetWindowActive(wparam != 0 ? 1 : 0);
      if (CPenInput* pen = GetPenInput()) pen->OnActivate(wparam);
      break;
    case host::kWtPacket:
      if (CPenInput* pen = GetPenInput()) pen->DecodePacket(wparam);
      return 0;
    case host::kWtInfoChange:
      if (CPenInput* pen = GetPenInput()) pen->ReadCursorInfo();
      return 0;
    case host::kWmKeyDown:
      TranslateKeyDown(static_cast<uint32_t>(wparam));
      return 0;
    case host::kWmKeyUp:
      // The release passes on the virtual key itself, not the code TranslateKeyDown made from the
      // press.
      KeyUp(static_cast<int32_t>(wparam));
      return 0;
    case host::kWmChar:
      // A character is its own key code and needs no translation.
      KeyDown(static_cast<int32_t>(wparam));
      return 0;
    case host::kWmSysKeyDown:
      if (handle_system_keys_) {
        TranslateKeyDown(static_cast<uint32_t>(wparam));
        return 0;
      }
      // Without the flag, Alt+F4 over a prompt becomes Escape here; other system keys go on to the
      // default handling.
      if (wparam == host::kVkF4 && HasModalWidget()) {
        KeyDown(kKeyCodeEscape);
        return 0;
      }
      break;
    case host::kWmMouseMove:
      MouseMove(PointOf(message.lparam));
      return 0;
    case host::kWmLButtonDown:
      LButtonDown(PointOf(message.lparam));
      return 0;
    case host::kWmLButtonUp:
      LButtonUp(PointOf(message.lparam));
      return 0;
    case host::kWmRButtonDown:
      RButtonDown(PointOf(message.lparam));
      return 0;
    case host::kWmRButtonUp:
      RButtonUp(PointOf(message.lparam));
      return 0;
    case host::kWmMButtonDown:
      MButtonDown(PointOf(message.lparam));
      return 0;
    case host::kWmMButtonUp:
      MButtonUp(PointOf(message.lparam));
      return 0;
    // The turn travels as the y of the first point, with x 0. A pointer at (500, 400) over a
    // client origin of (100, 50) becomes (400, 350).
    case host::kWmMouseWheel:
      // The wheel's position is on the screen; the widgets want it in the client area.
      Wheel(CPoint(0, host::WheelDelta(wparam)), PointOf(message.lparam).Subtract(GetClientOrigin()));
      return 0;
    case host::kWmDropFiles:
      DropFiles(wparam);
      return 0;
    default:
      break;
  }
  return windows.DefaultWindowProc(message);
}
