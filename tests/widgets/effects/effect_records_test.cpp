// Widget records carrying effect chunks, loaded through the factory.
#include <gtest/gtest.h>

#include "foundation/resources/resource_file.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/effects/widget_effect_border.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/image_widget.h"
#include "widgets/widget_data.h"

namespace {

using lmtest::EffectBlock;
using lmtest::ShownMessages;
using lmtest::WidgetRecords;


class EffectRecordsTest : public lmtest::HeadlessTest {};

TEST_F(EffectRecordsTest, AnImageWidgetRecordBringsItsColourAndEffects) {
  EffectBlock chunks;
  // Chunks follow each other as a tag and its payload with no length between, so a reader that
  // takes one word too many or too few loses its place for all later chunks.
  chunks.Int(ResourceTag("xsiz")).Float(30.0f).Int(ResourceTag("ysiz")).Float(20.0f);
  chunks.Int(ResourceTag("colr")).Colour(0xFF112233u).Int(ResourceTag("imcm")).Int(1).Int(ResourceTag("stim")).Int(0);
  chunks.Int(ResourceTag("shad")).Int(0).Colour(0xFF000000u).Float(4.0f).Int(3).Int(3).Int(120).Int(0).Int(0);
  // The first word after the tag is the slot and the last is the layer selector, so this border
  // lands in front slot 1, as the shadow above lands behind in slot 0.
  chunks.Int(ResourceTag("brde")).Int(1).Colour(1).Colour(2).Colour(3).Colour(4).Int(1).Int(1).Int(1).Int(1).Int(0)
      .Float(1.0f).Int(255).Int(1);
  WidgetRecords file;
  gCStream* stream = file.Record(CImWidget::kTypeImageWidget, 4, u"Panel", chunks.bytes).Open();
  CWidget* widget = CreateWidgetByType(gCString(u"Panel"), CImWidget::kTypeImageWidget, nullptr, stream);
  ASSERT_NE(widget, nullptr) << (ShownMessages().empty() ? "" : ShownMessages()[0]);
  auto* image_widget = dynamic_cast<CImWidget*>(widget);
  ASSERT_NE(image_widget, nullptr);
  auto* shadow = dynamic_cast<CWidgetEffectShadow*>(widget->GetBehindEffect(0));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetOpacity(), 120);
  EXPECT_NE(dynamic_cast<CWidgetEffectBorder*>(widget->GetFrontEffect(1)), nullptr);
  EXPECT_TRUE(ShownMessages().empty());
  delete widget;
}

TEST_F(EffectRecordsTest, FailuresInsideTheRecordStopItsLoad) {
  EffectBlock missing;
  missing.Int(ResourceTag("imag"));
  WidgetRecords::Text(missing, u"Nowhere");
  EffectBlock cut;
  // The payload stops after the x offset. As this record is the last one in the file, the stream
  // ends there too and the y offset is the first field that cannot be read.
  cut.Int(ResourceTag("shad")).Int(0).Colour(0xFF000000u).Float(4.0f).Int(3);
  WidgetRecords file;
  gCStream* stream =
      file.Record(CImWidget::kTypeImageWidget, 5, u"Lost", missing.bytes).Record(CImWidget::kTypeImageWidget, 6, u"Cut", cut.bytes).Open();
  EXPECT_EQ(CImWidget::NewFromResName(gCString(u"Lost"), stream, nullptr), nullptr);
  std::vector<std::string> shown = ShownMessages();
  // Only the last message is compared, so steps below the widget may report first.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "ImWidget image load failed!");
  lmtest::ResetTestHost();
  EXPECT_EQ(CImWidget::NewFromResName(gCString(u"Cut"), stream, nullptr), nullptr);
  // The messages run from the innermost reader outwards: the field, the effect, then the chunk
  // parser.
  EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"Shadow YOff.", "Widget shadow effect failed.",
                                                       "Error parsing widget data chunk type."}));
}

}  // namespace
