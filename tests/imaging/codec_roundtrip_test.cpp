// Every codec writes 32- and 8-bit images and reads them back; the codec layer's probing, type
// lookups, grey conversion and save parameters.

#include <cstring>

#include "imaging/codecs/codec_streamer.h"
#include "imaging/codec_test_support.h"

namespace {

using codectest::CodecTest;
using codectest::DecodeBytes;
using codectest::Encode;
using codectest::SamePixels;

// Encodes painted pictures into memory files and decodes them again, comparing pixels within the
// tolerance its RoundTrip row allows. The parameterised tests cover colour and grey for each type.
// The others look at one layer at a time: palette reduction, grey conversion, probing inside a
// larger stream, streamer positions, bytes at known offsets of written files, save errors and the
// codec registry.
struct RoundTrip {
  const char16_t* type;
  bool keeps_alpha;     // 32-bit pixels with alpha come back as they were
  int32_t tolerance;    // per colour channel
  enum Picture { kPicture, kFewColours, kSmooth } picture;
};

class CodecRoundTrip : public CodecTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(CodecRoundTrip, ColourImageComesBack) {
  const RoundTrip& row = GetParam();
  CImage image(23, 17);
  if (row.picture == RoundTrip::kFewColours) codectest::PaintFewColours(image, row.keeps_alpha);
  else if (row.picture == RoundTrip::kSmooth) codectest::PaintSmooth(image);
  else codectest::PaintPicture(image, row.keeps_alpha);
  gCMemFile file;
  ASSERT_EQ(Encode(image, row.type, file), kResultSuccess);
  CImage back;
  ASSERT_EQ(DecodeBytes(codectest::BytesOf(file), back), kResultSuccess);
  // Without alpha in the file the picture comes back opaque, so the source's alpha is raised to
  // match before comparing.
  if (!row.keeps_alpha) {
    CImNav(&image).SetAlpha(255);
  }
  EXPECT_TRUE(SamePixels(image, back, row.tolerance));
}

TEST_P(CodecRoundTrip, GreyImageComesBackGrey) {
  const RoundTrip& row = GetParam();
  CImage8 image(19, 11);
  codectest::PaintPicture(image, false);
  gCMemFile file;
  ASSERT_EQ(Encode(image, row.type, file), kResultSuccess);
  CImage8 back;
  ASSERT_EQ(DecodeBytes(codectest::BytesOf(file), back), kResultSuccess);
  // GIF's tolerance of 0 can hold here because a 256-entry palette has room for every grey level.
  EXPECT_TRUE(SamePixels(image, back, row.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecRoundTrip,
                         testing::Values(RoundTrip{u"PNG", true, 0, RoundTrip::kPicture}, RoundTrip{u"BMP", true, 0, RoundTrip::kPicture},
                                         RoundTrip{u"TIFF", true, 0, RoundTrip::kPicture},
                                         RoundTrip{u"GIF", true, 0, RoundTrip::kFewColours},
                                         RoundTrip{u"JPEG", false, 10, RoundTrip::kSmooth},
                                         // The merged colours of alpha 128 go through the white matte.
                                         RoundTrip{u"psd", true, 1, RoundTrip::kPicture}),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                           std::string name;
                           // Test names must be plain narrow characters, and the type strings are
                           // ASCII, so each character can simply be narrowed.
                           for (const char16_t* c = info.param.type; *c; ++c) name += static_cast<char>(*c);
                           return name;
                         });

TEST_F(CodecTest, GifReducesManyColoursToAPaletteAndKeepsTransparency) {
  CImage image(64, 48);
  codectest::PaintPicture(image, true);
  gCMemFile file;
  ASSERT_EQ(Encode(image, u"GIF", file), kResultSuccess);
  CImage back;
  ASSERT_EQ(DecodeBytes(codectest::BytesOf(file), back), kResultSuccess);
  // The half-transparent corner becomes opaque; everything else keeps its alpha.
  imtest::Paint(image, [&](int32_t x, int32_t y) {
    const CPixel p = imtest::Get(image, x, y);
    // GIF pixels are either opaque or transparent, and the expected split is at 128: 0x80112233
    // becomes 0xFF112233, while 0x7F112233 becomes 0. Painting in place works because the callback
    // reads only the pixel it is asked for.
    return PixelAlpha(p) >= 128 ? p | kPixelAlpha : 0;
  });
  // The wide tolerance leaves room for colours moved to their nearest palette entry.
  EXPECT_TRUE(SamePixels(image, back, 32));
}

TEST_F(CodecTest, ColourPictureDecodesToGreyAsTheMeanOfItsChannels) {
  CImage image(5, 3);
  imtest::Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u | (x * 50) << 16 | (y * 90) << 8 | 77; });
  gCMemFile file;
  ASSERT_EQ(Encode(image, u"PNG", file), kResultSuccess);
  CImage8 grey;
  ASSERT_EQ(DecodeBytes(codectest::BytesOf(file), grey), kResultSuccess);
  // The mean is unweighted and rounded down: at x = 0, y = 1 the channels 0, 90 and 77 give 167 /
  // 3 = 55. A luminance formula would give other values.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(imtest::Get8(grey, x, y), (x * 50 + y * 90 + 77) / 3);
}

