#pragma once
// CWidget: the base of every visible element of the user interface. Widgets form a tree (index 0
// of the children is the front-most: drawn last, offered events first); the root of a window's
// tree is its backdrop, which gathers what needs repainting and receives the window's events.
// Coordinates: the frame and the area are in the parent's local coordinates; a widget's own local
// origin is its frame's top-left corner; root coordinates are the backdrop's local ones.
//
// The operations are spread over widget.cpp (the tree, lookups, conversions, flags),
// widget_events.cpp (callbacks, dispatch, focus), widget_render.cpp (drawing passes, effects),
// widget_invalidate.cpp (invalidation, scrolling) and widget_layout.cpp (frames from layout
// values). Most setters take a trailing refresh flag: non-zero ends with Refresh, which presents
// what is dirty at once.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/resources/resource_object.h"
#include "widgets/region.h"

class CImage;
class CImage8;
class CResourceIndex;
class CWidget;
class CWidgetEffectBase;
class gCStream;
struct CWidgetDataHolder;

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

// Callbacks are plain functions; the first argument is the user data stored with them. Points are
// in the widget's local coordinates. A non-zero answer is an error that ends the dispatch.
using CWidgetCallbackFn = void (*)();
using CWidgetKeyCallback = gResult (*)(void* user, CWidget* widget, intptr_t* taken, int32_t key);
using CWidgetTimerCallback = gResult (*)(void* user, CWidget* widget, intptr_t* taken, int32_t value);
using CWidgetHeartbeatCallback = gResult (*)(void* user, CWidget* widget);
using CWidgetPointCallback = gResult (*)(void* user, CWidget* widget, intptr_t* taken, CPoint* point);
using CWidgetWheelCallback = gResult (*)(void* user, CWidget* widget, intptr_t* taken, CPoint* point, int32_t first,
                                         int32_t second);
using CWidgetMessageCallback = gResult (*)(void* user, CWidget* widget, uint32_t id, gCCmdTarget* sender,
                                           int64_t data);
using CWidgetRenderCallback = gResult (*)(void* user, CWidget* widget, const CRect* rect, CImage* image,
                                          int32_t opacity);

// The callback pairs, in their order.
enum : int32_t {
  kCallbackKeyDown = 0,
  kCallbackKeyUp,
  kCallbackTimer,
  kCallbackHeartbeat,
  kCallbackMouseMove,
  kCallbackLButtonDown,
  kCallbackLButtonUp,
  kCallbackMButtonDown,
  kCallbackMButtonUp,
  kCallbackRButtonDown,
  kCallbackRButtonUp,
  kCallbackMessage,
  kCallbackRender,
  kCallbackWheel,
  kCallbackCount,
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
  static constexpr int32_t kUserDataSlots = 8;
  static constexpr int32_t kEffectSlots = 4;

  // Invisible, active, focusable, opaque, only the message event enabled.
  CWidget();
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;
  // Clears the current backdrop's focused-widget pointer when it names this widget, tells the
  // effects, then deletes the children, effects and time steps.
  ~CWidget() override;

