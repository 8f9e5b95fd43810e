// Images and image lists shared through the application's image pool (a fake of the application
// services), from packed and hand-built resource files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/resource_lists_test_support.h"
#include "imaging/image_list.h"
#include "imaging/image_loaders.h"
#include "support/fake_application.h"

namespace {

using lmtest::AppendInt32;
using lmtest::AppendLine;
using lmtest::AppendResourceRecord;
using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;
using resourcetest::BoxText;

class ResourceListsTest : public resourcetest::ResourceLoadTest {
 protected:
  CResourcePool& Pool(int32_t pool) { return app_.GetResourcePool(pool); }

  CFakeApplication app_;
};

// ---- Images and image lists shared through the image pool ----

TEST_F(ResourceListsTest, PooledImagesAreFoundByIdAndDepth) {
  OpenPacked("lists_v3.vrf");
  CImage* image = FindOrLoadImageRes(100, &file_, &index_);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->IsPooled(), 1);
  EXPECT_EQ(FindOrLoadImageRes(100, &file_, &index_), image);
  // One id names one image of each depth: the 8-bit one is loaded beside it.
  CImage8* grey = FindOrLoadImage8Res(100, &file_, &index_);
  ASSERT_NE(grey, nullptr);
  EXPECT_NE(static_cast<CImageBase*>(grey), static_cast<CImageBase*>(image));
  EXPECT_EQ(grey->GetBitsPerPixel(), 8);
  file_.Close();
  EXPECT_EQ(FindOrLoadImage8Res(100, &file_, &index_), grey);
  EXPECT_EQ(FindOrLoadImageRes(100, &file_, &index_), image);
  EXPECT_EQ(FindOrLoadImageRes(101, &file_, &index_), nullptr);
  EXPECT_EQ(Pool(CApplicationServices::kPoolImages).GetCount(), 2);
}

TEST_F(ResourceListsTest, SharedListsShareThePooledImagesOfTheirDepth) {
  OpenPacked("lists_v3.vrf");
  CImage* pooled = FindOrLoadImageRes(101, &file_, &index_);  // "grey", pooled before any list
  ASSERT_NE(pooled, nullptr);

  gCImageList* first = gCImageList::NewFromId(200, &file_, &index_);
  gCImageList* second = gCImageList::NewFromName(Wide(u"shared"), &file_, &index_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->IsExclusive(), 0);
  ASSERT_EQ(first->GetCount(), 2);
  EXPECT_EQ(first->GetImage(1), pooled);
  EXPECT_EQ(second->GetImage(0), first->GetImage(0));
  EXPECT_EQ(second->GetImage(1), pooled);
  EXPECT_EQ(Pool(CApplicationServices::kPoolImages).GetCount(), 2);

  // The 8-bit list of the same names does not take the 32-bit images.
  gCImageList8* masks = CreateImageList8FromResName(Wide(u"masks"), &file_, &index_);
  ASSERT_NE(masks, nullptr);
  ASSERT_EQ(masks->GetCount(), 2);
  EXPECT_EQ(masks->GetImage(0)->GetBitsPerPixel(), 8);
  EXPECT_EQ(masks->GetImage(0)->IsPooled(), 1);
  EXPECT_EQ(Pool(CApplicationServices::kPoolImages).GetCount(), 4);

  // An exclusive list loads its own copies although the pool holds the names.
  gCImageList* own = gCImageList::NewFromId(201, &file_, &index_);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->GetImage(1), pooled);
  EXPECT_EQ(Pool(CApplicationServices::kPoolImages).GetCount(), 4);

  // Deleting the lists leaves the shared images to the pool, which deletes them at the end.
  delete first;
  delete second;
  delete masks;
  delete own;
  EXPECT_EQ(Pool(CApplicationServices::kPoolImages).GetCount(), 4);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ResourceListsTest, SharedListThatFailsLeavesItsImagesInThePool) {
  // The packed file with a shared list that names a picture it lacks.
  Bytes payload;
  AppendInt32(payload, 0);
  AppendInt32(payload, 2);
  AppendLine(payload, u"colours");
  AppendLine(payload, u"missing");
  Bytes bytes = lmtest::ReadBytes(resourcetest::PackedPath("lists_v3.vrf"));
  AppendResourceRecord(bytes, gCImageList::kTypeTag, 900, u"half", payload);
  OpenBytes(bytes);

  EXPECT_EQ(gCImageList::NewFromId(900, &file_, &index_), nullptr);
  ASSERT_EQ(Pool(CApplicationServices::kPoolImages).GetCount(), 1);
  EXPECT_EQ(Std(Pool(CApplicationServices::kPoolImages).GetAt(0)->GetName()), u"colours");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultResourceNotFound, "missing")});
}

}  // namespace
