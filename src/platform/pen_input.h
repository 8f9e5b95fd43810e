#pragma once
// CPenInput: turns the pen tablet into pen samples for painting (position, pressure after the
// pressure response, tilt and angle), or the mouse into samples when there is no tablet. The
// application makes one when it sets up pen input; the window procedure feeds it the tablet's
// packet messages and activation; the stroke code reads samples while the user paints.
// User-interface thread only.

#include <cstdint>

#include "foundation/result.h"

// One pen sample, six 32-bit words.
struct CPenSample {
  float x = 0.0f;  // main-window client pixels, or screen pixels when GetPenSample answers 1
  float y = 0.0f;
  float pressure = 0.0f;  // 0..1 after the pressure response
  float tilt = 1.0f;      // altitude as a fraction of a right angle: 1.0 upright (and for the mouse)
  float angle = 0.0f;     // azimuth as a fraction of a turn, clockwise from up
  int32_t from_tablet = 0;  // 1 when the sample carries tablet data

  // Copies the six words of another sample.
  void Assign(const CPenSample& other) { *this = other; }
  void Set(float px, float py, float p, float t, float a, int32_t flags) {
    x = px;
    y = py;
    pressure = p;
    tilt = t;
    angle = a;
    from_tablet = flags;
  }
};

// Non-zero: pen positions come from the system pointer instead of the tablet's own position.
extern int32_t gTabletCursorMode;
// Non-zero while the pen's eraser end is in use.
extern int32_t gPenInverted;

// The pressure of a sample: raw pressure p (0..1) through the current tool's pressure c.
// c = 0.5 passes p unchanged, c = 0 gives a quarter of it, c = 1 doubles it up to 1.
float ApplyPressureResponse(float p, float c);

class CPenInput {
 public:
  // Current-pressure sentinels: nothing since the last flush; the pen hovers (no stroke).
  static constexpr float kPressureFlushed = -1000.0f;
  static constexpr float kPressureHover = -2000.0f;

  CPenInput();
  ~CPenInput() { Shutdown(); }
  CPenInput(const CPenInput&) = delete;
  CPenInput& operator=(const CPenInput&) = delete;

  // Chooses the back end: the tablet when the host has one, else the mouse. May be repeated; it
  // first tears the previous back end down. Answers 0 (kResultSuccess).
  gResult Init();
  void Shutdown();

  // Fills the sample. Answers 1 for a mouse sample in screen coordinates, 0 for a tablet or hover
  // sample in the main window's client coordinates. Takes every queued tablet packet off the
  // queue and decodes only the newest, so a slow stroke step never falls behind the pen.
  int32_t GetPenSample(CPenSample& sample);
  // At pen-up and before a stroke: forgets the current sample and the queued packets.
  void FlushInput();
  // Non-zero while the pen or the primary mouse button is down.
  int32_t IsPenDown();

  // The window procedure's hooks: a kWtPacket message (its wParam), a device change, activation.
  void DecodePacket(uint64_t serial);
  void ReadCursorInfo();
  void OnActivate(uint64_t active);
  // Kept for text fields that want a numeric pen keyboard; no such keyboard exists here.
  void SetInputScope(int32_t flag) { input_scope_ = flag; }
  int32_t GetInputScope() const { return input_scope_; }

  // The stroke code sets it before it reads the samples of a stroke; FlushInput clears it.
  void SetStrokeActive(int32_t active) { stroke_active_ = active; }
  int32_t IsStrokeActive() const { return stroke_active_; }
  // True while the tablet back end is in use.
  bool HasTablet() const { return context_open_; }
  const CPenSample& GetCurrentSample() const { return current_; }

 private:
  // The main window's client origin in screen pixels; 0, 0 without one.
  static void ClientOrigin(float& x, float& y);
  static void PointerPosition(float& x, float& y);

  bool context_open_ = false;
  CPenSample current_{0.0f, 0.0f, kPressureFlushed, 1.0f, 0.0f, 0};
  int32_t stroke_active_ = 0;
  int32_t input_scope_ = 0;
  int32_t current_cursor_ = 0;
  int32_t last_cursor_ = -1;
  uint8_t pressure_button_ = 0;  // the button bit that means "the tip touches"; 255 while read
  float press_mark_ = 0.0f;
  float press_range_ = 1.0f;
  float pressure_minimum_ = 0.0f;
  float pressure_range_ = 1.0f;
};

// The application's pen input, or null before pen input is set up and after shutdown.
CPenInput* GetPenInput();
void SetPenInput(CPenInput* pen_input);

// Switches the pen's press-and-hold gesture for a window. The desktop has no such gesture, so
// this changes nothing; the caller's cell stays as it is.
void EnablePenPressAndHold(void* window, uint16_t* atom_cell, int32_t flag);
