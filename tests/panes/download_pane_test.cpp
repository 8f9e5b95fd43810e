// The download pane over the shipped records: the status lines the update service reports (split
// into the shown text and a link), the progress bar, the action's steps (ask for the download,
// show the saved file, open the page), closing by its right part, and the update pane's link
// button opening it after a result that offered a file.

#include "panes/download_pane.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "host/headless/headless_launch.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "panes/update_pane.h"
#include "widgets/ml_table_widget.h"
#include "widgets/region.h"
#include "widgets/text_widget.h"
#include "widgets/widget_effect.h"

namespace lmtest {
namespace {

gCCmdTarget* TextSender(const gCString& text) { return reinterpret_cast<gCCmdTarget*>(const_cast<gCString*>(&text)); }

std::u16string TextOf(CWidget* parent, int32_t id) {
  gCString text;
  if (auto* widget = dynamic_cast<CTxWidget*>(parent->FindChildById(id))) widget->GetTextString(text);
  return std::u16string(text.GetText());
}

class DownloadPaneTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    InstallLater(CLaterPane::kUpdate);
    InstallLater(CLaterPane::kDownload);
    PaneHarnessOptions options;
    options.fades = false;
    ASSERT_EQ(Start(options), kResultSuccess);
    host::GetHeadlessLauncher().Clear();
  }
  CLM2Download* Show() {
    EXPECT_EQ(backdrop()->ShowDownloadPane(), kResultSuccess);
    Run();
    return dynamic_cast<CLM2Download*>(backdrop()->GetLaterPane(CLaterPane::kDownload));
  }
  // A report as the transfer manager sends it: through the backdrop to every pane.
  void Report(uint32_t id, int64_t data, const gCString* text = nullptr) {
    backdrop()->HandleMessage(id, text ? TextSender(*text) : backdrop(), data, 1);
    Run();
  }
  int Count(uint32_t id) {
    int n = 0;
    for (const RecordedMessage& m : core().messages) n += m.id == id ? 1 : 0;
    return n;
  }
  std::u16string Cell(CLM2Download* pane, int32_t row) {
    const char16_t* text = pane->GetList()->GetCellText(row, 0);
    return text ? std::u16string(text) : std::u16string();
  }
  // The left (running) and right (closing) parts of the action button.
  CPoint RunPart() { return Centre(CLM2Download::kActionPartId); }
  CPoint ClosePart() { return Centre(CLM2Download::kCloseLabelId); }
  int32_t LabelPartOpacity(CLM2Download* pane) {
    return pane->GetWidget()->FindChildById(CLM2Download::kActionPartId)->GetOpacity();
  }
  std::vector<std::string> Launches() {
    std::vector<std::string> targets;
    for (const auto& launch : host::GetHeadlessLauncher().launches()) targets.push_back(launch.target);
    return targets;
  }
};

TEST_F(DownloadPaneTest, ShownItStartsWithOneLineAndTheLeftPartAsksForTheDownloadOnce) {
  CLM2Download* pane = Show();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->GetWidget()->IsVisible());
  // Full-window, the panel centred.
  EXPECT_EQ(pane->GetWidget()->GetWidth(), backdrop()->GetWidth());
  const CRect panel = Frame(CLM2Download::kPanelId);
  EXPECT_EQ(panel.left, (backdrop()->GetWidth() - panel.Width()) / 2);
  ASSERT_EQ(pane->GetList()->GetRowCount(), 1);
  EXPECT_EQ(Cell(pane, 0), u"Ready to download the newest version.");
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Download::kPercentId), u"0%");
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Download::kProgressTitleId), u"Progress");
  EXPECT_EQ(pane->IsActionEnabled(), 1);

  Click(RunPart());
  Run();
  EXPECT_EQ(Count(MsgCheckDownloads), 1);
  ASSERT_EQ(pane->GetList()->GetRowCount(), 2);
  EXPECT_EQ(Cell(pane, 1), u"Asking the update server for the download…");
  EXPECT_EQ(pane->IsActionEnabled(), 0);
  EXPECT_EQ(LabelPartOpacity(pane), 100);
  EXPECT_TRUE(Capture("download_pane_checking"));
  // Disabled, the left part does nothing; the right part still closes.
  Click(RunPart());
  Run();
  EXPECT_EQ(Count(MsgCheckDownloads), 1);
  EXPECT_EQ(pane->GetList()->GetRowCount(), 2);
  Click(ClosePart());
  Run();
  EXPECT_EQ(CountInLog(MsgCloseDownloadPane), 1);
  EXPECT_FALSE(pane->GetWidget()->IsVisible());
  EXPECT_EQ(Count(MsgCancelDownload), 1);
  EXPECT_EQ(pane->GetWidget()->GetWidth(), 1);
}

