// gCFile: opening, the text-line readers over files written by other programs, and replacing a
// file without losing it on failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/wide_string.h"
#include "support/test_host.h"
#include "temp_folder.h"

namespace {

class FileTest : public lmtest::HeadlessTest {
 protected:
  // Opens `bytes` written to a file for reading.
  gCFile& OpenWith(const std::string& bytes) {
    // The same name is written anew and the same gCFile reopened each time. References returned
    // earlier therefore refer to the same object and show the latest file.
    folder_.WriteFile("in.txt", bytes);
    ref_ = gCFRef(folder_.Path("in.txt"));
    // An expectation, because a fatal assertion can't be used in a function that returns a value.
    EXPECT_EQ(file_.Open(&ref_, gCFile::kAccessRead), kResultSuccess);
    return file_;
  }
  // Every UTF-16 line until the reader answers 16.
  std::u16string WideLines(gCFile& file) {
    std::u16string all;
    gCString line;
    // The bound of 100 keeps a reader that fails to reach its end from looping forever. The bar
    // marks where each line stopped, so an empty line and a missing line end both show.
    for (int i = 0; i < 100 && file.ReadWideLine(line) == kResultSuccess; ++i) all += std::u16string(line.GetText()) + u"|";
    return all;
  }

  TempFolder folder_;
  gCFRef ref_;
  gCFile file_;
};

// Writes the low byte first by shifting, whatever the byte order of the machine: é (00E9) becomes
// E9 00. Utf16Be gives 00 E9.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string Utf16Be(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

TEST_F(FileTest, OpenFailures) {
  const gCFRef missing(folder_.Path("missing"));
  EXPECT_EQ(file_.Open(&missing, gCFile::kAccessRead), kResultFileOpen);
  EXPECT_EQ(file_.Open(nullptr, gCFile::kAccessRead), kResultBadParameter);
  const gCFRef unset;
  EXPECT_EQ(file_.Open(&unset, gCFile::kAccessRead), kResultBadParameter);
  // Failures that can happen in normal use, and the null and unset references too, are reported by
  // the result alone. The unknown access value below also raises a message.
  EXPECT_TRUE(headless().message_boxes().empty());

  EXPECT_EQ(file_.Open(&missing, 7), kResultBadParameter);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text,
            u"Bad parameter has been passed.\nUnknown Access state passed to gCFile.");

  // A folder is no file, whatever the access.
  const gCFRef folder(folder_.Path());
  // The loop covers all four access values, because opening a folder fails at different points for
  // reading and for writing, and the result has to be the same.
  for (int32_t access : {0, 1, 2, 3}) EXPECT_EQ(file_.Open(&folder, access), kResultFileOpen) << access;
  EXPECT_FALSE(file_.IsOpen());
}

TEST_F(FileTest, AFifoOpensForReadingWithoutWaitingForAWriter) {
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a blocking open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(folder_.Native("fifo").c_str(), 0600), 0);
  const gCFRef fifo(folder_.Path("fifo"));
  ASSERT_EQ(file_.Open(&fifo, gCFile::kAccessRead), kResultSuccess);
  gCString line;
  EXPECT_EQ(file_.IsAtEnd(), 1);
  EXPECT_EQ(file_.ReadWideLine(line), kResultReadWrite);
}

TEST_F(FileTest, OpenOrCreateMakesAMissingFileForUpdate) {
  const gCFRef path(folder_.Path("new.bin"));
  // Update access alone needs an existing file; this failed call must not create it, or the next
  // one would prove nothing.
  EXPECT_EQ(file_.Open(&path, gCFile::kAccessUpdate), kResultFileOpen);
  ASSERT_EQ(file_.OpenOrCreate(&path, gCFile::kAccessUpdate), kResultSuccess);
  EXPECT_EQ(file_.WriteInt(7), kResultSuccess);
  EXPECT_EQ(file_.Rewind(), kResultSuccess);
  int32_t value = 0;
  EXPECT_EQ(file_.ReadInt(value), kResultSuccess);
  EXPECT_EQ(value, 7);
  // Writing after reading without a seek between works too.
  EXPECT_EQ(file_.WriteInt(8), kResultSuccess);
  EXPECT_EQ(file_.Close(), kResultSuccess);
  // Two four-byte integers, low byte first. The length 8 is given because the text holds zero
  // bytes and would otherwise end after the first 7.
  EXPECT_EQ(folder_.ReadFile("new.bin"), std::string("\x07\0\0\0\x08\0\0\0", 8));
}

