// Damaged pictures: every decoder answers an error for truncated files, wrong signatures and
// sizes beyond its limits, before it allocates anything from them, and never reads or writes out
// of bounds (the sanitisers watch).

#include <zlib.h>

#include <string>

#include "imaging/codec_test_support.h"

namespace {

using codectest::CodecTest;
using codectest::DecodeBytes;

// Makes damaged pictures in memory and checks the result code that DecodeBytes gives for them.
// Some are assembled field by field by the header builders, which accept impossible sizes; others
// start as a good file from Encoded that is then cut or patched. The parameterised tests put the
// same damage to five formats, while the later ones aim at one rule each, such as side limits,
// missing data, run-length bounds or checksums.
std::string BigEndian32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Little16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Little16 keeps only the low 16 bits, so the upper half is shifted down for the second call:
// 0x12345678 becomes 78 56 34 12.
std::string Little32(uint32_t v) { return Little16(v) + Little16(v >> 16); }

// The length counts the data alone, while the checksum covers type and data. An empty IEND
// therefore has length 0 but a checksum over four bytes. With both correct, a decoder cannot
// reject the chunk for its framing.
std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return BigEndian32(static_cast<uint32_t>(data.size())) + body + BigEndian32(static_cast<uint32_t>(crc));
}

std::string PngHeader(uint32_t width, uint32_t height) {
  // Eight bits per channel with colour type 6, which is RGBA. The explicit lengths matter, since a
  // plain literal would end at its first zero byte.
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5));
}

std::string BmpHeader(int32_t width, int32_t height, uint32_t bits, uint32_t compression, uint32_t file_size) {
  // The pixel offset allows for the palette: 54 + 1024 = 1078 at 8 bits, and 54 alone at 24. The
  // file size is written as the caller gives it, whatever the real length.
  std::string h = "BM" + Little32(file_size) + Little32(0) + Little32(54 + (bits <= 8 ? 4u << bits : 0));
  h += Little32(40) + Little32(static_cast<uint32_t>(width)) + Little32(static_cast<uint32_t>(height)) + Little16(1) +
       Little16(bits) + Little32(compression) + Little32(0) + Little32(2835) + Little32(2835) + Little32(0) + Little32(0);
  // Entry i is the grey (i, i, i), so a pixel of entry 1 decodes to 0xFF010101.
  for (uint32_t i = 0; bits <= 8 && i < (1u << bits); ++i) h += Little32(i * 0x010101u);
  return h;
}

std::string GifHeader(uint32_t screen_w, uint32_t screen_h, uint32_t frame_w, uint32_t frame_h) {
  std::string g = "GIF89a" + Little16(screen_w) + Little16(screen_h) + std::string("\x80\x00\x00", 3);
  g += std::string("\x00\x00\x00\xff\xff\xff", 6);
  g += "," + Little16(0) + Little16(0) + Little16(frame_w) + Little16(frame_h) + std::string("\x00", 1);
  return g + std::string("\x02\x02\x44\x01\x00;", 6);
}

// A one-strip grey TIFF whose sides are given.
std::string TiffHeader(uint32_t width, uint32_t height) {
  std::string t = std::string("II*\0", 4) + Little32(8);
  // The directory begins at byte 8 and takes 2 + 9 x 12 + 4 bytes, ending at 122, well before the
  // strip at 200. Tags stay in ascending order, as TIFF requires.
  const uint32_t entries[][2] = {{256, width}, {257, height}, {258, 8}, {259, 1}, {262, 1},
                                 {273, 200}, {277, 1}, {278, height}, {279, width * height}};
  t += Little16(9);
  for (const auto& e : entries) t += Little16(e[0]) + Little16(4) + Little32(1) + Little32(e[1]);
  t += Little32(0);
  t.resize(216, '\0');
  return t;
}

