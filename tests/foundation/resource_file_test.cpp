/*
 * Builds small resource files byte by byte and checks how they are indexed, searched and held in
 * pools. A test appends records to a buffer, opens it through the fixture, and then builds an
 * index over the stream or scans from the stream's present position, so where one call leaves the
 * stream matters to the next. The locate calls combine index and scan, and fall back to a
 * registered system source that the fixture clears after each test. The pool tests need no file
 * and count deletions to show ownership.
 */
#include "foundation/resources/resource_file.h"

#include <gtest/gtest.h>

#include "failing_alloc_hooks.h"
#include "foundation/resources/resource_index.h"
#include "foundation/resources/resource_pool.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"

namespace {

using lmtest::AppendInt32;
using lmtest::AppendLine;
using lmtest::AppendResourceRecord;
using lmtest::AppendVersionRecord;
using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;

// A resource object of any type, as the loaders derive them.
class CTestResource : public gCResourceObject {
 public:
  explicit CTestResource(int32_t tag) : gCResourceObject(tag) {}
};

class ResourceFileTest : public lmtest::HeadlessTest {
 protected:
  void TearDown() override {
    // The registered source can point at file_ and index_, which die with the fixture, so it is
    // reset here before a later test could follow those pointers.
    SetSystemResourceSource({});
    lmtest::HeadlessTest::TearDown();
  }
  // Opens the bytes as a resource file.
  void Open(const Bytes& bytes) {
    // A test may open several byte buffers in turn under the same file name, so the previous one
    // is closed before it is rewritten.
    file_.Close();
    ASSERT_EQ(lmtest::OpenForReading(file_, folder_.Write("test.vrf", bytes)), kResultSuccess);
  }
  // Scans from wherever the stream stands and throws the object away, so callers see the result
  // and the stream position but not the id or name that was read.
  gResult Seek(int32_t tag, int32_t id) {
    CTestResource object(tag);
    return SeekResourceById(object, tag, id, &file_);
  }
  // The int32 the stream stands on (the first word of a payload).
  int32_t NextInt() {
    int32_t value = 0;
    EXPECT_EQ(file_.ReadInt(value), kResultSuccess);
    return value;
  }
  static Bytes Payload(int32_t word) {
    Bytes payload;
    AppendInt32(payload, static_cast<uint32_t>(word));
    return payload;
  }

