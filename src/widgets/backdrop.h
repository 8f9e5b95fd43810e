#pragma once
// CBackdrop: the root widget of a window. It owns the off-screen image of the window's client
// area, gathers what needs repainting in its dirty region and draws it on Refresh; the window
// hands it every event and its heartbeat. Its local coordinates are the window's client ones.
// It is the window's content (CWindowContent), and what a window made without one shows.

#include <cstdint>

#include "foundation/array.h"
#include "platform/window_content.h"
#include "widgets/region.h"
#include "widgets/widget.h"

class CImage;
class CWindowBase;

class CBackdrop : public CWidget, public CWindowContent {
 public:
  static constexpr int32_t kTypeBackdrop = 0x626B6470;  // 'bkdp'

  // Takes every event; no image until SetSize.
  CBackdrop();
  // Deletes the off-screen image and the background image unless that is pooled.
  ~CBackdrop() override;

  int32_t GetType() const override { return kTypeBackdrop; }
  // Resizes (or first creates) the off-screen image, then the widget; a backdrop becomes visible
  // with its first image. 5 when the image cannot be made, or the resize's failure.
  gResult SetSize(int32_t width, int32_t height, int32_t refresh) override;
  // Through the window's client origin; without a window, unchanged.
  CPoint LocalToScreen(CPoint point) override;
  CPoint& ScreenToLocal(CPoint& point) override;
  // Adds the rectangle, clipped to the frame, to the dirty region.
  void Invalidate(const CRect& rect, int32_t refresh) override;
  // Once refresh is enabled: draws every dirty rectangle into the off-screen image (a failure is
  // reported and drops the rest), then empties the region and counts the draw.
  void Refresh() override;
  // Every point of the backdrop is on it.
  int32_t HitTest(CPoint) override { return 1; }

  // Hook run once the native window exists; a failure undoes the window's creation.
  gResult OnAttach() override { return kResultSuccess; }
  // Hook run before the window deletes the backdrop.
  void OnDetach() override {}
  // Lets Refresh draw from now on; until then invalidations only gather.
  void EnableRefresh() override { refresh_enabled_ = 1; }
  int32_t IsRefreshEnabled() const { return refresh_enabled_; }
  // Composes the tree for one rectangle into the off-screen image after RenderRect.
  virtual gResult ComposeRect(const CRect& rect);
  int32_t GetDrawCount() const { return draw_count_; }

  // A move of window pixels (backdrop coordinates) that the next Refresh performs before it
  // presents, in the order queued; 0, or kResultOutOfMemory with nothing queued.
  struct CScrollBlit {
    CRect rect;
    CPoint offset;
  };
  virtual gResult QueueScrollBlit(const CRect& rect, CPoint offset);
  int32_t GetScrollBlitCount() const { return scroll_blits_.GetCount(); }
  const CScrollBlit& GetScrollBlit(int32_t index) const { return scroll_blits_[index]; }

  // The deepest widget holding the focus; a widget clears it when it is deleted.
  CWidget* GetFocusedWidget() const { return focused_widget_; }
  void SetFocusedWidget(CWidget* widget) { focused_widget_ = widget; }

  // The mouse cursor over the window: the system cursor, until cursor widgets are set.
  void UpdateCursorPosition() override {}
  void HideCursor() override;
  void ShowCursor() override;
  int32_t IsCursorShown() override;
  // Asked when the pen asks whether press-and-hold should be off over the window.
  virtual int32_t DisablesPenGestures() { return 0; }
  // The widget on top of the modal stack (a prompt that takes every event); null while none is up.
  virtual CWidget* GetModalTop() { return nullptr; }

  // Rollover: the widget under the mouse, tracked only while enabled.
  void SetRolloverEnabled(int32_t enabled);
  int32_t IsRolloverEnabled() const { return rollover_enabled_; }
  CWidget* GetRolloverWidget() const { return rollover_widget_; }
  void ForgetRolloverWidget() override { rollover_widget_ = nullptr; }
  // Finds the widget under the pointer when rollover is enabled.
  void UpdateRollover() override;

