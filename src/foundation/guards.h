#pragma once
// Scoped guards that undo work when a function is left early: armed when set up, disarmed once
// the guarded work has succeeded.

#include <cstdint>

// Deletes the object held in a pointer variable and nulls the variable, unless disarmed.
template <class T>
class gCDeleteGuard {
 public:
  explicit gCDeleteGuard(T** variable) : variable_(variable) {}
  gCDeleteGuard(const gCDeleteGuard&) = delete;
  gCDeleteGuard& operator=(const gCDeleteGuard&) = delete;
  ~gCDeleteGuard() { Finish(); }

  void Disarm() { armed_ = false; }
  void Finish() {
    if (!armed_) return;
    armed_ = false;
    if (variable_ && *variable_) {
      delete *variable_;
      *variable_ = nullptr;
    }
  }

 private:
  T** variable_;
  bool armed_ = true;
};

// Writes a saved value back into an int32 variable, unless disarmed.
class gCValueGuard {
 public:
  // Saves the variable's present value.
  explicit gCValueGuard(int32_t* variable) : saved_(variable ? *variable : 0), variable_(variable) {}
  gCValueGuard(int32_t* variable, int32_t saved) : saved_(saved), variable_(variable) {}
  gCValueGuard(const gCValueGuard&) = delete;
  gCValueGuard& operator=(const gCValueGuard&) = delete;
  ~gCValueGuard() { Restore(); }

  void Disarm() { armed_ = false; }
  void Restore() {
    if (!armed_) return;
    armed_ = false;
    if (variable_) {
      *variable_ = saved_;
      variable_ = nullptr;
    }
  }

 private:
  int32_t saved_;
  int32_t* variable_;
  bool armed_ = true;
};