std::string Encoded(const char16_t* type) {
  CImage image(32, 24);
  codectest::PaintPicture(image, true);
  gCMemFile file;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(codectest::Encode(image, type, file), kResultSuccess);
  return codectest::BytesOf(file);
}

class DamagedCodecTest : public CodecTest, public testing::WithParamInterface<const char16_t*> {};

TEST_P(DamagedCodecTest, TruncatedPicturesAreErrorsNotHalfImages) {
  const std::string whole = Encoded(GetParam());
  // The cuts go from half the file down to 6 bytes, which is shorter than PNG's 8-byte signature.
  // The kind of error may differ with the length, so only success is ruled out.
  for (size_t length : {whole.size() / 2, whole.size() / 4, size_t{12}, size_t{6}}) {
    CImage image;
    const gResult result = DecodeBytes(whole.substr(0, length), image);
    EXPECT_NE(result, kResultSuccess) << "cut at " << length;
  }
  CImage image;
  // The uncut file must decode, which shows that the errors above come from the cut.
  EXPECT_EQ(DecodeBytes(whole, image), kResultSuccess);
}

TEST_P(DamagedCodecTest, AGoodSignatureBeforeGarbageIsAnInvalidFile) {
  const std::string whole = Encoded(GetParam());
  std::string damaged = whole.substr(0, 8) + std::string(200, '\x5a');
  // BMP's signature is only two bytes, so keeping eight would also preserve part of its real
  // header.
  if (whole[0] == 'B') damaged = whole.substr(0, 2) + std::string(200, '\x5a');
  CImage image;
  const gResult result = DecodeBytes(damaged, image);
  EXPECT_TRUE(result == kResultInvalidFile || result == kResultNotWritten) << result;
  CImage8 grey;
  EXPECT_NE(DecodeBytes(damaged, grey), kResultSuccess);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DamagedCodecTest, testing::Values(u"PNG", u"BMP", u"TIFF", u"GIF", u"JPEG"));

TEST_F(CodecTest, UnknownSignaturesAreUnknownFormats) {
  for (const std::string& bytes : {std::string("XXXXXXXXXXXXXXXX"), std::string(""), std::string("B"), std::string("\xff\xd8", 2)}) {
    CImage image;
    // This code means that no decoder claimed the data, unlike kResultInvalidFile, which a
    // recognised but broken file gets. Two bytes of a JPEG are not enough to be recognised.
    EXPECT_EQ(DecodeBytes(bytes, image), kResultBadParameter);
  }
}

TEST_F(CodecTest, HugeSidesAreRefusedBeforeAnythingIsAllocated) {
  // Besides sides that are too long, the cases hold zero sides, a negative BMP height, which marks
  // rows stored top down, and a GIF whose screen is empty while its frame is large.
  const std::string cases[] = {
      PngHeader(100000, 100000),
      PngHeader(30001, 1),
      PngHeader(0, 5),
      BmpHeader(100000, 1, 24, 0, 1000),
      BmpHeader(1, -100000, 24, 0, 1000),
      BmpHeader(0, 10, 24, 0, 1000),
      GifHeader(65535, 65535, 65535, 65535),
      GifHeader(0, 0, 40000, 2),
      TiffHeader(100000, 100000),
      TiffHeader(0, 7),
  };
  for (const std::string& bytes : cases) {
    CImage image(3, 3);
    EXPECT_EQ(DecodeBytes(bytes, image), kResultInvalidFile);
  }
  // JPEG: the frame header of a good file says 65000 by 65000.
  std::string jpeg = Encoded(u"JPEG");
  const size_t sof = jpeg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // Marker, length and precision take five bytes, then come height and width with the high byte
  // first; 0xFDE8 is 65000. libjpeg itself allows sides up to 65500, so its own limit does not
  // catch this.
  jpeg.replace(sof + 5, 4, "\xfd\xe8\xfd\xe8");
  CImage image;
  EXPECT_EQ(DecodeBytes(jpeg, image), kResultInvalidFile);
}

