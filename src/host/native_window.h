#pragma once
// The window handle the window system gives out. Backends derive their records from it; a
// destroyed window keeps its record, marked dead, until the window system goes, so a stale handle
// is always safe to pass and is ignored.

#include <utility>

#include "host/window_types.h"

namespace host {

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  bool alive() const { return alive_; }
  WindowProc proc() const { return proc_; }
  void* user() const { return user_; }
  void SetProc(WindowProc proc, void* user) {
    proc_ = proc;
    user_ = user;
  }

  // The window system's own bookkeeping.
  void MarkDead() { alive_ = false; }
  // False when the window is already being destroyed.
  bool BeginDestroy() { return !std::exchange(destroying_, true); }
  Rect& invalid() { return invalid_; }

 private:
  bool alive_ = true;
  bool destroying_ = false;
  WindowProc proc_ = nullptr;
  void* user_ = nullptr;
  Rect invalid_;  // the client part waiting for a kWmPaint, empty when none is due
};

}  // namespace host