TEST_F(CodecTest, ProbingFindsTheDecoderBySignatureAndKeepsThePosition) {
  struct Case {
    const char16_t* type;
    const char16_t* decoder;
  } cases[] = {{u"BMP", u"BMP Image"}, {u"JPEG", u"JPEG Image"}, {u"GIF", u"GIF Image"},
               {u"TIFF", u"TIFF Image"}, {u"PNG", u"PNG Image"}};
  CImage image(4, 4);
  codectest::PaintPicture(image, false);
  for (const Case& c : cases) {
    gCMemFile file;
    // The picture is written after these four bytes, so a decoder or probe that counted from the
    // start of the stream would meet the junk instead of a signature.
    ASSERT_EQ(file.WriteData("junk", 4), kResultSuccess);
    ASSERT_EQ(Encode(image, c.type, file), kResultSuccess);
    ASSERT_EQ(file.Seek(4), kResultSuccess);
    gCFTypeEntry expected;
    ASSERT_EQ(FindDecoderEntryByName(gCString(c.decoder), expected), kResultSuccess);
    EXPECT_EQ(ProbeImageType(&file), expected.id);
    // Neither the probe nor IsImageStream may move the stream, because the load below starts from
    // the current position without seeking first.
    EXPECT_EQ(file.GetPosition(), 4);
    EXPECT_EQ(IsImageStream(&file), 1);
    // A picture that starts inside a larger stream decodes from there.
    CImage back;
    EXPECT_EQ(LoadImageFromStream(&file, &back), kResultSuccess);
    EXPECT_EQ(back.GetWidth(), 4);
  }
  gCMemFile psd;
  ASSERT_EQ(Encode(image, u"Photoshop", psd), kResultSuccess);
  ASSERT_EQ(psd.Rewind(), kResultSuccess);
  // PSD is checked outside the loop, against its fixed id rather than an entry looked up by
  // decoder name.
  EXPECT_EQ(ProbeImageType(&psd), kFileTypePsd);
  gCMemFile text;
  ASSERT_EQ(text.WriteData("hello, world", 12), kResultSuccess);
  ASSERT_EQ(text.Rewind(), kResultSuccess);
  EXPECT_EQ(ProbeImageType(&text), kFileTypeNone);
  EXPECT_EQ(IsImageStream(&text), 0);
  CImage none;
  // Data that no decoder recognises gives the same code as a bad argument, not kResultInvalidFile.
  EXPECT_EQ(LoadImageFromStream(&text, &none), kResultBadParameter);
}

TEST_F(CodecTest, StreamerPositionsAreRelativeToWhereItWasMade) {
  gCMemFile file;
  std::vector<uint8_t> bytes(100, 7);
  ASSERT_EQ(file.WriteData(bytes.data(), 100), kResultSuccess);
  ASSERT_EQ(file.Rewind(), kResultSuccess);
  CStreamer whole(&file);
  EXPECT_EQ(whole.Seek(-10, CStreamer::kSeekEnd), 90);
  EXPECT_EQ(whole.Seek(0, CStreamer::kSeekEnd), 100);
  // The file must be moved before the next streamer is made, since the position at construction
  // becomes its zero. Position 5 of inner is then byte 45 of the file, and its size is 100 - 40 =
  // 60.
  ASSERT_EQ(file.Seek(40), kResultSuccess);
  CStreamer inner(&file);
  EXPECT_EQ(inner.Seek(5, CStreamer::kSeekSet), 5);
  EXPECT_EQ(file.GetPosition(), 45);
  EXPECT_EQ(inner.Size(), 60);
  // Reading near the end gives what is there; a reading streamer never seeks past the end.
  uint8_t buffer[100];
  EXPECT_EQ(inner.Seek(50, CStreamer::kSeekSet), 50);
  // Position 50 is byte 90 of the file, so only 10 of the 100 bytes asked for exist.
  EXPECT_EQ(inner.Read(buffer, 100), 10);
  // The end itself, 60 here, is the last position allowed; one further fails, as does anything
  // before the streamer's start.
  EXPECT_EQ(inner.Seek(61, CStreamer::kSeekSet), -1);
  EXPECT_EQ(inner.Seek(-1, CStreamer::kSeekSet), -1);
  // The refused seeks must not have lengthened the file.
  EXPECT_EQ(file.GetLength(), 100);
}

