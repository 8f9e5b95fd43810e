// The shipped records the panes and their controls load: each record's class, size, flags, event
// bits and children. The pane fixture packs resources/manifest.json and the art manifest as they
// ship (a type and id twice is refused), so the records read here are the shipped ones. Later
// panes add their records to the table.
#include <memory>
#include <vector>

#include "imaging/image_list.h"
#include "pane_harness.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

enum class Kind { kPlain, kColour, kImage, kText };

struct ShippedRecord {
  int32_t id;
  Kind kind;
  bool visible;
  bool active;
  uint32_t bits;  // event bits that must be set
  uint32_t no_bits;  // event bits that must be clear
  int32_t width;  // the layout's size; 0: not checked
  int32_t height;
  int32_t opacity;  // -1: not checked
  std::vector<int32_t> children;
};

// The record of the id as a widget of the kind's class: null when there is no record of that type.
CWidget* Load(int32_t id, Kind kind) {
  switch (kind) {
    case Kind::kColour:
      return CCoWidget::NewFromResId(id, nullptr, nullptr);
    case Kind::kImage:
      return CImWidget::NewFromResId(id, nullptr, nullptr);
    case Kind::kText:
      return CTxWidget::NewFromResId(id, nullptr, nullptr);
    default:
      return CWidget::NewFromResId(id, nullptr, nullptr);
  }
}

constexpr uint32_t kButtons = eLButtonEvent;
constexpr uint32_t kAll = eKeyEvent | eHeartbeatEvent | eMouseMoveEvent | eLButtonEvent;

const ShippedRecord kRecords[] = {
    // The menu layer: over the backdrop, hidden, taking presses, keys, moves and heartbeats.
    {6000, Kind::kPlain, false, true, kAll, 0, 0, 0, -1, {}},
    // A menu: hidden, 100 wide, taking presses, heartbeats and moves.
    {6001, Kind::kImage, false, true, kButtons | eHeartbeatEvent | eMouseMoveEvent, 0, 100, 0, -1, {}},
    // An item row: 24 high, resting transparent, its children inactive.
    {6010, Kind::kColour, true, true, kButtons | eHeartbeatEvent, 0, 100, 24, 0, {6011, 6012, 6013, 6015, 6017, 6018}},
    {6011, Kind::kText, true, false, 0, kButtons, 0, 0, -1, {}},
    {6012, Kind::kText, true, false, 0, kButtons, 0, 0, -1, {}},
    {6013, Kind::kImage, false, false, 0, kButtons, 0, 0, -1, {}},
    {6015, Kind::kImage, false, false, 0, kButtons, 0, 0, -1, {}},
    {6017, Kind::kImage, false, false, 0, kButtons, 0, 0, -1, {}},
    {6018, Kind::kColour, false, false, 0, kButtons, 2, 18, -1, {}},
    // A separator and its rim line.
    {6030, Kind::kColour, true, false, 0, kButtons, 100, 9, -1, {6031}},
    {6031, Kind::kColour, true, false, 0, kButtons, 0, 1, -1, {}},
    // The controls' shared children: the tick and the labels, inactive.
    {4101, Kind::kImage, true, false, 0, kButtons, 0, 0, -1, {}},
    {4105, Kind::kText, true, false, 0, kButtons, 0, 0, -1, {}},
    {4123, Kind::kText, true, false, 0, kButtons, 0, 0, -1, {}},
};

class ShippedRecordsTest : public PaneHarness {};

TEST_F(ShippedRecordsTest, EachRecordLoadsWithItsClassFlagsBitsAndChildren) {
  Install(CStartPane::kPopupManager);
  ASSERT_EQ(Start(), kResultSuccess);
  for (const ShippedRecord& record : kRecords) {
    SCOPED_TRACE(record.id);
    std::unique_ptr<CWidget> widget(Load(record.id, record.kind));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->IsVisible() != 0, record.visible);
    EXPECT_EQ(widget->IsActive() != 0, record.active);
    EXPECT_EQ(widget->GetEventMask() & record.bits, record.bits);
    EXPECT_EQ(widget->GetEventMask() & record.no_bits, 0u);
    if (record.width) {
      EXPECT_EQ(widget->GetLayout()->xsiz, record.width);
    }
    if (record.height) {
      EXPECT_EQ(widget->GetLayout()->ysiz, record.height);
    }
    if (record.opacity >= 0) {
      EXPECT_EQ(widget->GetOpacity(), record.opacity);
    }
    EXPECT_EQ(widget->GetChildCount(), static_cast<int32_t>(record.children.size()));
    for (int32_t child : record.children) EXPECT_NE(widget->FindChildById(child), nullptr) << child;
  }
}

// The pointer images over the canvas, the stencils and the tool picker's preview: image widgets
// whose layout position, the hot spot, lies inside their picture.
TEST_F(ShippedRecordsTest, CursorsAreImageWidgetsWithTheirHotSpotInside) {
  ASSERT_EQ(Start(), kResultSuccess);
  for (int32_t id : {31, 34, 35, 36, 37, 38, 40, 41, 42}) {
    SCOPED_TRACE(id);
    std::unique_ptr<CImWidget> cursor(CImWidget::NewFromResId(id, nullptr, nullptr));
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->GetImage(), nullptr);
    const CWidgetLayout* place = cursor->GetLayout();
    EXPECT_GE(place->xpos, 0.0f);
    EXPECT_GE(place->ypos, 0.0f);
    EXPECT_LT(place->xpos, static_cast<float>(cursor->GetImage()->GetWidth()));
    EXPECT_LT(place->ypos, static_cast<float>(cursor->GetImage()->GetHeight()));
  }
}

TEST_F(ShippedRecordsTest, TheMenuStaysInItsParentAndTheRowsFadeAlone) {
  Install(CStartPane::kPopupManager);
  ASSERT_EQ(Start(), kResultSuccess);
  std::unique_ptr<CWidget> menu(Load(6001, Kind::kImage));
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->GetStayInParent(), 0);
  std::unique_ptr<CWidget> row(Load(6010, Kind::kColour));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetPropOpacity(), 0);
  // The tick's list has two cells, the empty box first.
  std::unique_ptr<CWidget> tick(Load(4101, Kind::kImage));
  auto* image = dynamic_cast<CImWidget*>(tick.get());
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetImageList(), nullptr);
  EXPECT_EQ(image->GetImageList()->GetCount(), 2);
  EXPECT_EQ(image->GetImageListIndex(), 0);
}

}  // namespace
}  // namespace lmtest
