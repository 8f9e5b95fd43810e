// Swatch lists and swatch files: what is written reads back, the older forms read, and a damaged
// file leaves the list as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/swatches.h"
#include "core_fixture.h"
#include "foundation/files/mem_file.h"

namespace {

using coretest::CoreTest;

// Checks reading and writing of swatches at three levels: the bare payload, the tagged chunk, and
// the whole file with its text header. Lists of heap-allocated swatches are filled from plain
// values and turned back into such values for comparison, while small helpers assemble file bytes
// by hand so that old and damaged forms can be fed in. Failed reads are run against a list that
// already has contents, which must come through unchanged. The lists hold raw pointers, so each
// filled one is emptied with DeleteSwatches before it goes.
struct Swatch {
  uint32_t colour;
  std::string name;
  bool operator==(const Swatch&) const = default;
};

// Copies colour and name out of the pointers, so two lists compare by value and the result
// outlives the list.
std::vector<Swatch> Contents(const CSwatchList& list) {
  std::vector<Swatch> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back({list[i]->colour, list[i]->name.GetAscii()});
  return out;
}

// The old swatches are deleted first, which lets a test refill the same list. The new ones stay
// allocated until DeleteSwatches is called on it.
void Fill(CSwatchList& list, const std::vector<Swatch>& swatches) {
  DeleteSwatches(list);
  for (const Swatch& s : swatches) {
    auto* swatch = new CSwatchInfo();
    swatch->colour = s.colour;
    swatch->name.SetAscii(s.name.c_str());
    list.Append(swatch);
  }
}

// The length is passed explicitly because UTF-16 text is full of zero bytes, which would cut a
// zero-terminated copy short.
std::string Bytes(gCMemFile& file) { return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize())); }

void Load(gCMemFile& file, const std::string& bytes) {
  file.Reset();
  file.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without this the reader would find nothing.
  file.Rewind();
}

// Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text only. "One"
// becomes 6 bytes, or 8 with the two-byte terminator.
std::string Utf16(const std::string& text, bool zero) {
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  if (zero) out += std::string(2, '\0');
  return out;
}

