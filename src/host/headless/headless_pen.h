#pragma once
// A scripted pen for the headless window system: each call queues what a tablet makes the desktop
// deliver for one pen event (a primary-button press or release when the tip touches or leaves,
// the pointer's motion, and the tablet packet), as steps of the window system's script.

#include <cstdint>

#include "host/pen_tablet.h"

namespace host {

struct ScriptedPenState {
  double x = 0;  // the window's client coordinates, with fractions
  double y = 0;
  double pressure = 0;
  double tilt_x = 0;
  double tilt_y = 0;
  bool has_tilt = true;
  bool contact = false;   // the tip (or eraser) touches the tablet
  bool eraser = false;
  uint32_t barrel = 0;    // kPenBarrel1 / kPenBarrel2
};

// The headless tablet: no tablet source until a scripted pen makes one.
PenTablet& GetHeadlessPenTablet();

class ScriptedPen {
 public:
  // Makes the tablet available: a scripted pen is a tablet.
  explicit ScriptedPen(NativeWindow* window);

  // Queues the pen at a state: it arrives at the next pump, with whatever was queued before.
  void Queue(const ScriptedPenState& state);
  // The same at a time of the clock (host::GetClock milliseconds): it and what follows wait
  // until the clock gets there, so a test paces a stroke by advancing its manual clock.
  void QueueAt(uint32_t ms, const ScriptedPenState& state);
  // The tip leaves the tablet, when it touches.
  void Lift();

 private:
  NativeWindow* window_;
  ScriptedPenState last_;
};

}  // namespace host
