// Pen tablets: every pointer event of a pen or eraser over a window becomes a tablet packet with
// the device's pressure and tilt axes (GDK scales them to 0..1 and -1..1).

#include <vector>

#include "host/gtk/gtk_window_system.h"

namespace host {
namespace {

// Tools get the numbers of their devices in order of first use; a device is never freed while
// the display is open, so its pointer names it.
uint32_t CursorOf(GdkDevice* device) {
  static std::vector<GdkDevice*> devices;
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i] == device) return static_cast<uint32_t>(i);
  devices.push_back(device);
  return static_cast<uint32_t>(devices.size() - 1);
}

bool IsEraser(const GdkEvent* event, GdkDevice* source) {
  if (gdk_device_get_source(source) == GDK_SOURCE_ERASER) return true;
  GdkDeviceTool* tool = gdk_event_get_device_tool(event);
  return tool && gdk_device_tool_get_tool_type(tool) == GDK_DEVICE_TOOL_TYPE_ERASER;
}

// The packet of a pointer event, or false when no pen made it (a mouse, a touchpad).
bool PacketOf(const GdkEvent* event, PenPacket& packet) {
  GdkDevice* source = gdk_event_get_source_device(event);
  if (!source) return false;
  const GdkInputSource kind = gdk_device_get_source(source);
  double pressure = 0;
  const bool has_pressure = gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &pressure);
  if (kind != GDK_SOURCE_PEN && kind != GDK_SOURCE_ERASER && !has_pressure) return false;
  GdkModifierType state = static_cast<GdkModifierType>(0);
  gdk_event_get_state(event, &state);
  // A button event's state is the one before it: the press itself is not in it yet.
  bool contact = state & GDK_BUTTON1_MASK;
  guint button = 0;
  if (gdk_event_get_button(event, &button) && button == 1) contact = event->type == GDK_BUTTON_PRESS;
  if (!gdk_event_get_root_coords(event, &packet.screen_x, &packet.screen_y)) return false;
  packet.cursor = CursorOf(source);
  packet.eraser = IsEraser(event, source);
  packet.buttons = (contact ? kPenTip : 0u) | ((state & GDK_BUTTON2_MASK) ? kPenBarrel1 : 0u) |
                   ((state & GDK_BUTTON3_MASK) ? kPenBarrel2 : 0u);
  // A pen without a pressure axis presses fully while it touches.
  packet.pressure = has_pressure ? pressure : (contact ? 1.0 : 0.0);
  packet.has_tilt = gdk_event_get_axis(event, GDK_AXIS_XTILT, &packet.tilt_x) &&
                    gdk_event_get_axis(event, GDK_AXIS_YTILT, &packet.tilt_y);
  if (!packet.has_tilt) packet.tilt_x = packet.tilt_y = 0;
  return true;
}

gboolean OnPenEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  // Double and triple clicks repeat a press already seen.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return FALSE;
  PenPacket packet;
  if (PacketOf(event, packet)) {
    GetPenTablet().Receive(w, packet);
    packet.serial = GetPenTablet().last_serial();
    w->last_pen = packet;
  }
  return FALSE;  // the pointer handlers still see the event
}

// Lifts the pen where it was last seen over the window.
void Lift(GtkNativeWindow* w) {
  PenPacket packet = w->last_pen;
  packet.buttons = 0;
  packet.pressure = 0;
  packet.time = 0;
  GetPenTablet().Receive(w, packet);
}

gboolean OnProximityOut(GtkWidget*, GdkEventProximity*, gpointer data) {
  Lift(static_cast<GtkNativeWindow*>(data));
  return FALSE;
}

// The windows that take pen events, for a tablet that goes away while its pen is over one: it
// sends no leaving event of its own.
std::vector<GtkNativeWindow*>& PenWindows() {
  static std::vector<GtkNativeWindow*> windows;
  return windows;
}

void OnAreaDestroy(GtkWidget*, gpointer data) { std::erase(PenWindows(), static_cast<GtkNativeWindow*>(data)); }

void OnDeviceRemoved(GdkSeat*, GdkDevice* device, gpointer) {
  const uint32_t cursor = CursorOf(device);
  for (GtkNativeWindow* w : PenWindows())
    if (w->last_pen.serial != 0 && w->last_pen.cursor == cursor) Lift(w);
}

void OnAreaRealize(GtkWidget* area, gpointer) {
  // GDK merges the motion events queued within a frame into one by default: a pen stroke would
  // keep only about one sample in 60 (15 of 1000 in a burst measured here).
  if (GdkWindow* window = gtk_widget_get_window(area)) gdk_window_set_event_compression(window, FALSE);
}

}  // namespace

void GtkWindowSystem::ConnectPen(GtkNativeWindow* w) {
  gtk_widget_add_events(w->area, GDK_PROXIMITY_IN_MASK | GDK_PROXIMITY_OUT_MASK);
  g_signal_connect(w->area, "button-press-event", G_CALLBACK(OnPenEvent), w);
  g_signal_connect(w->area, "button-release-event", G_CALLBACK(OnPenEvent), w);
  g_signal_connect(w->area, "motion-notify-event", G_CALLBACK(OnPenEvent), w);
  g_signal_connect(w->area, "proximity-out-event", G_CALLBACK(OnProximityOut), w);
  g_signal_connect(w->area, "realize", G_CALLBACK(OnAreaRealize), w);
  if (gtk_widget_get_realized(w->area)) OnAreaRealize(w->area, nullptr);
  g_signal_connect(w->area, "destroy", G_CALLBACK(OnAreaDestroy), w);
  if (PenWindows().empty()) {
    static GdkSeat* watched = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (seat && seat != watched) {
      g_signal_connect(seat, "device-removed", G_CALLBACK(OnDeviceRemoved), nullptr);
      watched = seat;
    }
  }
  PenWindows().push_back(w);
}

}  // namespace host
