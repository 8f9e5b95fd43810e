// The update pane over the shipped records: shown by the user it asks the core for the check and
// shows the waiting state; a result or failure replaces it a second later; results lay out their
// headline, news items and links; Return, Escape and the close button hide it and stop the
// transfer; links open only as web addresses.

#include "panes/update_pane.h"

#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "widgets/widget_effect.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

std::u16string TextOf(CWidget* parent, int32_t id) {
  gCString text;
  if (auto* widget = dynamic_cast<CTxWidget*>(parent->FindChildById(id))) widget->GetTextString(text);
  return std::u16string(text.GetText());
}

class UpdatePaneTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    InstallLater(CLaterPane::kUpdate);
    PaneHarnessOptions options;
    options.fades = false;
    ASSERT_EQ(Start(options), kResultSuccess);
  }
  CLM2Update* ShowByUser() {
    EXPECT_EQ(backdrop()->ShowUpdatePane(), kResultSuccess);
    Run();
    return dynamic_cast<CLM2Update*>(backdrop()->GetLaterPane(CLaterPane::kUpdate));
  }
  int Count(uint32_t id) {
    int n = 0;
    for (const RecordedMessage& m : core().messages) n += m.id == id ? 1 : 0;
    return n;
  }
  static void Fill(CArrayT<gCString>& record, const std::vector<std::u16string>& items) {
    for (const std::u16string& item : items) record.Append(gCString(item.c_str()));
  }
};

TEST_F(UpdatePaneTest, ShownByTheUserItAsksForTheCheckAndWaits) {
  CLM2Update* pane = ShowByUser();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->GetWidget()->IsVisible());
  EXPECT_EQ(Count(MsgCheckNews), 1);
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Update::kHeadlineId), u"Checking for updates…");
  // The pane is 102 wider than its content and centred a little right of the middle.
  EXPECT_EQ(pane->GetWidget()->GetWidth(), CLM2Update::kContentWidth + 102);
  EXPECT_EQ(pane->GetWidget()->GetFrame().left, backdrop()->GetWidth() / 2 + 31 - pane->GetWidget()->GetWidth() / 2);

  // A failure replaces the waiting layout a second later.
  pane->HandleMessage(MsgUpdateFailed, nullptr, 1, 1);
  Advance(500);
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Update::kHeadlineId), u"Checking for updates…");
  Advance(600);
  EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Update::kHeadlineId), u"The check failed.");
  // Under a red band.
  CWidget* content = pane->GetWidget()->FindChildById(CLM2Update::kContentId);
  ASSERT_NE(content->GetFrontEffect(1), nullptr);
  EXPECT_EQ(content->GetFrontEffect(1)->GetOpacity(), CLM2Update::kBandOpacity);

  Key(host::kVkEscape);
  Run();
  EXPECT_FALSE(pane->GetWidget()->IsVisible());
  EXPECT_EQ(Count(MsgStopTransfer), 1);
  // A failure while hidden is ignored.
  pane->HandleMessage(MsgUpdateFailed, nullptr, 1, 1);
  Advance(1100);
  EXPECT_FALSE(pane->GetWidget()->IsVisible());
}

TEST_F(UpdatePaneTest, AResultLaysOutItsHeadlineNewsAndLinks) {
  CLM2Update* pane = ShowByUser();
  ASSERT_NE(pane, nullptr);
  struct Case {
    const char* what;
    std::vector<std::u16string> items;
    int32_t up_to_date;
    const char16_t* headline;
    int32_t news;
    const char16_t* link;
  } const kCases[] = {
      {"newer, no news", {u"2.5, yes", u"https://lumivor.invalid/get"}, 1, u"New: Lumivor Studio 2.5 is ready to download.", 0,
       u"https://lumivor.invalid/get"},
      {"no comma", {u"2.5", u""}, 0, u"You have the newest version.", 0, u"https://lumivor.invalid/download"},
      {"news", {u"0.1.0, NO", u"https://x.invalid", u"Hello", u"Read more{https://x.invalid/n}", u"{plain}"}, 0,
       u"You have the newest version.", 3, u"https://x.invalid"},
  };
  for (const Case& c : kCases) {
    CArrayT<gCString> record;
    Fill(record, c.items);
    ASSERT_EQ(pane->ShowResult(&record, 0), kResultSuccess) << c.what;
    EXPECT_EQ(pane->IsUpToDate(), c.up_to_date) << c.what;
    EXPECT_EQ(TextOf(pane->GetWidget(), CLM2Update::kHeadlineId), c.headline) << c.what;
    EXPECT_EQ(pane->GetNewsItems().GetCount(), c.news) << c.what;
    EXPECT_EQ(std::u16string(pane->GetLink().GetText()), c.link) << c.what;
    CWidget* status = pane->GetWidget()->FindChildById(CLM2Update::kStatusId);
    EXPECT_EQ(status->IsVisible() != 0, c.news == 0) << c.what;
  }
  // The linked item shows its text only, in the link colour, and carries its link.
  const CArrayT<CWidget*>& news = pane->GetNewsItems();
  ASSERT_EQ(news.GetCount(), 3);
  EXPECT_EQ(std::u16string(news[1]->GetName().GetText()), u"https://x.invalid/n");
  gCString text;
  dynamic_cast<CTxWidget*>(news[1])->GetTextString(text);
  EXPECT_EQ(std::u16string(text.GetText()), u"Read more");
  // A block starting with a brace is plain text, shown whole.
  dynamic_cast<CTxWidget*>(news[2])->GetTextString(text);
  EXPECT_EQ(std::u16string(text.GetText()), u"{plain}");
  EXPECT_TRUE(news[2]->GetName().IsEmpty());
  // Items stack 10 pixels apart.
  EXPECT_EQ(news[1]->GetFrame().top, news[0]->GetFrame().bottom + CLM2Update::kNewsGap);
}

TEST_F(UpdatePaneTest, AResultWhileHiddenShowsThePaneWithItAndAsksNothing) {
  CArrayT<gCString> record;
  Fill(record, {u"2.5, YES", u""});
  // The pane exists once the user has asked once.
  CLM2Update* pane = ShowByUser();
  ASSERT_NE(pane, nullptr);
  Key(host::kVkEscape);
  Run();
  const int asked = Count(MsgCheckNews);
  pane->HandleMessage(MsgUpdateResult, nullptr, PointerToMessageData(&record), 1);
  Run();
  EXPECT_TRUE(pane->GetWidget()->IsVisible());
  EXPECT_EQ(pane->IsUpToDate(), 1);
  EXPECT_EQ(Count(MsgCheckNews), asked);
}

TEST_F(UpdatePaneTest, TheCloseButtonHidesIt) {
  CLM2Update* pane = ShowByUser();
  ASSERT_NE(pane, nullptr);
  Click(Centre(CLM2Update::kCloseId));
  Run();
  EXPECT_FALSE(pane->GetWidget()->IsVisible());
}

}  // namespace
}  // namespace lmtest
