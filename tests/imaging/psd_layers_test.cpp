// PSD files whose merged image is not real: plain layer stacks are composed and match psd-tools'
// composite of the same layers; anything else is refused with its own text. Our own transparent
// export reads back exactly, and section blocks of 12 and 16 bytes keep the group's blend key.

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/codec_test_support.h"
#include "imaging/psd/codec_psd_io.h"
#include "imaging/psd_builder.h"
#include "imaging/psd/psd_reader.h"
#include "imaging/psd/psd_writer.h"

namespace {

using codectest::CodecTest;
using psdtest::BE16;
using psdtest::BE32;
using psdtest::Block;
using psdtest::Document;
using psdtest::Layer;
using psdtest::MakeLayer;
using psdtest::Merged;

// The gCMemFile works on the picture's block, so picture is declared first and outlives it. Taking
// a CImageBase lets the same bytes be read into a CImage or a CImage8.
gResult Read(const std::string& bytes, CImageBase& image) {
  codectest::MemoryPicture picture(bytes);
  gCMemFile file(&picture.block);
  gCPsdIO psd;
  return psd.Read(&file, &image);
}

// Nothing is masked: a part above 255 would spill into its neighbour, so callers reduce each value
// to 0..255 first.
CPixel Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// A layer whose colour and alpha vary over it.
Layer Varied(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t seed) {
  return MakeLayer(left, top, width, height, [seed](int32_t x, int32_t y) {
    // The remainder keeps alpha in 0..255, from clear to opaque. With seed 3, x = 1 and y = 2 the
    // sum is 111 + 53 + 182 = 346, which gives alpha 90.
    const uint32_t a = (seed * 37 + static_cast<uint32_t>(x * 53 + y * 91)) % 256;
    return Argb(a, (seed * 71 + static_cast<uint32_t>(x) * 29) & 255, (static_cast<uint32_t>(y) * 43 + seed) & 255,
                (static_cast<uint32_t>(x * y) * 17 + seed * 5) & 255);
  });
}

// The layer is opaque only if the colour carries alpha 0xFF. The group markers below use it with
// no size and colour 0.
Layer Opaque(int32_t left, int32_t top, int32_t width, int32_t height, CPixel colour) {
  return MakeLayer(left, top, width, height, [colour](int32_t, int32_t) { return colour; });
}

// The list runs from the bottom layer up. The other fields keep Document's defaults, under which
// the merged image is not real; a test that wants a real one sets merged itself.
Document WithLayers(std::vector<Layer> layers) {
  Document d;
  d.layers = std::move(layers);
  return d;
}

struct Composed {
  const char* name;
  Document document;
};

// The order matters: the pixel checks in the test below pick out cases 0 and 3 by index.
std::vector<Composed> ComposedCases() {
  std::vector<Composed> cases;
  cases.push_back({"one layer with an offset", WithLayers({Varied(1, 1, 5, 4, 3)})});
  {
    Layer bottom = Varied(0, 0, 8, 6, 11);
    bottom.opacity = 200;
    // It covers columns 3 to 9 and rows -2 to 3, so on the 8 x 6 canvas columns 8 and 9 and the
    // two rows above 0 must be cut off.
    Layer top = Varied(3, -2, 7, 6, 29);  // reaches past the top and the right edge
    top.opacity = 128;
    cases.push_back({"two layers with opacity and offsets", WithLayers({bottom, top})});
  }
  {
    Layer hidden = Opaque(0, 0, 8, 6, 0xFF00FF00);
    // Bit 2 hides the layer. It is opaque green over the whole canvas, so drawing it by mistake
    // would cover the layer below.
    hidden.flags = 8 | 2;
    cases.push_back({"a hidden layer", WithLayers({Varied(0, 0, 8, 6, 5), hidden, Varied(2, 2, 3, 3, 17)})});
  }
  {
    // A white placeholder where the picture is a dark layer.
    Document d = WithLayers({Opaque(0, 0, 8, 6, 0xFF203040)});
    d.merged_alpha = false;
    cases.push_back({"a stale white merged image", d});
  }
  {
    Layer filled = Varied(0, 0, 8, 6, 41);
    // The values matter as much as the keys: a knko of 0 is accepted here, while a nonzero one is
    // refused further down. The iOpa block carries 0x80, a fill opacity of 128 out of 255, and
    // needs the explicit length because its zero bytes would end the literal early.
    filled.blocks = Block("luni", BE32(1) + BE16('L') + BE16(0)) + Block("lyid", BE32(7)) + Block("knko", BE32(0)) +
                    Block("iOpa", std::string("\x80\0\0\0", 4));
    // Both words span 0 to 255 in full, so they hide nothing.
    filled.ranges = BE32(0x0000FFFF) + BE32(0x0000FFFF);
    cases.push_back({"fill opacity and blocks that leave the look alone", WithLayers({Opaque(0, 0, 8, 6, 0xFF808080), filled})});
  }
  {
    Document d = WithLayers({Varied(0, 0, 8, 6, 2), Varied(1, 2, 4, 3, 23)});
    d.mode = 1;
    cases.push_back({"grey", d});
  }
  return cases;
}

// Each file's composite by psd-tools, from its layers alone, as RGBA bytes in <file>.rgba.
const char* kCompositeScript = R"(
import sys
from psd_tools import PSDImage
for path in sys.argv[1:]:
    image = PSDImage.open(path).composite(ignore_preview=True).convert("RGBA")
    open(path + ".rgba", "wb").write(image.tobytes())
)";