template <class T>
std::string Raw(T value) {
  // The template argument sets the width and the machine sets the byte order: on a little-endian
  // one, a uint32_t of 2 gives 02 00 00 00.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

class SwatchTest : public CoreTest {
 protected:
  void TearDown() override {
    DeleteSwatches(list);
    CoreTest::TearDown();
  }
  CSwatchList list;
};

TEST_F(SwatchTest, AnExportedFileImportsBackInPlaceOfTheList) {
  Fill(list, {{0x112233, "Rust"}, {0x445566, "%%"}, {0xFFFFFF, "White"}});
  gCMemFile file;
  ASSERT_EQ(ExportSwatchFile(list, &file), kResultSuccess);
  const std::string bytes = Bytes(file);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(bytes.rfind(Utf16("Lumivor Studio Swatches\r\n", false), 0), 0u);

  CSwatchList other;
  // Four entries against the three exported ones: a swatch left over from the old list would show
  // up in the comparison.
  Fill(other, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
  file.Rewind();
  ASSERT_EQ(ImportSwatchFile(&file, other), kResultSuccess);
  EXPECT_EQ(Contents(other), Contents(list));
  DeleteSwatches(other);

  // Nothing is written for an empty list.
  CSwatchList empty;
  gCMemFile nothing;
  ASSERT_EQ(ExportSwatchFile(empty, &nothing), kResultSuccess);
  // Not even the text header is written.
  EXPECT_EQ(nothing.GetSize(), 0);
}

TEST_F(SwatchTest, EmptyNamesAreWrittenAsNoName) {
  Fill(list, {{0x010203, ""}, {0x040506, ""}});
  gCMemFile chunk;
  ASSERT_EQ(WriteSwatchListChunk(&chunk, list), kResultSuccess);
  const std::string bytes = Bytes(chunk);
  EXPECT_NE(bytes.find(Utf16("Lumivor swatch names v2", true) + Utf16("%%", true) + Utf16("%%", true)), std::string::npos);
  // Skips the chunk header, a 4-byte tag and an 8-byte length, since ReadSwatchList expects to
  // begin at the payload's count.
  chunk.Seek(12);
  CSwatchList read;
  ASSERT_EQ(ReadSwatchList(read, &chunk), kResultSuccess);
  // The placeholder is kept as the name on reading and is not turned back into an empty string.
  EXPECT_EQ(Contents(read), (std::vector<Swatch>{{0x010203, "%%"}, {0x040506, "%%"}}));
  DeleteSwatches(read);
}

TEST_F(SwatchTest, OlderAndShortChunksRead) {
  struct Case {
    const char* what;
    std::string payload;
    std::vector<Swatch> expected;
  };
  // Each name carries its own terminator, which is what separates one from the next.
  const std::string names = Utf16("One", true) + Utf16("Two", true);
  const std::vector<Case> cases = {
      {"colours only", Raw<uint32_t>(2) + Raw<uint32_t>(0xAA) + Raw<uint32_t>(0xBB), {{0xAA, "%%"}, {0xBB, "%%"}}},
      {"a marker of version 1", Raw<uint32_t>(2) + Raw<uint32_t>(0xAA) + Raw<uint32_t>(0xBB) + Utf16("Lumivor swatch names v1", true) + names,
       {{0xAA, "%%"}, {0xBB, "%%"}}},
      {"a marker of version 2", Raw<uint32_t>(2) + Raw<uint32_t>(0xAA) + Raw<uint32_t>(0xBB) + Utf16("Lumivor swatch names v2", true) + names,
       {{0xAA, "One"}, {0xBB, "Two"}}},
      {"fewer names than colours", Raw<uint32_t>(2) + Raw<uint32_t>(0xAA) + Raw<uint32_t>(0xBB) + Utf16("Lumivor swatch names v2", true) +
                                       Utf16("One", true),
       {{0xAA, "One"}, {0xBB, "%%"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCMemFile file;
    Load(file, c.payload);
    // The old swatch must be gone afterwards, so a reader that appended to the list would fail
    // here.
    Fill(list, {{0x999999, "Old"}});
    ASSERT_EQ(ReadSwatchList(list, &file), kResultSuccess);
    EXPECT_EQ(Contents(list), c.expected);
  }
  // A count larger than the colours there are is a damaged chunk, with or without names after it.
  for (const std::string& payload : {Raw<uint32_t>(3) + Raw<uint32_t>(0xAA) + Raw<uint32_t>(0xBB),
                                     Raw<uint32_t>(0xFFFFFFFF) + Raw<uint32_t>(0xAA) + Utf16("Lumivor swatch names v2", true)}) {
    gCMemFile file;
    Load(file, payload);
    Fill(list, {{0x999999, "Old"}});
    // The first payload claims 3 colours and holds 2. The second claims the largest 32-bit count
    // with one colour and the marker text behind it. Both must be refused before the list is
    // touched.
    EXPECT_EQ(ReadSwatchList(list, &file), kResultInvalidFile);
    EXPECT_EQ(Contents(list), (std::vector<Swatch>{{0x999999, "Old"}}));
  }
}

TEST_F(SwatchTest, ADamagedFileLeavesTheList) {
  Fill(list, {{0x112233, "Rust"}, {0x445566, "Moss"}});
  gCMemFile file;
  ASSERT_EQ(ExportSwatchFile(list, &file), kResultSuccess);
  const std::string good = Bytes(file);
  // The header is 25 characters, hence 50 bytes. The tag then starts at 50, the length at 54 and
  // the payload, with its count first, at 62.
  const size_t header = Utf16("Lumivor Studio Swatches\r\n", false).size();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string other_header = good;
  other_header[0] = 'X';
  std::string other_tag = good;
  other_tag[header] = 0x7F;
  std::string long_payload = good;
  // The true payload length is the file size less the header and the 12 chunk bytes; adding 1
  // makes the chunk claim a single byte more than exists.
  const uint64_t length = good.size() - header - 12 + 1;
  std::memcpy(long_payload.data() + header + 4, &length, 8);
  // The file's own chunk with a count beyond its payload, and a chunk of no bytes.
  std::string short_colours = good;
  // Changes the low byte of the count from 2 to 200, while the colours and names behind it stay as
  // they were.
  short_colours[header + 12] = static_cast<char>(200);
  const std::string empty_payload = good.substr(0, header) + Raw<uint32_t>(kTagSwatchList) + Raw<uint64_t>(0);
  const std::vector<Case> cases = {
      {"another header", other_header},
      {"a count larger than the colours", short_colours},
      {"an empty payload", empty_payload},
      {"another tag", other_tag},
      {"a payload longer than the file", long_payload},
      {"a file cut inside the chunk header", good.substr(0, header + 6)},
      {"a header alone", good.substr(0, header)},
  };
  CSwatchList mine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refilled in each round, so a case that did damage the list could not affect the next one.
    Fill(mine, {{0xABCDEF, "Mine"}});
    gCMemFile damaged;
    Load(damaged, c.bytes);
    EXPECT_EQ(ImportSwatchFile(&damaged, mine), kResultInvalidFile);
    EXPECT_EQ(Contents(mine), (std::vector<Swatch>{{0xABCDEF, "Mine"}}));
  }
  DeleteSwatches(mine);
}

TEST_F(SwatchTest, TheCoreSavesAndLoadsItsSwatchesThroughAStream) {
  CSwatchRecord record;
  record.colour = 0x102030;
  record.name = gCString(u"Ink");
  Send(MsgSwatch, PointerToMessageData(&record));
  gCMemFile file;
  ASSERT_EQ(Send(MsgSaveSwatches, PointerToMessageData(&file)), kResultSuccess);
  // Takes away the one swatch there is; the count of 0 checked next proves that the load, not a
  // leftover, brings it back.
  Send(MsgRemoveSwatch, -1);
  ASSERT_EQ(QueryValue<int32_t>(MsgGetSwatchCount), 0);
  // The stream is passed on without a Rewind here, so saving and loading through the core have to
  // work from the position the save left.
  ASSERT_EQ(Send(MsgLoadSwatches, PointerToMessageData(&file)), kResultSuccess);
  EXPECT_EQ(Contents(core.GetSwatches()), (std::vector<Swatch>{{0x102030, "Ink"}}));
  // Through a stream that holds something else, the list stays.
  gCMemFile other;
  Load(other, "not a swatch file at all");
  EXPECT_EQ(Send(MsgLoadSwatches, PointerToMessageData(&other)), kResultInvalidFile);
  EXPECT_EQ(Contents(core.GetSwatches()), (std::vector<Swatch>{{0x102030, "Ink"}}));
}

}  // namespace