  // The image drawn behind the children; the backdrop owns it unless it is pooled. The previous
  // one goes the same way; answers InvalidateFrame's result.
  gResult SetBackgroundImage(CImage* image, int32_t refresh);
  CImage* GetBackgroundImage() const { return background_image_; }

  // The window that shows the backdrop (not owned), set when it attaches the backdrop.
  CWindowBase* GetWindow() const { return window_; }
  void SetWindow(CWindowBase* window) override { window_ = window; }
  // Non-zero gives the native window a caption, system menu and minimise/maximise boxes.
  int32_t GetFrameFlag() const override { return frame_flag_; }
  void SetFrameFlag(int32_t flag) { frame_flag_ = flag; }
  // Non-zero makes window sizes and placements use the whole monitor, not its work area.
  int32_t GetFullScreenFlag() const override { return full_screen_flag_; }
  void SetFullScreenFlag(int32_t flag) { full_screen_flag_ = flag; }
  // Non-zero: the backdrop presents itself, so the window's paint copies nothing.
  int32_t GetLayeredFlag() const override { return layered_flag_; }
  void SetLayeredFlag(int32_t flag) { layered_flag_ = flag; }
  // 32 bits per pixel, the client area's size; null before the first SetSize.
  CImage* GetOffscreenImage() const override { return offscreen_image_; }
  CRegion& GetDirtyRegion() { return dirty_region_; }

  // --- The rest of the window's view (CWindowContent): the widget's own members.
  const gCString& GetName() const override { return CWidget::GetName(); }
  int32_t GetWidth() const override { return CWidget::GetWidth(); }
  int32_t GetHeight() const override { return CWidget::GetHeight(); }
  CPoint GetLayoutSize() override;
  int32_t HasModalWidget() override { return GetModalTop() ? 1 : 0; }
  gResult DispatchHeartbeat() override { return CWidget::DispatchHeartbeat(); }
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override { return CWidget::DispatchKeyDown(taken, key); }
  gResult DispatchKeyUp(intptr_t* taken, int32_t key) override { return CWidget::DispatchKeyUp(taken, key); }
  gResult DispatchTimer(intptr_t* taken, int32_t value) override { return CWidget::DispatchTimer(taken, value); }
  gResult DispatchMouseMove(intptr_t* taken, CPoint* point) override { return CWidget::DispatchMouseMove(taken, point); }
  gResult DispatchLButtonDown(intptr_t* taken, CPoint* point) override {
    return CWidget::DispatchLButtonDown(taken, point);
  }
  gResult DispatchLButtonUp(intptr_t* taken, CPoint* point) override { return CWidget::DispatchLButtonUp(taken, point); }
  gResult DispatchMButtonDown(intptr_t* taken, CPoint* point) override {
    return CWidget::DispatchMButtonDown(taken, point);
  }
  gResult DispatchMButtonUp(intptr_t* taken, CPoint* point) override { return CWidget::DispatchMButtonUp(taken, point); }
  gResult DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point) override {
    return CWidget::DispatchWheel(taken, first, second, point);
  }
  gResult DispatchRButtonDown(intptr_t* taken, CPoint* point) override {
    return CWidget::DispatchRButtonDown(taken, point);
  }
  gResult DispatchRButtonUp(intptr_t* taken, CPoint* point) override { return CWidget::DispatchRButtonUp(taken, point); }
  gResult DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) override {
    return CWidget::DispatchMessageEvent(id, sender, data);
  }

 protected:
  CImage* offscreen_image_ = nullptr;
  CRegion dirty_region_;
  int32_t refresh_enabled_ = 0;
  CWindowBase* window_ = nullptr;
  int32_t frame_flag_ = 1;
  int32_t full_screen_flag_ = 0;
  int32_t layered_flag_ = 0;
  CImage* background_image_ = nullptr;
  int32_t rollover_enabled_ = 0;
  CWidget* rollover_widget_ = nullptr;
  int32_t draw_count_ = 0;
  CArrayT<CScrollBlit> scroll_blits_;
  CWidget* focused_widget_ = nullptr;
};
