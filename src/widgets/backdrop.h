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
#include "widgets/widget_data.h"

class CGradient;
class CImage;
class CRefreshLock;
class CWindowBase;

class CBackdrop : public CWidget, public CWindowContent {
 public:
  static constexpr int32_t kTypeBackdrop = 0x626B6470;  // 'bkdp'

  // Takes every event; no image until SetSize.
  CBackdrop();
  // Deletes the off-screen image and the background image unless that is pooled.
  ~CBackdrop() override;

  int32_t GetType() const override { return kTypeBackdrop; }
  // A backdrop loaded by name; null when loading fails.
  static CBackdrop* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);
  // Resizes (or first creates) the off-screen image, then the widget; a backdrop becomes visible
  // with its first image. kResultOutOfMemory when the image cannot be made, or the resize's
  // failure.
  gResult SetSize(int32_t width, int32_t height, int32_t refresh) override;
  // Through the window's client origin; without a window, unchanged.
  CPoint LocalToScreen(CPoint point) override;
  CPoint& ScreenToLocal(CPoint& point) override;
  // Adds the rectangle, clipped to the frame, to the dirty region.
  void Invalidate(const CRect& rect, int32_t refresh) override;
  // Once refresh is enabled: draws every dirty rectangle into the off-screen image (a failure is
  // reported and drops the rest), then empties the region and counts the draw.
  void Refresh() override;
  // The refresh asked for while refreshes were held back, once they are not (after each heartbeat).
  void RefreshIfHeld();
  // Every point of the backdrop is on it.
  int32_t HitTest(CPoint) override { return 1; }
  // The background: its colour or tiled image, under the gradient when one is loaded. The
  // opacity is not used.
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // 255 over the whole frame, clipped to the mask.
  gResult MarkOpaqueMask(CImage8* mask) override;
  // The end of the focus chain: remembers the focused widget and announces the change.
  void SetFocus(CWidget* child, CWidget* originator, int32_t flag) override;

  // With a widget on the modal stack, events go to the top one only; a press it leaves untaken
  // reaches it as a click-outside notice with the point in its parent's coordinates.
  gResult DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) override;
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override;
  gResult DispatchKeyUp(intptr_t* taken, int32_t key) override;
  gResult DispatchTimer(intptr_t* taken, int32_t value) override;
  gResult DispatchHeartbeat() override;
  gResult DispatchMouseMove(intptr_t* taken, CPoint* point) override;
  gResult DispatchLButtonDown(intptr_t* taken, CPoint* point) override;
  gResult DispatchLButtonUp(intptr_t* taken, CPoint* point) override;
  gResult DispatchMButtonDown(intptr_t* taken, CPoint* point) override;
  gResult DispatchMButtonUp(intptr_t* taken, CPoint* point) override;
  gResult DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point) override;
  gResult DispatchRButtonDown(intptr_t* taken, CPoint* point) override;
  gResult DispatchRButtonUp(intptr_t* taken, CPoint* point) override;

  // The block, then its background image, gradient and cursors by name.
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  // --- Modal stack: the top takes every event. The widget stays in the tree; the stack does not
  // own it. 0, or kResultOutOfMemory with nothing pushed.
  virtual gResult PushModal(CWidget* widget);
  // The heartbeat still reaches the whole tree while this one is on top.
  virtual gResult PushModalKeepHeartbeat(CWidget* widget);
  virtual gResult PopModal();
  int32_t GetModalCount() const { return modal_stack_.GetCount(); }
  // Takes a widget that is going away off the stack and out of the rollover.
  void ForgetWidget(CWidget* widget);

  // Renders every dirty rectangle without presenting; the first failure is reported and ends it.
  virtual void RedrawDirtyRects();
  virtual int32_t IsRefreshSuspended() const { return refresh_suspended_; }
  virtual void SetRefreshSuspended(int32_t value) { refresh_suspended_ = value; }
  virtual void OnSizeLimitsQuery() {}
  // The off-screen pixel at the point; 0 outside the backdrop.
  uint32_t GetPixel(CPoint point) const;

  // Hook run once the native window exists; a failure undoes the window's creation.
  gResult OnAttach() override { return kResultSuccess; }
  // Hook run before the window deletes the backdrop.
  void OnDetach() override {}
  // Lets Refresh draw from now on; until then invalidations only gather.
  void EnableRefresh() override { refresh_enabled_ = 1; }
  int32_t IsRefreshEnabled() const { return refresh_enabled_; }
  // Copies one rectangle of the off-screen image to the window at once, outside the redraw of
  // the dirty rectangles.
  void PresentRectNow(const CRect& rect);
  // Composes the tree for one rectangle into the off-screen image after RenderRect.
  virtual gResult ComposeRect(const CRect& rect);
  int32_t GetDrawCount() const { return draw_count_; }

  // A move of window pixels (backdrop coordinates) that the next Refresh performs before it
  // presents, in the order queued; 0, or kResultOutOfMemory with nothing queued. The off-screen
  // image moves at once, and what was dirty in the source becomes dirty where it lands, so that
  // the image always holds what the window is to show.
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

  // --- The mouse cursor over the window: the system cursor, or a widget that follows the mouse,
  // drawn over everything and never one of the children.
  // The list owns the widget (marked pooled so that SetCursor never deletes it).
  virtual gResult AddCursor(CWidget* widget, CPoint hot_spot);
  // kResultBadParameter (cursor unchanged) when no stored cursor matches.
  virtual gResult SelectCursorByName(const gCString& name);
  virtual gResult SelectCursorById(int32_t id);
  virtual gResult SelectCursorAt(int32_t index);
  // Null brings the system cursor back. A previous cursor widget is deleted unless pooled.
  virtual void SetCursor(CWidget* widget, CPoint hot_spot);
  virtual CWidget* GetCursor() const { return cursor_widget_; }
  int32_t GetCursorCount() const { return cursors_.GetCount(); }
  // Moves the cursor widget to the mouse.
  void UpdateCursorPosition() override;
  void HideCursor() override;
  void ShowCursor() override;
  int32_t IsCursorShown() override;
  virtual gResult Heartbeat() { return DispatchHeartbeat(); }
  // Asked when the pen asks whether press-and-hold should be off over the window.
  virtual int32_t DisablesPenGestures() { return 0; }
  // The widget on top of the modal stack (a prompt that takes every event); null while none is up.
  virtual CWidget* GetModalTop() {
    return modal_stack_.GetCount() > 0 ? modal_stack_[modal_stack_.GetCount() - 1] : nullptr;
  }

  // Rollover: the widget under the mouse, tracked only while enabled.
  void SetRolloverEnabled(int32_t enabled);
  int32_t IsRolloverEnabled() const { return rollover_enabled_; }
  CWidget* GetRolloverWidget() const { return rollover_widget_; }
  // The rollover widget while a main window exists and the application is active.
  CWidget* GetLiveRolloverWidget() const;
  void ForgetRolloverWidget() override { rollover_widget_ = nullptr; }
  // With Control and Shift held, flashes the rollover widget while the primary button is held and
  // with Alt at the release opens the inspector on it; kResultHandled when it did (or could not),
  // 0 when not asked or when an inspector is open already.
  virtual int32_t ShowDebugInfo();
  // Finds the widget under the pointer when rollover is enabled.
  void UpdateRollover() override;

  // The image drawn behind the children; the backdrop owns it unless it is pooled. The previous
  // one goes the same way; answers InvalidateFrame's result.
  gResult SetBackgroundImage(CImage* image, int32_t refresh);
  CImage* GetBackgroundImage() const { return background_image_; }
  // Repaints the frame.
  void SetBackgroundColour(uint32_t colour, int32_t refresh);
  uint32_t GetBackgroundColour() const { return background_colour_; }
  // Drawn over the background at the gradient opacity; owned unless pooled.
  void SetBackgroundGradient(CGradient* gradient, int32_t refresh);
  CGradient* GetBackgroundGradient() const { return gradient_; }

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
  // The dispatchers above serve the window as well.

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
  int32_t refresh_suspended_ = 0;
  CArrayT<CWidget*> modal_stack_;
  struct CCursorEntry {
    CWidget* widget;
    CPoint hot_spot;
  };
  CArrayT<CCursorEntry> cursors_;
  CWidget* cursor_widget_ = nullptr;
  CPoint cursor_hot_spot_;
  uint32_t background_colour_ = 0xFF303050u;
  CGradient* gradient_ = nullptr;
  int32_t gradient_opacity_ = 200;
  float gradient_angle_ = 0.0f;
  int32_t gradient_radial_ = 0;
  float gradient_centre_x_ = 0.5f;
  float gradient_centre_y_ = 0.5f;

 private:
  friend class CRefreshLock;
  CRefreshLock* refresh_locks_ = nullptr;
  // A Refresh asked for while suspended and not done since.
  int32_t refresh_held_ = 0;
  // The queued moves, then one copy of each drawn rectangle, on the window's screen; nothing
  // without a live native window.
  void PresentToWindow(const CArrayT<CRect>& drawn);
  void PresentRects(const CArrayT<CRect>& drawn);
  gResult PushModalWith(CWidget* widget, int32_t keep_heartbeat);
  // The inspector, centred and modal, on the widget; a failure is told in a message box.
  void OpenInspector(CWidget* widget);
  // A pointer event for the top modal widget: the point in its parent's coordinates.
  CPoint ToModal(CWidget* modal, const CPoint& point) const;
  gResult PressOnModal(CWidget* modal, intptr_t* taken, CPoint* point, int32_t button, uint32_t outside);
  gResult DrawBackgroundRow(uint32_t* row, int32_t y, int32_t left, int32_t count, const uint32_t* table);
};

