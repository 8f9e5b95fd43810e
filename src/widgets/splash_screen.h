#pragma once
// The splash shown while the program starts: CSplashScreen, a root backdrop holding the splash
// content as its child and presenting itself straight to its window, and CSplashWindow, the
// undecorated keep-above window that owns it. CreateSplashScreen builds both; closing the window
// deletes them and never ends the program. Both live with the widgets, since the screen is a
// backdrop.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/result.h"
#include "platform/win_window.h"
#include "widgets/backdrop.h"

class CImage;
class CSplashWindow;

class CSplashScreen : public CBackdrop {
 public:
  static constexpr int32_t kTypeSplash = 0x73706C73;  // 'spls'

  ~CSplashScreen() override;
  int32_t GetType() const override { return kTypeSplash; }
  // Draws the dirty rectangles, then copies them to the splash window at once (no paint message
  // in between). A drawing failure is reported and leaves the region as it is.
  void Refresh() override;

  // Shows (or hides) the window, kept above the others; 0.
  virtual gResult Show(int32_t flag);
  // Destroys the window, which deletes it and this screen with it; 0.
  virtual gResult Close();
  virtual gResult KeyDown(intptr_t* taken, int32_t key) { return DispatchKeyDown(taken, key); }

  CSplashWindow* GetSplashWindow() const { return splash_window_; }
  void SetSplashWindow(CSplashWindow* window) { splash_window_ = window; }

 private:
  CSplashWindow* splash_window_ = nullptr;
};

class CSplashWindow : public CAppWindow {
 public:
  ~CSplashWindow() override;
  // Keys go to the splash screen; a failure is reported. No window actions.
  void KeyDown(int32_t key) override;
  // The splash keeps its size.
  void Resize(int32_t, int32_t) override {}
  void DestroyBackdrop() override;
  // Creates the undecorated keep-above window at the screen rectangle with the name as its title:
  // 1, or 0 when it cannot be made (the object has then deleted itself).
  virtual int32_t CreateSplash(int32_t left, int32_t top, int32_t right, int32_t bottom, const gCString& name);
};

// The splash window now up, or null.
CSplashWindow* GetSplashWindow();

// The screen rectangle of the splash: the content's layout (or `layout`) laid out in the work
// area of the main window's monitor. Centred and plain positions count from the screen's origin,
// far-edge ones from the area's far edge.
CRect ComputeSplashRect(CWidget* content, const CWidgetLayout* layout);

// Copies the desktop under the rectangle into the image. Not possible under Wayland and an
// intrusion under X11, so nothing is captured: answers kResultHandled and leaves the image.
gResult CaptureDesktop(CImage* image, const CRect& rect);

// Builds the splash for the content widget (which it takes over once it is added), titled
// `title` (UTF-8; null for "Splash Screen"), over a capture of the desktop when asked and shown
// when asked. Null on any failure, with everything it made released.
CSplashScreen* CreateSplashScreen(CWidget* content, const char* title, const CWidgetLayout* layout, int32_t capture,
                                  int32_t show);
