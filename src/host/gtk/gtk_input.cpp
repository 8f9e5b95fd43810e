// Keyboard, pointer, wheel, capture, cursors and dropped files.

#include <cmath>
#include <utility>

#include "host/gtk/gtk_window_system.h"
#include "host/key_map.h"
#include "host/keys.h"
#include "host/text_convert.h"

namespace host {
namespace {

constexpr GdkModifierType kButtons = static_cast<GdkModifierType>(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);

InputState& Input(GtkNativeWindow* w) { return w->system->input_state(); }

void SyncState(GtkNativeWindow* w, guint state) {
  Input(w).SyncModifiers(state & GDK_SHIFT_MASK, state & GDK_CONTROL_MASK, state & GDK_MOD1_MASK);
  Input(w).SyncButtons(state & GDK_BUTTON1_MASK, state & GDK_BUTTON2_MASK, state & GDK_BUTTON3_MASK);
}

// Keysyms 0xfd00 to 0xffff are the function, keypad and modifier keys: their own keysym names
// them, with the keypad following Num Lock as on Windows. (Keysyms from 0x1000000 are Unicode
// characters.)
constexpr guint kFirstFunctionKeysym = 0xfd00;
constexpr guint kLastFunctionKeysym = 0xffff;

// The virtual key of a key event, as Windows gives it: the key's unshifted symbol in the first
// layout (so Shift+1 is still '1'); by position for keys whose layout has no Latin letters; and
// kVkPacket for other keys that type a character.
uint32_t VirtualKeyOf(const GdkEventKey* event) {
  if (event->keyval >= kFirstFunctionKeysym && event->keyval <= kLastFunctionKeysym)
    return VirtualKeyFromKeysym(event->keyval);
  guint base = 0;
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
                                          event->hardware_keycode, static_cast<GdkModifierType>(0), 0, &base,
                                          nullptr, nullptr, nullptr)) {
    if (const uint32_t vk = VirtualKeyFromKeysym(base)) return vk;
  }
  if (const uint32_t vk = VirtualKeyFromKeycode(event->hardware_keycode)) return vk;
  return gdk_keyval_to_unicode(event->keyval) ? uint32_t{kVkPacket} : 0u;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  const bool down = event->type == GDK_KEY_PRESS;
  SyncState(w, event->state);
  Input(w).Key(w, w->system->KeyOfKeycode(event->hardware_keycode, down, VirtualKeyOf(event)), down);
  // With Ctrl or Alt a key is a shortcut, whose character comes from the key itself (Ctrl+A is 1)
  // or not at all; the input method would also start its own Ctrl+Shift+U entry mode.
  if (!(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) gtk_im_context_filter_keypress(w->im, event);
  return TRUE;
}

void OnCommit(GtkIMContext*, const gchar* text, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  Input(w).Text(w, ToUtf16(text));
}

uint32_t ButtonKey(guint button) {
  switch (button) {
    case 1: return kVkLButton;
    case 2: return kVkMButton;
    case 3: return kVkRButton;
    default: return 0;
  }
}

Point ClientPoint(double x, double y) {
  return {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  // Double and triple clicks arrive as extra events after the presses themselves, which are all
  // the program wants (its windows take no double-click messages).
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  const uint32_t button = ButtonKey(event->button);
  if (!button) return TRUE;
  SyncState(w, event->state);
  Input(w).Button(w, button, event->type == GDK_BUTTON_PRESS, ClientPoint(event->x, event->y));
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  SyncState(w, event->state);
  Input(w).Motion(w, ClientPoint(event->x, event->y));
  return TRUE;
}

// The pointer leaving the window is one more move, to where it left: the loop wakes and the
// heartbeat that follows sees the pointer gone (the canvas then takes its cursor and tool head away).
gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  if (event->mode != GDK_CROSSING_NORMAL) return FALSE;
  SyncState(w, event->state);
  Input(w).Motion(w, ClientPoint(event->x, event->y));
  return FALSE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* w = static_cast<GtkNativeWindow*>(data);
  double notches = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: notches = 1; break;
    case GDK_SCROLL_DOWN: notches = -1; break;
    case GDK_SCROLL_SMOOTH: notches = -event->delta_y; break;  // GDK's y grows toward the user
    default: return TRUE;
  }
  SyncState(w, event->state);
  Input(w).Wheel(w, notches, ClientPoint(event->x_root, event->y_root));
  return TRUE;
}

void OnDragData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer user) {
  auto* w = static_cast<GtkNativeWindow*>(user);
  w->system->ReceiveDrop(w, data);
}

GdkDevice* Pointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

const char* CursorName(CursorShape shape) {
  switch (shape) {
    case CursorShape::kArrow: return "default";
    case CursorShape::kWait: return "wait";
    case CursorShape::kCrosshair: return "crosshair";
    case CursorShape::kText: return "text";
    case CursorShape::kHand: return "pointer";
    case CursorShape::kMove: return "move";
    case CursorShape::kSizeNS: return "ns-resize";
    case CursorShape::kSizeWE: return "ew-resize";
    case CursorShape::kSizeNWSE: return "nwse-resize";
    case CursorShape::kSizeNESW: return "nesw-resize";
    case CursorShape::kNotAllowed: return "not-allowed";
  }
  return "default";
}

}  // namespace