// Holds a backdrop's refreshes back while it lives; a refresh asked for meanwhile is done by the
// next Refresh or, once the last lock has gone, by the next heartbeat. Nested locks restore what
// each found.
class CRefreshLock {
 public:
  explicit CRefreshLock(CBackdrop* backdrop);
  ~CRefreshLock();
  CRefreshLock(const CRefreshLock&) = delete;
  CRefreshLock& operator=(const CRefreshLock&) = delete;

 private:
  friend class CBackdrop;
  int32_t saved_ = 0;
  CBackdrop* backdrop_;
  // The backdrop's other live locks: a backdrop deleted first lets go of every lock it has.
  CRefreshLock* next_ = nullptr;
};

// Makes widget drawing composite "over" while it lives, for rendering into a transparent image.
class CBlendOverScope {
 public:
  CBlendOverScope();
  ~CBlendOverScope();
  CBlendOverScope(const CBlendOverScope&) = delete;
  CBlendOverScope& operator=(const CBlendOverScope&) = delete;

 private:
  int32_t armed_ = 0;
  void (*saved_pixel_)(uint32_t*, uint32_t);
  void (*saved_pixel_alpha_)(uint32_t*, uint32_t, uint32_t);
};

// What a backdrop's data block leaves for the end of loading.
struct CBWidgetDataHolder : CWidgetDataHolder {
  CArrayT<gCString> cursor_names;
  CArrayT<CPoint> cursor_hot_spots;
  gCString default_cursor;
  gCString image_name;
  int32_t full_screen = 0;
  gCString gradient_name;
};
