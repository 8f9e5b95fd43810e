#pragma once
// The pen tablet: packets of a pen's position, pressure, tilt, end (tip or eraser) and buttons,
// kept in a short queue by serial number. Each packet also posts kWtPacket with its serial to the
// window under the pen, as a tablet driver does, so a reader finds the backlog in the message
// queue and takes the packet itself with GetPacket. The desktop backend feeds it from GDK's
// device events, the headless one from a test's script. User-interface thread only.

#include <cstdint>
#include <cstddef>
#include <deque>

namespace host {

class NativeWindow;

// Message ids of the tablet (the numbers tablet drivers use).
enum : uint32_t {
  kWtPacket = 0x7FF0,      // wParam: the packet's serial number
  kWtInfoChange = 0x7FF6,  // the tablet's devices changed
};

// Button bits of a packet.
enum : uint32_t {
  kPenTip = 1u << 0,      // the tip (or the eraser) touches the tablet: the pressure button
  kPenBarrel1 = 1u << 1,  // the barrel buttons
  kPenBarrel2 = 1u << 2,
};

struct PenPacket {
  uint32_t serial = 0;  // set by the tablet, counting from 1
  // Which tool made it: tools of one tablet device count 0, 1, ...; the eraser end is a tool of
  // its own, as are the pens of several tablets.
  uint32_t cursor = 0;
  bool eraser = false;   // the pen's inverted (eraser) end
  uint32_t buttons = 0;  // kPen... bits
  double screen_x = 0;   // screen pixels, with fractions
  double screen_y = 0;
  double pressure = 0;   // 0..1
  bool has_tilt = false;  // false: the device reports no tilt axes
  double tilt_x = 0;      // -1..1 each, 0 upright; positive x leans right, positive y toward the user
  double tilt_y = 0;
  uint32_t time = 0;  // host::GetClock() milliseconds
};

class PenTablet {
 public:
  // Packets kept for GetPacket: as many as a tablet driver's queue holds.
  static constexpr size_t kQueueSize = 128;

  // Whether a tablet source exists at all. Without one the program reads the mouse.
  bool IsAvailable() const { return available_; }
  void SetAvailable(bool available) { available_ = available; }
  // While disabled (the program's window is not active), packets are dropped.
  void Enable(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }

  // A backend's new packet: stamped with the next serial, kept, and announced with kWtPacket to
  // `window`. Dropped while unavailable or disabled.
  void Receive(NativeWindow* window, PenPacket packet);
  // The packet with the serial, when still kept: it and every older one leave the queue.
  bool GetPacket(uint32_t serial, PenPacket& out);
  // Drops every kept packet and the queued kWtPacket messages; answers how many packets went.
  size_t Flush();
  // Forgets everything, as before the first packet (tests).
  void Reset();

  uint32_t last_serial() const { return serial_; }

 private:
  std::deque<PenPacket> packets_;
  uint32_t serial_ = 0;
  bool available_ = false;
  bool enabled_ = true;
};

// The installed tablet (host::Services): the headless one, without a tablet source, until a
// backend installs its own.
PenTablet& GetPenTablet();

}  // namespace host
