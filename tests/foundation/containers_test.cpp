/*
 * Exercises CArrayT, CMemBlockT, gCDictionary and two scope guards at their edges: growth, running
 * out of memory, bad arguments and ownership. The containers use memory through global hooks, so a
 * test can swap in FreeCounter to count released blocks or FailingAllocHooks to refuse new ones;
 * both put the earlier hooks back when their scope ends. Array and dictionary changes answer with
 * a gResult, whereas CMemBlockT::Resize answers 1 for success and 0 for failure. The dictionary
 * stores pointers to items its caller owns, sorted by a comparison function.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/dictionary.h"
#include "foundation/failing_alloc_hooks.h"
#include "foundation/guards.h"
#include "foundation/wide_string.h"

namespace {

gCString Str(const char16_t* text) { return gCString(text); }

// An element whose first virtual operation is its destructor (as the update check's downloadable
// items are), counting its destructions and carrying a string.
class CountedFileData : public gCBaseObject {
 public:
  // Shared by the instances, so it outlasts them; temporaries and moved-from objects count too, so
  // tests reset it just before the step they measure.
  static inline int destroyed = 0;
  CountedFileData() = default;
  CountedFileData(CountedFileData&& other) noexcept : name(std::move(other.name)) {}
  CountedFileData& operator=(CountedFileData&& other) noexcept {
    name = std::move(other.name);
    return *this;
  }
  ~CountedFileData() override { ++destroyed; }
  gCString name;
};

// Counts the blocks given back through gFreeHook while alive.
class FreeCounter {
 public:
  FreeCounter() : saved_(gFreeHook) {
    count = 0;
    // A hook is a plain function pointer, so the lambda can't capture and the count has to be
    // static. DefaultFree still releases the block.
    gFreeHook = [](void* block) {
      ++count;
      DefaultFree(block);
    };
  }
  ~FreeCounter() { gFreeHook = saved_; }
  static inline int count = 0;

 private:
  gFreeFn saved_;
};

}  // namespace

TEST(ArrayGrowth, CapacityTable) {
  struct Case { int32_t grow_by; int32_t from; int32_t to; int32_t capacity; };
  // The expected values fit one rule: add a step to the old capacity, or, if that is too small, to
  // the new count. A grow_by of 0 or more is the step itself; -1 means a quarter of the old
  // capacity, held between 8 and 2048. So 100 to 101 gives 100 + 25 = 125, 10000 to 10001 gives
  // 10000 + 2048 = 12048, and 8 to 100 exceeds 8 + 8, giving 100 + 8 = 108. A first allocation is
  // exact.
  const Case cases[] = {
      {-1, 0, 1, 1},        {-1, 1, 2, 9},        {-1, 8, 100, 108},     {-1, 40, 41, 50},
      {-1, 100, 101, 125},  {-1, 10000, 10001, 12048}, {4, 3, 20, 24},    {4, 3, 5, 7},
      {0, 5, 6, 6},
  };
  for (const auto& c : cases) {
    CArrayT<int32_t> array(c.grow_by);
    ASSERT_EQ(array.SetCount(c.from), kResultSuccess);
    if (c.from > 0) {
      EXPECT_EQ(array.GetCapacity(), c.from);  // a fresh storage is exact
    }
    ASSERT_EQ(array.SetCount(c.to), kResultSuccess);
    EXPECT_EQ(array.GetCapacity(), c.capacity) << c.grow_by << " " << c.from << " -> " << c.to;
    EXPECT_EQ(array.GetCount(), c.to);
    EXPECT_EQ(array.GetGrowBy(), c.grow_by);
  }
}

TEST(ArrayGrowth, AppendsKeepValuesInOrder) {
  CArrayT<int32_t> array;
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(array.Append(i * 3), kResultSuccess);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(array[i], i * 3);
  // An element of the array itself survives the growth it causes.
  ASSERT_EQ(array.SetCount(array.GetCapacity()), kResultSuccess);
  array[0] = 77;
  // The array is full, so this Append must replace the storage that its own argument refers to; 77
  // has to be read before the old block goes.
  ASSERT_EQ(array.Append(array[0]), kResultSuccess);
  EXPECT_EQ(array[array.GetCount() - 1], 77);
  ASSERT_EQ(array.InsertAt(1, -5), kResultSuccess);
  EXPECT_EQ(array[1], -5);
  EXPECT_EQ(array[2], 3);
  ASSERT_EQ(array.RemoveAt(1), kResultSuccess);
  EXPECT_EQ(array[1], 3);
  EXPECT_EQ(array.RemoveAt(array.GetCount()), kResultOutOfRange);
  EXPECT_EQ(array.RemoveAt(-1), kResultOutOfRange);
  EXPECT_EQ(array.SetCount(-1), kResultBadParameter);
}

TEST(ArrayGrowth, CountZeroFreesTheStorage) {
  CArrayT<int32_t> array(4);
  ASSERT_EQ(array.SetCount(10), kResultSuccess);
  FreeCounter frees;
  ASSERT_EQ(array.SetCount(0), kResultSuccess);
  EXPECT_EQ(FreeCounter::count, 1);
  EXPECT_EQ(array.GetItems(), nullptr);
  EXPECT_EQ(array.GetCapacity(), 0);
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetGrowBy(), 4);
}

TEST(ArrayGrowth, FailedGrowthAnswers5_AndChangesNothing) {
  CArrayT<int32_t> array;
  // From empty this allocates exactly 9, so the array is full and the three calls under the
  // failing hooks need to grow.
  ASSERT_EQ(array.SetCount(9), kResultSuccess);
  for (int32_t i = 0; i < 9; ++i) array[i] = i;
  const int32_t* items = array.GetItems();
  {
    FailingAllocHooks failing;
    EXPECT_EQ(array.Append(9), kResultOutOfMemory);
    EXPECT_EQ(array.SetCount(500), kResultOutOfMemory);
    EXPECT_EQ(array.InsertAt(0, 1), kResultOutOfMemory);
  }
  EXPECT_EQ(array.GetItems(), items);
  EXPECT_EQ(array.GetCount(), 9);
  EXPECT_EQ(array.GetCapacity(), 9);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(array[i], i);

  CArrayT<gCString> strings;
  ASSERT_EQ(strings.Append(Str(u"one")), kResultSuccess);
  const gCString two = Str(u"two");
  FailingAllocHooks failing;
  EXPECT_EQ(strings.Append(two), kResultOutOfMemory);  // the copy of the text fails
  EXPECT_EQ(strings.GetCount(), 1);
  // A moved-in string needs only the storage, and gets its text back when that fails.
  gCString three = two;
  EXPECT_EQ(strings.Append(std::move(three)), kResultOutOfMemory);
  EXPECT_EQ(strings.GetCount(), 1);
  EXPECT_EQ(three, Str(u"two"));
}

TEST(ArrayOfStrings, ElementsStartNullAndAreFreed) {
  CArrayT<gCString> array;
  ASSERT_EQ(array.SetCount(3), kResultSuccess);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(array[i].GetBuffer(), nullptr);
    EXPECT_EQ(array[i].GetCapacity(), 0);
    EXPECT_EQ(array[i].GetLength(), 0);
  }
  ASSERT_EQ(array[0].SetText(u"zero"), kResultSuccess);
  ASSERT_EQ(array[2].SetText(u"two"), kResultSuccess);
  EXPECT_EQ(array.GetAt(0), Str(u"zero"));
  EXPECT_TRUE(array.GetAt(1).IsEmpty());
  ASSERT_EQ(array.InsertAt(0, Str(u"first")), kResultSuccess);
  // The insertion made it first, zero, empty, two; removing index 1 takes out zero.
  ASSERT_EQ(array.RemoveAt(1), kResultSuccess);
  EXPECT_EQ(array[0], Str(u"first"));
  EXPECT_EQ(array[2], Str(u"two"));

  FreeCounter frees;
  ASSERT_EQ(array.SetCount(1), kResultSuccess);  // "two" freed, the empty element had nothing
  // Shrinking to a count above zero keeps the storage block, so just the one text is released.
  EXPECT_EQ(FreeCounter::count, 1);
  array.Free();  // "first" and the storage
  EXPECT_EQ(FreeCounter::count, 3);
  EXPECT_EQ(array.GetItems(), nullptr);
}

TEST(ArrayOfFileData, DestructorsRunOnFreeAndElementsSurviveGrowth) {
  CountedFileData::destroyed = 0;
  {
    CArrayT<CountedFileData> array;
    ASSERT_EQ(array.SetCount(2), kResultSuccess);
    ASSERT_EQ(array[0].name.SetText(u"setup.bin"), kResultSuccess);
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(array.Append(CountedFileData()), kResultSuccess);
    // By the growth rule above the capacity went 2, 10, 18, 26, so this name has come through
    // three growths.
    EXPECT_EQ(array[0].name, Str(u"setup.bin"));
    CountedFileData::destroyed = 0;
    array.Free();
    EXPECT_EQ(CountedFileData::destroyed, 22);
    EXPECT_EQ(array.GetCount(), 0);
    ASSERT_EQ(array.SetCount(1), kResultSuccess);
    CountedFileData::destroyed = 0;
  }
  EXPECT_EQ(CountedFileData::destroyed, 1);  // the array's own destructor frees as well
}

TEST(MemBlock, ResizeZeroFillsEveryElement) {
  CMemBlockT<float> block;
  EXPECT_EQ(block.GetCount(), 0);
  EXPECT_EQ(block.GetData(), nullptr);
  ASSERT_EQ(block.Resize(5, 1), 1);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(block[i], 0.0f);
  block[0] = 1.5f;
  // A second argument of 0 keeps the old contents; with 1, as in the next call, even the kept
  // elements are zeroed, so the 1.5 disappears.
  ASSERT_EQ(block.Resize(8, 0), 1);
  EXPECT_EQ(block[0], 1.5f);
  ASSERT_EQ(block.Resize(9, 1), 1);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(block[i], 0.0f);
  {
    FailingAllocHooks failing;
    const float* data = block.GetData();
    EXPECT_EQ(block.Resize(100, 1), 0);
    EXPECT_EQ(block.GetData(), data);
    EXPECT_EQ(block.GetCount(), 9);
  }
  EXPECT_EQ(block.Resize(-1, 0), 0);
  EXPECT_EQ(block.Resize(0, 0), 1);
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetCount(), 0);
}

TEST(MemBlock, CreatedWithACountAndCopiedInto) {
  CMemBlock bytes(4, 1);
  ASSERT_EQ(bytes.GetCount(), 4);
  EXPECT_EQ(bytes[3], 0);
  {
    FailingAllocHooks failing;
    // A constructor can't return a failure, so a count of 0 is how the caller learns of it.
    CMemBlockT<uint32_t> empty(16, 0);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
  }
  CMemBlockT<char> text(3, 1);
  text.CopyIn("abcdef", 6);  // cut at the block's count
  EXPECT_EQ(std::string(text.GetData(), 3), "abc");
  // A shorter copy overwrites the front and leaves the rest, with no terminator added.
  text.CopyIn("x", 1);
  EXPECT_EQ(std::string(text.GetData(), 3), "xbc");
  gCBaseObject* as_base = new CMemBlockT<int32_t>(10, 0);
  ASSERT_NE(as_base, nullptr);
  delete as_base;  // the virtual destructor gives the buffer back
}

namespace {

struct Entry {
  int32_t key;
};

// Orders items for the bisection and counts its calls through user_data, which must be the address
// of an int. For key 25 an item of 10 gives -15, so the search goes on to later items; an item of
// 30 gives 5, so it turns to earlier ones; 0 is a match.
int CompareEntry(intptr_t key, Entry* item, intptr_t user_data) {
  ++*reinterpret_cast<int*>(user_data);
  return item->key - static_cast<int32_t>(key);  // negative when the key sorts after the item
}

class DictionaryTest : public testing::Test {
 protected:
  void SetUp() override { dictionary.SetCompare(&CompareEntry, reinterpret_cast<intptr_t>(&calls)); }
  void Fill(const std::vector<int32_t>& keys) {
    entries.clear();
    entries.reserve(keys.size());
    for (int32_t key : keys) entries.push_back(Entry{key});
    // The dictionary keeps these addresses, so inserting starts once the vector has stopped
    // growing.
    for (auto& entry : entries) ASSERT_EQ(dictionary.Insert(entry.key, &entry), kResultSuccess);
  }
  int calls = 0;
  std::vector<Entry> entries;
  // Declared last and so destroyed first, before the entries and the counter it points to.
  gCDictionary<Entry*, intptr_t> dictionary;
};

}  // namespace

TEST_F(DictionaryTest, FindByBisection) {
  Fill({30, 10, 40, 20});
  ASSERT_EQ(dictionary.GetCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(dictionary.GetAt(i)->key, (i + 1) * 10);
  struct Case { intptr_t key; int32_t index; };
  const Case cases[] = {{30, 2}, {10, 0}, {40, 3}, {20, 1}, {25, -1}, {5, -1}, {50, -1}, {15, -1}};
  for (const auto& c : cases) EXPECT_EQ(dictionary.Find(c.key), c.index) << c.key;
}

TEST_F(DictionaryTest, BisectionFindsEveryKeyAndNoGap) {
  for (int32_t count = 0; count <= 33; ++count) {
    // Must come before Fill, which clears the entries the dictionary still points to.
    dictionary.Free();
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < count; ++i) keys.push_back(i * 2 + 1);
    Fill(keys);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(dictionary.Find(i * 2 + 1), i) << count;
      // Keys are odd, so i * 2 falls just below key i: for keys 1, 3, 5 the misses tried are 0, 2,
      // 4, then 8 past the end.
      ASSERT_EQ(dictionary.Find(i * 2), -1) << count;
    }
    ASSERT_EQ(dictionary.Find(count * 2 + 2), -1);
  }
}

TEST_F(DictionaryTest, InsertRefusesDuplicatesAndRemoveKeyMissingKeys) {
  Fill({10, 20, 30});
  Entry again{20};
  EXPECT_EQ(dictionary.Insert(20, &again), kResultDuplicateKey);
  Entry wrong{99};
  // The key and the item must compare equal: here 99 - 15 is 84, so the item is refused instead of
  // being stored out of order.
  EXPECT_EQ(dictionary.Insert(15, &wrong), kResultBadComparison);
  EXPECT_EQ(dictionary.GetCount(), 3);

  EXPECT_EQ(dictionary.RemoveKey(25), kResultKeyNotFound);
  EXPECT_EQ(dictionary.GetCount(), 3);
  EXPECT_EQ(dictionary.RemoveKey(10), kResultSuccess);
  EXPECT_EQ(dictionary.GetCount(), 2);
  EXPECT_EQ(dictionary.GetAt(0)->key, 20);
  EXPECT_EQ(entries[0].key, 10);  // the item itself is the owner's
  EXPECT_EQ(dictionary.Find(30), 1);
}

TEST_F(DictionaryTest, FailedInsertionChangesNothing) {
  Fill({1, 2, 3, 4, 5, 6, 7, 8, 9});  // the storage is full: 1, then 1 + 8
  Entry more{10};
  FailingAllocHooks failing;
  EXPECT_EQ(dictionary.Insert(10, &more), kResultOutOfMemory);
  EXPECT_EQ(dictionary.GetCount(), 9);
  EXPECT_EQ(dictionary.Find(9), 8);
}

TEST(Dictionary, WithoutAComparisonNothingIsFound) {
  gCDictionary<Entry*> dictionary;
  Entry entry{1};
  EXPECT_EQ(dictionary.Find(&entry), -1);
  // Without a comparison there is no order to place an item by, so insertion is refused with its
  // own code, while lookups simply miss.
  EXPECT_EQ(dictionary.Insert(&entry, &entry), kResultInvalidObject);
  EXPECT_EQ(dictionary.RemoveKey(&entry), kResultKeyNotFound);
}

TEST(Guards, DeleteGuardArmedAndDisarmed) {
  CountedFileData::destroyed = 0;
  CountedFileData* object = new CountedFileData;
  {
    // The guard takes the address of the pointer variable, so that it can set it to null after
    // deleting the object.
    gCDeleteGuard guard(&object);
    guard.Disarm();
  }
  EXPECT_NE(object, nullptr);
  EXPECT_EQ(CountedFileData::destroyed, 0);
  {
    gCDeleteGuard guard(&object);
  }
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CountedFileData::destroyed, 1);
  {
    gCDeleteGuard guard(&object);  // an empty variable is left alone
    guard.Finish();
  }
  EXPECT_EQ(CountedFileData::destroyed, 1);
}

TEST(Guards, ValueGuardArmedAndDisarmed) {
  int32_t busy = 0;
  {
    gCValueGuard guard(&busy);
    busy = 1;
  }
  EXPECT_EQ(busy, 0);
  {
    // The second argument is the value to put back, not the one found: busy is 0 here and Restore
    // writes 7.
    gCValueGuard guard(&busy, 7);
    busy = 1;
    guard.Restore();
    EXPECT_EQ(busy, 7);
    busy = 2;  // restored once only
  }
  EXPECT_EQ(busy, 2);
  {
    gCValueGuard guard(&busy);
    busy = 3;
    guard.Disarm();
  }
  EXPECT_EQ(busy, 3);
}
