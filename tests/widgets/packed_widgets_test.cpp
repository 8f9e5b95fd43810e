// Widget records packed by the resource packer from tests/fixtures/resources/widgets.json: the
// factory builds the scene, every effect block lands in its layer and slot with its fields, and the
// scene draws what the records say.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/files/file.h"
#include "foundation/resources/resource_index.h"
#include "imaging/image.h"
#include "support/fake_application.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_border.h"
#include "widgets/effects/widget_effect_cutout.h"
#include "widgets/effects/widget_effect_glow.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/frame_widget.h"
#include "widgets/image_widget.h"
#include "widgets/rounded_rect_widget.h"
#include "widgets/shade_widget.h"
#include "widgets/widget_data.h"

namespace {

// A mid grey, which a shadow darkens and a glow lightens.
constexpr uint32_t kGround = 0xFF606060u;

int32_t Channel(uint32_t pixel, int shift) { return static_cast<int32_t>((pixel >> shift) & 0xFF); }

class PackedWidgetsTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(lmtest::OpenForReading(file_, std::string(LM_TEST_RESOURCES) + "/widgets.vrf"), kResultSuccess);
    ASSERT_EQ(index_.Build(&file_), kResultSuccess);
    SetSystemResourceSource({&file_, &index_});
    ASSERT_EQ(backdrop_.SetSize(100, 80, 0), 0);
    backdrop_.SetBackgroundColour(kGround, 0);
    scene_ = CreateWidgetByType(lmtest::Wide(u"Scene"), CWidget::kTypeWidget, &backdrop_, &file_);
    ASSERT_NE(scene_, nullptr);
    for (int32_t i = 0; i < scene_->GetChildCount(); ++i) children_[scene_->GetChild(i)->GetType()] = scene_->GetChild(i);
  }
  void TearDown() override {
    SetSystemResourceSource({});
    HeadlessTest::TearDown();
  }
  void Paint() {
    const CRect all(0, 0, 100, 80);
    ASSERT_EQ(backdrop_.RenderRect(all, backdrop_.GetOffscreenImage(), 255), 0);
    ASSERT_EQ(backdrop_.ComposeRect(all), 0);
  }
  uint32_t At(int32_t x, int32_t y) { return backdrop_.GetPixel(CPoint(x, y)); }

  CFakeApplication app_;
  gCFile file_;
  CResourceIndex index_;
  CBackdrop backdrop_;
  CWidget* scene_ = nullptr;
  std::map<int32_t, CWidget*> children_;
};

TEST_F(PackedWidgetsTest, TheFactoryBuildsTheSceneWithEveryEffectInItsLayerAndSlot) {
  ASSERT_EQ(scene_->GetChildCount(), 5);
  ASSERT_EQ(children_.size(), 5u);
  // 'hier' lists the children back to front: the last one listed is the first child, in front.
  EXPECT_EQ(scene_->GetChild(0)->GetType(), CRoRectWidget::kTypeRoRectWidget);
  EXPECT_EQ(scene_->GetChild(4)->GetType(), CFrameWidget::kTypeFrameWidget);

  CWidget* panel = children_[CRoRectWidget::kTypeRoRectWidget];
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetFrame(), CRect(10, 10, 50, 40));
  auto* shadow = dynamic_cast<CWidgetEffectShadow*>(panel->GetBehindEffect(0));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetType(), CWidgetEffectShadow::kTypeShadow);
  EXPECT_EQ(shadow->GetOffset(), CPoint(6, 6));
  EXPECT_EQ(shadow->GetRadius(), 3.0f);
  EXPECT_EQ(shadow->GetOpacity(), 255);
  ASSERT_NE(panel->GetFrontEffect(1), nullptr);
  EXPECT_EQ(panel->GetFrontEffect(1)->GetType(), CWidgetEffectBorder::kTypeBorder);

  CWidget* picture = children_[CImWidget::kTypeImageWidget];
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetFrame(), CRect(70, 10, 73, 12));  // sized to the 3 by 2 picture
  auto* glow = dynamic_cast<CWidgetEffectGlow*>(picture->GetBehindEffect(2));
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->GetColour() & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(glow->GetRadius(), 4.0f);

  CWidget* fill = children_[CCoWidget::kTypeColourWidget];
  ASSERT_NE(fill, nullptr);
  auto* gradient = dynamic_cast<CWidgetEffectGradient*>(fill->GetOverEffect(0));
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->GetGradientType(), 0);
  EXPECT_EQ(gradient->GetBlend(), 0);
  ASSERT_NE(fill->GetFrontEffect(3), nullptr);
  EXPECT_EQ(fill->GetFrontEffect(3)->GetType(), CWidgetEffectCutout::kTypeCutout);

  uint32_t hole = 0;
  dynamic_cast<CFrameWidget*>(children_[CFrameWidget::kTypeFrameWidget])->GetHoleColour(&hole);
  EXPECT_EQ(hole, 0xFF202020u);
  ASSERT_NE(children_[CShadWidget::kTypeShadWidget], nullptr);
}