TEST_F(CodecTest, PlainLayersMakeThePictureWhereTheMergedImageIsNotReal) {
  TempFolder folder;
  const std::vector<Composed> cases = ComposedCases();
  // Results are kept per case because the comparison with psd-tools runs in a second loop, after
  // one script call has handled all the files.
  std::vector<CImage> ours(cases.size());
  std::string files;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string bytes = psdtest::BuildDocument(cases[i].document);
    ASSERT_EQ(Read(bytes, ours[i]), kResultSuccess) << cases[i].name;
    ASSERT_EQ(ours[i].GetWidth(), 8) << cases[i].name;
    // Never the white placeholder.
    EXPECT_NE(imtest::Get(ours[i], 3, 3), 0xFFFFFFFFu) << cases[i].name;
    const std::string name = "case" + std::to_string(i) + ".psd";
    folder.WriteFile(name, bytes);
    files += " " + folder.Native(name);
  }
  // One layer over transparency is that layer.
  const Layer& only = cases[0].document.layers[0];
  // The layer starts at (1, 1), so this corner is outside it and stays wholly zero.
  EXPECT_EQ(imtest::Get(ours[0], 0, 0), 0u);
  // Canvas (2, 3) is column 1, row 2 of a layer 5 wide, hence index 2 * 5 + 1 = 11. A pixel of
  // alpha 0 is expected as plain 0, without its colour.
  EXPECT_EQ(imtest::Get(ours[0], 2, 3), PixelAlpha(only.pixels[2 * 5 + 1]) ? only.pixels[2 * 5 + 1] : 0u);
  EXPECT_EQ(imtest::Get(ours[3], 7, 5), 0xFF203040u);
  // The skip comes after the checks that need no Python, so those still run on a machine without
  // psd_tools.
  if (!codectest::PythonHasPsdTools()) GTEST_SKIP() << codectest::kPython << " with psd_tools is not installed";
  folder.WriteFile("composite.py", kCompositeScript);
  std::string errors;
  ASSERT_EQ(codectest::RunCommand(std::string(codectest::kPython) + " " + folder.Native("composite.py") + files + " 2>&1", &errors), 0)
      << errors;
  for (size_t i = 0; i < cases.size(); ++i) {
    CImage theirs;
    ASSERT_TRUE(codectest::ImageOfRgba(folder.ReadFile("case" + std::to_string(i) + ".psd.rgba"), 8, 6, theirs)) << cases[i].name;
    EXPECT_TRUE(codectest::SamePixels(theirs, ours[i], 1, 1)) << cases[i].name;
  }
}

TEST_F(CodecTest, AnEightBitImageTakesTheComposedLayersAsAMergedImageWouldHoldThem) {
  const Document d = WithLayers({Varied(0, 0, 8, 6, 9), Varied(2, 1, 5, 5, 31)});
  const std::string bytes = psdtest::BuildDocument(d);
  CImage colour;
  CImage8 grey;
  ASSERT_EQ(Read(bytes, colour), kResultSuccess);
  ASSERT_EQ(Read(bytes, grey), kResultSuccess);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const CPixel p = imtest::Get(colour, x, y);
      const uint32_t a = PixelAlpha(p);
      // Each channel is matted before the grey is taken, and both divisions round down. Matted
      // values 0, 1, 2 for red, green, blue give half = 0 and grey 2 / 3 = 0, though their mean is
      // 1, so a plain average would not match.
      const uint32_t half = (MatteOnWhite(PixelRed(p), a) + MatteOnWhite(PixelGreen(p), a)) >> 1;
      ASSERT_EQ(imtest::Get8(grey, x, y), (MatteOnWhite(PixelBlue(p), a) + 2 * half) / 3) << x << "," << y;
    }
}