uint32_t GtkWindowSystem::KeyOfKeycode(uint16_t keycode, bool down, uint32_t vk) {
  // A release takes the key its press had: the keymap may have changed in between (xdotool remaps
  // a spare keycode for each character it types), and a key must never stay down in our state.
  uint32_t& pressed = pressed_keys_[keycode & 0xFF];
  if (down) pressed = vk;
  else if (pressed) vk = std::exchange(pressed, 0);
  return vk;
}

void GtkWindowSystem::ConnectInput(GtkNativeWindow* w) {
  ConnectPen(w);  // first: the handlers below end the events' emission
  gtk_widget_add_events(w->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(OnKey), w);
  g_signal_connect(w->window, "key-release-event", G_CALLBACK(OnKey), w);
  g_signal_connect(w->im, "commit", G_CALLBACK(OnCommit), w);
  g_signal_connect(w->area, "button-press-event", G_CALLBACK(OnButton), w);
  g_signal_connect(w->area, "button-release-event", G_CALLBACK(OnButton), w);
  g_signal_connect(w->area, "motion-notify-event", G_CALLBACK(OnMotion), w);
  g_signal_connect(w->area, "leave-notify-event", G_CALLBACK(OnLeave), w);
  g_signal_connect(w->area, "scroll-event", G_CALLBACK(OnScroll), w);
  static const GtkTargetEntry kUriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_dest_set(w->area, GTK_DEST_DEFAULT_ALL, &kUriList, 1, GDK_ACTION_COPY);
  g_signal_connect(w->area, "drag-data-received", G_CALLBACK(OnDragData), w);
}

void GtkWindowSystem::ReceiveDrop(GtkNativeWindow* w, GtkSelectionData* data) {
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  std::vector<std::string> paths;
  for (gchar** uri = uris; *uri; ++uri) {
    // Only local files can be opened; other addresses and malformed ones are skipped.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  PostDrop(w, std::move(paths));
}

// X applies a swapped pointer mapping before events reach programs: GDK's button 1 is already the
// primary button, so there is nothing left to swap.
bool GtkWindowSystem::AreButtonsSwapped() { return false; }

Point GtkWindowSystem::QueryPointerPosition() {
  GdkDevice* pointer = Pointer();
  if (!pointer) return {};
  Point p;
  gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
  return p;
}

void GtkWindowSystem::SetPointerPosition(Point screen) {
  // Wayland does not let programs move the pointer; GDK ignores the request there.
  if (GdkDevice* pointer = Pointer()) gdk_device_warp(pointer, gdk_screen_get_default(), screen.x, screen.y);
}

NativeWindow* GtkWindowSystem::WindowUnderPointer() {
  GdkDevice* pointer = Pointer();
  GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
  if (!under) return nullptr;
  GdkWindow* top = gdk_window_get_toplevel(under);
  for (const auto& window : windows()) {
    GtkNativeWindow* w = Live(window.get());
    if (w && gtk_widget_get_window(w->window) == top) return w;
  }
  return nullptr;
}

void GtkWindowSystem::SetCapture(NativeWindow* window) {
  GtkNativeWindow* w = Live(window);
  if (!w) return;
  ReleaseCapture();
  set_capture(w);
  // An explicit grab needs a window on screen; a press already holds GTK's implicit grab anyway.
  GdkWindow* area = gtk_widget_get_window(w->area);
  GdkDisplay* display = gdk_display_get_default();
  if (area && gdk_window_is_viewable(area) && display)
    gdk_seat_grab(gdk_display_get_default_seat(display), area, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                  nullptr, nullptr, nullptr);
}

void GtkWindowSystem::ReleaseCapture() {
  if (!GetCapture()) return;
  set_capture(nullptr);
  if (GdkDisplay* display = gdk_display_get_default()) gdk_seat_ungrab(gdk_display_get_default_seat(display));
}

void GtkWindowSystem::ApplyCursor(GtkNativeWindow* w) {
  GdkWindow* area = w->area ? gtk_widget_get_window(w->area) : nullptr;
  if (!area) return;
  GdkDisplay* display = gdk_window_get_display(area);
  GdkCursor* cursor = cursor_visible_ ? gdk_cursor_new_from_name(display, CursorName(cursor_))
                                      : gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
  gdk_window_set_cursor(area, cursor);  // null (a theme without the shape) means the parent's arrow
  if (cursor) g_object_unref(cursor);
}

void GtkWindowSystem::SetCursor(CursorShape shape) {
  cursor_ = shape;
  for (const auto& window : windows())
    if (GtkNativeWindow* w = Live(window.get())) ApplyCursor(w);
}

void GtkWindowSystem::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  SetCursor(cursor_);
}

}  // namespace host
