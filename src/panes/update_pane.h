#pragma once
// CLM2Update: the modal pop-up with the outcome of the update service's check: a headline (a newer
// version or none), the news items (a link in braces after an item's text opens when it is
// clicked), a footer, a button to the download page (or, when the result offered a file, to the
// download pane) and a close button. Shown by the user it asks
// the core for the check and lays out the waiting state; the result or failure replaces it a
// second later. It holds no update logic; every link goes through the checked web-link opener.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CLM2Checkbox;
class CWidget;

class CLM2Update : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 107000;
  static constexpr int32_t kContentId = 107001;
  static constexpr int32_t kHeadlineId = 107010;
  static constexpr int32_t kStatusId = 107012;
  static constexpr int32_t kNewsItemId = 107013;
  static constexpr int32_t kCloseId = 107020;
  static constexpr int32_t kFooterId = 107021;
  static constexpr int32_t kFirstMarkerId = 107030;
  static constexpr int32_t kSecondMarkerId = 107031;
  static constexpr int32_t kLinkButtonId = 107040;
  static constexpr int32_t kCheckboxId = 50401;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kContentWidth = 380;
  static constexpr int32_t kNewsGap = 10;
  // The result replaces the waiting layout this long after it arrives.
  static constexpr uint32_t kResultPauseMs = 1000;
  static constexpr uint32_t kUpToDateBand = 0xFFD3E842u;
  static constexpr uint32_t kFailedBand = 0xFFE85942u;
  static constexpr uint32_t kLinkedNewsColour = 0xFF394100u;
  static constexpr int32_t kBandOpacity = 120;
  static constexpr float kGlowLevel = 80.0f;

  CLM2Update();
  ~CLM2Update() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  gResult OnResult(int64_t result) override;
  gResult OnShown() override;

  // Lays out a result (its items: "version, answer", the page link, then news blocks), a failure
  // or, without either, the waiting state; sizes, centres and skins the pane when its size changes.
  gResult ShowResult(const CArrayT<gCString>* record, int32_t failure);

  const gCString& GetLink() const { return link_; }
  int32_t IsUpToDate() const { return up_to_date_; }
  // Whether the result shown offered a file: the link button then opens the download pane.
  int32_t IsFileOffered() const { return file_offered_; }
  const CArrayT<CWidget*>& GetNewsItems() const { return news_items_; }

  static gResult PaneEnterEscapeKeyCallback(void* pane, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult CloseButtonHover(void* pane, CWidget* widget);
  static gResult ButtonPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult NewsLinkPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  // Shows a result whose pause has passed.
  static gResult PendingHeartbeat(void* pane, CWidget* widget);

 private:
  void ResetHighlights();
  void ClearNews();
  void SetBand(CWidget* content, uint32_t colour, int32_t opacity);
  int32_t LayOutNews(CWidget* content, const CArrayT<gCString>& record, int32_t width, bool* marked);
  gResult FitPane(int32_t content_width, int32_t content_bottom);
  void Defer(const CArrayT<gCString>* record, int32_t failure);

  int32_t opened_with_data_ = 0;
  gCString link_;
  int32_t hiding_ = 0;
  int32_t up_to_date_ = 0;
  int32_t result_arrived_ = 0;
  CArrayT<CWidget*> news_items_;
  CLM2Checkbox* checkbox_ = nullptr;
  CWidget* close_ = nullptr;
  // A result that came while the pane was shown, laid out once its pause has passed.
  CArrayT<gCString> pending_;
  int32_t pending_failure_ = 0;
  int32_t pending_offered_ = 0;
  int32_t file_offered_ = 0;
  int32_t has_pending_ = 0;
  uint32_t pending_due_ = 0;
};
