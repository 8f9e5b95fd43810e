/*
 * Turns pen states into script steps: a button step when contact changed, a mouse move, then an
 * event that delivers the tablet packet. Nothing reaches the tablet while queuing.
 */
#include "host/headless/headless_pen.h"

#include <cmath>

#include "host/headless/headless_window_system.h"
#include "host/keys.h"

namespace host {
namespace {

// Rounds down on both sides of zero: -0.5 gives -1, where a plain cast would give 0.
Point Floor(double x, double y) {
  return {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
}

}  // namespace

PenTablet& GetHeadlessPenTablet() {
  static PenTablet tablet;
  return tablet;
}

ScriptedPen::ScriptedPen(NativeWindow* window) : window_(window) { GetPenTablet().SetAvailable(true); }

void ScriptedPen::Queue(const ScriptedPenState& state) {
  HeadlessWindowSystem& system = GetHeadlessWindowSystem();
  const Point point = Floor(state.x, state.y);
  // GDK reports a touch as a press of the core pointer's first button, then the motion.
  if (state.contact != last_.contact) system.QueueButton(window_, kVkLButton, state.contact, point);
  system.QueueMouseMove(window_, point);
  NativeWindow* window = window_;
  // The state is captured by value, but the client rectangle is read when the step runs, so the
  // screen position follows a window moved in between.
  system.QueueEvent([window, state] {
    const Rect client = GetHeadlessWindowSystem().GetClientRect(window);
    PenPacket packet;
    packet.cursor = state.eraser ? 1 : 0;
    packet.eraser = state.eraser;
    packet.buttons = (state.contact ? kPenTip : 0u) | state.barrel;
    packet.screen_x = client.x + state.x;
    packet.screen_y = client.y + state.y;
    packet.pressure = state.pressure;
    packet.has_tilt = state.has_tilt;
    packet.tilt_x = state.tilt_x;
    packet.tilt_y = state.tilt_y;
    GetPenTablet().Receive(window, packet);
  });
  last_ = state;
}

void ScriptedPen::QueueAt(uint32_t ms, const ScriptedPenState& state) {
  GetHeadlessWindowSystem().QueueWaitUntil(ms);
  Queue(state);
}

void ScriptedPen::Lift() {
  if (!last_.contact) return;
  // Copies the last queued state, so the pen lifts where it last touched.
  ScriptedPenState up = last_;
  up.contact = false;
  up.pressure = 0;
  Queue(up);
}

}  // namespace host
