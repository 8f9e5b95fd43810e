// The shipped records of the About, download and update panes: every widget their code looks up
// is in the pane's tree, and every front effect the code drives is in its record.
#include <memory>
#include <vector>

#include "pane_harness.h"
#include "widgets/image_widget.h"
#include "widgets/widget.h"

namespace lmtest {
namespace {

struct RequiredEffect {
  int32_t widget;
  int32_t index;
};

struct PaneRecords {
  int32_t pane;
  bool image;  // an image widget, else a plain one
  std::vector<int32_t> widgets;
  std::vector<RequiredEffect> effects;
};

const PaneRecords kPanes[] = {
    {1100, true, {1101, 1102, 1103, 1110, 1111, 1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1130, 1150, 1151,
                  1152, 1153, 1154, 1160}, {{1160, 1}}},
    {60000, true, {60001, 60200, 60201, 60202, 60204, 60300, 60310, 60311, 60313, 60400, 60401, 60402, 60500, 60502,
                   60503, 60504}, {{60300, 1}, {60300, 2}, {60504, 0}}},
    {107000, false, {107001, 107010, 107012, 107020, 107021, 107040}, {{107001, 1}, {107001, 2}}},
};

class UpdateRecordsTest : public PaneHarness {};

TEST_F(UpdateRecordsTest, EveryWidgetAndEffectTheCodeNeedsIsThere) {
  ASSERT_EQ(Start(), kResultSuccess);
  for (const PaneRecords& records : kPanes) {
    SCOPED_TRACE(records.pane);
    std::unique_ptr<CWidget> pane(records.image ? CImWidget::NewFromResId(records.pane, nullptr, nullptr)
                                                : CWidget::NewFromResId(records.pane, nullptr, nullptr));
    ASSERT_NE(pane, nullptr);
    for (int32_t id : records.widgets) EXPECT_NE(pane->FindChildById(id), nullptr) << id;
    for (const RequiredEffect& effect : records.effects) {
      CWidget* widget = pane->FindChildById(effect.widget);
      ASSERT_NE(widget, nullptr) << effect.widget;
      EXPECT_NE(widget->GetFrontEffect(effect.index), nullptr) << effect.widget << " effect " << effect.index;
    }
  }
}

}  // namespace
}  // namespace lmtest