TEST_F(FileTest, AppendAccessAddsAtTheEnd) {
  folder_.WriteFile("log", "ab");
  const gCFRef path(folder_.Path("log"));
  ASSERT_EQ(file_.Open(&path, gCFile::kAccessAppend), kResultSuccess);
  // Nothing is positioned first: append access itself puts the bytes behind the "ab" already
  // there.
  EXPECT_EQ(file_.WriteData("cd", 2), kResultSuccess);
  EXPECT_EQ(file_.Close(), kResultSuccess);
  EXPECT_EQ(folder_.ReadFile("log"), "abcd");
}

TEST_F(FileTest, ClosedFileAnswers17) {
  int32_t value = 0;
  gCString text;
  EXPECT_EQ(file_.ReadInt(value), kResultInvalidFile);
  EXPECT_EQ(file_.WriteInt(1), kResultInvalidFile);
  EXPECT_EQ(file_.ReadWideLine(text), kResultInvalidFile);
  EXPECT_EQ(file_.WriteWideText(gCString(u"x"), 1), kResultInvalidFile);
  EXPECT_EQ(file_.Seek(0), kResultInvalidFile);
  // A closed file counts as being at its end, so a loop that runs until the end stops at once.
  // Length and position answer -1, which no open file can have, and closing again is harmless.
  EXPECT_EQ(file_.IsAtEnd(), 1);
  EXPECT_EQ(file_.GetLength(), -1);
  EXPECT_EQ(file_.GetPosition(), -1);
  EXPECT_EQ(file_.Close(), kResultSuccess);
}

TEST_F(FileTest, WideLinesWithByteOrderMarks) {
  const std::u16string text = u"abc\r\ndef\r\n";
  // The mark settles the byte order and is not handed out as text: the first line starts with "a".
  gCFile& little = OpenWith("\xFF\xFE" + Utf16Le(text));
  EXPECT_EQ(WideLines(little), u"abc\n|def\n|");
  EXPECT_EQ(little.IsByteSwapped(), 0);

  gCFile& big = OpenWith("\xFE\xFF" + Utf16Be(text));
  gCString line;
  ASSERT_EQ(big.ReadWideLine(line), kResultSuccess);
  // This is the same object as `little`, so the flag follows the file now open. It is checked
  // after the first read, which has consumed the mark.
  EXPECT_EQ(big.IsByteSwapped(), 1);
  EXPECT_EQ(std::u16string(line.GetText()), u"abc\n");
  ASSERT_EQ(big.ReadWideLine(line), kResultSuccess);
  EXPECT_EQ(std::u16string(line.GetText()), u"def\n");
  EXPECT_EQ(big.ReadWideLine(line), kResultReadWrite);
}

TEST_F(FileTest, EveryLineEndGivesOneLineFeed) {
  struct Case {
    std::u16string data;
    std::u16string lines;
  };
  // Two different end characters in a row are one line end, in either order; the same one twice is
  // two. So "a\r\r\nb" is CR, then CR LF, which gives an empty line in between. Text at the end
  // without a line end comes back without a line feed.
  const Case cases[] = {
      {u"a\nb\n", u"a\n|b\n|"},
      {u"a\rb\r", u"a\n|b\n|"},
      {u"a\r\nb", u"a\n|b|"},
      {u"a\n\rb", u"a\n|b|"},
      {u"a\n\nb", u"a\n|\n|b|"},
      {u"a\r\r\nb", u"a\n|\n|b|"},
      {std::u16string(u"a\0b", 3), u"a|b|"},  // a 0 unit ends a line and is dropped
      {u"last", u"last|"},
  };
  for (const auto& c : cases) EXPECT_EQ(WideLines(OpenWith(Utf16Le(c.data))), c.lines) << Utf8(gCString(c.data.c_str()));
}