TEST_F(PackedWidgetsTest, TheSceneDrawsWhatItsRecordsSay) {
  Paint();
  // Far from every widget and effect: the background.
  EXPECT_EQ(At(97, 45), kGround);
  // The panel's fill, and its shadow below and to the right of it, outside its frame.
  EXPECT_EQ(At(30, 25), 0xFF4080C0u);
  EXPECT_LT(Channel(At(53, 43), 16), 0x50);
  EXPECT_EQ(At(53, 43) & 0xFFFFFF, (At(53, 43) & 0xFF) * 0x010101u);  // black over grey: a darker grey
  // The glow adds yellow light beside the picture.
  const uint32_t beside = At(68, 11);
  EXPECT_GT(Channel(beside, 16), 0x60);
  EXPECT_GT(Channel(beside, 16), Channel(beside, 0));
  // The gradient fill lies over the grey: red at the top, blue at the bottom.
  EXPECT_GT(Channel(At(20, 51), 16), Channel(At(20, 51), 0));
  EXPECT_GT(Channel(At(20, 67), 0), Channel(At(20, 67), 16));
  // The shade softens towards its top edge; the frame without holes is all its colour.
  EXPECT_NE(At(50, 50), At(50, 60));
  EXPECT_EQ(At(80, 60), 0xFF00FF00u);
}

}  // namespace

#include <filesystem>

namespace {

// This file's own path: compiled through ccache with a base folder, __FILE__ is relative to the
// build folder, which LM_TEST_RESOURCES lies in.
std::filesystem::path ThisSource() {
  const std::filesystem::path file(__FILE__);
  if (file.is_absolute()) return file;
  return std::filesystem::path(LM_TEST_RESOURCES).parent_path() / file;
}

// Damaged resource files a fuzz run found (tests/fixtures/damaged/resources/): the factory makes
// or refuses every record they hold, without the sanitizers seeing anything, and the damaged
// record among them is refused.
class DamagedResourceFilesTest : public lmtest::HeadlessTest {};

TEST_F(DamagedResourceFilesTest, TheFactoryRefusesTheDamagedRecords) {
  const std::filesystem::path folder = ThisSource().parent_path() / ".." / "fixtures" / "damaged" / "resources";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    gCFile file;
    ASSERT_EQ(lmtest::OpenForReading(file, entry.path().string()), kResultSuccess) << entry.path();
    CResourceIndex index;
    index.Build(&file);
    SetSystemResourceSource({&file, &index});
    int32_t refused = 0;
    for (int32_t i = 0; i < index.GetCount(); ++i) {
      CWidget* widget = CreateWidgetFromEntry(index.GetEntry(i)->name);
      if (!widget) ++refused;
      delete widget;
    }
    EXPECT_GT(refused, 0) << entry.path();
    SetSystemResourceSource({});
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
