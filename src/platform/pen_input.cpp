#include "platform/pen_input.h"

#include <algorithm>
#include <cmath>

#include "foundation/math_tables.h"
#include "host/message_queue.h"
#include "host/pen_tablet.h"
#include "platform/app_base.h"
#include "platform/window_base.h"

int32_t gTabletCursorMode = 1;
int32_t gPenInverted = 0;

namespace {

CPenInput* gPenInput = nullptr;

// The packet's lean as the altitude (1 upright, 0 flat) and the azimuth (a fraction of a turn,
// clockwise from up on the screen). The tablet gives the lean along x and y as -1..1 of its
// range, which is taken as the fraction of a right angle the pen leans.
void TiltOf(const host::PenPacket& packet, float& tilt, float& angle) {
  const double lean = std::hypot(packet.tilt_x, packet.tilt_y);
  if (!packet.has_tilt || !std::isfinite(lean)) {
    tilt = 1.0f;
    angle = 0.0f;
    return;
  }
  tilt = static_cast<float>(1.0 - std::min(1.0, lean));
  if (lean == 0.0) {
    angle = 0.0f;
    return;
  }
  double turn = std::atan2(packet.tilt_x, -packet.tilt_y) / (2.0 * M_PI);
  if (turn < 0.0) turn += 1.0;
  angle = static_cast<float>(turn >= 1.0 ? 0.0 : turn);
}

}  // namespace

float ApplyPressureResponse(float p, float c) {
  if (c < 0.5f) return p * (1.5f * c + 0.25f);
  return std::min(1.0f, 2.0f * c * p);
}

CPenInput* GetPenInput() { return gPenInput; }
void SetPenInput(CPenInput* pen_input) { gPenInput = pen_input; }

void EnablePenPressAndHold(void*, uint16_t*, int32_t) {}

CPenInput::CPenInput() = default;

gResult CPenInput::Init() {
  if (!GetMainWindow()) return kResultSuccess;
  Shutdown();
  current_cursor_ = 0;
  last_cursor_ = -1;
  pressure_button_ = 0;
  press_mark_ = press_range_ = pressure_minimum_ = pressure_range_ = 0.0f;
  // Without a tablet source the mouse serves.
  if (!host::GetPenTablet().IsAvailable()) return kResultSuccess;
  context_open_ = true;
  host::GetPenTablet().Enable(true);
  host::GetPenTablet().Flush();
  stroke_active_ = 0;
  return kResultSuccess;
}

// Packets still queued are ignored once the context is closed. Nothing here touches the message
// queue: the application may end after the window system is gone.
void CPenInput::Shutdown() { context_open_ = false; }

void CPenInput::ReadCursorInfo() {
  if (!context_open_) return;
  pressure_button_ = 255;
  // Every tool of the host's tablet reports its contact as the tip bit, and pressure already
  // scaled to 0..1, with the press registering from the first pressure above 0.
  pressure_button_ = 0;
  pressure_minimum_ = 0.0f;
  pressure_range_ = 1.0f;
  press_mark_ = 0.0f;
  press_range_ = 1.0f;
}

void CPenInput::PointerPosition(float& x, float& y) {
  CPoint p;
  if (CAppBase* app = CAppBase::GetApp()) p = app->GetMousePosition();
  x = static_cast<float>(p.x);
  y = static_cast<float>(p.y);
}

void CPenInput::ClientOrigin(float& x, float& y) {
  CPoint origin;
  if (CWindowBase* window = GetMainWindow()) origin = window->GetClientOrigin();
  x = static_cast<float>(origin.x);
  y = static_cast<float>(origin.y);
}

void CPenInput::DecodePacket(uint64_t serial) {
  if (!context_open_) return;
  host::PenPacket packet;
  if (!host::GetPenTablet().GetPacket(static_cast<uint32_t>(serial), packet)) return;
  gPenInverted = packet.eraser ? 1 : 0;
  if (gTabletCursorMode) {
    PointerPosition(current_.x, current_.y);
  } else {
    current_.x = static_cast<float>(packet.screen_x);
    current_.y = static_cast<float>(packet.screen_y);
  }
  current_cursor_ = static_cast<int32_t>(packet.cursor);
  if (current_cursor_ != last_cursor_) {
    ReadCursorInfo();
    last_cursor_ = current_cursor_;
  }
  const float raw = static_cast<float>(packet.pressure);
  if (pressure_button_ < 32 && (packet.buttons & (1u << pressure_button_))) {
    current_.pressure = stroke_active_ ? (raw - press_mark_) / press_range_ : 0.0f;
  } else {
    current_.pressure = stroke_active_ ? (raw - pressure_minimum_) / pressure_range_ : kPressureHover;
  }
  TiltOf(packet, current_.tilt, current_.angle);
}

int32_t CPenInput::GetPenSample(CPenSample& sample) {
  const float c = GetCurvedPressure();
  sample.from_tablet = 0;
  if (!context_open_) {
    gPenInverted = 0;
    PointerPosition(sample.x, sample.y);
    sample.pressure = c;
    return 1;
  }
  // The whole backlog leaves the queue; only the newest packet is decoded.
  host::Message message, newest;
  bool any = false;
  while (host::GetMessageQueue().Peek(message, nullptr, host::kWtPacket, host::kWtPacket, true)) {
    newest = message;
    any = true;
  }
  if (any) DecodePacket(newest.wparam);

  float left, top;
  if (current_.pressure == kPressureFlushed) {
    gPenInverted = 0;
    PointerPosition(sample.x, sample.y);
    sample.pressure = c;
    sample.tilt = 1.0f;
    sample.angle = 0.0f;
    return 1;
  }
  ClientOrigin(left, top);
  if (current_.pressure == kPressureHover) {
    PointerPosition(sample.x, sample.y);
    sample.x -= left;
    sample.y -= top;
    sample.pressure = 0.0f;
    sample.tilt = current_.tilt;
    sample.angle = current_.angle;
    return 0;
  }
  // A position mapped from the tablet lands one pixel up and left of the pointer's client
  // position for the same screen point.
  const float d = gTabletCursorMode ? 0.0f : -1.0f;
  sample = current_;
  sample.x = current_.x + d - left;
  sample.y = current_.y + d - top;
  sample.pressure = ApplyPressureResponse(current_.pressure, c);
  sample.from_tablet = 1;
  return 0;
}

void CPenInput::FlushInput() {
  current_.pressure = kPressureFlushed;
  gPenInverted = 0;
  stroke_active_ = 0;
  if (context_open_) host::GetPenTablet().Flush();
}

int32_t CPenInput::IsPenDown() {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->IsPrimaryButtonDown() : 0;
}

void CPenInput::OnActivate(uint64_t active) {
  if (!context_open_) return;
  host::GetPenTablet().Enable((active & 0xFFFF) != 0);
}