TEST_F(CodecTest, WithoutARealMergedImageAnythingButPlainLayersIsRefusedWithItsText) {
  // Puts one changed layer over a plain opaque one, so a refusal can only come from the feature
  // that change sets.
  auto one = [](auto change) {
    Layer layer = Varied(0, 0, 8, 6, 7);
    change(layer);
    return WithLayers({Opaque(0, 0, 8, 6, 0xFF102030), layer});
  };
  const std::string lsct_folder = Block("lsct", BE32(1));
  const std::string lsct_end = Block("lsct", BE32(3));
  // A group is stored as marker layers without pixels: the type 3 divider lies below the members
  // and the type 1 folder above them, which is why the group case lists them in that order.
  Layer divider = Opaque(0, 0, 0, 0, 0);
  divider.blocks = lsct_end;
  Layer folder = Opaque(0, 0, 0, 0, 0);
  folder.blocks = lsct_folder;
  const struct {
    const char* name;
    Document document;
  } cases[] = {
      {"a group", WithLayers({divider, Varied(0, 0, 8, 6, 3), folder})},
      {"a mask", one([](Layer& l) { l.mask = BE32(0) + BE32(0) + BE32(6) + BE32(8) + std::string("\xff\0", 2); })},
      {"a multiply blend", one([](Layer& l) { l.blend = "mul "; })},
      {"clipping", one([](Layer& l) { l.clipping = 1; })},
      {"an adjustment", one([](Layer& l) { l.blocks = Block("levl", std::string(4, '\0')); })},
      {"effects", one([](Layer& l) { l.blocks = Block("lfx2", std::string(8, '\0')); })},
      {"a knockout", one([](Layer& l) { l.blocks = Block("knko", BE32(0x01000000)); })},
      {"blending ranges that hide", one([](Layer& l) { l.ranges = BE32(0x0000FFFF) + BE32(0x2000FFFF); })},
      {"channels packed with ZIP", one([](Layer& l) { l.compression = 2; })},
      {"no layers", WithLayers({})},
  };
  for (const auto& c : cases) {
    CImage image;
    // Clears the text left by the previous case, which would otherwise satisfy the check below
    // even if this read set none.
    SetPictureRefusalText(0);
    EXPECT_EQ(Read(psdtest::BuildDocument(c.document), image), kResultNotWritten) << c.name;
    EXPECT_EQ(GetPictureRefusalText(), kPsdNoMergedPictureText) << c.name;
    CImage8 grey;
    EXPECT_EQ(Read(psdtest::BuildDocument(c.document), grey), kResultNotWritten) << c.name;
  }
  // The same layers over a real merged image: the merged image is the picture, as before.
  for (const Merged merged : {Merged::kReal, Merged::kNoInfo}) {
    // Index 1 is the mask case, refused above, so success here depends on the merged image alone.
    // Keep the mask, or another refused case, at that place.
    Document d = cases[1].document;
    d.merged = merged;
    d.merged_colour = 0xFF405060;
    CImage image;
    ASSERT_EQ(Read(psdtest::BuildDocument(d), image), kResultSuccess);
    // Nothing resets the text in this loop, so Read has to clear what the earlier refusals left.
    EXPECT_EQ(GetPictureRefusalText(), 0u);
    EXPECT_EQ(imtest::Get(image, 4, 4), 0xFF405060u);
  }
  // A hidden layer that is not plain does not count.
  Document hidden = one([](Layer& l) {
    // The same blend is refused above when the layer is visible; here only the opaque base should
    // show.
    l.blend = "mul ";
    l.flags = 8 | 2;
  });
  CImage image;
  ASSERT_EQ(Read(psdtest::BuildDocument(hidden), image), kResultSuccess);
  EXPECT_EQ(imtest::Get(image, 4, 4), 0xFF102030u);
}

