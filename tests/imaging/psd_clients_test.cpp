// Layered PSDs of ours open in psd-tools and ImageMagick with the same layer names, places and
// pixels, and ImageMagick's PSDs open in ours, its layered ones without a real merged image as
// psd-tools composes their layers. Skips only when a program is not installed.

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/codec_test_support.h"
#include "imaging/psd/psd_reader.h"
#include "imaging/psd/psd_writer.h"
#include "imaging/psd_builder.h"

namespace {

using codectest::CodecTest;
using codectest::kConvert;
using codectest::kIdentify;
using codectest::kPython;
using codectest::RunCommand;

// Each layer's name, left, top, width and height on a line, and its RGBA bytes in layerN.rgba.
const char* kPsdToolsScript = R"(
import sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
folder = sys.argv[2]
with open(folder + "layers.txt", "w", encoding="utf-8") as out:
    out.write("%d\t%d\n" % (psd.width, psd.height))
    for i, layer in enumerate(psd):
        out.write("%s\t%d\t%d\t%d\t%d\n" % (layer.name, layer.left, layer.top, layer.width, layer.height))
        open(folder + "layer%d.rgba" % i, "wb").write(layer.topil().convert("RGBA").tobytes())
open(folder + "merged.rgba", "wb").write(psd.topil().convert("RGBA").tobytes())
)";

// Splits text into lines and each line into fields at the separator. An empty field between two
// separators is kept, but one after the last separator is dropped, so "a||b" gives three fields
// and "a|" gives one. A newline at the end of the text adds no line, which lets the tests count
// lines exactly.
std::vector<std::vector<std::string>> Lines(const std::string& text, char separator = '\t') {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, separator)) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// Every pixel of `seen` against `expected`: alpha exact, colours of fully transparent pixels not
// compared, the others within `tolerance`, or for partial alpha a within what 8 bits of colour
// matted against white can keep (half a step of 255 / a, plus the reader's rounding) when that is
// more: 1 from alpha 128 up.
::testing::AssertionResult NearPixels(CImage& expected, CImage& seen, int32_t tolerance) {
  // Sizes are settled first because the loops below read both images over the bounds of
  // `expected`.
  if (expected.GetWidth() != seen.GetWidth() || expected.GetHeight() != seen.GetHeight())
    return ::testing::AssertionFailure() << "size " << seen.GetWidth() << "x" << seen.GetHeight();
  // The largest difference seen is kept only for the success message; the first pixel past its
  // allowance ends the comparison with both pixel values in hex.
  int32_t worst = 0;
  for (int32_t y = 0; y < expected.GetHeight(); ++y)
    for (int32_t x = 0; x < expected.GetWidth(); ++x) {
      const CPixel a = imtest::Get(expected, x, y), b = imtest::Get(seen, x, y);
      if (PixelAlpha(a) != PixelAlpha(b)) return ::testing::AssertionFailure() << "alpha at " << x << "," << y;
      const uint32_t alpha = PixelAlpha(a);
      if (alpha == 0) continue;
      // Opaque pixels get just the tolerance. For partial alpha the integer division gives 0 + 1 =
      // 1 at alpha 128, 12 + 1 = 13 at alpha 10 and 127 + 1 = 128 at alpha 1, and the tolerance
      // still wins when it is larger.
      const int32_t allowed = std::max(tolerance, alpha == 255 ? 0 : static_cast<int32_t>(255 / (2 * alpha)) + 1);
      for (int shift : {16, 8, 0}) {
        // The shift binds tighter than the mask, so this picks one channel. Both channels become
        // signed before the subtraction, as an unsigned difference would wrap when b is the
        // larger.
        const int32_t d = std::abs(static_cast<int32_t>(a >> shift & 255) - static_cast<int32_t>(b >> shift & 255));
        worst = std::max(worst, d);
        if (d > allowed)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex << a << " vs " << b;
      }
    }
  return ::testing::AssertionSuccess() << "worst difference " << worst;
}

