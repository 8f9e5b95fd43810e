// What every stream does alike: typed little-endian values, exact reads, text writes. Each test
// runs over a file on disk and over a memory file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/mem_file.h"
#include "foundation/wide_string.h"
#include "support/test_host.h"
#include "temp_folder.h"

namespace {

// Runs the tests over a real file, through the same three calls that MemoryStreams offers:
// ForWriting first, then ForReading or Bytes. Each switch closes the file, so a stream pointer
// obtained earlier should not be used for further reads or writes after Bytes.
class FileStreams {
 public:
  gCStream* ForWriting() {
    EXPECT_EQ(file_.Open(&ref_, gCFile::kAccessWrite), kResultSuccess);
    return &file_;
  }
  gCStream* ForReading() {
    // The file was opened for writing only, so it is closed and opened again for reading, which
    // also puts the position back at the start.
    EXPECT_EQ(file_.Close(), kResultSuccess);
    EXPECT_EQ(file_.Open(&ref_, gCFile::kAccessRead), kResultSuccess);
    return &file_;
  }
  std::string Bytes() {
    // Closed first, because the bytes are read back through a separate stream that sees only what
    // has reached the disk.
    file_.Close();
    return folder_.ReadFile("data.bin");
  }

 private:
  // The order of these members matters: ref_ is built from folder_, and on destruction file_ goes
  // first, before the folder is removed from under it.
  TempFolder folder_;
  gCFRef ref_{folder_.Path("data.bin")};
  gCFile file_;
};

// One memory file serves both writing and reading, so the pointers from ForWriting and ForReading
// are the same object and only the position changes between them.
class MemoryStreams {
 public:
  gCStream* ForWriting() { return &memory_; }
  gCStream* ForReading() {
    EXPECT_EQ(memory_.Rewind(), kResultSuccess);
    return &memory_;
  }
  std::string Bytes() {
    return std::string(reinterpret_cast<const char*>(memory_.GetData()), static_cast<size_t>(memory_.GetSize()));
  }