TEST_F(CodecTest, LayerDataThatIsNotThereIsRefusedOrAnError) {
  const std::string bytes = psdtest::BuildDocument(WithLayers({Varied(0, 0, 8, 6, 7)}));
  // Where the first record's channel entries and its bounds lie.
  const size_t entries = bytes.find("8BIMnorm") - 4 * 6;
  // A record holds top, left, bottom and right, a 2-byte channel count, then 6 bytes per channel.
  // Stepping back over the count and 8 bytes more lands on bottom, with right after it.
  const size_t bottom = entries - 2 - 8;
  // Channel data that runs past the layer info cannot make the picture.
  std::string past = bytes;
  // An entry is a 2-byte id and a 4-byte length, so offset 5 is the length's low byte. The
  // addition does not carry: it lengthens the channel only while that byte is below 254.
  past[entries + 5] = static_cast<char>(past[entries + 5] + 2);
  CImage image;
  EXPECT_EQ(Read(past, image), kResultNotWritten);
  // A layer far larger than its channels could hold.
  std::string vast = bytes;
  // Eight bytes replace eight, so the offsets and section lengths after them still hold.
  vast.replace(bottom, 8, BE32(20000) + BE32(20000));
  EXPECT_EQ(Read(vast, image), kResultInvalidFile);
  // A canvas far larger than the file could hold.
  std::string canvas = bytes;
  // Height and width lie at 14 and 18. A side of 30000 is still within the header's limit, so the
  // error must come from weighing the canvas against the file's size.
  canvas.replace(14, 8, BE32(30000) + BE32(30000));
  EXPECT_EQ(Read(canvas, image), kResultInvalidFile);
}

// Every alpha value with colours that drift most through a white matte: export, then import.
TEST_F(CodecTest, OurTransparentExportReadsBackExactly) {
  CImage picture(256, 3);
  imtest::Paint(picture, [](int32_t x, int32_t y) {
    // At alpha 1, red 0x00 and 0x0A both matte to 254 on white: (0 + 255 * 254 + 127) / 255 and
    // (10 + 255 * 254 + 127) / 255. The merged image cannot tell them apart, so an exact match
    // needs the layer's own pixels.
    const uint32_t colours[3] = {0x000000, 0x0A1B2C, 0xF01080};
    return static_cast<CPixel>(x) << 24 | colours[y];
  });
  gCMemFile file;
  ASSERT_EQ(codectest::Encode(picture, u"psd", file), kResultSuccess);
  CImage back;
  ASSERT_EQ(codectest::DecodeBytes(codectest::BytesOf(file), back), kResultSuccess);
  // Column 0 has alpha 0 and comes back as 0, its colour lost; the other columns must match in
  // full.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 256; ++x)
      ASSERT_EQ(imtest::Get(back, x, y), x == 0 ? 0u : imtest::Get(picture, x, y)) << x << "," << y;
}

TEST_F(CodecTest, SectionBlocksOfTwelveAndSixteenBytesKeepTheGroupBlend) {
  // With the 4-byte type in front, the tails make blocks of 4, 12 and 16 bytes. The shortest has
  // no blend key.
  for (const std::string& tail : {std::string(), std::string("8BIMpass"), std::string("8BIMpass") + BE32(1)}) {
    const std::string lsct = Block("lsct", BE32(1) + tail);
    // The two zero words are empty mask and blending range data. The name takes 4 bytes with its
    // length byte, so the block follows without padding.
    const std::string extra = BE32(0) + BE32(0) + std::string("\x03" "grp", 4) + lsct;
    // The record's own key is norm, so reading pass below shows that the section block's key
    // replaced it.
    const std::string record = BE32(0) + BE32(0) + BE32(0) + BE32(0) + BE16(0) + "8BIMnorm" + std::string("\xff\x00\x08\x00", 4) +
                               BE32(static_cast<uint32_t>(extra.size())) + extra;
    // The data starts at the layer count, without the length field before it, so the file's length
    // is passed as the end of the layer info.
    codectest::MemoryPicture picture(BE16(1) + record);
    gCMemFile file(&picture.block);
    CArrayT<CPsdLayerRecord> layers;
    int32_t transparency = 0;
    ASSERT_EQ(ReadPsdLayerInfo(&file, layers, 3, transparency, file.GetLength()), kResultSuccess);
    EXPECT_EQ(layers[0].section_type, 1);
    EXPECT_EQ(layers[0].blend_key, tail.empty() ? kPsdBlendNormal : FourCharCode("pass")) << tail.size();
    FreePsdLayerList(layers);
  }
}

}  // namespace
