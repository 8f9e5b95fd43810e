#pragma once
// CLM2MenuBar: the menu bar pane, hanging from the top edge of the backdrop. Its titles open the
// menus of their text lists under them through the pop-up manager, with the rows the core cannot
// run greyed and the current options ticked; a chosen row becomes a command to the core or the
// backdrop. The pop-up manager asks it which title lies under a press that ends an activation, so
// that a press on another title opens that title's menu.

#include <cstdint>

#include "foundation/array.h"
#include "panes/pane.h"

class CImage;
class CLM2Button;
class CTextList;

class CLM2MenuBar : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 8000;
  static constexpr int32_t kTabId = 8010;
  static constexpr int32_t kTitleListId = 8020;
  static constexpr int32_t kTitleId = 8022;
  static constexpr int32_t kTitleLabelId = 8023;
  static constexpr int32_t kDividerId = 8024;
  enum : int32_t { kLeftSkin = 8001, kRightSkin = 8002, kCentreSkin = 8003 };
  enum : int32_t { kFileList = 8040, kEditList = 8041, kPaintingList = 8042, kHelpList = 8045 };
  static constexpr int32_t kMinimumTitleWidth = 56;
  static constexpr int32_t kTitleMargin = 12;
  static constexpr int32_t kTitleGap = 2;
  static constexpr float kTitleHoverAlpha = 64.0f;

  CLM2MenuBar();
  ~CLM2MenuBar() override;

  // The id of the title whose widget frame (backdrop coordinates, edges included) holds the
  // point, or -1.
  virtual int32_t TitleAt(int32_t x, int32_t y);

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // The menu of the title under the pressed control; 2 when one opened, 0 for another control.
  gResult OnTitlePress(CLM2Button* control);
  // The command of the row `value` of the list; "answer" commands return their failure.
  gResult RunCommand(int32_t list_id, int32_t value);

  const CArrayT<CLM2Button*>& GetTitleControls() const { return title_controls_; }
  int32_t GetTitleWidth() const { return title_width_; }

 private:
  gResult BuildTitles();
  void FitWidth();
  gResult AddDivider(int32_t x);
  gResult DrawBackground();
  // The rows of the title's menu to grey out and to tick.
  void StateOf(int32_t title, CArrayT<int32_t>* disabled, CArrayT<int32_t>* checked);
  void StopTitleAnimations();

  CImage* left_skin_ = nullptr;
  CImage* right_skin_ = nullptr;
  CImage* centre_skin_ = nullptr;
  CArrayT<CLM2Button*> title_controls_;
  CTextList* title_list_ = nullptr;
  int32_t title_width_ = kMinimumTitleWidth;
};
