// Top-level windows: creation, placement, states, presenting and the monitor.

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gtk/gtk_pixbuf.h"
#include "host/gtk/gtk_window_system.h"
#include "host/messages.h"
#include "host/startup_timeline.h"
#include "host/text_convert.h"

namespace host {
namespace {

// Shows the backing surface without asking the program, so a part of the window that is uncovered
// again comes back from the pixels already held. TRUE ends the signal here, so GTK draws nothing
// over them.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* window = static_cast<GtkNativeWindow*>(data);
  if (!window->backing) return FALSE;
  // The clip is the damaged part; SOURCE copies the backing pixels as they are.
  cairo_set_source_surface(cr, window->backing, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  // Until the first Present the backing holds none of the program's pixels, so earlier draws do
  // not count as a startup stage.
  if (window->presented) NoteStartupStage((std::string("drawn: ") + gtk_window_get_title(GTK_WINDOW(window->window))).c_str());
  return TRUE;
}

// The size GTK allocates, not the one asked for, decides the backing's size: a window manager may
// grant something else.
void OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* window = static_cast<GtkNativeWindow*>(data);
  window->system->OnResized(window, allocation->width, allocation->height);
}

// Runs once the area has its GDK window, which happens inside CreateNative. GTK realizes parents
// before children, so the toplevel's GDK window used below exists as well.
void OnRealize(GtkWidget* area, gpointer data) {
  auto* window = static_cast<GtkNativeWindow*>(data);
  // GDK merges queued motion events into one per frame by default; strokes need every sample
  // (measured: 15 of 1000 pen samples arrived with it on, all 1000 with it off). Off on the
  // drawing area and on the toplevel that first receives the X events.
  gdk_window_set_event_compression(gtk_widget_get_window(area), FALSE);
  gdk_window_set_event_compression(gtk_widget_get_window(window->window), FALSE);
  gtk_im_context_set_client_window(window->im, gtk_widget_get_window(area));
  window->system->ApplyCursor(window);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<GtkNativeWindow*>(data);
  window->system->PostToWindow(window, kWmClose, 0, 0);
  return TRUE;  // the program decides; the default handling of kWmClose destroys the window
}

gboolean OnWindowStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* window = static_cast<GtkNativeWindow*>(data);
  window->system->OnWindowState(window, event->changed_mask, event->new_window_state);
  return FALSE;
}

// Serves both focus signals and tells them apart by event->in. The input method hears of the
// change at once, the program only through the queue. FALSE lets GTK's own focus handling run as
// well.
gboolean OnFocus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* window = static_cast<GtkNativeWindow*>(data);
  if (event->in) {
    gtk_im_context_focus_in(window->im);
  } else {
    gtk_im_context_focus_out(window->im);
    window->system->input_state().ReleaseKeys();  // releases elsewhere are never seen
  }
  window->system->PostToWindow(window, kWmNcActivate, event->in ? 1 : 0, 0);
  return FALSE;
}

// The window's GDK window for size queries, or null before it is realized.
GdkWindow* Realized(GtkWidget* widget) { return gtk_widget_get_realized(widget) ? gtk_widget_get_window(widget) : nullptr; }

}  // namespace

// The gate for window handles: one that IsWindow rejects becomes null, and the callers then do
// nothing or return an empty value. The downcast holds because CreateNative makes only
// GtkNativeWindow records.
GtkNativeWindow* GtkWindowSystem::Live(NativeWindow* window) const {
  return IsWindow(window) ? static_cast<GtkNativeWindow*>(window) : nullptr;
}

// GTK can emit signals while a window is being built or torn down; a message for a window that is
// not live is dropped here, so handlers need no check of their own.
void GtkWindowSystem::PostToWindow(GtkNativeWindow* window, uint32_t id, uint64_t wparam, int64_t lparam) {
  if (Live(window)) queue().Post(window, id, wparam, lparam);
}