TEST_F(CodecTest, AJpegScanThatStopsAtItsEndMarkerIsInvalid) {
  // The end marker comes halfway through the scan: libjpeg alone would grey the rest and succeed.
  const std::string whole = Encoded(u"JPEG");
  const size_t scan = whole.find("\xff\xda");
  ASSERT_NE(scan, std::string::npos);
  // The cut leaves the headers whole and some real scan data in front of the end marker.
  const std::string cut = whole.substr(0, scan + (whole.size() - scan) / 2) + "\xff\xd9";
  CImage image;
  EXPECT_EQ(DecodeBytes(cut, image), kResultInvalidFile);
  CImage8 grey;
  EXPECT_EQ(DecodeBytes(cut, grey), kResultInvalidFile);
}

TEST_F(CodecTest, SidesThatTheDataCannotFillAreInvalid) {
  // 1000 by 1000 pixels of 24 bits need 3 MB; the file has none of them.
  CImage image;
  EXPECT_EQ(DecodeBytes(BmpHeader(1000, 1000, 24, 0, 54), image), kResultInvalidFile);
  // A width of 0 shows that the picture was refused before the image was given its size.
  EXPECT_EQ(image.GetWidth(), 0);
  // A palette of more than 256 entries.
  std::string bmp = BmpHeader(2, 2, 8, 0, 2000);
  // Byte 46 holds the number of palette colours used. The 2000 bytes added below are more than a 2
  // by 2 picture needs, so missing data is not the reason for refusal.
  bmp.replace(46, 4, Little32(300));
  EXPECT_EQ(DecodeBytes(bmp + std::string(2000, '\0'), image), kResultInvalidFile);
  // 30000 by 30000 pixels of 32 bits from 100 bytes of compressed data: more than deflate can give.
  const std::string png = PngHeader(30000, 30000) + PngChunk("IDAT", std::string(100, '\0')) + PngChunk("IEND", "");
  CImage huge;
  EXPECT_EQ(DecodeBytes(png, huge), kResultInvalidFile);
  EXPECT_EQ(huge.GetWidth(), 0);
}

TEST_F(CodecTest, RunLengthBitmapsStayInsideTheImage) {
  // Deltas and runs that aim outside the 4 by 2 image, an absolute run cut short, no end marker.
  const std::string runs[] = {
      std::string("\x02\x01\x00\x02\xff\xff\xff\x01\x00\x00\x00\x01", 12),
      std::string("\x00\x05\x01\x02", 4),
      std::string("\x04\x01\x00\x00\x04\x02", 6),
  };
  const gResult expected[] = {kResultSuccess, kResultInvalidFile, kResultInvalidFile};
  for (int i = 0; i < 3; ++i) {
    CImage image;
    const std::string bmp = BmpHeader(4, 2, 8, 1, 0) + runs[i];
    EXPECT_EQ(DecodeBytes(bmp, image), expected[i]) << i;
  }
  CImage image;
  ASSERT_EQ(DecodeBytes(BmpHeader(4, 2, 8, 1, 0) + runs[0], image), kResultSuccess);
  // Two pixels of entry 1 on the bottom row; the rest was skipped and stays transparent.
  EXPECT_EQ(imtest::Get(image, 0, 1), 0xFF010101u);
  EXPECT_EQ(imtest::Get(image, 1, 1), 0xFF010101u);
  EXPECT_EQ(imtest::Get(image, 2, 1), 0u);
  EXPECT_EQ(imtest::Get(image, 0, 0), 0u);
}

TEST_F(CodecTest, ACorruptedChecksumIsAnInvalidPng) {
  std::string png = Encoded(u"PNG");
  // The data starts four bytes after the type's first letter, so this changes its seventh byte and
  // leaves the stored checksum as it was.
  png[png.find("IDAT") + 10] ^= 0x55;
  CImage image;
  EXPECT_EQ(DecodeBytes(png, image), kResultInvalidFile);
}

}  // namespace