 private:
  gCMemFile memory_;
};

// Streams must be default-constructible and offer ForWriting, ForReading and Bytes. The tests
// reach the member as this->streams_ because the base class depends on a template parameter.
template <class Streams>
class StreamTest : public lmtest::HeadlessTest {
 protected:
  Streams streams_;
};

using StreamKinds = testing::Types<FileStreams, MemoryStreams>;
TYPED_TEST_SUITE(StreamTest, StreamKinds);

// Each byte becomes two digits and a space, so 02 AB gives "02 AB " with a trailing space that
// expected texts must include.
std::string Hex(const std::string& bytes) {
  std::string out;
  char piece[4];
  // Unsigned, because a negative char would be widened with its sign and 0xFE would print as
  // FFFFFFFE, too long for the buffer.
  for (unsigned char c : bytes) {
    std::snprintf(piece, sizeof(piece), "%02X ", c);
    out += piece;
  }
  return out;
}

// The values are chosen so that a wrong byte order, width or sign shows: 258 is 0x00000102 and
// must be stored as 02 01 00 00.
TYPED_TEST(StreamTest, TypedValuesRoundTripLittleEndian) {
  gCStream* out = this->streams_.ForWriting();
  ASSERT_EQ(out->WriteInt(258), kResultSuccess);
  ASSERT_EQ(out->WriteChar(-2), kResultSuccess);
  ASSERT_EQ(out->WriteShort(-3), kResultSuccess);
  ASSERT_EQ(out->WriteInt64(0x0102030405060708), kResultSuccess);
  ASSERT_EQ(out->WriteUChar(0xAB), kResultSuccess);
  // The same value as a byte-order mark, written here as plain data: it must come back unchanged
  // and must not swap the values after it.
  ASSERT_EQ(out->WriteUShort(0xFEFF), kResultSuccess);
  ASSERT_EQ(out->WriteUInt(0xFF003002u), kResultSuccess);
  ASSERT_EQ(out->WriteUInt64(0xFFFFFFFFFFFFFFFEull), kResultSuccess);
  ASSERT_EQ(out->WriteFloat(1.0f), kResultSuccess);
  ASSERT_EQ(out->WriteDouble(-2.5), kResultSuccess);
  ASSERT_EQ(out->WriteBool(1), kResultSuccess);
  ASSERT_EQ(out->WriteBOM(), kResultSuccess);

  gCStream* in = this->streams_.ForReading();
  int32_t i = 0, b = 0;
  int8_t c = 0;
  int16_t s = 0;
  int64_t l = 0;
  uint8_t uc = 0;
  uint16_t us = 0, bom = 0;
  uint32_t ui = 0;
  uint64_t ul = 0;
  float f = 0;
  double d = 0;
  EXPECT_EQ(in->ReadInt(i), kResultSuccess);
  EXPECT_EQ(in->ReadChar(c), kResultSuccess);
  EXPECT_EQ(in->ReadShort(s), kResultSuccess);
  EXPECT_EQ(in->ReadInt64(l), kResultSuccess);
  EXPECT_EQ(in->ReadUChar(uc), kResultSuccess);
  EXPECT_EQ(in->ReadUShort(us), kResultSuccess);
  EXPECT_EQ(in->ReadUInt(ui), kResultSuccess);
  EXPECT_EQ(in->ReadUInt64(ul), kResultSuccess);
  EXPECT_EQ(in->ReadFloat(f), kResultSuccess);
  EXPECT_EQ(in->ReadDouble(d), kResultSuccess);
  // A bool is read into an int32_t and takes four bytes in the stream, 01 00 00 00.
  EXPECT_EQ(in->ReadBool(b), kResultSuccess);
  EXPECT_EQ(in->ReadUShort(bom), kResultSuccess);
  EXPECT_EQ(in->IsAtEnd(), 1);
  EXPECT_EQ(i, 258);
  EXPECT_EQ(c, -2);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(l, 0x0102030405060708);
  EXPECT_EQ(uc, 0xAB);
  EXPECT_EQ(us, 0xFEFF);
  EXPECT_EQ(ui, 0xFF003002u);
  EXPECT_EQ(ul, 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(d, -2.5);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(bom, 0xFEFF);

  // The round trip alone would pass if writer and reader shared a wrong byte order, so the raw
  // bytes are compared too. For example, -3 is FD FF and -2.5 is 00 00 00 00 00 00 04 C0.
  EXPECT_EQ(Hex(this->streams_.Bytes()),
            "02 01 00 00 FE FD FF 08 07 06 05 04 03 02 01 AB FF FE 02 30 00 FF FE FF FF FF FF FF FF FF "
            "00 00 80 3F 00 00 00 00 00 00 04 C0 01 00 00 00 FF FE ");
}

TYPED_TEST(StreamTest, TypedReadPastTheEndAnswers16AndConsumesNothing) {
  gCStream* out = this->streams_.ForWriting();
  ASSERT_EQ(out->WriteShort(0x0201), kResultSuccess);
  gCStream* in = this->streams_.ForReading();
  int32_t i = 77;
  int64_t l = 77;
  // Only two bytes are there, so the four-byte and eight-byte reads both fail. They must leave the
  // variable at 77 and the position at 0, or the ReadShort below would not get its two bytes.
  EXPECT_EQ(in->ReadInt(i), kResultReadWrite);
  EXPECT_EQ(in->ReadInt64(l), kResultReadWrite);
  EXPECT_EQ(i, 77);
  EXPECT_EQ(in->GetPosition(), 0);
  int16_t s = 0;
  EXPECT_EQ(in->ReadShort(s), kResultSuccess);
  EXPECT_EQ(s, 0x0201);
  uint8_t c = 0;
  EXPECT_EQ(in->ReadUChar(c), kResultReadWrite);
}

// Reaching the end is no error by itself: the read that takes the last four bytes succeeds, and
// only the next one fails.
TYPED_TEST(StreamTest, ReadingExactlyWhatRemainsSucceedsThenAnswers16) {
  gCStream* out = this->streams_.ForWriting();
  ASSERT_EQ(out->WriteInt(1), kResultSuccess);
  gCStream* in = this->streams_.ForReading();
  int32_t value = 0;
  EXPECT_EQ(in->ReadInt(value), kResultSuccess);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(in->ReadInt(value), kResultReadWrite);
}

TYPED_TEST(StreamTest, ReadDataNeedsAllItsBytes) {
  gCStream* out = this->streams_.ForWriting();
  ASSERT_EQ(out->WriteData("abc", 3), kResultSuccess);
  gCStream* in = this->streams_.ForReading();
  char buffer[8] = {};
  // Eight bytes are asked for and three remain, so the read fails as a whole instead of delivering
  // a part, and the position stays at 0.
  EXPECT_EQ(in->ReadData(buffer, 8), kResultReadWrite);
  EXPECT_EQ(in->GetPosition(), 0);
  // A negative count is reported as a bad parameter, unlike a read that merely runs short.
  EXPECT_EQ(in->ReadData(buffer, -1), kResultBadParameter);
  EXPECT_EQ(in->ReadData(buffer, 3), kResultSuccess);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(in->ReadData(buffer, 1), kResultReadWrite);
}

TYPED_TEST(StreamTest, SeekAndPositionsAgree) {
  gCStream* out = this->streams_.ForWriting();
  // Each digit equals its own offset, so the byte read after Seek(6) must be '6'.
  ASSERT_EQ(out->WriteData("0123456789", 10), kResultSuccess);
  gCStream* in = this->streams_.ForReading();
  EXPECT_EQ(in->GetLength(), 10);
  ASSERT_EQ(in->Seek(6), kResultSuccess);
  int32_t position32 = 0;
  int64_t position64 = 0;
  EXPECT_EQ(in->GetPosition32(position32), kResultSuccess);
  EXPECT_EQ(in->GetPosition64(position64), kResultSuccess);
  EXPECT_EQ(position32, 6);
  EXPECT_EQ(position64, 6);
  uint8_t c = 0;
  EXPECT_EQ(in->ReadUChar(c), kResultSuccess);
  EXPECT_EQ(c, '6');
  EXPECT_EQ(in->SeekToEnd(), kResultSuccess);
  EXPECT_EQ(in->IsAtEnd(), 1);
  EXPECT_EQ(in->Rewind(), kResultSuccess);
  EXPECT_EQ(in->IsAtEnd(), 0);
  // Both kinds refuse a negative position, but with different codes.
  EXPECT_EQ(in->Seek(-1), in->GetKind() == gCStream::kKindFile ? kResultReadWrite : kResultBadParameter);
}

// A text longer than the 8-bit conversion buffer, with characters of several UTF-8 sizes.
TYPED_TEST(StreamTest, LongEightBitTextIsWrittenWhole) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"a\u00e9\u20ac";
  gCStream* out = this->streams_.ForWriting();
  ASSERT_EQ(out->WriteText(gCString(text.c_str()), 1), kResultSuccess);
  // The three characters take 1, 2 and 3 bytes in UTF-8, so the text is 12,000 bytes, followed by
  // the line end that the second argument 1 asks for.
  std::string expected;
  for (int i = 0; i < 2000; ++i) expected += "a\xC3\xA9\xE2\x82\xAC";
  expected += "\r\n";
  if (out->WritesTextTerminator()) expected += '\0';
  EXPECT_EQ(this->streams_.Bytes(), expected);
}

TYPED_TEST(StreamTest, WideTextBytesInBothModes) {
  gCStream* out = this->streams_.ForWriting();
  ASSERT_EQ(out->WriteWideText(gCString(u"ab"), 1), kResultSuccess);
  // From here on the same call writes one byte per character instead of two.
  out->SetAsciiMode(1);
  ASSERT_EQ(out->WriteWideText(gCString(u"ab"), 1), kResultSuccess);
  ASSERT_EQ(out->WriteWideText(gCString(u""), 0), kResultSuccess);
  // The lengths are given explicitly because the literals contain zero bytes, at which a plain C
  // string would end. The empty text without a line end adds nothing here.
  const std::string file_bytes = std::string("a\0b\0\r\0\n\0", 8) + "ab\r\n";
  // Memory files end every text with a terminator, the empty one too.
  const std::string memory_bytes = std::string("a\0b\0\r\0\n\0\0\0", 10) + std::string("ab\r\n\0\0", 6);
  EXPECT_EQ(Hex(this->streams_.Bytes()), Hex(out->WritesTextTerminator() ? memory_bytes : file_bytes));
}

}  // namespace
