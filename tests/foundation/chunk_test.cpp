// Tagged chunks: the bytes each writer puts down, reading them back, and walking damaged or
// nested chunk sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/mem_file.h"
#include "support/test_host.h"
#include "temp_folder.h"

namespace {

// Two capital digits and a space for a byte, with the last space dropped so that dumps compare
// equal to the literals in the tests: the bytes 10 and 255 give "0A FF". No bytes give an empty
// string, on which pop_back must not be called.
std::string Hex(const uint8_t* data, int64_t size) {
  std::string out;
  // Two digits, a space and the terminating zero.
  char piece[4];
  for (int64_t i = 0; i < size; ++i) {
    std::snprintf(piece, sizeof(piece), "%02X ", data[i]);
    out += piece;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Hex(gCMemFile& memory) { return Hex(memory.GetData(), memory.GetSize()); }

std::string Hex(const std::string& bytes) {
  return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
}

// A memory file over `bytes`, which it does not own.
class BorrowedBytes {
 public:
  explicit BorrowedBytes(const std::string& bytes) : block_(static_cast<int32_t>(bytes.size()), 0) {
    std::memcpy(block_.GetData(), bytes.data(), bytes.size());
  }
  gCMemFile& stream() { return memory_; }

 private:
  // Declared before memory_, which takes its address: members are built in this order and
  // destroyed in reverse, so the block outlives the file over it.
  CMemBlock block_;
  gCMemFile memory_{&block_};
};

// Builds a chunk header by hand, low byte first: four bytes of tag, then eight of length. The
// length goes in unchecked, so tests can claim what no payload could have; -1 becomes eight FF
// bytes.
std::string Header(uint32_t tag, int64_t length) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(tag >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(static_cast<uint64_t>(length) >> (8 * i));
  return bytes;
}

// Pins the layout to the byte: a 4-byte tag, an 8-byte length that counts the payload alone, then
// the payload, with numbers low byte first. That is why the tag made from "imag" appears as 67 61
// 6D 69, its letters reversed, and why 0.5f, which is 0x3F000000, ends in 3F.
TEST(ChunkWriters, FixedPayloadBytes) {
  struct Case {
    const char* name;
    gResult (*write)(gCStream*);
    const char* bytes;
  };
  const Case cases[] = {
      {"int", [](gCStream* s) { return WriteChunkInt(s, 0xFF003002u, 5); },
       "02 30 00 FF 04 00 00 00 00 00 00 00 05 00 00 00"},
      {"uint", [](gCStream* s) { return WriteChunkUInt(s, FourCharCode("imag"), 0xAABBCCDDu); },
       "67 61 6D 69 04 00 00 00 00 00 00 00 DD CC BB AA"},
      {"float", [](gCStream* s) { return WriteChunkFloat(s, 1, 0.5f); },
       "01 00 00 00 04 00 00 00 00 00 00 00 00 00 00 3F"},
      {"uint64", [](gCStream* s) { return WriteChunkUInt64(s, 2, 0x0102030405060708ull); },
       "02 00 00 00 08 00 00 00 00 00 00 00 08 07 06 05 04 03 02 01"},
      {"int pair", [](gCStream* s) { return WriteChunkIntPair(s, 3, CPoint(-1, 2)); },
       "03 00 00 00 08 00 00 00 00 00 00 00 FF FF FF FF 02 00 00 00"},
      {"float pair", [](gCStream* s) { return WriteChunkFloatPair(s, 4, CPointF(1.0f, -2.0f)); },
       "04 00 00 00 08 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 C0"},
      {"data", [](gCStream* s) { return WriteChunkData(s, 5, "xyz", 3); },
       "05 00 00 00 03 00 00 00 00 00 00 00 78 79 7A"},
  };
  for (const auto& c : cases) {
    gCMemFile memory;
    EXPECT_EQ(c.write(&memory), kResultSuccess) << c.name;
    EXPECT_EQ(Hex(memory), c.bytes) << c.name;
    EXPECT_EQ(c.write(nullptr), kResultBadParameter) << c.name;
  }
}

// Bad arguments have to be refused before the header goes out, as the size of 0 shows. A header
// without its payload would make a reader take the next chunk's bytes for the missing data.
TEST(ChunkWriters, DataNeedsBytes) {
  gCMemFile memory;
  EXPECT_EQ(WriteChunkData(&memory, 5, nullptr, 3), kResultBadParameter);
  EXPECT_EQ(WriteChunkData(&memory, 5, "x", -1), kResultBadParameter);
  EXPECT_EQ(memory.GetSize(), 0);
}

// The length must match what the stream really puts down, which depends on the kind of stream and
// its text mode. On disk u"ab" takes 4 bytes of UTF-16 and 4 for CR LF, so 8; in 8-bit mode it
// takes 2 and 2, so 4. An empty string still has its line end.
TEST(ChunkWriters, StringLengthCountsTheBytesWritten) {
  TempFolder folder;
  const gCFRef path(folder.Path("strings.bin"));
  gCFile file;
  ASSERT_EQ(file.Open(&path, gCFile::kAccessWrite), kResultSuccess);
  EXPECT_EQ(WriteChunkString(&file, 1, gCString(u"ab")), kResultSuccess);
  EXPECT_EQ(WriteChunkString(&file, 2, gCString(u"")), kResultSuccess);
  file.SetAsciiMode(1);
  EXPECT_EQ(WriteChunkString(&file, 3, gCString(u"ab")), kResultSuccess);
  EXPECT_EQ(WriteChunkString(&file, 4, gCString(u"\u00e9")), kResultSuccess);  // two UTF-8 bytes
  ASSERT_EQ(file.Close(), kResultSuccess);
  EXPECT_EQ(Hex(folder.ReadFile("strings.bin")),
            "01 00 00 00 08 00 00 00 00 00 00 00 61 00 62 00 0D 00 0A 00 "
            "02 00 00 00 04 00 00 00 00 00 00 00 0D 00 0A 00 "
            "03 00 00 00 04 00 00 00 00 00 00 00 61 62 0D 0A "
            "04 00 00 00 04 00 00 00 00 00 00 00 C3 A9 0D 0A");

  // In memory the terminating zero is written and counted as well: 4 bytes of text, 4 of line end
  // and 2 of terminator make 0A.
  gCMemFile owned;
  EXPECT_EQ(WriteChunkString(&owned, 1, gCString(u"ab")), kResultSuccess);
  EXPECT_EQ(Hex(owned), "01 00 00 00 0A 00 00 00 00 00 00 00 61 00 62 00 0D 00 0A 00 00 00");

  // A memory file over a borrowed block writes the terminator too, so its length counts it.
  CMemBlock block(1, 0);
  // The block starts with a single byte, so the file has to grow beyond it to hold the 12 + 5
  // bytes expected below.
  gCMemFile borrowed(&block);
  ASSERT_EQ(borrowed.Rewind(), kResultSuccess);
  borrowed.SetAsciiMode(1);
  EXPECT_EQ(WriteChunkString(&borrowed, 1, gCString(u"\u00e9")), kResultSuccess);
  EXPECT_EQ(Hex(borrowed), "01 00 00 00 05 00 00 00 00 00 00 00 C3 A9 0D 0A 00");
}

// Every writer's chunk comes back through its reader, on disk and in memory, in both text modes.
// A memory file that refuses every write past its first `allowed` bytes.
class ShortMemory : public gCMemFile {
 public:
  explicit ShortMemory(int64_t allowed) : allowed_(allowed) {}
  // A write that would cross the limit is refused whole, never cut short. The check uses the
  // position and not the size, so going back to patch a length inside the limit still passes.
  gResult WriteData(const void* buffer, int64_t count) override {
    if (GetPosition() + count > allowed_) return kResultReadWrite;
    return gCMemFile::WriteData(buffer, count);
  }

 private:
  int64_t allowed_;
};

// A record written the way the writers of the program's files write theirs.
gResult WriteRecord(gCStream* stream, int* later_writes) {
  // Links Begin to End: End needs it to go back and fill in the length once the content is
  // written.
  int64_t field = 0;
  return gCChunkWriter(stream)
      .Begin(0x11223344, field)
      .Int(0xAA, -2)
      .Then([&] {
        // Counted inside the step, so the test can tell whether the chain ran it or passed it over
        // after an earlier failure.
        ++*later_writes;
        return stream->WriteUShort(7);
      })
      .End(field)
      .PutUInt(0xDEADBEEF)
      .Result();
}

TEST(ChunkWriter, BeginEndPatchesTheLengthAndTheFirstFailureSticks) {
  gCMemFile memory;
  int calls = 0;
  ASSERT_EQ(WriteRecord(&memory, &calls), kResultSuccess);
  EXPECT_EQ(calls, 1);
  // Tag, the patched length (16 + 2), the int chunk, the two bytes, then the value after the end.
  EXPECT_EQ(Hex(memory), "44 33 22 11 12 00 00 00 00 00 00 00 AA 00 00 00 04 00 00 00 00 00 00 00 FE FF FF FF "
                         "07 00 EF BE AD DE");
  // Cut anywhere, the record answers the first failure and skips every write after it.
  for (int64_t allowed : {int64_t{0}, int64_t{4}, int64_t{20}, memory.GetSize() - 1}) {
    // The full record is 34 bytes: 12 of header, 16 of int chunk, 2 from the step and 4 after End.
    // The limits 0, 4, 20 and 33 therefore cut it at the start, in the header, in the int chunk
    // and in the last value.
    ShortMemory short_memory(allowed);
    calls = 0;
    EXPECT_EQ(WriteRecord(&short_memory, &calls), kResultReadWrite) << allowed;
    // The step comes after 12 + 16 bytes, so it is reached only when those 28 fit; of the four
    // limits, only 33 allows that.
    EXPECT_EQ(calls, allowed >= 28 ? 1 : 0) << allowed;
    EXPECT_LE(short_memory.GetSize(), allowed);
  }
  EXPECT_EQ(gCChunkWriter(nullptr).Int(1, 2).Result(), kResultBadParameter);
}

TEST(ChunkWriter, WriteAllStopsAtTheFirstFailure) {
  std::string order;
  // A step adds its letter to `order` when it runs, so the test sees which steps ran and not just
  // the final answer. `name` and `answer` are captured by value because they are gone once this
  // outer lambda returns.
  auto step = [&](char name, gResult answer) {
    return [&order, name, answer] {
      order += name;
      return answer;
    };
  };
  EXPECT_EQ(WriteAll(step('a', kResultSuccess), step('b', kResultReadWrite), step('c', kResultSuccess)), kResultReadWrite);
  EXPECT_EQ(order, "ab");
  // With no steps there is nothing to fail, so the answer is success.
  EXPECT_EQ(WriteAll(), kResultSuccess);
}

// Sends the same nine chunks through a disk file and a memory file in both text modes, since the
// stored form of a string differs between them. Reading follows the order of writing, so a new
// kind needs its read at the same place in the sequence as its write.
TEST(ChunkReaders, RoundTripEveryKind) {
  TempFolder folder;
  const gCFRef path(folder.Path("round.bin"));
  for (int32_t ascii : {0, 1}) {
    gCFile file;
    gCMemFile memory;
    for (gCStream* stream : {static_cast<gCStream*>(&file), static_cast<gCStream*>(&memory)}) {
      if (stream == &file) {
        ASSERT_EQ(file.Open(&path, gCFile::kAccessWrite), kResultSuccess);
      }
      // Set once, before writing, and not again after the file is reopened below: the strings are
      // read in the mode they were written in only if it outlasts Close and Open.
      stream->SetAsciiMode(ascii);
      ASSERT_EQ(WriteChunkInt(stream, 1, -7), kResultSuccess);
      ASSERT_EQ(WriteChunkUInt(stream, 2, 0xFEEDFACEu), kResultSuccess);
      ASSERT_EQ(WriteChunkFloat(stream, 3, 0.25f), kResultSuccess);
      ASSERT_EQ(WriteChunkUInt64(stream, 4, 1ull << 40), kResultSuccess);
      ASSERT_EQ(WriteChunkIntPair(stream, 5, CPoint(3, -4)), kResultSuccess);
      ASSERT_EQ(WriteChunkFloatPair(stream, 6, CPointF(0.5f, 8.0f)), kResultSuccess);
      // Starts with a zero byte, so code that took the data for a terminated string would lose all
      // of it.
      ASSERT_EQ(WriteChunkData(stream, 7, "\0\1\2", 3), kResultSuccess);
      // The text has a line end of its own, so the reader may strip only the one the writer added.
      ASSERT_EQ(WriteChunkString(stream, 8, gCString(u"na\u00efve\r\nline")), kResultSuccess);
      ASSERT_EQ(WriteChunkString(stream, 9, gCString(u"")), kResultSuccess);
      if (stream == &file) {
        ASSERT_EQ(file.Close(), kResultSuccess);
        ASSERT_EQ(file.Open(&path, gCFile::kAccessRead), kResultSuccess);
      }
      ASSERT_EQ(stream->Rewind(), kResultSuccess);

      CChunkReader reader(stream);
      CChunkHeader h;
      int32_t i = 0;
      uint32_t u = 0;
      float f = 0;
      uint64_t l = 0;
      CPoint p;
      CPointF pf;
      CMemBlock data;
      // `empty` starts out as "x", so its length of 0 at the end proves that the read replaced it.
      gCString text, empty(u"x");
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkInt(stream, h, i), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkUInt(stream, h, u), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkFloat(stream, h, f), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkUInt64(stream, h, l), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkIntPair(stream, h, p), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkFloatPair(stream, h, pf), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkData(stream, h, data), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(h.tag, 8u);
      EXPECT_EQ(ReadChunkString(stream, h, text), kResultSuccess);
      ASSERT_EQ(reader.Next(h), kResultSuccess);
      EXPECT_EQ(ReadChunkString(stream, h, empty), kResultSuccess);
      EXPECT_TRUE(reader.IsDone());

      const std::string where = std::string(stream == &file ? "file" : "memory") + (ascii ? " 8-bit" : "");
      EXPECT_EQ(i, -7) << where;
      EXPECT_EQ(u, 0xFEEDFACEu) << where;
      EXPECT_EQ(f, 0.25f) << where;
      EXPECT_EQ(l, 1ull << 40) << where;
      EXPECT_EQ(p.x, 3);
      EXPECT_EQ(p.y, -4);
      EXPECT_EQ(pf.x, 0.5f);
      EXPECT_EQ(pf.y, 8.0f);
      // An assertion, since the next line indexes the third byte.
      ASSERT_EQ(data.GetCount(), 3);
      EXPECT_EQ(data[2], 2);
      EXPECT_EQ(std::u16string(text.GetText()), u"na\u00efve\r\nline") << where;
      EXPECT_EQ(empty.GetLength(), 0) << where;
    }
  }
}

// A reader that knows only some tags steps over the rest, containers and all, by their lengths.
TEST(ChunkReaders, NestedChunksAreSkippedByLength) {
  // The same two chunks become the payload of both tag 2 and tag 3, so one copy can be passed over
  // whole and the other walked into.
  gCMemFile inner;
  ASSERT_EQ(WriteChunkInt(&inner, 20, 1), kResultSuccess);
  ASSERT_EQ(WriteChunkString(&inner, 21, gCString(u"deep")), kResultSuccess);
  gCMemFile outer;
  ASSERT_EQ(WriteChunkInt(&outer, 1, 10), kResultSuccess);
  ASSERT_EQ(WriteChunkData(&outer, 2, inner.GetData(), static_cast<int32_t>(inner.GetSize())), kResultSuccess);
  ASSERT_EQ(WriteChunkData(&outer, 3, inner.GetData(), static_cast<int32_t>(inner.GetSize())), kResultSuccess);
  ASSERT_EQ(WriteChunkInt(&outer, 4, 40), kResultSuccess);
  ASSERT_EQ(outer.Rewind(), kResultSuccess);

  std::string seen;
  CChunkReader reader(&outer);
  CChunkHeader h;
  while (!reader.IsDone()) {
    ASSERT_EQ(reader.Next(h), kResultSuccess);
    seen += std::to_string(h.tag) + " ";
    if (h.tag == 3) {  // walk into this container; tag 2 is passed over unread
      // Both readers move the same stream. The outer one therefore cannot rely on where the stream
      // stands when the children are done; it has to find tag 4 from the length of tag 3.
      CChunkReader children(&outer, h);
      CChunkHeader child;
      ASSERT_EQ(children.Next(child), kResultSuccess);
      seen += "(" + std::to_string(child.tag) + ") ";  // its payload left unread
      ASSERT_EQ(children.Next(child), kResultSuccess);
      gCString text;
      ASSERT_EQ(ReadChunkString(&outer, child, text), kResultSuccess);
      seen += "(" + Utf8(text) + ") ";
      EXPECT_TRUE(children.IsDone());
    }
    if (h.tag == 4) {
      int32_t value = 0;
      ASSERT_EQ(ReadChunkInt(&outer, h, value), kResultSuccess);
      EXPECT_EQ(value, 40);
    }
  }
  EXPECT_EQ(seen, "1 2 3 (20) (deep) 4 ");
  // Asking on after the last chunk is a failure, so a loop has to test IsDone before it calls
  // Next.
  EXPECT_EQ(reader.Next(h), kResultReadWrite);
}

// Puts one good chunk before each kind of damage, to show that it is still handed out and that the
// walk ends right after it.
TEST(ChunkReaders, DamagedSequencesAnswerAndStop) {
  const std::string good = Header(1, 4) + std::string("\1\0\0\0", 4);
  struct Case {
    const char* name;
    std::string bytes;
    gResult second;  // the answer for the chunk after the good one
  };
  // A header cut after 7 of its 12 bytes is a read failure, while a complete header whose length
  // cannot be true is an invalid file: 5 bytes claimed with 4 there, for example. INT64_MAX also
  // catches a check that adds the length to a position and overflows.
  const Case cases[] = {
      {"cut header", good + Header(2, 4).substr(0, 7), kResultReadWrite},
      {"length past the end", good + Header(2, 5) + "abcd", kResultInvalidFile},
      {"negative length", good + Header(2, -1) + "abcd", kResultInvalidFile},
      {"absurd length", good + Header(2, INT64_MAX) + "abcd", kResultInvalidFile},
  };
  for (const auto& c : cases) {
    BorrowedBytes bytes(c.bytes);
    CChunkReader reader(&bytes.stream());
    CChunkHeader h;
    ASSERT_EQ(reader.Next(h), kResultSuccess) << c.name;
    EXPECT_EQ(reader.Next(h), c.second) << c.name;
    // A failed walk must count as done, or a loop that runs until IsDone would never leave a
    // damaged file.
    EXPECT_TRUE(reader.IsDone()) << c.name;
    EXPECT_EQ(h.tag, 1u) << c.name;  // the header of a refused chunk is not handed out
  }
}

TEST(ChunkReaders, ChildrenStayInsideTheirContainer) {
  // The container claims 16 bytes, but its only child claims 20.
  const std::string bytes = Header(1, 16) + Header(2, 20) + "abcd" + Header(3, 4) + "wxyz";
  BorrowedBytes data(bytes);
  CChunkReader reader(&data.stream());
  CChunkHeader h;
  ASSERT_EQ(reader.Next(h), kResultSuccess);
  CChunkReader children(&data.stream(), h);
  CChunkHeader child;
  // The child's payload starts at byte 24, so its 20 bytes would end at 44, exactly the end of the
  // data. A check against the stream alone would accept it; only the container's end, at byte 28,
  // shows that it is wrong.
  EXPECT_EQ(children.Next(child), kResultInvalidFile);
  // The outer walk goes on after the container.
  ASSERT_EQ(reader.Next(h), kResultSuccess);
  EXPECT_EQ(h.tag, 3u);
}

// A payload that does not suit its kind is refused and the caller's variable keeps its value,
// which is why `value` and `text` start out as 99 and "kept". The walk still goes on to the next
// chunk, because the lengths of the first two are true.
TEST(ChunkReaders, PayloadsMustHoldWhatTheirKindNeeds) {
  const std::string bytes = Header(1, 2) + "ab" + Header(2, 3) + "abc" + Header(3, 4) + "ab";
  BorrowedBytes data(bytes);
  gCMemFile& stream = data.stream();
  CChunkReader reader(&stream);
  CChunkHeader h;
  int32_t value = 99;
  gCString text(u"kept");
  ASSERT_EQ(reader.Next(h), kResultSuccess);
  EXPECT_EQ(ReadChunkInt(&stream, h, value), kResultInvalidFile);
  EXPECT_EQ(value, 99);
  ASSERT_EQ(reader.Next(h), kResultSuccess);
  EXPECT_EQ(ReadChunkString(&stream, h, text), kResultInvalidFile);  // odd UTF-16 length
  EXPECT_EQ(Utf8(text), "kept");
  EXPECT_EQ(reader.Next(h), kResultInvalidFile);  // runs past the data

  // A header read by hand, with a length beyond the data, allocates nothing.
  CChunkHeader forged{9, int64_t{1} << 40};
  CMemBlock block;
  // Back at the start there is data ahead of the stream, so the refusals below come from the
  // forged length and not from standing at the end.
  ASSERT_EQ(stream.Rewind(), kResultSuccess);
  // The low 32 bits of 1 << 40 are all zero, so a check made after narrowing the length would take
  // this for an empty payload and succeed.
  EXPECT_EQ(ReadChunkData(&stream, forged, block), kResultInvalidFile);
  EXPECT_EQ(ReadChunkString(&stream, forged, text), kResultInvalidFile);
  EXPECT_EQ(block.GetCount(), 0);
  // `h` still describes tag 2 with its 3 bytes, too few for an int, so this also shows that the
  // missing stream is noticed before the length.
  EXPECT_EQ(ReadChunkInt(nullptr, h, value), kResultBadParameter);
}

TEST(ChunkReaders, TruncatedPayloadAnswers16) {
  // The header is good but the file ends inside the payload of a fixed-size chunk read by hand.
  const std::string bytes = Header(1, 4) + "ab";
  BorrowedBytes data(bytes);
  gCMemFile& stream = data.stream();
  CChunkHeader h;
  // Reading the header by hand goes round the length check in CChunkReader, so ReadChunkInt meets
  // a claim of 4 bytes with 2 behind it. The length is right for an int and only the bytes run
  // out, hence a read failure and not an invalid file.
  ASSERT_EQ(stream.ReadUInt(h.tag), kResultSuccess);
  ASSERT_EQ(stream.ReadInt64(h.length), kResultSuccess);
  int32_t value = 0;
  EXPECT_EQ(ReadChunkInt(&stream, h, value), kResultReadWrite);
}

}  // namespace