// Lines far longer than a read block come back whole, also across a block's edge.
TEST_F(FileTest, LongLinesComeBackWhole) {
  std::u16string long_line(3000, u'x');
  // One differing character inside the line makes a lost, repeated or shifted unit visible, which
  // a row of equal ones could hide.
  long_line[2047] = u'y';
  gCFile& wide = OpenWith(Utf16Le(long_line + u"\r\nz"));
  EXPECT_EQ(WideLines(wide), long_line + u"\n|z|");

  // A line end split over two blocks still counts as one.
  std::string bytes(1023, 'q');
  bytes += "\r\nnext";
  gCFile& narrow = OpenWith(bytes);
  gCString line;
  ASSERT_EQ(narrow.ReadTextLine(line), kResultSuccess);
  // The 1023 letters and the CR fill exactly 1024 bytes, and the LF starts the next block. The
  // length includes the CR, which this reader keeps.
  EXPECT_EQ(line.GetLength(), 1024);
  EXPECT_EQ(line.GetChar(1023), u'\r');
  ASSERT_EQ(narrow.ReadTextLine(line), kResultSuccess);
  // The LF left over from the split pair is swallowed; otherwise an empty line would come before
  // "next".
  EXPECT_EQ(Utf8(line), "next");
  EXPECT_EQ(narrow.ReadTextLine(line), kResultReadWrite);
}

TEST_F(FileTest, EightBitLinesKeepTheirFirstEndByte) {
  // é straddles the first 1024-byte block: it must not come back as two broken halves.
  std::string bytes(1023, 'a');
  // With 1023 letters in front, C3 is byte 1024 and A9 falls into the next block. The rest tries
  // each kind of line end once, then a zero.
  bytes += "\xC3\xA9\n\rb\rc\r\nd";
  bytes += '\0';
  bytes += "e";
  gCFile& file = OpenWith(bytes);
  std::string all;
  gCString line;
  while (file.ReadTextLine(line) == kResultSuccess) all += Utf8(line) + "|";
  // The first byte of a pair stays and the second is dropped: LF CR leaves LF, CR LF leaves CR.
  // The zero ends "d" without leaving a trace.
  EXPECT_EQ(all, std::string(1023, 'a') + "\xC3\xA9\n|b\r|c\r|d|e|");
}

TEST_F(FileTest, EightBitModeReadsWideLinesAsEightBit) {
  gCFile& file = OpenWith("one\r\ntwo");
  // Switches the wide readers over on a file that is already open. The CR that stays in "one\r"
  // shows the rules of the 8-bit reader, since a wide line would end with a line feed.
  file.SetAsciiMode(1);
  gCString line;
  ASSERT_EQ(file.ReadWideLine(line), kResultSuccess);
  EXPECT_EQ(Utf8(line), "one\r");
  ASSERT_EQ(file.ReadWideText(line), kResultSuccess);
  EXPECT_EQ(Utf8(line), "two");
}