  // --- Event handlers: the base takes nothing. Points are local.
  virtual gResult OnKeyDown(intptr_t* taken, int32_t key);
  virtual gResult OnKeyUp(intptr_t* taken, int32_t key);
  virtual gResult OnTimer(intptr_t* taken, int32_t value);
  virtual gResult OnHeartbeat();
  virtual gResult OnMouseMove(intptr_t* taken, CPoint* point);
  virtual gResult OnLButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult OnLButtonUp(intptr_t* taken, CPoint* point);
  virtual gResult OnMButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult OnMButtonUp(intptr_t* taken, CPoint* point);
  virtual gResult OnWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point);
  virtual gResult OnRButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult OnRButtonUp(intptr_t* taken, CPoint* point);
  // While visible, active and listening for messages: the widget's message callback (else
  // HandleNotification), then every child in index order; the first non-zero answer ends it.
  virtual gResult DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data);

  // --- Callbacks. Each setter stores the pair and enables its event on this widget only (the
  // render callback enables nothing).
  virtual void SetKeyDownCallback(CWidgetKeyCallback function, void* user);
  virtual void SetKeyUpCallback(CWidgetKeyCallback function, void* user);
  virtual void SetTimerCallback(CWidgetTimerCallback function, void* user);
  virtual void SetHeartbeatCallback(CWidgetHeartbeatCallback function, void* user);
  virtual void SetMouseMoveCallback(CWidgetPointCallback function, void* user);
  virtual void SetLButtonDownCallback(CWidgetPointCallback function, void* user);
  virtual void SetLButtonUpCallback(CWidgetPointCallback function, void* user);
  virtual void SetMButtonDownCallback(CWidgetPointCallback function, void* user);
  virtual void SetMButtonUpCallback(CWidgetPointCallback function, void* user);
  virtual void SetRButtonDownCallback(CWidgetPointCallback function, void* user);
  virtual void SetRButtonUpCallback(CWidgetPointCallback function, void* user);
  virtual void SetMessageCallback(CWidgetMessageCallback function, void* user);
  virtual void SetRenderCallback(CWidgetRenderCallback function, void* user);
  virtual void SetWheelCallback(CWidgetWheelCallback function, void* user);
  // The function of pair 0-13 (kCallback...); null outside that range.
  virtual CWidgetCallbackFn GetCallback(int32_t index) const;

  // Tree forms: nothing at all (not even below) unless this widget's mask has the event's bit;
  // then this widget's setter unless `skip_self`, then every child's tree form.
  virtual void SetKeyDownCallbackTree(CWidgetKeyCallback function, void* user, int32_t skip_self);
  virtual void SetKeyUpCallbackTree(CWidgetKeyCallback function, void* user, int32_t skip_self);
  virtual void SetTimerCallbackTree(CWidgetTimerCallback function, void* user, int32_t skip_self);
  virtual void SetHeartbeatCallbackTree(CWidgetHeartbeatCallback function, void* user, int32_t skip_self);
  virtual void SetMouseMoveCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetLButtonDownCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetLButtonUpCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetMButtonDownCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetMButtonUpCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetRButtonDownCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetRButtonUpCallbackTree(CWidgetPointCallback function, void* user, int32_t skip_self);
  virtual void SetMessageCallbackTree(CWidgetMessageCallback function, void* user, int32_t skip_self);
  virtual void SetWheelCallbackTree(CWidgetWheelCallback function, void* user, int32_t skip_self);

  // --- Event mask and opacity propagation.
  // ORs the bits in; with `propagate` into every ancestor's mask too.
  virtual void EnableEvents(uint32_t bits, int32_t propagate);
  // This widget's mask only.
  virtual void DisableEvents(uint32_t bits);
  virtual uint32_t GetEventMask() const { return event_mask_; }
  // Whether children draw at this widget's opacity; repaints the frame.
  virtual void SetPropOpacity(int32_t flag, int32_t refresh);
  virtual int32_t GetPropOpacity() const { return prop_opacity_; }

  // The rectangle pass (parent coordinates): the drawing walk with the DrawRect hooks, which draw
  // nothing in any class; the backdrop runs it before composing each dirty rectangle.
  virtual gResult RenderRect(const CRect& rect, CImage* image, int32_t opacity);
  virtual int32_t GetType() const { return kTypeWidget; }

  // --- Animation and user data. Slots 0-7; the index is tested unsigned.
  virtual void DeleteTimeSteps();
  // 1 when stored, 0 for a bad index.
  virtual int32_t SetUserData(int32_t index, int32_t value);
  // 0 for a bad index.
  virtual int32_t GetUserData(int32_t index) const;
  // The widget takes the object over, deleting the one it replaces (unless it is the same); 1, or
  // 0 for a bad index (the caller keeps the object then).
  virtual int32_t SetTimeStep(int32_t index, gCResourceObject* step);
  virtual gCResourceObject* GetTimeStep(int32_t index) const;

  // --- Size and flags.
  virtual gResult Resize(int32_t width, int32_t height, int32_t refresh);
  // The layout size in pixels (the relative and parent-minus modes dropped), then Layout and a
  // repaint of the area.
  virtual gResult SetSize(int32_t width, int32_t height, int32_t refresh);
  virtual gResult SetWidth(int32_t width, int32_t refresh);
  virtual gResult SetHeight(int32_t height, int32_t refresh);
  // On a change the effect areas and the area are repainted (while the widget is shown).
  virtual void SetVisible(int32_t visible, int32_t refresh);
  virtual void SetActive(int32_t active) { active_ = active; }
  // Stored unclamped; a shown widget repaints its effect areas and area.
  virtual void SetOpacity(int32_t opacity, int32_t refresh);
  virtual void SetStayInParent(int32_t flag) { stay_in_parent_ = flag; }
  virtual void SetOpaqueThreshold(int32_t threshold) { opaque_threshold_ = threshold; }
  // The widget covers its frame, so nothing behind it needs drawing where it is.
  virtual void SetOpaqueBlit(int32_t flag) { opaque_blit_ = flag; }
  // Moves copy the widget's pixels instead of repainting them.
  virtual void SetDirectBlit(int32_t flag) { direct_blit_ = flag; }
  virtual void SetCanGetFocus(int32_t flag) { can_get_focus_ = flag; }
  virtual int32_t IsVisible() const { return visible_; }
  virtual int32_t IsActive() const { return active_; }
  virtual int32_t GetOpacity() const { return opacity_; }
  virtual int32_t GetWidth() const { return frame_.Width(); }
  virtual int32_t GetHeight() const { return frame_.Height(); }
  virtual int32_t GetOpaqueThreshold() const { return opaque_threshold_; }
  virtual int32_t GetOpaqueBlit() const { return opaque_blit_; }

  // --- Scrolling: pixels that stay visible are moved (queued on the root backdrop), the strips
  // the move uncovers are invalidated. Rectangles and regions are in parent coordinates.
  virtual gResult ScrollRegion(const CRegion& region, CPoint offset);
  // Moves the rectangle so that its top-left corner lands on `corner`.
  virtual gResult ScrollRect(const CRect& rect, CPoint corner);

  virtual int32_t GetDirectBlit() const { return direct_blit_; }
  virtual int32_t CanGetFocus() const { return can_get_focus_; }
  virtual int32_t GetStayInParent() const { return stay_in_parent_; }
  virtual CWidgetLayout* GetLayout() { return &layout_; }
  // The top-most ancestor; the widget itself without a parent.
  virtual CWidget* GetRoot();

  // --- Render region: rectangles (local) the widget repaints itself in the occlusion pass; the
  // rest of its area (the remainder) is composed from the root.
  // The first rectangle seeds the remainder with the whole area.
  virtual gResult AddRenderRect(const CRect& rect);
  virtual gResult RemoveRenderRect(const CRect& rect);
  virtual void ClearRenderRects();

  // --- Position and layout.
  virtual gResult SetPositionPoint(CPoint point, int32_t refresh);
  // Drops the centred and relative position modes; keeps the far-edge and grow ones.
  virtual gResult SetPosition(int32_t x, int32_t y, int32_t refresh);
  virtual gResult SetX(int32_t x, int32_t refresh);
  virtual gResult SetY(int32_t y, int32_t refresh);
  virtual gResult MoveByPoint(CPoint delta, int32_t refresh);
  // The position becomes the frame's corner plus the delta, in absolute terms.
  virtual gResult MoveBy(int32_t dx, int32_t dy, int32_t refresh);
  // Computes the frame from the layout values and the parent's size; repaints the old and new
  // place and lays the children out when the size changed.
  virtual gResult Layout(int32_t refresh);

  // --- Children and focus.
  // Inserts the child at the front, becomes its parent and lays it out. kResultOutOfMemory when
  // the list cannot grow (nothing changes then); a layout failure is answered with the child
  // already in the list.
  virtual gResult AddChild(CWidget* child, int32_t refresh);
  // Depth-first, pre-order, the widget itself first; exact, case-sensitive names.
  virtual CWidget* FindChildByName(const gCString& name);
  virtual CWidget* FindChildById(int32_t id);
  // -1 when not a direct child.
  virtual int32_t IndexOfChild(const CWidget* child) const;
  virtual CWidget* GetFocusChild() const { return focus_child_; }
  // While visible and active: SetFocus with itself as child and originator.
  virtual void TakeFocus(int32_t flag);
  virtual void TakeFocusAndSelect(int32_t flag);
  virtual int32_t GetChildCount() const { return children_.GetCount(); }
  // Null outside 0 .. count - 1.
  virtual CWidget* GetChild(int32_t index) const;
  // Deletes the child, closes the gap and repaints where it was. kResultBadParameter (nothing
  // done) outside 0 .. count - 1.
  virtual gResult DeleteChildAt(int32_t index, int32_t refresh);
  // For a direct child; otherwise only the refresh, 0.
  virtual gResult DeleteChild(CWidget* child, int32_t refresh);
  virtual gResult DeleteChildByName(const gCString& name, int32_t refresh);
  virtual gResult DeleteChildById(int32_t id, int32_t refresh);
  // From the last index down; the first failure ends it.
  virtual gResult DeleteAllChildren(int32_t refresh);
  // As DeleteChildAt without deleting; the child keeps its parent pointer.
  virtual gResult DetachChildAt(int32_t index, int32_t refresh);
  virtual gResult DetachChild(CWidget* child, int32_t refresh);
  // The deepest visible, active widget under the local point (edges included) that its hit test
  // accepts, or null.
  virtual CWidget* HitWidgetAt(CPoint point);
  // 1 plus every child's subtree.
  virtual int32_t CountWidgets() const;

  // --- Coordinate conversions, in place.
  virtual void RectToParent(CRect& rect) const;
  virtual void PointToParent(CPoint& point) const;
  virtual void RectFromParent(CRect& rect) const;
  virtual void PointFromParent(CPoint& point) const;
  // Screen conversions climb to the backdrop, which knows its window; a parentless widget other
  // than a backdrop converts nothing.
  virtual void ScreenToLocalRect(CRect& rect);
  virtual CPoint& ScreenToLocal(CPoint& point);
  virtual void LocalToScreenRect(CRect& rect);
  virtual CPoint LocalToScreen(CPoint point);
  // The root's own position never counts.
  virtual void RootToLocalRect(CRect& rect) const;
  virtual void RootToLocal(CPoint& point) const;
  virtual void LocalToRootRect(CRect& rect) const;
  virtual void LocalToRoot(CPoint& point) const;

  // --- Drawing and invalidation. Rectangles are local unless said otherwise.
  // The widget's own pixels; the base draws nothing.
  virtual gResult Draw(const CRect& rect, CImage* image, int32_t opacity);
  // Hook of the rectangle pass; draws nothing in every class.
  virtual gResult DrawRect(const CRect& rect, CImage* image, int32_t opacity);
  // Clipped to the area and then to the parent's frame, on to the parent; a hidden widget (or
  // one with a hidden parent) only refreshes. Without a parent nothing happens.
  virtual void Invalidate(const CRect& rect, int32_t refresh);
  // For a place the widget has left (parent coordinates); visibility is not tested.
  virtual void InvalidateInParent(const CRect& rect, int32_t refresh);
  // Clipped to the frame; a plain container pushes it down to its children.
  virtual void InvalidateInFrame(const CRect& rect, int32_t refresh);
  virtual gResult InvalidateArea(int32_t refresh);
  virtual gResult InvalidateFrame(int32_t refresh);
  // Climbs to the root, whose override presents what is dirty.
  virtual void Refresh();
  // Queues the region's rectangles (parent coordinates) on the root as moves by `offset`, in an
  // order in which no move overwrites pixels still to be moved.
  virtual gResult CopyRegionPixels(const CRegion& region, CPoint offset);
  // The base is hit exactly when its opaque threshold is non-zero.
  virtual int32_t HitTest(CPoint point);
  // Writes the widget's opaque pixels into a mask of its frame; the base writes nothing.
  virtual gResult MarkOpaqueMask(CImage8* mask);
  // Adds what lies in front of this widget, at every level up to the root, in this widget's
  // parent coordinates moved by `offset`.
  virtual gResult GetCoveringRegion(CRegion& covering, CPoint offset);

  // --- Effects: three layers (0 behind, 1 over, 2 front) of four slots, owned. The setters
  // delete what the slot held, attach and apply the effect and repaint the area;
  // kResultBadParameter for a slot outside 0-3, the effect staying with the caller.
  virtual gResult SetBehindEffect(CWidgetEffectBase* effect, int32_t index, int32_t refresh);
  virtual gResult SetOverEffect(CWidgetEffectBase* effect, int32_t index, int32_t refresh);
  virtual gResult SetFrontEffect(CWidgetEffectBase* effect, int32_t index, int32_t refresh);
  // Rebuilds the effect from this widget, recomputes the area and repaints it.
  virtual gResult ApplyEffect(CWidgetEffectBase* effect, int32_t refresh);
  virtual gResult ApplyAllEffects();
  // Tells the effects of this subtree that `widget`'s rectangle (parent coordinates) changed.
  virtual gResult InvalidateEffects(CWidget* widget, const CRect& rect);
  // The area becomes the frame joined with every effect's rectangle.
  virtual void UpdateEffectMargins();
  // The removers delete; they neither repaint nor recompute the area.
  virtual void RemoveAllEffects();
  virtual void RemoveBehindEffect(int32_t index);
  virtual gResult RenderBehindEffects(const CRect& rect, CImage* image, int32_t opacity);
  virtual void RemoveOverEffect(int32_t index);
  virtual gResult RenderOverEffects(const CRect& rect, CImage* image, int32_t opacity);
  virtual void RemoveFrontEffect(int32_t index);
  virtual gResult RenderFrontEffects(const CRect& rect, CImage* image, int32_t opacity);
  // Null outside 0-3.
  virtual CWidgetEffectBase* GetBehindEffect(int32_t index) const;
  virtual CWidgetEffectBase* GetOverEffect(int32_t index) const;
  virtual CWidgetEffectBase* GetFrontEffect(int32_t index) const;
  // Layers 0, 1, 2 of this widget, then the ancestors'.
  virtual CWidgetEffectBase* FindEffectByType(uint32_t type);

  // --- Loading: finds this widget's record (its type code, the name or id) in the resource file
  // (null, or the system file: the system file with its index) and loads its data block.
  // kResultResourceNotFound without such a record, kResultInvalidFile without a file.
  virtual gResult LoadFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);
  virtual gResult LoadFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);

  // --- Ancestry.
  // 1 when `widget` is an ancestor of this one.
  virtual int32_t IsDescendantOf(const CWidget* widget) const;
  virtual int32_t HasAncestorId(int32_t id) const;
  virtual int32_t HasAncestorNamed(const gCString& name) const;
  virtual CWidget* FindAncestorById(int32_t id) const;
  virtual CWidget* FindAncestorByName(const gCString& name) const;
  // 1 when the chain of focus children from the root reaches this widget.
  virtual int32_t IsFocused();
  // Teardown: deletes every child without repainting.
  virtual void DeleteChildren();
  // Stores the parent pointer only.
  virtual void SetParent(CWidget* parent) { parent_ = parent; }
  // While visible and active: the focus child becomes `child` and the parent continues with this
  // widget; an invisible or inactive widget ends the climb.
  virtual void SetFocus(CWidget* child, CWidget* originator, int32_t flag);

  // --- Drawing passes.
  // The occlusion pass (parent coordinates): finds the front-most opaque widget or render region
  // under the rectangle, repaints from there forwards and reports in `touched` what it repainted.
  virtual gResult RenderTree(const CRect& rect, CImage* image, int32_t opacity, CRect& touched);
  // The ordinary back-to-front walk (parent coordinates): behind effects, Render, over effects,
  // children, front effects; effects clipped to the area, the rest to the frame.
  virtual gResult RenderSubtree(const CRect& rect, CImage* image, int32_t opacity);
  // Children from `start` down to 0, then the front effects.
  virtual gResult RenderChildren(const CRect& rect, CImage* image, int32_t opacity, int32_t start);
  // Hooks of Layout; the base does nothing.
  virtual gResult OnResized();
  virtual gResult OnMoved();
  // The four effects of one layer over the rectangle, minus their exclusions.
  virtual gResult RenderEffectList(CWidgetEffectBase* const* effects, const CRect& rect, CImage* image,
                                   int32_t opacity);
  virtual gResult RenderEffectListRect(CWidgetEffectBase* const* effects, const CRect& rect, CImage* image,
                                       int32_t opacity);
  // For plain containers: dirties only their children's pixels inside the rectangle.
  virtual void RedrawRect(const CRect& rect, int32_t refresh);
  virtual gResult Redraw(int32_t refresh);
  // Draws every pixel of the rectangle (in `root`'s parent coordinates) once: from the opaque
  // widgets and render regions the occlusion pass finds, the rest back to front from the root.
  virtual gResult ComposeInto(const CRect& rect, CWidget* root, CImage* image);

  // Reads the data block at the stream's position, parses its chunks and builds the children
  // from the same file. Every failure is reported where it happens and answered.
  virtual gResult LoadData(gCStream& stream);
  // Creates the children the block listed, in list order (the first ends at the back).
  virtual gResult BuildHierarchy(CWidgetDataHolder& holder, gCStream* resource_file);
  // One chunk of the block (the stream stands after its tag). Classes handle their own tags and
  // pass the others on; the base refuses unknown tags with kResultBadParameter.
  virtual gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder);

  // --- Dispatchers. The taken word starts at 0; a widget takes the event by writing a non-zero
  // value. Points are in the parent's coordinates (for the root backdrop, the window's client
  // coordinates). A non-zero answer is an error for the window to report.
  // Keys go down the chain of focus children first, then climb through the handlers.
  virtual gResult DispatchKeyDown(intptr_t* taken, int32_t key);
  virtual gResult DispatchKeyUp(intptr_t* taken, int32_t key);
  // Every child, then the widget.
  virtual gResult DispatchTimer(intptr_t* taken, int32_t value);
  // Children back to front, then the widget; it stops as soon as the application has no main
  // window any more.
  virtual gResult DispatchHeartbeat();
  // Pointer events: inside the frame (edges included) children front to back, then the widget
  // when its hit test accepts the point.
  virtual gResult DispatchMouseMove(intptr_t* taken, CPoint* point);
  // A focusable widget takes the focus first, and the event when its handler leaves it.
  virtual gResult DispatchLButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult DispatchLButtonUp(intptr_t* taken, CPoint* point);
  virtual gResult DispatchMButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult DispatchMButtonUp(intptr_t* taken, CPoint* point);
  // The window passes 0 and the signed wheel delta.
  virtual gResult DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point);
  virtual gResult DispatchRButtonDown(intptr_t* taken, CPoint* point);
  virtual gResult DispatchRButtonUp(intptr_t* taken, CPoint* point);
  // Stores the deepest visible, active widget under the point (parent coordinates) that its hit
  // test accepts into `found`, which starts null; masks are not looked at.
  virtual void FindWidgetAt(CWidget** found, CPoint point);

  // The render callback when one is set, else Draw.
  virtual gResult Render(const CRect& rect, CImage* image, int32_t opacity);

  // --- Plain members.
  // A plain widget loaded by name or id; null when loading fails.
  static CWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);
  static CWidget* NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);
  CWidget* GetParent() const { return parent_; }
  const CRect& GetFrame() const { return frame_; }
  const CRect& GetArea() const { return area_; }
  CPoint GetPosition() const { return frame_.TopLeft(); }
  // Reordering; an index outside the list does nothing.
  void MoveChildToFront(int32_t index, int32_t refresh);
  void MoveChildToBack(int32_t index, int32_t refresh);
  void BringToFront(int32_t refresh);
  void SendToBack(int32_t refresh);
  CPoint GetMousePoint() const { return mouse_point_; }
  void SetMousePoint(CPoint point) { mouse_point_ = point; }
  int32_t GetModalHeartbeat() const { return modal_heartbeat_; }
  void SetModalHeartbeat(int32_t flag) { modal_heartbeat_ = flag; }
  const CRegion& GetRenderRegion() const { return render_region_; }
  const CRegion& GetRemainderRegion() const { return remainder_region_; }
  int32_t IsInRender() const { return in_render_; }
  // A plain container draws nothing of its own: several operations push work to its children.
  bool IsPlainContainer() const { return GetType() == kTypeWidget; }

 protected:
  struct CCallback {
    CWidgetCallbackFn function = nullptr;
    void* user = nullptr;
  };
  // A pointer event: its mask bit, callback, handler and the children's dispatcher.
  struct CPointerEvent;

  // Participation in an event: visible, active and listening for it.
  bool TakesPart(uint32_t bit) const { return visible_ && active_ && (event_mask_ & bit); }
  void StoreCallback(int32_t index, CWidgetCallbackFn function, void* user, uint32_t bit);
  gResult RoutePointer(const CPointerEvent& event, intptr_t* taken, CPoint* point, int32_t first, int32_t second);
  gResult RouteKey(bool down, intptr_t* taken, int32_t key);
  // Pointers to the twelve slots by layer.
  CWidgetEffectBase** EffectLayer(int32_t layer) { return effects_[layer]; }
  gResult SetEffect(int32_t layer, CWidgetEffectBase* effect, int32_t index, int32_t refresh);
  void RemoveEffect(int32_t layer, int32_t index);
  // Takes the child at the index out of the list and repaints where it was; deletes it too when
  // asked. Clears the focus child when it was that child.
  gResult RemoveChildAt(int32_t index, int32_t refresh, bool destroy);
  // Redraw for a plain container, Invalidate of the area otherwise.
  void RepaintChild(CWidget* child);
  // The stay-in-parent and rounding steps of Layout.
  CRect ComputeFrame() const;
  // Moves the image's drawing origin by the position for the life of the guard.
  class COriginShift;
  // The messages a class reports for the steps of reading its block.
  struct CBlockMessages {
    const char* size;
    const char* memfile;
    const char* block;
    const char* rewind;
    const char* chunk_type;
    const char* chunk;
    const char* hierarchy;
  };
  static const CBlockMessages kWidgetBlockMessages;
  // LoadData's steps with the holder and messages a class gives.
  gResult LoadBlock(gCStream& stream, CWidgetDataHolder& holder, const CBlockMessages& messages = kWidgetBlockMessages);

  int32_t user_data_[kUserDataSlots] = {};
  gCResourceObject* time_steps_[kUserDataSlots] = {};
  CPoint mouse_point_;
  CCallback callbacks_[kCallbackCount];
  uint32_t event_mask_ = eMessageEvent;
  CRect frame_;
  CRect area_;
  CArrayT<CWidget*> children_;
  CWidget* parent_ = nullptr;
  int32_t stay_in_parent_ = 0;
  int32_t can_get_focus_ = 1;
  int32_t visible_ = 0;
  int32_t active_ = 1;
  CWidget* focus_child_ = nullptr;
  int32_t modal_heartbeat_ = 0;
  int32_t opacity_ = 255;
  int32_t opaque_threshold_ = 0;
  int32_t prop_opacity_ = 1;
  int32_t opaque_blit_ = 0;
  int32_t direct_blit_ = 0;
  CWidgetEffectBase* effects_[3][kEffectSlots] = {};
  CWidgetLayout layout_;
  CRegion render_region_;
  CRegion remainder_region_;
  int32_t in_render_ = 0;
};

// (a × (opacity + 1)) >> 8 in 32-bit integers, the way opacities multiply down the tree.
inline int32_t ScaleOpacity(int32_t incoming, int32_t opacity) {
  return static_cast<int32_t>(static_cast<uint32_t>(incoming) * (static_cast<uint32_t>(opacity) + 1u)) >> 8;
}