  lmtest::TempFolder folder_;
  gCFile file_;
  CResourceIndex index_;
};

TEST_F(ResourceFileTest, IndexKeepsEveryRecordInFileOrderWithTheVersion) {
  Bytes bytes;
  AppendVersionRecord(bytes, 3);
  const int32_t image = AppendResourceRecord(bytes, kResourceTagImage, 5, u"knob", Payload(1));
  const int32_t text = AppendResourceRecord(bytes, kResourceTagText, 5, u"label", Payload(2));
  const int32_t list = AppendResourceRecord(bytes, kResourceTagTextList, 7, u"");
  Open(bytes);

  ASSERT_EQ(index_.Build(&file_), kResultSuccess);
  EXPECT_EQ(index_.GetVersion(), 3);
  // Four records were written, but the version record gets no entry of its own.
  ASSERT_EQ(index_.GetCount(), 3);
  EXPECT_EQ(index_.GetEntry(0)->offset, image);
  EXPECT_EQ(index_.GetEntry(1)->offset, text);
  EXPECT_EQ(index_.GetEntry(2)->offset, list);
  EXPECT_EQ(Std(index_.GetEntry(1)->name), u"label");
  EXPECT_EQ(index_.GetEntry(2)->id, 7);
  // Building reads to the end of the file, so a caller must not expect the stream to be where it
  // was before.
  EXPECT_EQ(file_.IsAtEnd(), 1);

  EXPECT_EQ(index_.FindOffsetById(5), image);  // the first of the two records with id 5
  EXPECT_EQ(index_.FindOffsetByName(Wide(u"label")), text);
  // Names are compared with regard to case.
  EXPECT_EQ(index_.FindOffsetByName(Wide(u"Label")), -1);
  EXPECT_EQ(index_.FindOffsetById(99), -1);
  index_.Clear();
  EXPECT_EQ(index_.GetCount(), 0);
}

TEST_F(ResourceFileTest, FileWithoutVersionRecordIsVersionOneAndEmptyFileHasNothing) {
  Bytes bytes;
  AppendResourceRecord(bytes, kResourceTagText, 1, u"a");
  Open(bytes);
  ASSERT_EQ(index_.Build(&file_), kResultSuccess);
  // Version 1 is what a file counts as when no record states otherwise.
  EXPECT_EQ(index_.GetVersion(), 1);

  CResourceIndex empty_index;
  Open({});
  EXPECT_EQ(empty_index.Build(&file_), kResultSuccess);
  EXPECT_EQ(empty_index.GetCount(), 0);
  EXPECT_EQ(Seek(kResourceTagText, 1), kResultResourceNotFound);
}

TEST_F(ResourceFileTest, VersionRecordIsSteppedOverByItsLengthInIndexAndScanAlike) {
  Bytes bytes;
  AppendInt32(bytes, static_cast<uint32_t>(kResourceTagVersion));
  // The length covers the version number and four further bytes, so the next record starts 8 bytes
  // after this field and not 4.
  AppendInt32(bytes, 8);
  AppendInt32(bytes, 2);
  AppendInt32(bytes, 0x0A000D00);  // four more bytes that a reader stepping by 4 would take for a tag
  const int32_t text = AppendResourceRecord(bytes, kResourceTagText, 4, u"t");
  Open(bytes);
  ASSERT_EQ(index_.Build(&file_), kResultSuccess);
  EXPECT_EQ(index_.GetVersion(), 2);
  ASSERT_EQ(index_.GetCount(), 1);
  EXPECT_EQ(index_.GetEntry(0)->offset, text);
  // The build left the stream at the end; going back to the start makes the scan meet the version
  // record before the text.
  ASSERT_EQ(file_.Rewind(), kResultSuccess);
  EXPECT_EQ(Seek(kResourceTagText, 4), kResultSuccess);
}

TEST_F(ResourceFileTest, SeekWrapsRoundToRecordsBeforeTheStartAndLeavesTheStreamAtThePayload) {
  Bytes bytes;
  AppendResourceRecord(bytes, kResourceTagImage, 1, u"first", Payload(111));
  AppendResourceRecord(bytes, kResourceTagText, 2, u"second", Payload(222));
  const int32_t third = AppendResourceRecord(bytes, kResourceTagImage, 3, u"third", Payload(333));
  Open(bytes);
  ASSERT_EQ(file_.Seek(third), kResultSuccess);

  // The object is made with the image tag and is used below to find a text as well: in these calls
  // the tag argument picks the record, not the object's own type.
  CTestResource object(kResourceTagImage);
  ASSERT_EQ(SeekResourceById(object, kResourceTagImage, 1, &file_), kResultSuccess);
  EXPECT_EQ(object.GetId(), 1);
  EXPECT_EQ(Std(object.GetName()), u"first");
  EXPECT_EQ(NextInt(), 111);

  // The last read left the stream just past a payload word, so it is put back on a record start,
  // from which the search has to wrap round again.
  ASSERT_EQ(file_.Seek(third), kResultSuccess);
  ASSERT_EQ(SeekResourceByName(object, kResourceTagText, Wide(u"second"), &file_), kResultSuccess);
  EXPECT_EQ(object.GetId(), 2);
  EXPECT_EQ(NextInt(), 222);
}

TEST_F(ResourceFileTest, RecordMissingFromItsTypeIsNotFoundAfterOnePassFromAnyStart) {
  Bytes bytes;
  const int32_t first = AppendResourceRecord(bytes, kResourceTagImage, 1, u"a");
  const int32_t second = AppendResourceRecord(bytes, kResourceTagText, 9, u"b");  // id 9, other type
  // Starting at the very end leaves nothing to read ahead, so the whole pass has to come from the
  // wrap to the start.
  const auto end = static_cast<int32_t>(bytes.size());
  Open(bytes);
  for (const int32_t start : {first, second, end}) {
    SCOPED_TRACE(start);
    ASSERT_EQ(file_.Seek(start), kResultSuccess);
    EXPECT_EQ(Seek(kResourceTagImage, 9), kResultResourceNotFound);
    CTestResource object(kResourceTagImage);
    // This search starts from wherever the failed one before it left the stream. The record named
    // "a" does not answer to "A".
    EXPECT_EQ(SeekResourceByName(object, kResourceTagImage, Wide(u"A"), &file_), kResultResourceNotFound);
  }
}

TEST_F(ResourceFileTest, EmptyRecordNameGivesTheObjectAnEmptyName) {
  Bytes bytes;
  AppendResourceRecord(bytes, kResourceTagText, 4, u"", Payload(44));
  Open(bytes);
  CTestResource object(kResourceTagText);
  // The old name shows that a search replaces the name even when the record's own is empty, so a
  // reused object keeps nothing from before.
  object.SetName(Wide(u"old"));
  ASSERT_EQ(SeekResourceById(object, kResourceTagText, 4, &file_), kResultSuccess);
  EXPECT_TRUE(object.GetName().IsEmpty());
  EXPECT_EQ(NextInt(), 44);
}

TEST_F(ResourceFileTest, LocateStartsAtTheIndexedRecordAndMovesOnToTheRightType) {
  Bytes bytes;
  AppendResourceRecord(bytes, kResourceTagText, 1, u"other");
  AppendResourceRecord(bytes, kResourceTagImage, 10, u"picture", Payload(1010));
  AppendResourceRecord(bytes, kResourceTagText, 10, u"caption", Payload(2020));
  Open(bytes);
  ASSERT_EQ(index_.Build(&file_), kResultSuccess);

  // The index looks up ids without regard to type, so id 10 leads to the picture first. The locate
  // call takes the wanted type from the object, passes over the image record and goes on to the
  // caption.
  CTestResource text(kResourceTagText);
  CResourceSource used;
  ASSERT_EQ(LocateResourceById(text, 10, &file_, &index_, used), kResultSuccess);
  EXPECT_EQ(used.stream, &file_);
  EXPECT_EQ(used.index, &index_);
  EXPECT_EQ(Std(text.GetName()), u"caption");
  EXPECT_EQ(NextInt(), 2020);

  CTestResource image(kResourceTagImage);
  ASSERT_EQ(LocateResourceByName(image, Wide(u"picture"), &file_, &index_, used), kResultSuccess);
  EXPECT_EQ(image.GetId(), 10);
  EXPECT_EQ(NextInt(), 1010);
}

TEST_F(ResourceFileTest, LoadsWithoutAStreamReadTheApplicationsResourceFile) {
  Bytes bytes;
  AppendResourceRecord(bytes, kResourceTagText, 3, u"t", Payload(33));
  Open(bytes);
  CTestResource object(kResourceTagText);
  CResourceSource used;
  // This needs an empty system source, which the fixture's TearDown guarantees after tests that
  // register one.
  EXPECT_EQ(LocateResourceById(object, 3, nullptr, nullptr, used), kResultInvalidFile);  // none registered

  ASSERT_EQ(index_.Build(&file_), kResultSuccess);
  SetSystemResourceSource({&file_, &index_});
  ASSERT_EQ(LocateResourceById(object, 3, nullptr, nullptr, used), kResultSuccess);
  EXPECT_EQ(used.stream, &file_);
  EXPECT_EQ(used.index, &index_);
  EXPECT_EQ(NextInt(), 33);

  // The system file named as the stream is the same thing; an index with no entries is no index.
  CResourceIndex empty_index;
  SetSystemResourceSource({&file_, &empty_index});
  // The index passed in has an entry, yet none is reported as used: for the system's stream the
  // system's own index takes the place of the caller's, and that one is empty. The record is still
  // found without it.
  ASSERT_EQ(LocateResourceById(object, 3, &file_, &index_, used), kResultSuccess);
  EXPECT_EQ(used.index, nullptr);
  ASSERT_EQ(file_.Rewind(), kResultSuccess);
  EXPECT_EQ(SeekResourceById(object, kResourceTagText, 3, nullptr), kResultSuccess);
}

TEST_F(ResourceFileTest, StreamsWithoutAnOpenFileAreRefused) {
  gCFile closed;
  CTestResource object(kResourceTagText);
  // A search answers an unusable stream with kResultInvalidFile, while building an index answers
  // it with kResultBadParameter. The null stream fails here because no system source is
  // registered.
  EXPECT_EQ(SeekResourceById(object, kResourceTagText, 1, &closed), kResultInvalidFile);
  EXPECT_EQ(SeekResourceById(object, kResourceTagText, 1, nullptr), kResultInvalidFile);
  EXPECT_EQ(index_.Build(&closed), kResultBadParameter);
  EXPECT_EQ(index_.Build(nullptr), kResultBadParameter);
}

// A good record, the damage, then (unless the damage is at the very end) a record it hides.
TEST_F(ResourceFileTest, DamagedRecordEndsTheDataWithAReportAndNothingBeyondItIsFound) {
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    // Set for damage that a following record would fill up: after three stray bytes, the next
    // record's bytes would complete the header.
    bool at_end = false;
  } const kCases[] = {
      {"negative length",
       [](Bytes& b) {
         AppendInt32(b, static_cast<uint32_t>(kResourceTagText));
         // Followed blindly, this length would lead backwards: the header ends at byte 36, and 36
         // - 20 is byte 16, inside the good record.
         AppendInt32(b, static_cast<uint32_t>(-20));
       }},
      {"length past the end",
       [](Bytes& b) {
         AppendInt32(b, static_cast<uint32_t>(kResourceTagText));
         // Added to byte 36, where the header ends, this goes past the largest int32, so a limit
         // check made by a plain 32-bit addition would overflow.
         AppendInt32(b, 0x7FFFFFF0);
       }},
      {"too short for id and name",
       [](Bytes& b) {
         AppendInt32(b, static_cast<uint32_t>(kResourceTagText));
         // Two bytes cannot hold even the four-byte id.
         AppendInt32(b, 2);
         b.insert(b.end(), {0, 0});
       }},
      {"version too short",
       [](Bytes& b) {
         AppendInt32(b, static_cast<uint32_t>(kResourceTagVersion));
         // A version record needs at least the four bytes of its number.
         AppendInt32(b, 0);
       }},
      {"name without its line end",
       [](Bytes& b) {
         AppendInt32(b, static_cast<uint32_t>(kResourceTagText));
         // Four bytes of id and six for the three UTF-16 units of the name, which leaves no room
         // for a line end inside the record.
         AppendInt32(b, 4 + 6);
         AppendInt32(b, 2);
         lmtest::AppendUnits(b, u"abc");
       }},
      {"header cut short", [](Bytes& b) { b.insert(b.end(), {'t', 'x', 'e'}); }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Drops the message box of the case before, so that the count of one below belongs to this
    // case.
    headless().Clear();
    Bytes bytes;
    // This record takes 28 bytes: tag 4, length 4, id 4, name 8 with a line end of 4, and payload
    // 4. The damage therefore starts at byte 28, the number expected in the report.
    AppendResourceRecord(bytes, kResourceTagText, 1, u"good", Payload(11));
    c.damage(bytes);
    if (!c.at_end) AppendResourceRecord(bytes, kResourceTagText, 3, u"hidden");
    Open(bytes);

    CResourceIndex index;
    EXPECT_EQ(index.Build(&file_), kResultResourceRead);
    EXPECT_EQ(index.GetCount(), 1);
    ASSERT_EQ(headless().message_boxes().size(), 1u);
    EXPECT_NE(headless().message_boxes()[0].text.find(u"Damaged resource file: "), std::u16string::npos);
    EXPECT_NE(headless().message_boxes()[0].text.find(u"(record at byte 28)"), std::u16string::npos);

    // From 0 the scan runs into the damage; from 28 it starts on it and has to wrap round to reach
    // the good record. The stream is set again before each search because a search moves it.
    for (const int32_t start : {0, 28}) {
      ASSERT_EQ(file_.Seek(start), kResultSuccess);
      EXPECT_EQ(Seek(kResourceTagText, 3), kResultResourceNotFound);
      ASSERT_EQ(file_.Seek(start), kResultSuccess);
      EXPECT_EQ(Seek(kResourceTagText, 1), kResultSuccess);
      EXPECT_EQ(NextInt(), 11);
    }
  }
}

TEST_F(ResourceFileTest, IndexThatCannotAllocateAnEntryStopsWithOutOfMemory) {
  Bytes bytes;
  AppendResourceRecord(bytes, kResourceTagText, 1, u"a");
  Open(bytes);
  // Installed after the file is written and opened, so that the setup can still allocate.
  FailingAllocHooks failing;
  EXPECT_EQ(index_.Build(&file_), kResultOutOfMemory);
  EXPECT_EQ(index_.GetCount(), 0);
}

// Counts its deletions so that a test can see who owns it.
class CCountedResource : public gCResourceObject {
 public:
  CCountedResource(int32_t id, const char16_t* name, int* deleted) : deleted_(deleted) {
    SetId(id);
    SetName(name);
  }
  ~CCountedResource() override { ++*deleted_; }