TEST_F(CodecTest, GreyImagesAreWrittenWithAGreyRampPalette) {
  CImage8 image(8, 2);
  codectest::PaintPicture(image, false);
  gCMemFile bmp;
  ASSERT_EQ(Encode(image, u"BMP", bmp), kResultSuccess);
  const std::string bytes = codectest::BytesOf(bmp);
  // Entry 128 takes bytes 566 to 569, so the file must be longer than 570 bytes before the palette
  // is read from it.
  ASSERT_GT(bytes.size(), 54u + 129 * 4);
  EXPECT_EQ(bytes.substr(54 + 128 * 4, 4), std::string("\x80\x80\x80\x00", 4));
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 8);  // bits per pixel
  gCMemFile gif;
  ASSERT_EQ(Encode(image, u"GIF", gif), kResultSuccess);
  const std::string gif_bytes = codectest::BytesOf(gif);
  // The global colour table follows the 13-byte header and screen descriptor.
  EXPECT_EQ(gif_bytes.substr(13 + 128 * 3, 3), "\x80\x80\x80");
}

// The first quantisation value of the first table: libjpeg's luminance table scaled for the
// quality (16 at 50, 8 at 75).
int FirstQuantisationValue(const std::string& jpeg) {
  // After the two marker bytes come a two-byte length and one byte of table number and precision,
  // so the first value is at i + 5, and the loop bound keeps that inside the string. The search
  // begins after the start-of-image marker.
  for (size_t i = 2; i + 5 < jpeg.size(); ++i)
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xDB) return static_cast<uint8_t>(jpeg[i + 5]);
  // No stored byte can equal -1, so a missing table fails the caller's comparison.
  return -1;
}

TEST_F(CodecTest, JpegIsWrittenAtQuality75) {
  CImage image(16, 16);
  codectest::PaintPicture(image, false);
  gCMemFile file;
  ASSERT_EQ(Encode(image, u"JPG", file), kResultSuccess);
  // At quality 75 libjpeg scales its tables by 200 - 2 x 75 = 50 percent, and (16 x 50 + 50) / 100
  // rounds down to 8.
  EXPECT_EQ(FirstQuantisationValue(codectest::BytesOf(file)), 8);
}

TEST_F(CodecTest, SavesThatCannotBeMadeAnswerErrors) {
  CImage image(4, 4);
  codectest::PaintPicture(image, false);
  gCMemFile file;
  EXPECT_EQ(Encode(image, u"WAV", file), kResultBadParameter);
  EXPECT_EQ(SaveImageByTypeId(&file, &image, 0x29999), kResultBadParameter);
  CImage16 deep(4, 4);
  EXPECT_EQ(Encode(deep, u"PNG", file), kResultBadParameter);
  CImage empty;
  // An image without pixels is reported as out of memory, unlike the unsupported type, id and
  // depth above.
  EXPECT_EQ(Encode(empty, u"PNG", file), kResultOutOfMemory);
  // The four failed saves share this file, so one check shows that none of them wrote to it. It
  // has to come before the successful save below.
  EXPECT_EQ(file.GetSize(), 0);
  // By id: the encoder list's PNG entry.
  gCFTypeEntry png;
  // The lower-case name finds the entry, and the id it yields is what SaveImageByTypeId expects.
  ASSERT_EQ(FindEncoderEntryByName(gCString(u"png"), png), kResultSuccess);
  EXPECT_EQ(SaveImageByTypeId(&file, &image, png.id), kResultSuccess);
  // More than 8 bytes means that something follows the PNG signature.
  EXPECT_GT(file.GetSize(), 8);
}

TEST_F(CodecTest, RegistryListsTheCodecsInTheirFixedOrder) {
  const CArrayT<gCFTypeEntry>* both = GetCodecList(kFileTypeBothWays);
  ASSERT_NE(both, nullptr);
  ASSERT_EQ(both->GetCount(), kCodecCount);
  // The loop indexes this array up to kCodecCount, so it needs a name for each codec, in registry
  // order.
  const char16_t* names[] = {u"BMP Image", u"JPEG Image", u"GIF Image", u"TIFF Image", u"PNG Image"};
  for (int32_t i = 0; i < kCodecCount; ++i) {
    EXPECT_EQ((*both)[i].name, gCString(names[i]));
    // Ids run on from kFileTypeBothWays in list order, which ties a codec's index to its id.
    // Reordering the list would change both.
    EXPECT_EQ((*both)[i].id, kFileTypeBothWays + i);
  }
  EXPECT_EQ((*both)[kCodecJpeg].mime, gCString(u"image/jpeg"));
  EXPECT_EQ((*both)[kCodecBmp].pattern, gCString(u"*.BMP;*.DIB;*.RLE"));
}

}  // namespace
