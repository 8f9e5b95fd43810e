#pragma once
// CLM2ReportPane: what the busy and progress panes share. Each listens to the application's
// progress notifications and follows one report of its kind at a time (others, such as a report
// made inside the followed one, are ignored until it ends): the title is kept at the begin, the
// pane shows once the report has run long enough to be shown, steps while shown and hides at the
// end. While shown a still picture of the window lies under it, since the message loop does not
// run during the work.

#include <cstdint>

#include "foundation/wide_string.h"
#include "panes/pane.h"

class CImWidget;
class CStaticWidget;

class CLM2ReportPane : public CLM2Pane {
 public:
  static constexpr int32_t kSkinId = 4151;
  static constexpr uint32_t kDefaultTitle = 3000000260u;

  CLM2ReportPane(int32_t resource_id, int32_t display_kind);
  // Stops listening; the snapshot goes.
  ~CLM2ReportPane() override;

  gResult HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t data) override;
  const gCString& GetTitle() const { return title_; }

 protected:
  // Every key swallowed, the pane listening.
  gResult Listen();
  // The snapshot under the pane, made once per show.
  gResult TakeSnapshot();
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  // The title, or the default text when it is empty.
  static gCString TitleOrDefault(int64_t data);
  // The pane at the width, its picture skinned again from 4151: 24 without the skin.
  gResult SkinToWidth(int32_t width);
  // A step of the followed report while the pane shows (data: fraction x 16777215).
  virtual void OnStep(int64_t data) = 0;

 private:
  void RemoveSnapshot();

  int32_t display_kind_;
  const gCCmdTarget* report_ = nullptr;
  gCString title_;
  CStaticWidget* snapshot_ = nullptr;
  bool listening_ = false;
  int32_t skinned_width_ = -1;
};
