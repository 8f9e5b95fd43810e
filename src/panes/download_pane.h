#pragma once
// CLM2Download: the full-window modal pane through which the user fetches the newest version: a
// scrolling list of the update service's status lines (each in its colour, some of them links), a
// progress bar with its percent label and a two-part action button whose left part runs the
// current step (ask for the download, show the saved file, open the download page) and whose right
// part closes the pane. It lies over a frosted copy of the window. The core does the transfers and
// reports with MsgDownload... messages; the texts of those reports come as their sender.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CMLTableWidget;
class CTxWidget;
class CWidget;

class CLM2Download : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 60000;
  static constexpr int32_t kPanelId = 60001;
  static constexpr int32_t kListFrameId = 60200;
  static constexpr int32_t kListAreaId = 60201;
  static constexpr int32_t kTrackId = 60202;
  static constexpr int32_t kThumbId = 60204;
  static constexpr int32_t kActionId = 60300;
  static constexpr int32_t kActionPartId = 60310;
  static constexpr int32_t kActionLabelId = 60311;
  static constexpr int32_t kCloseLabelId = 60313;
  static constexpr int32_t kHelpTextId = 60400;
  static constexpr int32_t kHelpLinkId = 60401;
  static constexpr int32_t kHelpUnderlineId = 60402;
  static constexpr int32_t kProgressId = 60500;
  static constexpr int32_t kProgressTitleId = 60502;
  static constexpr int32_t kPercentId = 60503;
  static constexpr int32_t kBarId = 60504;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kListSkinId = 60106;
  static constexpr int32_t kTrackSkinId = 60203;
  static constexpr int32_t kThumbSkinId = 9043;
  // The action button's two parts meet here; the help texts centre on kHelpCentre.
  static constexpr int32_t kPartSplit = 199;
  static constexpr int32_t kHelpCentre = 165;
  static constexpr int32_t kMinThumb = 10;
  static constexpr int32_t kTrackInset = 5;
  static constexpr float kGlowLevel = 80.0f;
  static constexpr uint32_t kBlack = 0xFF000000u;
  static constexpr uint32_t kNoticeColour = 0xFF800000u;
  static constexpr uint32_t kLinkColour = 0xFFFF0000u;

  // What the action part does.
  enum Step : int32_t { kStepCheck = 0, kStepShowDownload = 1, kStepOpenLink = 2, kStepNothing = 3 };

  CLM2Download();
  ~CLM2Download() override;

  gResult Build() override;
  // The status texts arrive as the sender of MsgDownloadStatus and MsgDownloadMessage.
  bool ReadsTextSenders() const override { return true; }
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Shows the pane itself (answers 2): sized to the backdrop, frosted, the list cleared to its
  // first line, the bar at 0 %, the action enabled.
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  // Asks the core to cancel the transfer and hides at once (answers 2).
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  gResult OnResult(int64_t) override { return kResultSuccess; }
  // Drags the thumb while the primary button is held, one tick a pass.
  virtual gResult DragThumb();
  // Escape gives the main window back the size it had when the pane was built.
  virtual gResult OnKey(intptr_t* taken, int32_t key);

  // The text before the first '|' is shown, what follows is the line's link; both trimmed. 22
  // without a list; the list's error.
  gResult AddLine(const gCString& text, uint32_t colour, int32_t refresh);
  void SetProgress(float fraction, int32_t refresh);
  void SetActionEnabled(int32_t enabled);
  // Opens the link (null: the pane's own) when it is a web address; an empty one does nothing.
  gResult OpenLink(const gCString* link);
  // The answer for a click on the row: 2 (the list does nothing more), 0 below the last row.
  gResult OnRowClicked(int32_t row);

  CMLTableWidget* GetList() const { return list_; }
  int32_t GetStep() const { return step_; }
  int32_t IsActionEnabled() const { return enabled_; }
  const gCString& GetLink() const { return link_; }
  // The link of a list row, empty without one.
  gCString GetRowLink(int32_t row) const;

  static gResult ActionPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ActionHover(void* pane, CWidget* widget);
  static gResult HelpLinkPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ThumbPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);

 private:
  gResult BuildControls();
  gResult BuildActionButton();
  void BuildTexts(uint32_t language);
  gResult BuildProgress();
  gResult BuildList();
  gResult ClearList();
  void ResetActionGlow();
  void SetActionLabel(uint32_t text_id);
  void SetLinkMode(uint32_t label_id, const gCString& link);
  gResult StartCheck();
  gResult ShowDownload();
  void OnListReady();
  gResult OnLinkReady();
  void UpdateThumbSize(int32_t refresh);
  void UpdateThumbPosition(int32_t refresh);
  int32_t TrackLength() const;
  void CentrePanel();

  CMLTableWidget* list_ = nullptr;
  CWidget* action_ = nullptr;
  CWidget* thumb_ = nullptr;
  CTxWidget* action_label_ = nullptr;
  CTxWidget* percent_ = nullptr;
  CWidget* progress_ = nullptr;
  CWidget* bar_ = nullptr;
  CWidget* help_link_ = nullptr;
  CRect window_rect_;
  int32_t enabled_ = 1;
  int32_t step_ = kStepCheck;
  gCString link_;
  int32_t opened_with_data_ = 0;
};
