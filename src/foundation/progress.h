#pragma once
// gCProgress: the progress report of one long operation, made on its stack. It tells the
// application's listeners when the work begins, when it has run long enough to be shown (200 ms),
// how far it has come (at most every 50 ms) and when it ends, and carries a cancel from them back
// to the operation as 4.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/timer.h"
#include "foundation/wide_string.h"

// The notifications, with the report as sender. The step's data is the fraction x 16777215.
inline constexpr uint32_t MsgProgressBegin = 0xF1000300;
inline constexpr uint32_t MsgProgressShow = 0xF1000301;
inline constexpr uint32_t MsgProgressStep = 0xF1000302;
inline constexpr uint32_t MsgProgressEnd = 0xF1000303;

class gCProgress : public gCCmdTarget {
 public:
  enum : int32_t { kDisplayProgressPane = 0, kDisplayBusyPane = 1 };
  static constexpr int32_t kStepScale = 16777215;

  // Sends the begin notification; an answer other than 0 cancels the report.
  gCProgress(int32_t total, const gCString& title, int32_t display_kind);
  gCProgress(const gCProgress&) = delete;
  gCProgress& operator=(const gCProgress&) = delete;
  // Sends the end notification, cancelled or not.
  ~gCProgress() override;

  // Reports how far the work has come: 0, kResultCancelled once cancelled, or a listener's answer
  // to the show (which cancels) or step notification (which does not). Once 1.0 is reached later
  // fractions are ignored.
  gResult SetFraction(float fraction);
  // Adds work units done and reports done / total (0 while the total is 0).
  gResult Add(int32_t units);

  gCString GetTitle() const { return title_; }
  int32_t GetDisplayKind() const { return display_kind_; }
  float GetFraction() const { return fraction_; }
  bool IsCancelled() const { return fraction_ == kCancelled; }

 private:
  static constexpr float kCancelled = -1.0f;
  static constexpr uint32_t kStepInterval = 50;
  static constexpr uint32_t kShowDelay = 200;

  gResult Notify(uint32_t code, int32_t data);

  gCString title_;
  int32_t display_kind_;
  int32_t total_;
  int32_t done_ = 0;
  float fraction_ = 0.0f;
  CTimer timer_;
  int32_t not_shown_ = 1;
};