// Builds the widgets and returns a window that is still hidden; Show maps it later. The signal
// handlers keep the raw pointer w, which stays valid because returning the unique_ptr hands over
// the record without moving it in memory.
std::unique_ptr<NativeWindow> GtkWindowSystem::CreateNative(const WindowOptions& options) {
  if (options.client.IsEmpty()) return nullptr;
  auto record = std::make_unique<GtkNativeWindow>();
  GtkNativeWindow* w = record.get();
  w->system = this;
  w->requested = options.client;
  w->resizable = options.resizable;
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->area = gtk_drawing_area_new();
  w->im = gtk_im_context_simple_new();
  w->backing = cairo_image_surface_create(CAIRO_FORMAT_RGB24, options.client.width, options.client.height);
  // cairo reports a failed creation through an error surface, not a null pointer, so the status
  // has to be asked.
  if (cairo_surface_status(w->backing) != CAIRO_STATUS_SUCCESS) {
    DestroyNative(w);
    return nullptr;
  }
  GtkWindow* gw = GTK_WINDOW(w->window);
  gtk_window_set_title(gw, ToUtf8(options.title).c_str());
  gtk_window_set_decorated(gw, options.decorated);
  gtk_window_set_keep_above(gw, options.keep_above);
  // Positions name the client area's top-left corner, as Win32's client rectangles do, not the
  // corner of the window manager's frame.
  gtk_window_set_gravity(gw, GDK_GRAVITY_STATIC);
  gtk_container_add(GTK_CONTAINER(w->window), w->area);
  gtk_widget_set_can_focus(w->area, TRUE);
  SetResizable(w, options.resizable);
  SetClientRect(w, options.client);

  g_signal_connect(w->area, "draw", G_CALLBACK(OnDraw), w);
  g_signal_connect(w->area, "size-allocate", G_CALLBACK(OnSizeAllocate), w);
  g_signal_connect(w->area, "realize", G_CALLBACK(OnRealize), w);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(OnWindowStateEvent), w);
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(OnFocus), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(OnFocus), w);
  ConnectInput(w);
  // Realizing now, not at the first Show, gives the window its GDK windows while it is hidden. It
  // must follow the connections above, or OnRealize would miss its signal and motion events would
  // stay merged.
  gtk_widget_realize(w->area);
  return record;
}

// The widgets go first, because destroying them can still run handlers such as OnFocus, which use
// the input method context.
void GtkWindowSystem::DestroyNative(NativeWindow* window) {
  auto* w = static_cast<GtkNativeWindow*>(window);
  if (w->window) gtk_widget_destroy(w->window);
  if (w->im) g_object_unref(w->im);
  if (w->backing) cairo_surface_destroy(w->backing);
  // With the fields cleared, a second call finds nothing to release, and OnDraw stops at its test
  // of the backing.
  w->window = w->area = nullptr;
  w->im = nullptr;
  w->backing = nullptr;
  w->visible = false;
}