TEST_F(FileTest, WideTextEndsAtCarriageReturnOrZero) {
  // The length 3 keeps the zero inside "x\0y". The mark comes first and is missing from the first
  // text.
  gCFile& file = OpenWith(Utf16Le(u"\xFEFFkey\r\n\nval\nue\r") + Utf16Le(std::u16string(u"x\0y", 3)));
  gCString text;
  ASSERT_EQ(file.ReadWideText(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"key");
  // The LF of the CR LF (and one more at the start) is skipped; later LFs are text.
  ASSERT_EQ(file.ReadWideText(text), kResultSuccess);
  // The two LFs in front are skipped, but the one inside stays, so a text may span lines as long
  // as no CR comes.
  EXPECT_EQ(std::u16string(text.GetText()), u"val\nue");
  ASSERT_EQ(file.ReadWideText(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"x");
  ASSERT_EQ(file.ReadWideText(text), kResultSuccess);
  EXPECT_EQ(std::u16string(text.GetText()), u"y");
  EXPECT_EQ(file.ReadWideText(text), kResultReadWrite);
}

TEST_F(FileTest, CutUnitAtTheEndIsConsumed) {
  // The single byte "c" is half a UTF-16 unit. It is used up without being returned; if it were
  // left unread, a loop reading to the end would not get there.
  gCFile& file = OpenWith(Utf16Le(u"ab") + "c");
  gCString line;
  ASSERT_EQ(file.ReadWideLine(line), kResultSuccess);
  EXPECT_EQ(std::u16string(line.GetText()), u"ab");
  EXPECT_EQ(file.ReadWideLine(line), kResultReadWrite);
}

TEST_F(FileTest, WideLineRoundTripThroughWriter) {
  const gCFRef path(folder_.Path("lines.txt"));
  ASSERT_EQ(file_.Open(&path, gCFile::kAccessWrite), kResultSuccess);
  EXPECT_EQ(file_.WriteBOM(), kResultSuccess);
  // The second argument decides whether a line end follows. The empty text with 1 therefore
  // becomes a blank line, and "end" with 0 finishes the file without one.
  EXPECT_EQ(file_.WriteWideText(gCString(u"caf\u00e9"), 1), kResultSuccess);
  EXPECT_EQ(file_.WriteWideText(gCString(u""), 1), kResultSuccess);
  EXPECT_EQ(file_.WriteWideText(gCString(u"end"), 0), kResultSuccess);
  ASSERT_EQ(file_.Close(), kResultSuccess);
  ASSERT_EQ(file_.Open(&path, gCFile::kAccessRead), kResultSuccess);
  EXPECT_EQ(WideLines(file_), u"caf\u00e9\n|\n|end|");
}

class ReplaceTest : public FileTest {};

TEST_F(ReplaceTest, TheOldFileStaysUntilTheNewOneIsComplete) {
  folder_.WriteFile("doc.ptg", "old contents");
  const gCFRef path(folder_.Path("doc.ptg"));
  ASSERT_EQ(file_.Open(&path, gCFile::kAccessWrite), kResultSuccess);
  EXPECT_EQ(file_.WriteData("new", 3), kResultSuccess);
  // The length is that of the file being written, three bytes, while a reader of the path still
  // sees the old contents. Close puts the new file in place.
  EXPECT_EQ(file_.GetLength(), 3);
  EXPECT_EQ(folder_.ReadFile("doc.ptg"), "old contents");
  EXPECT_EQ(file_.Close(), kResultSuccess);
  EXPECT_EQ(folder_.ReadFile("doc.ptg"), "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++entries;
  // No helper file may remain beside the finished one.
  EXPECT_EQ(entries, 1);
}

TEST_F(ReplaceTest, KeepsPermissionsAndWritesThroughLinks) {
  folder_.WriteFile("real.txt", "old");
  // The mode has to be carried over because the new contents go into a new file, which would
  // otherwise get default permissions.
  std::filesystem::permissions(folder_.Native("real.txt"), std::filesystem::perms(0640));
  std::filesystem::create_symlink(folder_.Native("real.txt"), folder_.Native("link.txt"));
  const gCFRef link(folder_.Path("link.txt"));
  ASSERT_EQ(file_.Open(&link, gCFile::kAccessWrite), kResultSuccess);
  EXPECT_EQ(file_.WriteData("new", 3), kResultSuccess);
  ASSERT_EQ(file_.Close(), kResultSuccess);
  // Replacing the link itself would leave real.txt with its old contents and put a plain file in
  // the link's place, so the target is what gets replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.Native("link.txt")));
  EXPECT_EQ(folder_.ReadFile("real.txt"), "new");
  EXPECT_EQ(std::filesystem::status(folder_.Native("real.txt")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
}

// A write that fails part-way (here: the file-size limit) leaves the previous file as it was.
TEST_F(ReplaceTest, AFailedWriteKeepsThePreviousFile) {
  folder_.WriteFile("doc.ptg", "old contents");
  const gCFRef path(folder_.Path("doc.ptg"));
  ASSERT_EQ(file_.Open(&path, gCFile::kAccessWrite), kResultSuccess);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so the test can raise it again without special rights.
  small.rlim_cur = 4096;
  // By default this signal ends the process when the limit is passed. Ignored, it lets the write
  // fail with an error that gCFile can report.
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string block(1024, 'n');
  gResult result = kResultSuccess;
  // 64 blocks of 1024 bytes are far beyond the limit of 4096. Buffering may delay the error past
  // the first blocks, so the loop stops at whichever write fails.
  for (int i = 0; i < 64 && result == kResultSuccess; ++i) result = file_.WriteData(block.data(), 1024);
  const gResult closed = file_.Close();
  // Limit and signal are restored before any check, since the limit holds for the whole process
  // and would also cut off test output sent to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  // Close has to report the failure, because this is the step that would put the new file in
  // place. It keeps the old one and clears away the unfinished one, so one entry is left.
  EXPECT_EQ(closed, kResultReadWrite);
  EXPECT_EQ(folder_.ReadFile("doc.ptg"), "old contents");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