TEST_F(DownloadPaneTest, StatusTextsBecomeLinesWithTheirLinks) {
  CLM2Download* pane = Show();
  ASSERT_NE(pane, nullptr);
  struct Case {
    const char16_t* text;
    const char16_t* shown;
    const char16_t* link;
  } const kCases[] = {
      {u"Connecting", u"Connecting", u""},
      {u"Ends with a bar|", u"Ends with a bar", u""},
      {u"  Read more\t|  https://lumivor.invalid/more \r\n", u"Read more", u"https://lumivor.invalid/more"},
      {u"Two|bars|here", u"Two", u"bars|here"},
      {u"Local|file:///etc/passwd", u"Local", u"file:///etc/passwd"},
  };
  int32_t row = pane->GetList()->GetRowCount();
  for (const Case& c : kCases) {
    const gCString text(c.text);
    Report(MsgDownloadStatus, static_cast<int64_t>(0xFF800000u), &text);
    ASSERT_EQ(pane->GetList()->GetRowCount(), row + 1) << std::string(text.GetAscii());
    EXPECT_EQ(Cell(pane, row), c.shown);
    EXPECT_EQ(std::u16string(pane->GetRowLink(row).GetText()), c.link);
    uint32_t colour = 0;
    pane->GetList()->GetRowTextColour(row, &colour);
    EXPECT_EQ(colour, 0xFF800000u);
    ++row;
  }
  // Only the web link reaches the launcher; every click on a row is the pane's, one below the
  // last row is the list's.
  const int32_t first = pane->GetList()->GetRowCount() - static_cast<int32_t>(std::size(kCases));
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(kCases)); ++k)
    EXPECT_EQ(pane->OnRowClicked(first + k), kResultHandled);
  EXPECT_EQ(pane->OnRowClicked(pane->GetList()->GetRowCount()), kResultSuccess);
  EXPECT_EQ(Launches(), (std::vector<std::string>{"https://lumivor.invalid/more"}));

  // A click on the row itself opens its link.
  host::GetHeadlessLauncher().Clear();
  CMLTableWidget* list = pane->GetList();
  const int32_t linked = first + 2;
  ASSERT_EQ(list->EnsureRowVisible(linked, 1), kResultSuccess);
  CRect frame = FrameInBackdrop(list);
  Click(CPoint(frame.left + 20, frame.top + list->RowToY(linked) + 6));
  Run();
  EXPECT_EQ(Launches(), (std::vector<std::string>{"https://lumivor.invalid/more"}));
}

TEST_F(DownloadPaneTest, StatusLinesNeedThePaneShownMessagesDoNot) {
  CLM2Download* pane = Show();
  ASSERT_NE(pane, nullptr);
  Key(host::kVkEscape);
  Run();
  ASSERT_FALSE(pane->GetWidget()->IsVisible());
  const int32_t rows = pane->GetList()->GetRowCount();
  const gCString status(u"status"), message(u"message");
  Report(MsgDownloadStatus, CLM2Download::kBlack, &status);
  Report(MsgDownloadNotice, 0);
  EXPECT_EQ(pane->GetList()->GetRowCount(), rows);
  Report(MsgDownloadMessage, CLM2Download::kBlack, &message);
  ASSERT_EQ(pane->GetList()->GetRowCount(), rows + 1);
  EXPECT_EQ(Cell(pane, rows), u"message");
}