 private:
  // Not owned; the counter must outlive the object, because the destructor writes to it.
  int* deleted_;
};

TEST(ResourcePoolTest, FindsTheFirstOfSeveralAndDeletesWhatItHolds) {
  int deleted = 0;
  // These are made with new because the pool deletes what it holds. After DeleteAll the three
  // pointers must not be used.
  auto* first = new CCountedResource(7, u"knob", &deleted);
  auto* second = new CCountedResource(7, u"knob", &deleted);
  auto* other = new CCountedResource(8, u"Knob", &deleted);
  {
    CResourcePool pool;
    for (gCResourceObject* object : {static_cast<gCResourceObject*>(first), static_cast<gCResourceObject*>(second),
                                     static_cast<gCResourceObject*>(other)}) {
      ASSERT_EQ(pool.Add(object), kResultSuccess);
      EXPECT_EQ(object->IsPooled(), 1);
    }
    EXPECT_EQ(pool.FindById(7), first);
    EXPECT_EQ(pool.FindByName(Wide(u"knob")), first);
    EXPECT_EQ(pool.FindByName(Wide(u"Knob")), other);
    EXPECT_EQ(pool.FindById(9), nullptr);
    // The second object with the same id and name is hidden from both lookups but can still be
    // reached by position.
    EXPECT_EQ(pool.GetAt(1), second);
    pool.DeleteAll();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(pool.GetCount(), 0);
    // An emptied pool can be filled again.
    ASSERT_EQ(pool.Add(new CCountedResource(1, u"", &deleted)), kResultSuccess);
  }
  EXPECT_EQ(deleted, 4);  // the pool's destructor empties it
}

TEST(ResourcePoolTest, ObjectThePoolCannotTakeStaysUnpooled) {
  int deleted = 0;
  // The object is on the stack, so this works only if a failed Add leaves ownership with the
  // caller; a pool that kept it would delete it.
  CCountedResource object(1, u"a", &deleted);
  CResourcePool pool;
  FailingAllocHooks failing;
  EXPECT_EQ(pool.Add(&object), kResultOutOfMemory);
  EXPECT_EQ(object.IsPooled(), 0);
  EXPECT_EQ(pool.GetCount(), 0);
}

}  // namespace