// Fixture that writes a three-layer ours.psd into its own folder before each test. The first image
// has two roles, as the bottom layer and as the merged image, so the tests compare other readers'
// merged pixels with images_[0] and not with a composition of the three layers. The fixture owns
// the images through raw pointers and the layer records point at the same objects, so they must
// live until TearDown.
class LayeredPsd : public CodecTest {
 protected:
  void SetUp() override {
    CodecTest::SetUp();
    // A fatal failure here skips the test body but still runs TearDown, where the image pointers
    // are null and deleting them does nothing.
    ASSERT_FALSE(folder_.path().empty());
    for (int i = 0; i < 3; ++i) images_[i] = new CImage(kSizes[i][0], kSizes[i][1]);
    codectest::PaintPicture(*images_[0], true);
    // Partial alpha from 128 to 242 along the middle rows of the merged image.
    for (int32_t y = 8; y < 12; ++y)
      for (int32_t x = 0; x < 30; ++x)
        imtest::Set(*images_[0], x, y, (imtest::Get(*images_[0], x, y) & kPixelRGB) | static_cast<CPixel>(128 + (y - 8) * 30 + x) << 24);
    codectest::PaintFewColours(*images_[1], true);
    CImNav(images_[2]).Fill(0xFFE01020);
    const char16_t* names[3] = {u"Sky wash", u"Stroke \u00e9t\u00e9", u"Top"};
    for (int i = 0; i < 3; ++i) {
      layers_[i].image = images_[i];
      layers_[i].name.SetText(names[i]);
      layers_[i].left = kSizes[i][2];
      layers_[i].top = kSizes[i][3];
    }
    gCMemFile file;
    // The merged image is passed apart from the layers, so what a reader shows for it comes from
    // images_[0] even where layers 1 and 2 would cover it.
    ASSERT_EQ(WritePsdLayers(&file, images_[0], layers_, 3), kResultSuccess);
    folder_.WriteFile("ours.psd", codectest::BytesOf(file));
  }
  void TearDown() override {
    for (CImage* image : images_) delete image;
    CodecTest::TearDown();
  }

  // Columns are width, height, left, top. The first row is also the document size, and the last
  // layer ends exactly at its corner: 26 + 4 = 30 and 16 + 4 = 20.
  static constexpr int32_t kSizes[3][4] = {{30, 20, 0, 0}, {10, 6, 5, 7}, {4, 4, 26, 16}};
  const char* kNames[3] = {"Sky wash", "Stroke \xc3\xa9t\xc3\xa9", "Top"};
  TempFolder folder_;
  CImage* images_[3] = {};
  CPsdLayer layers_[3];
};

TEST_F(LayeredPsd, PsdToolsReadsTheLayersAndTheMergedImage) {
  if (!codectest::PythonHasPsdTools()) GTEST_SKIP() << kPython << " with psd_tools is not installed";
  folder_.WriteFile("read.py", kPsdToolsScript);
  std::string errors;
  // The script joins file names straight onto its second argument, so the folder path must end in
  // a separator. Standard error is merged into the captured text so that a Python traceback
  // appears in the failure message.
  ASSERT_EQ(RunCommand(std::string(kPython) + " " + folder_.Native("read.py") + " " + folder_.Native("ours.psd") + " " + folder_.path() + " 2>&1", &errors), 0) << errors;
  const auto lines = Lines(folder_.ReadFile("layers.txt"));
  // One line for the document size and one for each of the three layers, so layer i is on line i +
  // 1.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"30", "20"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i + 1], (std::vector<std::string>{kNames[i], std::to_string(kSizes[i][2]), std::to_string(kSizes[i][3]),
                                                      std::to_string(kSizes[i][0]), std::to_string(kSizes[i][1])}));
    CImage seen;
    ASSERT_TRUE(codectest::ImageOfRgba(folder_.ReadFile("layer" + std::to_string(i) + ".rgba"), kSizes[i][0], kSizes[i][1], seen)) << i;
    // Layers keep their colours as given and go through SamePixels; the merged image below has its
    // colours matted against white and needs the alpha-dependent allowance of NearPixels.
    EXPECT_TRUE(codectest::SamePixels(*images_[i], seen)) << i;
  }
  CImage merged;
  ASSERT_TRUE(codectest::ImageOfRgba(folder_.ReadFile("merged.rgba"), 30, 20, merged));
  EXPECT_TRUE(NearPixels(*images_[0], merged, 1));
}

