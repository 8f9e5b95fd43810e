// gCMemFile: growth of its own or a borrowed block, and its terminator-based text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "failing_alloc_hooks.h"
#include "foundation/files/mem_file.h"
#include "foundation/wide_string.h"
#include "support/test_host.h"

namespace {

// Takes the length from the file's size, so zero bytes inside the data are kept and the spare room
// of the block is left out.
std::string Contents(gCMemFile& memory) {
  return std::string(reinterpret_cast<const char*>(memory.GetData()), static_cast<size_t>(memory.GetSize()));
}

// Size and room are separate things: the file holds no data, yet its block already has 2048 bytes.
// Reading is judged by the size, so the first read fails.
TEST(MemFile, ANewFileIsEmpty) {
  gCMemFile memory;
  EXPECT_EQ(memory.GetKind(), gCStream::kKindOwnedMemory);
  EXPECT_EQ(memory.GetSize(), 0);
  EXPECT_EQ(memory.IsAtEnd(), 1);
  int32_t value = 0;
  EXPECT_EQ(memory.ReadInt(value), kResultReadWrite);
  EXPECT_EQ(memory.GetBlock()->GetCount(), 2048);
}

TEST(MemFile, GrowthStepsBeyondWhatIsNeeded) {
  gCMemFile memory;
  const std::string bytes(3000, 'x');
  ASSERT_EQ(memory.WriteData(bytes.data(), 3000), kResultSuccess);
  EXPECT_EQ(memory.GetSize(), 3000);
  // The block grows to what is needed plus 2048, here 3000 + 2048, and the spare bytes are zero.
  EXPECT_EQ(memory.GetBlock()->GetCount(), 5048);
  EXPECT_EQ(memory.GetBlock()->GetData()[5047], 0);

  gCMemFile empty;
  // Seeking past the end is allowed and makes the file longer, so the position stays within the
  // data. A negative position or growth is refused.
  ASSERT_EQ(empty.Seek(100), kResultSuccess);
  EXPECT_EQ(empty.GetSize(), 100);
  EXPECT_EQ(empty.GetPosition(), 100);
  EXPECT_EQ(empty.Seek(-1), kResultBadParameter);
  EXPECT_EQ(empty.GrowBy(-5), kResultBadParameter);
}

TEST(MemFile, ABorrowedBlockGrowsInPlace) {
  // The file takes the block's 100 bytes as its data. Writing 50 bytes from position 90 needs 140,
  // so the caller's own block is resized to 140 + 2048 = 2188.
  CMemBlock block(100, 1);
  {
    gCMemFile memory(&block);
    EXPECT_EQ(memory.GetKind(), gCStream::kKindBorrowedMemory);
    EXPECT_EQ(memory.GetSize(), 100);
    ASSERT_EQ(memory.Seek(90), kResultSuccess);
    const std::string bytes(50, 'b');
    ASSERT_EQ(memory.WriteData(bytes.data(), 50), kResultSuccess);
    EXPECT_EQ(memory.GetSize(), 140);
  }
  EXPECT_EQ(block.GetCount(), 2188);  // still there after the memory file went
  EXPECT_EQ(block[139], 'b');
}

// The write needs 4003 bytes and the block has 2048, so it has to grow. The room must be found
// before the size or position changes, or a failed write would leave a file that claims data it
// lacks.
TEST(MemFile, GrowthFailureChangesNothing) {
  gCMemFile memory;
  ASSERT_EQ(memory.WriteData("abc", 3), kResultSuccess);
  const std::string big(4000, 'x');
  {
    // Allocation fails only inside this scope; the checks after it run normally.
    FailingAllocHooks fail;
    EXPECT_EQ(memory.WriteData(big.data(), 4000), kResultOutOfMemory);
  }
  EXPECT_EQ(memory.GetSize(), 3);
  EXPECT_EQ(memory.GetPosition(), 3);
  EXPECT_EQ(Contents(memory), "abc");
}

TEST(MemFile, WithoutABlockEverythingAnswers17) {
  gCMemFile memory(nullptr);
  int32_t value = 0;
  gCString text;
  EXPECT_EQ(memory.ReadInt(value), kResultInvalidFile);
  EXPECT_EQ(memory.WriteInt(1), kResultInvalidFile);
  EXPECT_EQ(memory.ReadWideLine(text), kResultInvalidFile);
  EXPECT_EQ(memory.WriteWideText(gCString(u"a"), 0), kResultInvalidFile);
  EXPECT_EQ(memory.Rewind(), kResultInvalidFile);
  EXPECT_EQ(memory.Reset(), kResultInvalidFile);
  // Seek and GrowBy report the absent block as a bad parameter, unlike the calls above, so a
  // caller cannot look for a single result code.
  EXPECT_EQ(memory.Seek(0), kResultBadParameter);
  EXPECT_EQ(memory.GrowBy(1), kResultBadParameter);
  EXPECT_EQ(memory.IsAtEnd(), 1);
}

TEST(MemFile, ResetStartsOver) {
  gCMemFile memory;
  const std::string bytes(5000, 'x');
  ASSERT_EQ(memory.WriteData(bytes.data(), 5000), kResultSuccess);
  ASSERT_EQ(memory.Reset(), kResultSuccess);
  EXPECT_EQ(memory.GetSize(), 0);
  EXPECT_EQ(memory.GetPosition(), 0);
  // Reset also gives back the grown block: it held 5000 + 2048 bytes and returns to the starting
  // 2048.
  EXPECT_EQ(memory.GetBlock()->GetCount(), 2048);
}

// A wide text is stored with a two-byte zero after it, and a second argument of 1 puts CR LF
// before that zero. The reader stops at the zero and not at the line break, which is how "c\nd"
// comes back whole. The first text takes five units, so the next one starts at byte 10.
TEST(MemFile, WideLinesEndAtTheirTerminator) {
  gCMemFile memory;
  ASSERT_EQ(memory.WriteWideText(gCString(u"ab"), 1), kResultSuccess);
  ASSERT_EQ(memory.WriteWideText(gCString(u"c\nd"), 0), kResultSuccess);
  EXPECT_EQ(Contents(memory), std::string("a\0b\0\r\0\n\0\0\0c\0\n\0d\0\0\0", 18));
  ASSERT_EQ(memory.Rewind(), kResultSuccess);
  gCString line;
  ASSERT_EQ(memory.ReadWideLine(line), kResultSuccess);
  EXPECT_EQ(std::u16string(line.GetText()), u"ab\r\n");
  EXPECT_EQ(memory.GetPosition(), 10);
  ASSERT_EQ(memory.ReadWideLine(line), kResultSuccess);
  EXPECT_EQ(std::u16string(line.GetText()), u"c\nd");
  EXPECT_EQ(memory.ReadWideLine(line), kResultReadWrite);
}

TEST(MemFile, LongLinesRoundTripInBothTextModes) {
  // This letter is one unit in wide text but two bytes in UTF-8, so the two modes give different
  // sizes. The length also takes the text past the first 2048 bytes.
  const std::u16string line(3000, u'\u00e9');
  for (int32_t ascii : {0, 1}) {
    gCMemFile memory;
    memory.SetAsciiMode(ascii);
    ASSERT_EQ(memory.WriteWideText(gCString(line.c_str()), 1), kResultSuccess);
    ASSERT_EQ(memory.WriteWideText(gCString(u"tail"), 0), kResultSuccess);
    // The 3 stands for CR, LF and the zero, the 5 for "tail" and its zero. In 8-bit mode that
    // makes 6008 bytes, in wide mode 6016.
    EXPECT_EQ(memory.GetSize(), ascii ? 6000 + 3 + 5 : 2 * (3000 + 3 + 5));
    ASSERT_EQ(memory.Rewind(), kResultSuccess);
    gCString text;
    ASSERT_EQ(memory.ReadWideLine(text), kResultSuccess);
    EXPECT_EQ(std::u16string(text.GetText()), line + u"\r\n") << ascii;
    ASSERT_EQ(memory.ReadWideLine(text), kResultSuccess);
    EXPECT_EQ(std::u16string(text.GetText()), u"tail");
    EXPECT_EQ(memory.ReadWideLine(text), kResultReadWrite);
  }
}

// The block beyond the data was never written: a text without a terminator ends with the data.
TEST(MemFile, TextReadersStopAtTheEndOfTheData) {
  CMemBlock block(8, 0);
  std::memcpy(block.GetData(), "a\0b\0c\0d\0", 8);
  gCMemFile memory(&block);
  // The block is enlarged after the file was made, so the file still counts 8 bytes as its data.
  // The bytes of 'x' beyond them would turn up in the text if a reader went by the block's size.
  ASSERT_EQ(block.Resize(16, 0), 1);
  std::memset(block.GetData() + 8, 'x', 8);
  gCString line;
  ASSERT_EQ(memory.ReadWideLine(line), kResultSuccess);
  EXPECT_EQ(std::u16string(line.GetText()), u"abcd");
  EXPECT_EQ(memory.IsAtEnd(), 1);
  EXPECT_EQ(memory.ReadWideLine(line), kResultReadWrite);

  ASSERT_EQ(memory.Rewind(), kResultSuccess);
  // In 8-bit mode the same bytes read differently: the zero after 'a' is now a full terminator, so
  // the text is one letter and the position moves to 2.
  memory.SetAsciiMode(1);
  ASSERT_EQ(memory.ReadTextLine(line), kResultSuccess);
  EXPECT_EQ(std::u16string(line.GetText()), u"a");
  EXPECT_EQ(memory.GetPosition(), 2);
}

TEST(MemFile, EightBitTextComesBackWithItsLineBreaks) {
  gCMemFile memory;
  ASSERT_EQ(memory.WriteData("a\r\nb", 4), kResultSuccess);
  ASSERT_EQ(memory.Rewind(), kResultSuccess);
  gCString text;
  // There is no terminator in the data, so the text runs to the end and the CR LF inside it is
  // kept.
  ASSERT_EQ(memory.ReadTextLine(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"a\r\nb");
  EXPECT_EQ(memory.IsAtEnd(), 1);

  // Empties the file, so that the bytes compared below come from the two writes that follow.
  memory.Reset();
  memory.SetAsciiMode(1);
  ASSERT_EQ(memory.WriteWideText(gCString(u"\u00e9t\u00e9"), 1), kResultSuccess);
  ASSERT_EQ(memory.WriteText(gCString(u"two"), 0), kResultSuccess);
  // In 8-bit mode the wide writer stores UTF-8 with a one-byte zero, the same form that WriteText
  // uses. That makes 8 bytes for the first text and 4 for the second.
  EXPECT_EQ(Contents(memory), std::string("\xC3\xA9t\xC3\xA9\r\n\0two\0", 12));
  ASSERT_EQ(memory.Rewind(), kResultSuccess);
  ASSERT_EQ(memory.ReadWideLine(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"\u00e9t\u00e9\r\n");
  ASSERT_EQ(memory.ReadWideLine(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"two");
  EXPECT_EQ(memory.ReadWideLine(text), kResultReadWrite);
}

// The mark FE FF is consumed and does not show up in the text. The swap it switches on lasts
// beyond that call, otherwise the second read would not give "j". Unlike ReadWideLine, this reader
// ends at the CR and drops it.
TEST(MemFile, WideTextSwapsAfterABigEndianMark) {
  gCMemFile memory;
  ASSERT_EQ(memory.WriteData("\xFE\xFF\0h\0i\0\r\0j", 10), kResultSuccess);
  ASSERT_EQ(memory.Rewind(), kResultSuccess);
  gCString text;
  ASSERT_EQ(memory.ReadWideText(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"hi");
  EXPECT_EQ(memory.IsByteSwapped(), 1);
  ASSERT_EQ(memory.ReadWideText(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"j");
  EXPECT_EQ(memory.IsAtEnd(), 1);
}

}  // namespace
