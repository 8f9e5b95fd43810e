// Image lists loaded from packed and hand-built resource files, with no application: exclusive
// lists own their images; shared lists, which need the application's image pool, are tested with
// one in the foundation suite.
#include "imaging/image_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/resource_lists_test_support.h"
#include "support/test_images.h"

namespace {

using lmtest::AppendInt32;
using lmtest::AppendLine;
using lmtest::AppendResourceRecord;
using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;
using resourcetest::BoxText;

constexpr int32_t kText = 0x74657874;  // 'text'

class ImageListTest : public resourcetest::ResourceLoadTest {
 protected:
  void SetUp() override {
    ResourceLoadTest::SetUp();
    OpenPacked("lists_v3.vrf");
  }
};

TEST_F(ImageListTest, ExclusiveListLoadsAndOwnsItsImagesByIdAndByName) {
  gCImageList* by_id = gCImageList::NewFromId(201, &file_, &index_);
  ASSERT_NE(by_id, nullptr);
  EXPECT_EQ(Std(by_id->GetName()), u"own");
  EXPECT_EQ(by_id->IsExclusive(), 1);
  ASSERT_EQ(by_id->GetCount(), 2);
  EXPECT_EQ(Std(by_id->GetImage(0)->GetName()), u"colours");
  EXPECT_EQ(by_id->GetImage(0)->GetWidth(), 3);
  EXPECT_EQ(by_id->GetImage(1)->GetId(), 101);
  EXPECT_EQ(by_id->GetImage(1)->IsPooled(), 1);  // so that no other holder deletes it
  EXPECT_EQ(by_id->GetImage(2), nullptr);

  gCImageList* by_name = gCImageList::NewFromName(Wide(u"own"), &file_, &index_);
  ASSERT_NE(by_name, nullptr);
  ASSERT_EQ(by_name->GetCount(), 2);
  EXPECT_NE(by_name->GetImage(0), by_id->GetImage(0));  // copies of its own
  EXPECT_EQ(imtest::Snapshot(*by_name->GetImage(0)), imtest::Snapshot(*by_id->GetImage(0)));
  // Each list deletes its images with itself.
  delete by_id;
  delete by_name;
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ImageListTest, EightBitListHoldsGreyImages) {
  gCImageList8* list = CreateImageList8FromResName(Wide(u"own masks"), &file_, &index_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTypeTag(), gCImageList8::kTypeTag);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(imtest::Snapshot(*list->GetImage(0)), (std::vector<CPixel>{85, 85, 85, 60, 100, 255}));
  EXPECT_EQ(list->GetImage(1)->GetBitsPerPixel(), 8);
  delete list;
}

TEST_F(ImageListTest, EmptyListLoads) {
  gCImageList list(1);
  EXPECT_EQ(list.LoadByName(Wide(u"empty"), &file_, &index_), kResultSuccess);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetId(), 204);
}

TEST_F(ImageListTest, MissingListsAnswer22) {
  gCImageList list(1);
  EXPECT_EQ(list.LoadById(999, &file_, &index_), kResultResourceNotFound);
  EXPECT_EQ(list.LoadByName(Wide(u"masks"), &file_, &index_), kResultResourceNotFound);  // an 8-bit list's name
  EXPECT_EQ(CreateImageList8FromResName(Wide(u"own"), &file_, &index_), nullptr);        // a 32-bit list's name
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ImageListTest, ImageThatDoesNotLoadStopsTheListAfterTwoReports) {
  gCImageList list(1);
  EXPECT_EQ(list.LoadById(203, &file_, &index_), kResultResourceRead);
  // The images before the cut one stay; the one after it is not reached.
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(Std(list.GetImage(0)->GetName()), u"colours");
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{BoxText(kResultResourceRead, "Image failed to load from resources."),
                                                  BoxText(kResultResourceNotFound, "cut")}));
  // The factory deletes the half-loaded list with its image.
  EXPECT_EQ(gCImageList::NewFromName(Wide(u"broken"), &file_, &index_), nullptr);
}

TEST_F(ImageListTest, SharedListNeedsTheApplicationsPool) {
  // Without an application no pool can own shared images: the list refuses them, and the
  // image it loaded goes again.
  gCImageList list(1);
  EXPECT_EQ(list.LoadById(200, &file_, &index_), kResultInvalidObject);
  EXPECT_EQ(list.IsExclusive(), 0);
  EXPECT_EQ(list.GetCount(), 0);

  gCImageList shared(0);
  CImage image(2, 2);
  EXPECT_EQ(shared.AddImage(&image), kResultInvalidObject);
  EXPECT_EQ(image.IsPooled(), 0);
  EXPECT_EQ(shared.GetCount(), 0);
}

TEST_F(ImageListTest, CallerFilledExclusiveListOwnsWhatItIsGiven) {
  gCImageList list(1);
  CImage* image = new CImage(2, 2);
  ASSERT_EQ(list.AddImage(image), kResultSuccess);
  EXPECT_EQ(image->IsPooled(), 1);
  EXPECT_EQ(list.AddImage(nullptr), kResultBadParameter);
  ASSERT_EQ(list.Clear(), kResultSuccess);  // deletes the image
  EXPECT_EQ(list.GetCount(), 0);
}

// ---- Damaged payloads, in files built by hand ----

// An exclusive 'imlt' record with the given count and names, a picture it may name, and plenty
// of data after them that a reader running past the list would take for names.
Bytes ListFile(uint32_t count, const Bytes& names) {
  Bytes payload;
  AppendInt32(payload, 1);
  AppendInt32(payload, count);
  payload.insert(payload.end(), names.begin(), names.end());
  Bytes bytes;
  AppendResourceRecord(bytes, gCImageList::kTypeTag, 1, u"list", payload);
  Bytes after;
  for (int i = 0; i < 100; ++i) AppendLine(after, u"x");
  AppendResourceRecord(bytes, kText, 2, u"after", after);
  return bytes;
}

TEST_F(ImageListTest, CountsBeyondTheRecordAreReported) {
  lmtest::TempFolder folder;
  for (const uint32_t count : {4u, 0xFFFFFFFFu}) {
    headless().Clear();
    Bytes names;
    AppendLine(names, u"x");
    gCFile file;
    ASSERT_EQ(lmtest::OpenForReading(file, folder.Write("count.vrf", ListFile(count, names))), kResultSuccess);
    gCImageList list(1);
    EXPECT_EQ(list.LoadById(1, &file, nullptr), kResultResourceRead) << count;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultResourceRead, "Error reading number of entries")});
  }
}

TEST_F(ImageListTest, NameRunningPastTheRecordFailsWithoutABox) {
  Bytes names;
  lmtest::AppendUnits(names, u"unended");  // no line end inside the record
  lmtest::TempFolder folder;
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, folder.Write("name.vrf", ListFile(1, names))), kResultSuccess);
  gCImageList list(1);
  EXPECT_EQ(list.LoadById(1, &file, nullptr), kResultResourceRead);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ImageListTest, RecordWithoutItsFlagIsReported) {
  Bytes bytes;
  AppendResourceRecord(bytes, gCImageList::kTypeTag, 1, u"list", Bytes{1, 0});
  lmtest::TempFolder folder;
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, folder.Write("flag.vrf", bytes)), kResultSuccess);
  gCImageList list(1);
  EXPECT_EQ(list.LoadById(1, &file, nullptr), kResultReadWrite);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultResourceRead, "Error reading exclusivity")});
}

}  // namespace