TEST_F(LayeredPsd, ImageMagickReadsTheLayersAndTheMergedImage) {
  SKIP_WITHOUT(kIdentify);
  SKIP_WITHOUT(kConvert);
  std::string listing;
  // The single quotes keep the shell from taking | as a pipe, and the doubled backslash leaves \n
  // for identify to expand, giving one line per frame. Warnings are dropped so that they cannot
  // add lines to the listing.
  ASSERT_EQ(RunCommand(std::string(kIdentify) + " -format '%[label]|%w|%h|%X|%Y\\n' " + folder_.Native("ours.psd") + " 2>/dev/null", &listing), 0);
  const auto lines = Lines(listing, '|');
  ASSERT_EQ(lines.size(), 4u) << listing;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i + 1], (std::vector<std::string>{kNames[i], std::to_string(kSizes[i][0]), std::to_string(kSizes[i][1]),
                                                      "+" + std::to_string(kSizes[i][2]), "+" + std::to_string(kSizes[i][3])}));
  }
  for (int frame = 0; frame < 4; ++frame) {
    const std::string raw = folder_.Native("frame.rgba");
    ASSERT_EQ(RunCommand(std::string(kConvert) + " '" + folder_.Native("ours.psd") + "[" + std::to_string(frame) + "]' -depth 8 rgba:" + raw), 0);
    // Frame 0 is the merged image and frames 1 to 3 are layers 0 to 2, so frames 0 and 1 are both
    // compared with images_[0], the first through NearPixels and the second through SamePixels.
    const int i = frame == 0 ? 0 : frame - 1;
    CImage seen;
    ASSERT_TRUE(codectest::ImageOfRgba(folder_.ReadFile("frame.rgba"), kSizes[i][0], kSizes[i][1], seen)) << frame;
    EXPECT_TRUE(frame == 0 ? NearPixels(*images_[0], seen, 1) : codectest::SamePixels(*images_[i], seen)) << frame;
  }
}

// One picture with every alpha, written as a single-layer document: its merged image through
// ImageMagick and through psd-tools (merged and composite) shows our colours.
TEST_F(CodecTest, OurMergedImageShowsOurColoursInOtherReaders) {
  SKIP_WITHOUT(kConvert);
  TempFolder folder;
  CImage picture(32, 16);
  imtest::Paint(picture, [](int32_t x, int32_t y) -> CPixel {
    // The picture has 32 * 16 = 512 pixels, so every alpha from 0 to 255 occurs twice: rows 0 to 7
    // count up to 255 and row 8 starts again at 0. The two passes differ in green and blue, giving
    // each alpha two colours.
    const uint32_t a = static_cast<uint32_t>(y * 32 + x) % 256;
    return a << 24 | static_cast<CPixel>(x * 8) << 16 | static_cast<CPixel>(255 - y * 16) << 8 | static_cast<CPixel>((x * 37 + y * 11) & 255);
  });
  gCMemFile file;
  ASSERT_EQ(codectest::Encode(picture, u"psd", file), kResultSuccess);
  folder.WriteFile("ours.psd", codectest::BytesOf(file));
  ASSERT_EQ(RunCommand(std::string(kConvert) + " '" + folder.Native("ours.psd") + "[0]' -depth 8 rgba:" + folder.Native("im.rgba")), 0);
  CImage seen;
  ASSERT_TRUE(codectest::ImageOfRgba(folder.ReadFile("im.rgba"), 32, 16, seen));
  EXPECT_TRUE(NearPixels(picture, seen, 1)) << "ImageMagick";
  // Checked only now, so that the ImageMagick half has already run when a missing psd_tools skips
  // the rest.
  if (!codectest::PythonHasPsdTools()) GTEST_SKIP() << kPython << " with psd_tools is not installed";
  folder.WriteFile("read.py", R"(
import sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
open(sys.argv[2] + "merged.rgba", "wb").write(psd.topil().convert("RGBA").tobytes())
open(sys.argv[2] + "composite.rgba", "wb").write(psd.composite().convert("RGBA").tobytes())
)");
  std::string errors;
  ASSERT_EQ(RunCommand(std::string(kPython) + " " + folder.Native("read.py") + " " + folder.Native("ours.psd") + " " + folder.path() + " 2>&1", &errors), 0) << errors;
  // Both ways psd-tools can produce the picture are held to the same allowance: topil() in the
  // first file and composite() in the second.
  for (const char* name : {"merged.rgba", "composite.rgba"}) {
    ASSERT_TRUE(codectest::ImageOfRgba(folder.ReadFile(name), 32, 16, seen)) << name;
    EXPECT_TRUE(NearPixels(picture, seen, 1)) << "psd-tools " << name;
  }
}