// Follows a new allocation: records the size, replaces the backing, then tells the program. Only
// width and height of the requested rectangle change; its position stays the one last asked for.
void GtkWindowSystem::OnResized(GtkNativeWindow* w, int32_t width, int32_t height) {
  if (!Live(w) || width <= 0 || height <= 0) return;
  w->requested.width = width;
  w->requested.height = height;
  const int32_t old_width = cairo_image_surface_get_width(w->backing);
  const int32_t old_height = cairo_image_surface_get_height(w->backing);
  // GTK allocates again without a change of size too; stopping here keeps those from posting
  // kWmSize and invalidating the window each time.
  if (width == old_width && height == old_height) return;
  cairo_surface_t* resized = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // On failure the old backing stays in use. Present clips to the backing's real size, so a
  // mismatch with the window costs only the uncovered part.
  if (cairo_surface_status(resized) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(resized);
    return;
  }
  // Carries the old picture over at the top-left corner, so the window is not blank until the
  // program paints. Growing from 800x600 to 1000x600 keeps the 800 columns and leaves the 200 new
  // ones black.
  cairo_t* cr = cairo_create(resized);
  cairo_set_source_surface(cr, w->backing, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(w->backing);
  w->backing = resized;
  // Posted after the swap, so a program that answers by presenting at the new size finds a backing
  // that large.
  queue().Post(w, kWmSize, w->maximized ? kSizeMaximized : kSizeRestored, MakeParam(width, height));
  Invalidate(w, {0, 0, width, height});
}

void GtkWindowSystem::OnWindowState(GtkNativeWindow* w, GdkWindowState changed, GdkWindowState state) {
  // OnResized reads this flag for its own kWmSize. An allocation that runs before this event
  // therefore still reports the old kind, and the message posted at the end here corrects it.
  w->maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
  w->full_screen = state & GDK_WINDOW_STATE_FULLSCREEN;
  const Rect client = GetClientRect(w);
  // Minimizing reports a size of 0x0 and ends here. Coming back falls through to the last line,
  // which reports the real size, since the allocation may not have changed and OnResized would
  // then stay silent.
  if (changed & GDK_WINDOW_STATE_ICONIFIED) {
    w->minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    if (w->minimized) {
      PostToWindow(w, kWmSize, kSizeMinimized, MakeParam(0, 0));
      return;
    }
  } else if (!(changed & GDK_WINDOW_STATE_MAXIMIZED)) {
    // Other changes, such as focus or full screen, send no message from here; a full-screen switch
    // reaches the program through OnResized when the size changes.
    return;
  }
  PostToWindow(w, kWmSize, w->maximized ? kSizeMaximized : kSizeRestored, MakeParam(client.width, client.height));
}

void GtkWindowSystem::SetTitle(NativeWindow* window, const std::u16string& title) {
  if (GtkNativeWindow* w = Live(window)) gtk_window_set_title(GTK_WINDOW(w->window), ToUtf8(title).c_str());
}

std::u16string GtkWindowSystem::GetTitle(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  const char* title = w ? gtk_window_get_title(GTK_WINDOW(w->window)) : nullptr;
  return title ? ToUtf16(title) : std::u16string();
}

void GtkWindowSystem::SetDecorated(NativeWindow* window, bool decorated) {
  if (GtkNativeWindow* w = Live(window)) gtk_window_set_decorated(GTK_WINDOW(w->window), decorated);
}

void GtkWindowSystem::SetResizable(NativeWindow* window, bool resizable) {
  GtkNativeWindow* w = Live(window);
  if (!w) return;
  // SetClientRect reads this later to decide whether the area's size request must follow a new
  // size.
  w->resizable = resizable;
  gtk_window_set_resizable(GTK_WINDOW(w->window), resizable);
  // A fixed window takes its size from the area's request; a resizable one may shrink to 1x1.
  if (resizable) gtk_widget_set_size_request(w->area, 1, 1);
  else gtk_widget_set_size_request(w->area, w->requested.width, w->requested.height);
}

void GtkWindowSystem::SetKeepAbove(NativeWindow* window, bool above) {
  if (GtkNativeWindow* w = Live(window)) gtk_window_set_keep_above(GTK_WINDOW(w->window), above);
}

void GtkWindowSystem::SetIcon(NativeWindow* window, const Image32& icon) {
  GtkNativeWindow* w = Live(window);
  GdkPixbuf* pixbuf = w ? PixbufFromImage(icon) : nullptr;
  // An icon whose size and pixels disagree gives no pixbuf, and the window keeps the icon it has.
  if (!pixbuf) return;
  gtk_window_set_icon(GTK_WINDOW(w->window), pixbuf);
  // The window holds its own reference to the icon; this drops ours.
  g_object_unref(pixbuf);
}

// Only asks: the backing and the kWmSize message follow when GTK allocates the new size. The
// rectangle is stored first because GetClientRect answers from it and Show moves the window to it.
bool GtkWindowSystem::SetClientRect(NativeWindow* window, const Rect& client) {
  GtkNativeWindow* w = Live(window);
  if (!w || client.IsEmpty()) return false;
  w->requested = client;
  GtkWindow* gw = GTK_WINDOW(w->window);
  gtk_window_move(gw, client.x, client.y);
  if (!w->resizable) gtk_widget_set_size_request(w->area, client.width, client.height);
  gtk_window_resize(gw, client.width, client.height);
  return true;
}

Rect GtkWindowSystem::GetClientRect(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  if (!w) return {};
  // The size follows the area's allocation (OnResized); before the first one it is the size asked for.
  Rect client = w->requested;
  // The user may have dragged the window since the last request, so the position comes from GDK
  // while the area is mapped. Before that there is no real position, and the requested one stands.
  if (GdkWindow* area = Realized(w->area); area && gtk_widget_get_mapped(w->area))
    gdk_window_get_origin(area, &client.x, &client.y);
  return client;
}

Rect GtkWindowSystem::GetFrameRect(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  if (!w) return {};
  GdkWindow* top = Realized(w->window);
  // An unmapped window has no frame from the window manager yet, so the client rectangle stands
  // in.
  if (!top || !gtk_widget_get_mapped(w->window)) return GetClientRect(window);
  GdkRectangle frame;
  gdk_window_get_frame_extents(top, &frame);
  return {frame.x, frame.y, frame.width, frame.height};
}

void GtkWindowSystem::Show(NativeWindow* window, bool visible) {
  GtkNativeWindow* w = Live(window);
  // Showing a visible window again must do nothing, or the move below would pull it back from
  // where the user dragged it.
  if (!w || w->visible == visible) return;
  w->visible = visible;
  if (!visible) {
    gtk_widget_hide(w->window);
    return;
  }
  gtk_widget_show_all(w->window);
  // Mapping can place the window anew; the client rectangle asked for stands.
  gtk_window_move(GTK_WINDOW(w->window), w->requested.x, w->requested.y);
  Invalidate(w, {0, 0, w->requested.width, w->requested.height});
}

bool GtkWindowSystem::IsVisible(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  // This is what Show last set, so a minimized window still counts as visible.
  return w && w->visible;
}

void GtkWindowSystem::Focus(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  if (!w) return;
  gtk_window_present(GTK_WINDOW(w->window));
  // Presenting activates the toplevel only; key events go to its focus widget, which has to be the
  // drawing area.
  gtk_widget_grab_focus(w->area);
}

void GtkWindowSystem::SetMaximized(NativeWindow* window, bool maximized) {
  // Only a window manager acts on these; without one the window keeps its size.
  if (GtkNativeWindow* w = Live(window)) {
    if (maximized) gtk_window_maximize(GTK_WINDOW(w->window));
    else gtk_window_unmaximize(GTK_WINDOW(w->window));
  }
}

void GtkWindowSystem::SetFullScreen(NativeWindow* window, bool full_screen) {
  if (GtkNativeWindow* w = Live(window)) {
    // The full_screen flag is not touched here: OnWindowState sets it once the change is reported,
    // so it never claims a state that was refused.
    if (full_screen) gtk_window_fullscreen(GTK_WINDOW(w->window));
    else gtk_window_unfullscreen(GTK_WINDOW(w->window));
  }
}

void GtkWindowSystem::Minimize(NativeWindow* window) {
  if (GtkNativeWindow* w = Live(window)) gtk_window_iconify(GTK_WINDOW(w->window));
}

// Undoes all three states at once, so a window minimized while maximized comes back at its normal
// size.
void GtkWindowSystem::Restore(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  if (!w) return;
  GtkWindow* gw = GTK_WINDOW(w->window);
  gtk_window_deiconify(gw);
  gtk_window_unfullscreen(gw);
  gtk_window_unmaximize(gw);
  gtk_window_present(gw);
}

bool GtkWindowSystem::IsMinimized(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  return w && w->minimized;
}

// Copies one part of the program's picture into the backing and queues its redraw. The pixels
// pointer names the picture's top-left corner, not the area's, and stride counts pixels, not
// bytes. The program may reuse its buffer on return, since OnDraw reads only the backing.
void GtkWindowSystem::Present(NativeWindow* window, const uint32_t* pixels, int32_t width, int32_t height,
                              int32_t stride, const Rect& area) {
  GtkNativeWindow* w = Live(window);
  if (!w || !pixels || stride < width) return;
  const int32_t backing_width = cairo_image_surface_get_width(w->backing);
  const int32_t backing_height = cairo_image_surface_get_height(w->backing);
  // The picture and the backing can differ in size while a kWmSize waits in the queue, so the area
  // is clipped to both. An area 200 wide at x 700, from a picture 1000 wide into a backing 800
  // wide, leaves 100 columns.
  const Rect part = IntersectRect(IntersectRect(area, {0, 0, width, height}), {0, 0, backing_width, backing_height});
  if (part.IsEmpty()) return;
  // The last draw may have left cairo holding a snapshot of the surface; writing its memory
  // without a flush first trips cairo's "has snapshots" assertion.
  cairo_surface_flush(w->backing);
  unsigned char* data = cairo_image_surface_get_data(w->backing);
  const int backing_stride = cairo_image_surface_get_stride(w->backing);
  // RGB24 ignores the top byte, so alpha never reaches the screen.
  for (int32_t y = part.y; y < part.y + part.height; ++y)
    std::memcpy(data + static_cast<size_t>(y) * backing_stride + static_cast<size_t>(part.x) * 4,
                pixels + static_cast<size_t>(y) * stride + part.x, static_cast<size_t>(part.width) * 4);
  // cairo must be told of memory written behind its back, or it may go on drawing from a cached
  // copy.
  cairo_surface_mark_dirty_rectangle(w->backing, part.x, part.y, part.width, part.height);
  gtk_widget_queue_draw_area(w->area, part.x, part.y, part.width, part.height);
  w->presented = true;
}

// Shifts pixels already in the backing, so the program need not present them again. Only the
// rectangle that MovePixels returns is marked and redrawn.
void GtkWindowSystem::MoveClientPixels(NativeWindow* window, const Rect& area, Point offset) {
  GtkNativeWindow* w = Live(window);
  if (!w) return;
  cairo_surface_flush(w->backing);  // as in Present: cairo may hold a snapshot of the surface
  // RGB24 keeps one 32-bit word a pixel, and cairo's strides are whole words.
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(w->backing));
  const Rect moved = MovePixels(data, cairo_image_surface_get_width(w->backing),
                                cairo_image_surface_get_height(w->backing),
                                cairo_image_surface_get_stride(w->backing) / 4, area, offset);
  if (moved.IsEmpty()) return;
  cairo_surface_mark_dirty_rectangle(w->backing, moved.x, moved.y, moved.width, moved.height);
  gtk_widget_queue_draw_area(w->area, moved.x, moved.y, moved.width, moved.height);
}

MonitorArea GtkWindowSystem::GetMonitorArea(NativeWindow* window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* monitor = nullptr;
  if (GtkNativeWindow* w = Live(window); w && Realized(w->window))
    monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(w->window));
  // Falls back step by step: a window not yet realized has no monitor, and a desktop may name no
  // primary one, so the first monitor is the last resort. With none at all the result is empty.
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  return {{geometry.x, geometry.y, geometry.width, geometry.height}, {work.x, work.y, work.width, work.height}};
}

}  // namespace host