TEST_F(DownloadPaneTest, ThePercentMovesTheBarAndItsLabel) {
  CLM2Download* pane = Show();
  ASSERT_NE(pane, nullptr);
  CWidget* bar = Widget(CLM2Download::kBarId);
  ASSERT_NE(bar, nullptr);
  for (int32_t percent : {37, 100, 0}) {
    Report(MsgDownloadPercent, percent);
    const int32_t done = static_cast<int32_t>(std::lround(bar->GetWidth() * percent / 100.0));
    const CRegion& excluded = bar->GetFrontEffect(0)->GetExclusionRegion();
    // The effect covers what is not done yet.
    if (done == 0) {
      EXPECT_TRUE(excluded.IsEmpty()) << percent;
    } else {
      EXPECT_EQ(excluded.GetBounds(), CRect(0, 0, done, bar->GetHeight())) << percent;
    }
    const std::string label = std::to_string(percent) + "%";
    EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Download::kPercentId), std::u16string(label.begin(), label.end()));
  }
}

TEST_F(DownloadPaneTest, TheStepsFollowTheCore) {
  CLM2Download* pane = Show();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetStep(), CLM2Download::kStepCheck);
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Download::kActionLabelId), u"Start the download");
  Click(RunPart());
  Run();
  // A finished download that was refused with fail type 2 keeps the action off; others give it back.
  Report(MsgDownloadDone, 2);
  EXPECT_EQ(pane->IsActionEnabled(), 0);
  Report(MsgDownloadDone, 0);
  EXPECT_EQ(pane->IsActionEnabled(), 1);
  EXPECT_EQ(LabelPartOpacity(pane), 255);
  Report(MsgDownloadRefresh, 0);
  EXPECT_EQ(pane->IsActionEnabled(), 0);
  Report(MsgDownloadRefresh, 1);
  EXPECT_EQ(pane->IsActionEnabled(), 1);

  // The saved file: the left part now asks the core to show it, as often as the user likes.
  Report(MsgDownloadListReady, 0);
  EXPECT_EQ(pane->GetStep(), CLM2Download::kStepShowDownload);
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Download::kActionLabelId), u"Show the download");
  EXPECT_FALSE(Widget(CLM2Download::kPercentId)->IsVisible());
  EXPECT_EQ(Cell(pane, pane->GetList()->GetRowCount() - 1), u"Choose “Show the download” to open its folder.");
  for (int k = 1; k <= 2; ++k) {
    Click(RunPart());
    Run();
    const std::vector<RecordedMessage> runs = CoreMessages(MsgRunUpdateCommand);
    ASSERT_EQ(runs.size(), static_cast<size_t>(k));
    EXPECT_EQ(runs.back().data, 1);
  }
  EXPECT_EQ(Count(MsgCheckDownloads), 1);

  // The page: a red line with its link, the left part opens it.
  Report(MsgDownloadFromPage, 0);
  EXPECT_EQ(pane->GetStep(), CLM2Download::kStepOpenLink);
  EXPECT_EQ(Count(MsgDownloadLinkMode), 1);
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Download::kActionLabelId), u"Open the web page");
  const int32_t last = pane->GetList()->GetRowCount() - 1;
  EXPECT_EQ(Cell(pane, last), u"Get the new version from its web page");
  EXPECT_EQ(std::u16string(pane->GetRowLink(last).GetText()), u"https://lumivor.invalid/download");
  EXPECT_TRUE(Capture("download_pane_page_link"));
  Click(RunPart());
  Run();
  EXPECT_EQ(Launches(), (std::vector<std::string>{"https://lumivor.invalid/download"}));
  // The step stays when the pane is shown again.
  Key(host::kVkReturn);
  Run();
  EXPECT_FALSE(pane->GetWidget()->IsVisible());
  Show();
  EXPECT_EQ(pane->GetStep(), CLM2Download::kStepOpenLink);
}