TEST_F(CodecTest, ImageMagickPsdsOpenInOurs) {
  SKIP_WITHOUT(kConvert);
  TempFolder folder;
  CImage source(29, 18);
  codectest::PaintPicture(source, true);
  folder.WriteFile("source.rgba", codectest::RgbaOf(source));
  CImage opaque(29, 18);
  codectest::PaintPicture(opaque, false);
  folder.WriteFile("opaque.rgba", codectest::RgbaOf(opaque));
  // The options cover packed and raw rows, with and without alpha, and 16-bit samples. The 16-bit
  // files are made from 8-bit pixels, so reducing them again should lose nothing.
  struct Case {
    const char* input;
    const char* options;
    CImage* expected;
  } cases[] = {
      {"source.rgba", "-compress RLE", &source}, {"source.rgba", "-compress None", &source},
      {"opaque.rgba", "-compress RLE", &opaque}, {"opaque.rgba", "-compress None", &opaque},
      {"source.rgba", "-depth 16 -compress RLE", &source}, {"opaque.rgba", "-depth 16 -compress None", &opaque},
  };
  for (const Case& c : cases) {
    // Raw RGBA has no header, so the size and depth must stand before the input; the case's
    // options come after it and apply to the PSD being written.
    ASSERT_EQ(RunCommand(std::string(kConvert) + " -size 29x18 -depth 8 rgba:" + folder.Native(c.input) + " " + c.options + " " +
                         folder.Native("theirs.psd")), 0);
    // A transparent picture's one layer holds its colours as given; ours reads that layer.
    CImage back;
    ASSERT_EQ(codectest::DecodeBytes(folder.ReadFile("theirs.psd"), back), kResultSuccess) << c.options;
    // Tolerance 0 makes opaque pixels exact, while partial alpha keeps its own allowance, such as
    // 1 + 1 = 2 at alpha 64.
    EXPECT_TRUE(NearPixels(*c.expected, back, 0)) << c.input << " " << c.options;
    // And ours shows what ImageMagick itself shows of that layer, or of the merged image without one.
    ASSERT_EQ(RunCommand(std::string(kConvert) + " '" + folder.Native("theirs.psd") + "[-1]' -depth 8 rgba:" + folder.Native("shown.rgba")), 0);
    CImage shown;
    ASSERT_TRUE(codectest::ImageOfRgba(folder.ReadFile("shown.rgba"), 29, 18, shown));
    EXPECT_TRUE(codectest::SamePixels(shown, back)) << c.input << " " << c.options;
  }
}

