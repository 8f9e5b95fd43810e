#pragma once
// CWindowContent: what a window needs of the content it shows (the widget toolkit's root backdrop
// implements it): attaching, its size and the way the native window is to be made, its
// off-screen image, the cursor widget and rollover, and every event the window hands on. The
// window owns its content and deletes it.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"

class CImage;
class CWindowBase;
class gCCmdTarget;

class CWindowContent {
 public:
  virtual ~CWindowContent() = default;

  // --- Attaching to a window.
  virtual void SetWindow(CWindowBase* window) = 0;
  // Run once the native window exists; a failure undoes the window's creation.
  virtual gResult OnAttach() = 0;
  // Run before the window deletes the content.
  virtual void OnDetach() = 0;
  // Drawing may start: until then invalidations only gather.
  virtual void EnableRefresh() = 0;
  // Its resource name: the window's title when none is given.
  virtual const gCString& GetName() const = 0;

  // --- Size, place and the native window's kind.
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // Resizes the content and its off-screen image; the resize's failure.
  virtual gResult SetSize(int32_t width, int32_t height, int32_t refresh) = 0;
  // The size its layout asks for, truncated to whole pixels.
  virtual CPoint GetLayoutSize() = 0;
  virtual CPoint LocalToScreen(CPoint point) = 0;
  // Non-zero: a caption, system menu and minimise/maximise boxes.
  virtual int32_t GetFrameFlag() const = 0;
  // Non-zero: sizes and placements use the whole monitor, not its work area.
  virtual int32_t GetFullScreenFlag() const = 0;
  // Non-zero: the content presents itself, so the window's paint copies nothing.
  virtual int32_t GetLayeredFlag() const = 0;
  // 32 bits per pixel, the client area's size; null before the first SetSize.
  virtual CImage* GetOffscreenImage() const = 0;
  // A modal widget (a prompt that takes every event) is up.
  virtual int32_t HasModalWidget() = 0;

  // --- The cursor widget and rollover.
  virtual void UpdateCursorPosition() = 0;
  virtual void HideCursor() = 0;
  virtual void ShowCursor() = 0;
  virtual int32_t IsCursorShown() = 0;
  virtual void UpdateRollover() = 0;
  virtual void ForgetRolloverWidget() = 0;

  // --- Events; `taken` is set when a widget took the event.
  virtual gResult DispatchHeartbeat() = 0;
  virtual gResult DispatchKeyDown(intptr_t* taken, int32_t key) = 0;
  virtual gResult DispatchKeyUp(intptr_t* taken, int32_t key) = 0;
  virtual gResult DispatchTimer(intptr_t* taken, int32_t value) = 0;
  virtual gResult DispatchMouseMove(intptr_t* taken, CPoint* point) = 0;
  virtual gResult DispatchLButtonDown(intptr_t* taken, CPoint* point) = 0;
  virtual gResult DispatchLButtonUp(intptr_t* taken, CPoint* point) = 0;
  virtual gResult DispatchMButtonDown(intptr_t* taken, CPoint* point) = 0;
  virtual gResult DispatchMButtonUp(intptr_t* taken, CPoint* point) = 0;
  virtual gResult DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point) = 0;
  virtual gResult DispatchRButtonDown(intptr_t* taken, CPoint* point) = 0;
  virtual gResult DispatchRButtonUp(intptr_t* taken, CPoint* point) = 0;
  // An application message for the content's widgets.
  virtual gResult DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) = 0;
};

// What a window shows when it is made without content: the widget toolkit registers its plain
// backdrop. Without a maker such a window shows nothing.
using CWindowContentMaker = CWindowContent* (*)();
void SetDefaultWindowContentMaker(CWindowContentMaker maker);
CWindowContentMaker GetDefaultWindowContentMaker();
