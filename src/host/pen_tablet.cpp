#include "host/pen_tablet.h"

#include "host/clock.h"
#include "host/message_queue.h"

namespace host {

void PenTablet::Receive(NativeWindow* window, PenPacket packet) {
  if (!available_ || !enabled_) return;
  packet.serial = ++serial_;
  if (serial_ == 0) packet.serial = serial_ = 1;  // 0 never names a packet
  if (packet.time == 0) packet.time = GetClock().Milliseconds();
  packets_.push_back(packet);
  if (packets_.size() > kQueueSize) packets_.pop_front();
  GetMessageQueue().Post(window, kWtPacket, packet.serial, 0);
}

bool PenTablet::GetPacket(uint32_t serial, PenPacket& out) {
  while (!packets_.empty()) {
    const PenPacket front = packets_.front();
    if (front.serial == serial) {
      packets_.pop_front();
      out = front;
      return true;
    }
    // Serials rise in the queue: an older packet goes, a newer one means the asked one is gone.
    if (static_cast<int32_t>(front.serial - serial) > 0) return false;
    packets_.pop_front();
  }
  return false;
}

size_t PenTablet::Flush() {
  // Peeking takes pending system events first, so the packets they bring go too.
  Message message;
  while (GetMessageQueue().Peek(message, nullptr, kWtPacket, kWtPacket, true)) {
  }
  const size_t count = packets_.size();
  packets_.clear();
  return count;
}

void PenTablet::Reset() {
  packets_.clear();
  serial_ = 0;
  available_ = false;
  enabled_ = true;
}

}  // namespace host
