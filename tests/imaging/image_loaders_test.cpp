// Images loaded from 'imag' records of packed and hand-built resource files.
#include "imaging/image_loaders.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/resource_lists_test_support.h"
#include "support/test_images.h"

namespace {

using lmtest::AppendInt32;
using lmtest::AppendResourceRecord;
using lmtest::AppendVersionRecord;
using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;
using resourcetest::BoxText;

// The code's own tag is used here, so the records built below get whatever type the image loaders
// look for.
constexpr int32_t kImag = CImageBase::kTypeTag;
constexpr int32_t kText = 0x74657874;  // 'text'

// The pictures of lists_v3.vrf: "colours" (id 100) and "grey" (id 101).
const std::vector<CPixel> kColours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF1E3C5A, 0xFFC86400, 0xFFFFFFFF};
// The grey of a pixel is the mean of its red, green and blue. 0xFF1E3C5A holds 30, 60 and 90,
// which gives 180 / 3 = 60, and 0xFFC86400 holds 200, 100 and 0, which gives 100. A pure red,
// green or blue gives 255 / 3 = 85.
const std::vector<CPixel> kColoursInGrey = {85, 85, 85, 60, 100, 255};
const std::vector<CPixel> kGreyLevels = {0, 85, 170, 255};

// Opens the packed file before each test, so the tests below share `file_` and `index_` from the
// base class and read the same records.
class ImageLoadersTest : public resourcetest::ResourceLoadTest {
 protected:
  void SetUp() override {
    // The base class is set up first, because OpenPacked works on the state it prepares.
    ResourceLoadTest::SetUp();
    OpenPacked("lists_v3.vrf");
  }
};

// One picture is reached by id, by name and without an index. Both keys must lead to the same
// pixels and fill in the half of the identity that was not asked for: the name after a load by id,
// the id after a load by name.
TEST_F(ImageLoadersTest, LoadsByIdAndByNameWithTheRecordsIdAndName) {
  CImage by_id;
  // The index sends the load to the 'text' record that comes first with id 100.
  ASSERT_EQ(LoadFromResId(&by_id, 100, &file_, &index_), kResultSuccess);
  EXPECT_EQ(by_id.GetWidth(), 3);
  EXPECT_EQ(by_id.GetHeight(), 2);
  EXPECT_EQ(imtest::Snapshot(by_id), kColours);
  EXPECT_EQ(Std(by_id.GetName()), u"colours");

  CImage by_name;
  ASSERT_EQ(LoadFromResName(&by_name, Wide(u"colours"), &file_, &index_), kResultSuccess);
  EXPECT_EQ(by_name.GetId(), 100);
  EXPECT_EQ(imtest::Snapshot(by_name), kColours);

  // Without an index the scan starts where the stream stands and wraps round.
  CImage unindexed;
  // At the end of the stream nothing lies ahead, so the record can be found only if the scan goes
  // on from the start.
  ASSERT_EQ(file_.SeekToEnd(), kResultSuccess);
  ASSERT_EQ(LoadFromResId(&unindexed, 101, &file_, nullptr), kResultSuccess);
  // A grey level becomes an opaque pixel with three equal channels: 85 is 0x55 and turns into
  // 0xFF555555, 170 is 0xAA and turns into 0xFFAAAAAA.
  EXPECT_EQ(imtest::Snapshot(unindexed), (std::vector<CPixel>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ImageLoadersTest, EightBitImagesTakeTheGreyOfEachPixel) {
  CImage8 colours;
  ASSERT_EQ(LoadFromResName(&colours, Wide(u"colours"), &file_, &index_), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(colours), kColoursInGrey);

  // The factory hands over a new image that the caller must delete. The ASSERT after it ends the
  // test before a null result could be dereferenced.
  CImage8* grey = CreateImage8FromResId(101, &file_, &index_);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->GetWidth(), 2);  // the load replaced the factory's 10 by 10
  EXPECT_EQ(imtest::Snapshot(*grey), kGreyLevels);
  delete grey;
}

// A record that is not there is an ordinary answer, not a failure to report: the result says so,
// the target image keeps its pixels, the factories return null and no message box appears.
TEST_F(ImageLoadersTest, MissingRecordsAnswer22WithoutABox) {
  CImage image(4, 4);
  // x + 4 * y gives the 16 pixels the values 0 to 15, so a single changed or moved pixel would
  // show in the comparison.
  imtest::Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u + static_cast<CPixel>(x + 4 * y); });
  const std::vector<CPixel> before = imtest::Snapshot(image);

  EXPECT_EQ(LoadFromResId(&image, 999, &file_, &index_), kResultResourceNotFound);
  EXPECT_EQ(LoadFromResId(&image, 300, &file_, &index_), kResultResourceNotFound);  // a text list's id
  // Names are compared with their case: "Colours" does not find "colours".
  EXPECT_EQ(LoadFromResName(&image, Wide(u"Colours"), &file_, &index_), kResultResourceNotFound);
  EXPECT_EQ(LoadFromResName(&image, Wide(u"label"), &file_, &index_), kResultResourceNotFound);  // a text's name
  EXPECT_EQ(imtest::Snapshot(image), before);
  EXPECT_EQ(CreateImageFromResName(Wide(u"nothing"), &file_, &index_), nullptr);
  EXPECT_EQ(CreateImage8FromResId(999, &file_, &index_), nullptr);
  EXPECT_TRUE(Boxes().empty());
}