// ImageMagick's layered PSDs, told by a version information resource that their merged image is
// not real (it is a near-white placeholder): ours composes the layers as psd-tools does, raw and
// packed, with opacity, offsets past the edges and a hidden layer; a multiply layer is refused.
TEST_F(CodecTest, ImageMagickLayersWithoutARealMergedImageOpenAsPsdToolsComposesThem) {
  SKIP_WITHOUT(kConvert);
  if (!codectest::PythonHasPsdTools()) GTEST_SKIP() << kPython << " with psd_tools is not installed";
  TempFolder folder;
  const std::string info = psdtest::VersionInfo(false);
  folder.WriteFile("info.8bim", info);
  // The first image of the command becomes the merged one. Its colour is one step of blue away
  // from white, so the check at the end can tell this placeholder from anything the layers
  // produce.
  const std::string merged = " -size 20x10 xc:'#FFFFFE' -alpha set -profile 8BIM:" + folder.Native("info.8bim");
  const std::string one = " \\( -size 8x6 gradient:'rgba(255,0,0,0.9)-rgba(0,0,255,0.2)' -set label one -repage +2+3 \\)";
  // Columns 16 to 21 and rows 8 to 11 on a 20x10 canvas, so only the top left 4x2 pixels are
  // visible. The next layer starts at column -2 and shows only columns 0 to 2 and rows 7 to 9.
  const std::string two = " \\( -size 6x4 gradient:'rgba(0,255,0,0.5)-rgba(200,0,90,0.3)' -set label two -repage +16+8 \\)";
  const std::string three = " \\( -size 5x5 xc:'rgba(10,20,30,0.9)' -set label three -repage -2+7 \\)";
  // The option is on a 16-bit scale: 128 * 257 = 32896. It has to follow the layers on the command
  // line, since -set acts on the images already read.
  const std::string half = " -set option:psd:layer.opacity 32896";  // every layer at 128
  // A profile of image resources leaves ImageMagick writing little-endian unless told otherwise.
  const char* kBigEndian = " -depth 8 -endian MSB ";
  struct Case {
    const char* name;
    std::string arguments;
    bool hide_second;
  } cases[] = {
      {"one layer", merged + one + " -compress RLE", false},
      {"three layers at half opacity, packed", merged + one + two + three + half + " -compress RLE", false},
      {"three layers at half opacity, raw", merged + one + two + three + half + " -compress None", false},
      {"a hidden layer", merged + one + two + three + " -compress RLE", true},
  };
  std::string files;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "im" + std::to_string(i) + ".psd";
    ASSERT_EQ(RunCommand(std::string(kConvert) + cases[i].arguments + kBigEndian + folder.Native(name)), 0) << cases[i].name;
    if (cases[i].hide_second) {
      // ImageMagick has no hidden layers of its own: the second record's flags get the hidden bit.
      std::string bytes = folder.ReadFile(name);
      // In a layer record the signature is followed directly by the blend key, so this text finds
      // records and passes over other 8BIM blocks.
      const size_t first = bytes.find("8BIMnorm");
      const size_t second = bytes.find("8BIMnorm", first + 8);
      // This covers a missing first match too: npos + 8 wraps to 7, and the search from there
      // finds nothing either.
      ASSERT_NE(second, std::string::npos);
      // Counting from the signature, 4 bytes of signature and 4 of blend key are followed by
      // opacity at 8, clipping at 9 and flags at 10.
      bytes[second + 10] = static_cast<char>(bytes[second + 10] | 2);
      folder.WriteFile(name, bytes);
    }
    files += " " + folder.Native(name);
  }
  std::string errors;
  folder.WriteFile("composite.py", R"(
import sys
from psd_tools import PSDImage
for path in sys.argv[1:]:
    psd = PSDImage.open(path)
    assert not psd.has_preview()
    open(path + ".rgba", "wb").write(psd.composite(ignore_preview=True).convert("RGBA").tobytes())
)");
  // One Python run handles all the files; the list already begins with a space. The script asserts
  // that psd-tools also sees no real merged image, and a failed assertion gives a non-zero exit
  // with its traceback in `errors`.
  ASSERT_EQ(RunCommand(std::string(kPython) + " " + folder.Native("composite.py") + files + " 2>&1", &errors), 0) << errors;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "im" + std::to_string(i) + ".psd";
    CImage ours, theirs;
    ASSERT_EQ(codectest::DecodeBytes(folder.ReadFile(name), ours), kResultSuccess) << cases[i].name;
    ASSERT_TRUE(codectest::ImageOfRgba(folder.ReadFile(name + ".rgba"), 20, 10, theirs)) << cases[i].name;
    EXPECT_TRUE(codectest::SamePixels(theirs, ours, 1, 1)) << cases[i].name;
    // Pixel (4, 5) lies in the first layer, which covers columns 2 to 9 and rows 3 to 8 and is
    // visible in all cases. Finding the placeholder's colour there would mean that the merged
    // image was shown instead of the layers.
    EXPECT_NE(imtest::Get(ours, 4, 5) & kPixelRGB, 0xFFFFFEu) << cases[i].name;
  }
  // -set compose stands inside the parentheses so that only this layer gets the multiply mode; the
  // layer below it stays normal.
  ASSERT_EQ(RunCommand(std::string(kConvert) + merged + one + " \\( -size 6x4 xc:'rgba(0,255,0,0.5)' -set compose Multiply \\)" + kBigEndian +
                       folder.Native("multiply.psd")), 0);
  CImage refused;
  // With no real merged image to fall back on, a blend mode that ours does not compose must fail
  // the decode and leave the reason in the refusal text, not open as a wrong picture.
  EXPECT_EQ(codectest::DecodeBytes(folder.ReadFile("multiply.psd"), refused), kResultNotWritten);
  EXPECT_EQ(GetPictureRefusalText(), kPsdNoMergedPictureText);
}

}  // namespace
