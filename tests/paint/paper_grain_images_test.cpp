#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_object.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer_manager.h"
#include "platform/app_base.h"

namespace {

struct GrainRow {
  int32_t id;
  const char16_t* name;
};

// The grain picker's three papers; the first is the default grain of a new painting.
constexpr GrainRow kPickerGrains[] = {{80, u"PP_FinePaper"}, {81, u"PP_CottonPaper"}, {82, u"PP_LinenPaper"}};

std::vector<uint8_t> Levels(CImage8* image) {
  CImNav8 nav(image);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

TEST(PaperGrainImagesTest, PickerGrainsAreFoundByIdAndByTheirOwnNames) {
  CAppBase app;
  ASSERT_EQ(app.Init(), kResultSuccess);
  EXPECT_EQ(kDefaultGrainImage, 80);
  std::set<std::vector<uint8_t>> pictures;
  for (const GrainRow& row : kPickerGrains) {
    CImage8* image = FindOrLoadImage8Res(row.id, nullptr, nullptr);
    ASSERT_NE(image, nullptr) << row.id;
    EXPECT_EQ(image->GetWidth(), 256);
    EXPECT_EQ(image->GetHeight(), 256);
    pictures.insert(Levels(image));
    // The name leads back to the same record: no other record of the file answers to it first.
    CImage8 object;
    CResourceSource used;
    ASSERT_EQ(LocateResourceByName(object, gCString(row.name), nullptr, nullptr, used), kResultSuccess);
    EXPECT_EQ(object.GetId(), row.id);
  }
  EXPECT_EQ(pictures.size(), 3u);
}

}  // namespace