// Unlike a missing record, one that is found but cannot be read puts up a box. Its text names the
// class that was loading, Image or Image8.
TEST_F(ImageLoadersTest, CutPictureIsReportedAndFailsTheFactories) {
  CImage image;
  // Only failure is checked here, since the returned code need not be the one in the box, which
  // shows kResultResourceRead.
  const gResult result = LoadFromResName(&image, Wide(u"cut"), &file_, &index_);
  EXPECT_NE(result, kResultSuccess);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultResourceRead, "Image failed to load from resources.")});

  EXPECT_EQ(CreateImage8FromResId(102, &file_, &index_), nullptr);
  // Boxes add up over the test, so the second failure is entry 1 behind the first one.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], BoxText(kResultResourceRead, "Image8 failed to load from resources."));
}

// Id 100 exists and loads at the other two depths, so the refusal comes from the 16-bit class
// itself.
TEST_F(ImageLoadersTest, SixteenBitImagesDoNotLoadFromResources) {
  CImage16 image(2, 2);
  EXPECT_EQ(LoadFromResId(&image, 100, &file_, &index_), kResultNotWritten);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultNotWritten, "CImage16::GetFromRes")});
}

// A null stream stands for the system resource file. The same call is made before and after that
// file exists, and returns null and then the picture.
TEST_F(ImageLoadersTest, NullStreamReadsTheSystemResourceFile) {
  EXPECT_EQ(CreateImageFromResId(100, nullptr, nullptr), nullptr);  // no system file yet
  MakeSystemFile();
  CImage* image = CreateImageFromResId(100, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(imtest::Snapshot(*image), kColours);
  delete image;
  // Without an application nothing can share an image.
  EXPECT_EQ(FindOrLoadImageRes(100, nullptr, nullptr), nullptr);
}

// ---- Damaged byte counts, in files built by hand ----

struct DamagedSize {
  // The text also becomes the name of the test, so it must differ between the cases.
  const char* what;
  Bytes payload;
  gResult result;
};

// Builds a record's payload from 32-bit words followed by filler. The first word is the byte count
// the image loader reads, and the filler is what really follows it, so the two can be made to
// disagree.
Bytes Payload(std::initializer_list<uint32_t> words, size_t extra_bytes = 0) {
  Bytes bytes;
  for (const uint32_t word : words) AppendInt32(bytes, word);
  bytes.insert(bytes.end(), extra_bytes, 0x89);
  return bytes;
}

class DamagedImageTest : public resourcetest::ResourceLoadTest, public testing::WithParamInterface<DamagedSize> {};

// Each damaged count must be noticed before the target is touched. The same record is read by a
// 32-bit and an 8-bit image, which share the check but name themselves differently in the box.
TEST_P(DamagedImageTest, IsReportedAndLeavesThePixels) {
  Bytes bytes;
  AppendVersionRecord(bytes, 3);
  AppendResourceRecord(bytes, kImag, 7, u"bad", GetParam().payload);
  // Plenty of data after the record, which a count beyond it must not reach.
  AppendResourceRecord(bytes, kText, 8, u"after", Bytes(4096, 0x41));
  OpenBytes(bytes);

  for (const bool eight_bit : {false, true}) {
    // Drops the box of the first pass, as the comparison below expects exactly one.
    headless().Clear();
    CImage image32(3, 3);
    CImage8 image8(3, 3);
    // The cast gives both branches of the conditional one type. CImage8 and CImage are siblings,
    // so without it the expression would not compile.
    CImageBase& image = eight_bit ? static_cast<CImageBase&>(image8) : image32;
    imtest::Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u + static_cast<CPixel>(x * 3 + y); });
    const std::vector<CPixel> before = imtest::Snapshot(image);
    // The returned code depends on the damage, while the box shows kResultResourceRead in all four
    // cases.
    EXPECT_EQ(LoadFromResId(&image, 7, &file_, &index_), GetParam().result);
    EXPECT_EQ(imtest::Snapshot(image), before);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(
                           kResultResourceRead, eight_bit ? "Image8 load size failed." : "Image load size failed.")});
  }
}

// The first case claims 1000 bytes where 10 follow. 0xFFFFFFF0 is -16 when read as a signed count.
// The last two payloads have 2 and 0 bytes, too few for the four-byte count itself, hence the read
// error instead.
INSTANTIATE_TEST_SUITE_P(
    ImageLoaders, DamagedImageTest,
    testing::Values(DamagedSize{"count beyond the record", Payload({1000}, 10), kResultResourceRead},
                    DamagedSize{"negative count", Payload({0xFFFFFFF0}, 10), kResultResourceRead},
                    DamagedSize{"record too short for the count", Bytes{0x10, 0x00}, kResultReadWrite},
                    DamagedSize{"no payload at all", Bytes{}, kResultReadWrite}),
    [](const testing::TestParamInfo<DamagedSize>& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores, so the blanks have to go.
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

// Here the counts agree with the records, so the size check passes and the picture data itself is
// refused: none at all in the first record, four filler bytes in the second.
TEST_F(ImageLoadersTest, ZeroByteOrUnknownPictureIsReported) {
  Bytes bytes;
  AppendResourceRecord(bytes, kImag, 1, u"empty", Payload({0}));
  AppendResourceRecord(bytes, kImag, 2, u"text", Payload({4}, 4));
  lmtest::TempFolder folder;
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, folder.Write("odd.vrf", bytes)), kResultSuccess);
  for (const int32_t id : {1, 2}) {
    CImage image;
    EXPECT_EQ(LoadFromResId(&image, id, &file, nullptr), kResultBadParameter) << id;
  }
  // Two loads, two equal boxes. They show kResultResourceRead although the calls returned
  // kResultBadParameter.
  EXPECT_EQ(Boxes(),
            std::vector<std::u16string>(2, BoxText(kResultResourceRead, "Image failed to load from resources.")));
}

}  // namespace
