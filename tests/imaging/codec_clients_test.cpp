// Our picture files open in ImageMagick with the same pixels, and ImageMagick's open in ours.
// Skips only when ImageMagick is not installed.

#include <string>

#include "imaging/codec_test_support.h"

namespace {

using codectest::CodecTest;
using codectest::kCompare;
using codectest::kConvert;
using codectest::kIdentify;
using codectest::RunCommand;

// Passes pictures both ways between our codecs and the ImageMagick command-line tools, exchanging
// files through a temporary folder and comparing headerless 8-bit pixel dumps. Each Client row
// sets how exact a format must be and which picture Paint gives it. The parameterised tests run
// once per row, after SetUp has found the tools and checked the folder; the last test stands apart
// and handles PNG only.
struct Client {
  const char16_t* type;
  const char* extension;
  const char* format;  // as identify names it
  int32_t tolerance;
  bool keeps_alpha;
  bool few_colours;
  int32_t their_grey_tolerance;  // ImageMagick reduces the grey levels of its GIFs a little
};

class CodecClients : public CodecTest, public testing::WithParamInterface<Client> {
 protected:
  void SetUp() override {
    CodecTest::SetUp();
    if (!codectest::Exists(kConvert) || !codectest::Exists(kIdentify)) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_FALSE(folder_.path().empty());
  }

  // The palette check comes first because the GIF row sets keeps_alpha as well, and would
  // otherwise be given the many-coloured picture. JPEG gets the smooth one, which lossy coding
  // changes least.
  void Paint(CImage& image) const {
    if (GetParam().few_colours) codectest::PaintFewColours(image, GetParam().keeps_alpha);
    else if (!GetParam().keeps_alpha) codectest::PaintSmooth(image);
    else codectest::PaintPicture(image, true);
  }

  std::string Path(const std::string& name) const { return folder_.Native(name); }

  TempFolder folder_;
};

TEST_P(CodecClients, OurFilesOpenInImageMagick) {
  const Client& c = GetParam();
  CImage image(37, 21);
  Paint(image);
  gCMemFile file;
  ASSERT_EQ(codectest::Encode(image, c.type, file), kResultSuccess);
  const std::string ours = Path(std::string("ours.") + c.extension);
  folder_.WriteFile(std::string("ours.") + c.extension, codectest::BytesOf(file));
  std::string description;
  // Error output is merged into the description so that a failed run shows its reason. The format
  // string has no newline, so the text can be compared whole.
  ASSERT_EQ(RunCommand(std::string(kIdentify) + " -format '%m %w %h' " + ours + " 2>&1", &description), 0) << description;
  EXPECT_EQ(description, std::string(c.format) + " 37 21");
  // An rgba: dump is bare pixels, four bytes each, so its sides must be supplied again when it is
  // read: 37 x 21 x 4 = 3108 bytes.
  ASSERT_EQ(RunCommand(std::string(kConvert) + " " + ours + " -depth 8 rgba:" + Path("ours.rgba") + " 2>&1"), 0);
  CImage seen;
  ASSERT_TRUE(codectest::ImageOfRgba(folder_.ReadFile("ours.rgba"), 37, 21, seen));
  // A format without alpha comes back opaque, so the source is made opaque before the comparison.
  if (!c.keeps_alpha) CImNav(&image).SetAlpha(255);
  EXPECT_TRUE(codectest::SamePixels(image, seen, c.tolerance));
}

TEST_P(CodecClients, ImageMagickFilesOpenInOurs) {
  const Client& c = GetParam();
  CImage image(29, 18);
  Paint(image);
  folder_.WriteFile("source.rgba", codectest::RgbaOf(image));
  const std::string theirs = Path(std::string("theirs.") + c.extension);
  ASSERT_EQ(RunCommand(std::string(kConvert) + " -size 29x18 -depth 8 rgba:" + Path("source.rgba") + " " + theirs + " 2>&1"), 0);
  CImage back;
  ASSERT_EQ(codectest::DecodeBytes(folder_.ReadFile(std::string("theirs.") + c.extension), back), kResultSuccess);
  if (!c.keeps_alpha) CImNav(&image).SetAlpha(255);
  EXPECT_TRUE(codectest::SamePixels(image, back, c.tolerance));
}

TEST_P(CodecClients, GreyFilesAgreeBothWays) {
  const Client& c = GetParam();
  CImage8 grey(16, 9);
  codectest::PaintPicture(grey, false);
  gCMemFile file;
  ASSERT_EQ(codectest::Encode(grey, c.type, file), kResultSuccess);
  folder_.WriteFile(std::string("grey.") + c.extension, codectest::BytesOf(file));
  ASSERT_EQ(RunCommand(std::string(kConvert) + " " + Path(std::string("grey.") + c.extension) + " -depth 8 gray:" + Path("grey.raw")), 0);
  const std::string raw = folder_.ReadFile("grey.raw");
  // This size must hold before the loop indexes the dump. There, i = 35 stands for column 3 of row
  // 2.
  ASSERT_EQ(raw.size(), 16u * 9);
  for (int32_t i = 0; i < 16 * 9; ++i)
    ASSERT_NEAR(static_cast<uint8_t>(raw[static_cast<size_t>(i)]), imtest::Get8(grey, i % 16, i / 16), c.tolerance) << i;
  // The input is ImageMagick's reading of our file, not the original picture, so for JPEG the loss
  // of two encodings has to fit in their_grey_tolerance.
  ASSERT_EQ(RunCommand(std::string(kConvert) + " -size 16x9 -depth 8 gray:" + Path("grey.raw") + " " + Path(std::string("g2.") + c.extension)), 0);
  CImage8 back;
  ASSERT_EQ(codectest::DecodeBytes(folder_.ReadFile(std::string("g2.") + c.extension), back), kResultSuccess);
  EXPECT_TRUE(codectest::SamePixels(grey, back, c.their_grey_tolerance));
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecClients,
                         testing::Values(Client{u"PNG", "png", "PNG", 0, true, false, 0}, Client{u"BMP", "bmp", "BMP", 0, true, false, 0},
                                         Client{u"TIFF", "tif", "TIFF", 0, true, false, 0},
                                         Client{u"GIF", "gif", "GIF", 0, true, true, 4},
                                         Client{u"JPEG", "jpg", "JPEG", 10, false, false, 10}),
                         [](const testing::TestParamInfo<Client>& info) { return std::string(info.param.format); });

TEST_F(CodecTest, ImageMagickComparesOurPngEqualToItsOwn) {
  SKIP_WITHOUT(kCompare);
  SKIP_WITHOUT(kConvert);
  TempFolder folder;
  CImage image(40, 30);
  codectest::PaintPicture(image, true);
  gCMemFile file;
  ASSERT_EQ(codectest::Encode(image, u"PNG", file), kResultSuccess);
  folder.WriteFile("ours.png", codectest::BytesOf(file));
  ASSERT_EQ(RunCommand(std::string(kConvert) + " " + folder.Native("ours.png") + " " + folder.Native("theirs.tif")), 0);
  std::string differing;
  // The exit status is ignored because compare also answers non-zero for images that merely
  // differ. The count of differing pixels goes to the error stream, hence the redirection, and
  // null: discards the difference picture.
  RunCommand(std::string(kCompare) + " -metric AE " + folder.Native("ours.png") + " " + folder.Native("theirs.tif") + " null: 2>&1", &differing);
  EXPECT_EQ(differing, "0");
}

}  // namespace