TEST_F(DownloadPaneTest, OpenedWithDataTheCheckAsksNothing) {
  ASSERT_EQ(backdrop()->CreateUpdatePanes(), kResultSuccess);
  auto* pane = dynamic_cast<CLM2Download*>(backdrop()->GetLaterPane(CLaterPane::kDownload));
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ShowPopup(1, 1, 1, nullptr), kResultSuccess);
  Run();
  Click(RunPart());
  Run();
  EXPECT_EQ(Cell(pane, 1), u"Asking the update server for the download…");
  EXPECT_EQ(Count(MsgCheckDownloads), 0);
}

TEST_F(DownloadPaneTest, TheThumbShowsOnlyWhenTheLinesOverflow) {
  CLM2Download* pane = Show();
  ASSERT_NE(pane, nullptr);
  CWidget* thumb = Widget(CLM2Download::kThumbId);
  EXPECT_FALSE(thumb->IsVisible());
  const gCString line(u"One more line of the transfer");
  for (int k = 0; k < 40; ++k) Report(MsgDownloadMessage, CLM2Download::kBlack, &line);
  ASSERT_TRUE(thumb->IsVisible());
  EXPECT_TRUE(Capture("download_pane_many_lines"));
  const int32_t track = thumb->GetParent()->GetHeight() - 2 * CLM2Download::kTrackInset;
  EXPECT_GE(thumb->GetHeight(), CLM2Download::kMinThumb);
  EXPECT_LT(thumb->GetHeight(), track);
  // The last line is in view, so the thumb sits at the end of its track.
  EXPECT_EQ(thumb->GetFrame().bottom, CLM2Download::kTrackInset + track);
  // Dragging it to the top scrolls the list there.
  const CRect frame = Frame(CLM2Download::kThumbId);
  Drag(CPoint(frame.left + 3, frame.top + 3), CPoint(frame.left + 3, frame.top - 400), 6);
  Run();
  EXPECT_EQ(pane->GetList()->GetScrollY(), 0);
  EXPECT_EQ(thumb->GetFrame().top, CLM2Download::kTrackInset);
}

TEST_F(DownloadPaneTest, TheUpdatePanesLinkButtonOpensItAfterAnOfferedFile) {
  ASSERT_EQ(backdrop()->ShowUpdatePane(), kResultSuccess);
  Run();
  auto* update = dynamic_cast<CLM2Update*>(backdrop()->GetLaterPane(CLaterPane::kUpdate));
  auto* download = dynamic_cast<CLM2Download*>(backdrop()->GetLaterPane(CLaterPane::kDownload));
  ASSERT_NE(update, nullptr);
  ASSERT_NE(download, nullptr);
  CArrayT<gCString> record;
  record.Append(gCString(u"2.5, YES"));
  record.Append(gCString(u"https://lumivor.invalid/get"));
  // Without an offered file the button opens the page.
  update->HandleMessage(MsgUpdateResult, nullptr, PointerToMessageData(&record), 1);
  Advance(1100);
  EXPECT_EQ(update->IsFileOffered(), 0);
  Click(Centre(CLM2Update::kLinkButtonId));
  Run();
  EXPECT_EQ(Launches(), (std::vector<std::string>{"https://lumivor.invalid/get"}));
  EXPECT_TRUE(update->GetWidget()->IsVisible());
  // The offer follows its result, which shows a second later.
  host::GetHeadlessLauncher().Clear();
  update->HandleMessage(MsgUpdateResult, nullptr, PointerToMessageData(&record), 1);
  update->HandleMessage(MsgUpdateFileOffered, nullptr, PointerToMessageData(&record), 1);
  EXPECT_EQ(update->IsFileOffered(), 0);
  Advance(1100);
  EXPECT_EQ(update->IsFileOffered(), 1);
  Click(Centre(CLM2Update::kLinkButtonId));
  Run();
  EXPECT_TRUE(Launches().empty());
  EXPECT_FALSE(update->GetWidget()->IsVisible());
  EXPECT_TRUE(download->GetWidget()->IsVisible());
  EXPECT_EQ(download->GetList()->GetRowCount(), 1);
  // Shown without data, its left part asks the core for the download.
  Click(RunPart());
  Run();
  EXPECT_EQ(Count(MsgCheckDownloads), 1);
}

}  // namespace
}  // namespace lmtest
