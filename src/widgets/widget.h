#pragma once
// CWidget: the base of every visible element of the user interface. Widgets form a tree (index 0
// of the children is the front-most); the root of a window's tree is its backdrop, which gathers
// what needs repainting and receives the window's events. Coordinates: the frame is in the parent's
// local coordinates, a widget's own local origin is its frame's top-left corner.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/resource_object.h"

class CImage;

// Event kinds, as bits of the event mask.
enum : uint32_t {
  eKeyEvent = 0x1,
  eTimerEvent = 0x2,
  eHeartbeatEvent = 0x4,
  eMouseMoveEvent = 0x8,
  eLButtonEvent = 0x10,
  eMButtonEvent = 0x20,
  eRButtonEvent = 0x40,
  eMessageEvent = 0x80,
  eMouseWheelEvent = 0x100,
  eAllEvents = 0x1FF,
};

// How a widget's frame follows its parent: a position and a size, each in pixels or relative to
// the parent, measured from either edge or centred. All zero in a new widget.
struct CWidgetLayout {
  float xpos = 0.0f;
  float ypos = 0.0f;
  int32_t xpsr = 0;  // x is a fraction of the parent's width
  int32_t ypsr = 0;
  int32_t xpsd = 0;  // x is measured from the parent's right edge
  int32_t ypsd = 0;
  float xsiz = 0.0f;
  float ysiz = 0.0f;
  int32_t relative_width = 0;  // xsiz is a fraction of the parent's width
  int32_t relative_height = 0;
  int32_t parent_minus_width = 0;  // the width is the parent's less xsiz
  int32_t parent_minus_height = 0;
  int32_t xgrd = 0;  // x is the right edge: the widget grows leftwards
  int32_t ygrd = 0;
  int32_t xcnt = 0;  // centred horizontally
  int32_t ycnt = 0;
};

class CWidget : public gCResourceObject {
 public:
  static constexpr int32_t kTypeWidget = 0x77646774;  // 'wdgt'

  CWidget();
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;
  // Deletes the children.
  ~CWidget() override;

  virtual int32_t GetType() const { return kTypeWidget; }

  // --- The tree.
  // Inserts the child at the front and becomes its parent (taking it over); 5 when the list
  // cannot grow (nothing changes then).
  virtual gResult AddChild(CWidget* child, int32_t refresh);
  int32_t GetChildCount() const { return children_.GetCount(); }
  // Unchecked: callers keep the index below the count.
  CWidget* GetChild(int32_t index) const { return children_[index]; }
  CWidget* GetParent() const { return parent_; }
  // Stores the parent pointer only.
  virtual void SetParent(CWidget* parent) { parent_ = parent; }

  // --- Size and visibility. Invisible widgets are neither drawn nor hit nor given events.
  virtual int32_t GetWidth() const { return frame_.Width(); }
  virtual int32_t GetHeight() const { return frame_.Height(); }
  const CRect& GetFrame() const { return frame_; }
  // Sets the layout size in pixels (dropping the relative size modes), gives the frame that size
  // at its position and marks it for redraw. Negative sizes count as 0.
  virtual gResult SetSize(int32_t width, int32_t height, int32_t refresh);
  virtual CWidgetLayout* GetLayout() { return &layout_; }
  virtual int32_t IsVisible() const { return visible_; }
  // Marks the frame for redraw whenever the flag changes, then refreshes when asked.
  virtual void SetVisible(int32_t visible, int32_t refresh);
  virtual uint32_t GetEventMask() const { return event_mask_; }

  // --- Coordinates. A parentless widget other than a backdrop converts nothing.
  virtual CPoint LocalToScreen(CPoint point);
  // Converts in place and answers the same point.
  virtual CPoint& ScreenToLocal(CPoint& point);

  // --- Repainting. Rectangles are in this widget's local coordinates; they end in the root
  // backdrop's dirty region. Refresh draws and presents what is dirty at once.
  virtual void Invalidate(const CRect& rect, int32_t refresh);
  virtual gResult InvalidateFrame(int32_t refresh);
  virtual void Refresh();
  // Draws the widget's subtree for one rectangle into the image at an opacity (0-255). A plain
  // widget draws nothing of its own.
  virtual gResult RenderRect(const CRect& rect, CImage* image, int32_t opacity);

  // --- Events from the window. The taken word starts at 0; a widget that takes the event
  // writes a non-zero value into it. Points are in the parent's coordinates (for the root
  // backdrop, the window's client coordinates). A non-zero answer is an error for the window
  // to report.
  // Offers an application message to the widget and then its children, while the widget is
  // visible and listens for messages; the first non-zero answer ends it.
  virtual gResult DispatchMessageEvent(uint32_t code, gCCmdTarget* sender, int32_t data);
  // The per-tick event to the whole tree, children first (back to front); it stops as soon as
  // the application has no main window any more.
  virtual gResult DispatchHeartbeat();
  virtual gResult DispatchKeyDown(intptr_t* taken, int32_t key);
  virtual gResult DispatchKeyUp(intptr_t* taken, int32_t key);
  virtual gResult DispatchTimer(intptr_t* taken, int32_t value);
  virtual gResult DispatchMouseMove(intptr_t* taken, CPoint* point);
  virtual gResult DispatchLButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult DispatchLButtonUp(intptr_t* taken, CPoint* point);
  virtual gResult DispatchMButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult DispatchMButtonUp(intptr_t* taken, CPoint* point);
  virtual gResult DispatchRButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult DispatchRButtonUp(intptr_t* taken, CPoint* point);
  // The window passes 0 and the signed wheel delta.
  virtual gResult DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point);

  // --- Hits. The point is in the parent's coordinates for FindWidgetAt, in local ones for
  // HitTest. A plain widget is never hit itself (it only holds others).
  // Stores the deepest visible widget under the point into `found`, which starts null.
  virtual void FindWidgetAt(CWidget** found, CPoint point);
  virtual int32_t HitTest(CPoint point);

 protected:
  CRect frame_;
  uint32_t event_mask_ = eMessageEvent;
  int32_t visible_ = 0;

 private:
  // The point lies inside the frame, right and bottom edges included.
  bool FrameContains(const CPoint& point) const;

  CWidgetLayout layout_;
  CArrayT<CWidget*> children_;
  CWidget* parent_ = nullptr;
};
