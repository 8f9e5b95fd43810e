// The image chunk: its length is back-patched to the picture's bytes, and the reader decodes the
// payload without running on into the next chunk.

#include "foundation/chunk_reader.h"
#include "imaging/codec_test_support.h"
#include "imaging/image_chunk.h"

namespace {

using codectest::CodecTest;

TEST_F(CodecTest, ImageChunkLengthIsPatchedAndTheStreamStandsAfterThePicture) {
  CImage image(12, 7);
  codectest::PaintPicture(image, true);
  gCMemFile file;
  ASSERT_EQ(WriteChunkImage(&file, FourCharCode("imag"), &image, gCString(u"PNG")), kResultSuccess);
  const int64_t end = file.GetPosition();
  // A second chunk follows directly, so a decoder that reads past the picture would spoil the next
  // header.
  ASSERT_EQ(WriteChunkInt(&file, 0xFF003002, 5), kResultSuccess);
  const std::string bytes = codectest::BytesOf(file);
  // The tag is stored low byte first, which reverses its letters. The 8-byte length follows at
  // offset 4 and the picture at offset 12; the length does not count the header.
  EXPECT_EQ(bytes.substr(0, 4), "gami");
  int64_t length = 0;
  std::memcpy(&length, bytes.data() + 4, 8);
  EXPECT_EQ(length, end - kChunkHeaderSize);
  EXPECT_EQ(bytes.substr(12, 4), "\x89PNG");

  ASSERT_EQ(file.Rewind(), kResultSuccess);
  CChunkReader reader(&file);
  CChunkHeader header;
  ASSERT_EQ(reader.Next(header), kResultSuccess);
  CImage back;
  ASSERT_EQ(ReadChunkImage(&file, header, &back), kResultSuccess);
  EXPECT_TRUE(codectest::SamePixels(image, back));
  // Next continues from the stream's position, so the picture reader must leave it exactly at the
  // end of the payload.
  EXPECT_EQ(file.GetPosition(), end);
  ASSERT_EQ(reader.Next(header), kResultSuccess);
  EXPECT_EQ(header.tag, 0xFF003002u);
}

TEST_F(CodecTest, ImageChunkFailuresLeaveTheLengthZero) {
  CImage image(4, 4);
  gCMemFile file;
  EXPECT_EQ(WriteChunkImage(&file, FourCharCode("imag"), &image, gCString(u"WAV")), kResultBadParameter);
  // The header is already in the file when the type is refused, and its length keeps the zero it
  // was first written with.
  EXPECT_EQ(file.GetSize(), kChunkHeaderSize);
  EXPECT_EQ(codectest::BytesOf(file).substr(4), std::string(8, '\0'));
  EXPECT_EQ(WriteChunkImage(nullptr, 1, &image, gCString(u"PNG")), kResultBadParameter);
}

TEST_F(CodecTest, ImageChunkReaderRefusesLengthsBeyondTheDataAndStopsAtItsEnd) {
  CImage image(6, 6);
  codectest::PaintPicture(image, false);
  gCMemFile file;
  ASSERT_EQ(WriteChunkImage(&file, FourCharCode("imag"), &image, gCString(u"BMP")), kResultSuccess);
  CImage back;
  // The whole file size is one header more than the bytes left after the seek, so this length runs
  // past the data.
  CChunkHeader header{FourCharCode("imag"), file.GetSize()};
  ASSERT_EQ(file.Seek(kChunkHeaderSize), kResultSuccess);
  EXPECT_EQ(ReadChunkImage(&file, header, &back), kResultInvalidFile);
  // A length that cuts the picture short: the decoder sees only the payload.
  header.length = 40;
  ASSERT_EQ(file.Seek(kChunkHeaderSize), kResultSuccess);
  EXPECT_EQ(ReadChunkImage(&file, header, &back), kResultInvalidFile);
  // Even a failed decode leaves the stream at the end of the stated payload.
  EXPECT_EQ(file.GetPosition(), kChunkHeaderSize + 40);
}

}  // namespace
