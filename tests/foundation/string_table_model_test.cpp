// The indexed string table against a slow, obvious model of the loading rule: records read one by
// one from the stream, each searched for over the whole table, replacements removed from the
// middle. Large random tables with many shared ids and keys, and files whose line ends, byte-order
// marks and cut-off records test the in-memory record reader against the stream's own.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/files/mem_file.h"
#include "foundation/resources/string_table.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"

namespace {

using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;

// Keys of different lengths; the last five of a range are never written.
std::u16string KeyName(uint32_t k) {
  std::u16string name = u"key";
  for (; k > 0; k /= 10) name += static_cast<char16_t>(u'0' + k % 10);
  return name;
}

struct CModelEntry {
  uint32_t id;
  std::u16string key;
  std::u16string text;
};

// The table as the loading rule defines it, read through the stream's own record reader.
class CModelTable {
 public:
  explicit CModelTable(bool keep_keys) : keep_keys_(keep_keys) {}

  gResult Load(gCStream& stream, int32_t replace) {
    gResult result = stream.Rewind();
    if (result != kResultSuccess) return result;
    while (!stream.IsAtEnd()) {
      uint32_t id = 0;
      gCString key;
      gCString text;
      result = ReadStringTableRecord(stream, id, key, text);
      if (result != kResultSuccess) return result;
      const int32_t existing = Find(id, Std(key));
      if (existing >= 0 && !replace) continue;
      if (existing >= 0) entries_.erase(entries_.begin() + existing);
      entries_.push_back({id, keep_keys_ ? Std(key) : std::u16string(), Std(text)});
    }
    return kResultSuccess;
  }
  int32_t Find(uint32_t id, const std::u16string& key) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].id == id || (keep_keys_ && entries_[i].key == key)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  const CModelEntry* ById(uint32_t id) const {
    for (const CModelEntry& entry : entries_) {
      if (entry.id == id) return &entry;
    }
    return nullptr;
  }
  const CModelEntry* ByKey(const std::u16string& key) const {
    if (!keep_keys_) return nullptr;
    for (const CModelEntry& entry : entries_) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }
  const std::vector<CModelEntry>& entries() const { return entries_; }

 private:
  bool keep_keys_;
  std::vector<CModelEntry> entries_;
};

class StringTableModelTest : public lmtest::HeadlessTest {
 protected:
  // Loads the same file into the table and the model; both must answer the same code.
  void LoadBoth(gCStringTable& table, CModelTable& model, const Bytes& bytes, int32_t replace) {
    const std::string path = folder_.Write("table" + std::to_string(files_++) + ".vsf", bytes);
    gCFile file;
    gCFile model_file;
    ASSERT_EQ(lmtest::OpenForReading(file, path), kResultSuccess);
    ASSERT_EQ(lmtest::OpenForReading(model_file, path), kResultSuccess);
    const gResult expected = model.Load(model_file, replace);
    EXPECT_EQ(table.Load(&file, replace), expected);
    EXPECT_EQ(file.GetPosition(), model_file.GetPosition()) << "the stream stands after what was read";
  }

  // Every entry in order, and the lookups of every id and key the model has, plus missing ones.
  static void ExpectSame(const gCStringTable& table, const CModelTable& model, uint32_t max_id,
                         const std::vector<std::u16string>& keys) {
    const auto& entries = model.entries();
    ASSERT_EQ(table.GetCount(), static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto at = static_cast<int32_t>(i);
      ASSERT_EQ(table.GetIdAt(at), entries[i].id) << i;
      ASSERT_EQ(Std(table.GetTextAt(at)), entries[i].text) << i;
      if (table.GetKeepKeys()) {
        ASSERT_EQ(Std(table.GetKeyAt(at)), entries[i].key) << i;
      }
    }
    const std::u16string error = kStringTableError;
    for (uint32_t id = 0; id <= max_id; ++id) {
      const CModelEntry* entry = model.ById(id);
      ASSERT_EQ(Std(table.GetText(id, 0)), entry ? Std(SelectTextVariant(Wide(entry->text), 0)) : error) << id;
    }
    for (const std::u16string& key : keys) {
      const CModelEntry* entry = model.ByKey(key);
      ASSERT_EQ(Std(table.GetWholeTextByKey(Wide(key))), entry ? entry->text : error);
      ASSERT_EQ(Std(table.GetTextByKey(Wide(key), 1)),
                entry ? Std(SelectTextVariant(Wide(entry->text), 1)) : error);
    }
  }

  lmtest::TempFolder folder_;
  int files_ = 0;
};

TEST_F(StringTableModelTest, LargeTablesWithSharedIdsAndKeysMatchTheModel) {
  struct Case {
    bool keep_keys;
    uint32_t id_range;   // ids drawn from 0 .. range - 1: small ranges make many replacements
    uint32_t key_range;
    int32_t records;     // per file; three files are loaded with replace 1, 0, 1
  } const kCases[] = {
      {true, 3000, 3000, 600},
      {true, 1000, 200, 1200},
      {true, 50, 40, 1000},
      {false, 100, 1, 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("keys " + std::to_string(c.keep_keys) + " ids " + std::to_string(c.id_range) + " keys " +
                 std::to_string(c.key_range));
    std::mt19937 random(c.id_range * 31 + c.key_range);
    std::vector<std::u16string> keys;
    for (uint32_t k = 0; k < c.key_range + 5; ++k) keys.push_back(KeyName(k));
    gCStringTable table;
    table.SetKeepKeys(c.keep_keys ? 1 : 0);
    CModelTable model(c.keep_keys);
    for (const int32_t replace : {1, 0, 1}) {
      Bytes bytes;
      for (int32_t r = 0; r < c.records; ++r) {
        const uint32_t id = random() % c.id_range;
        const std::u16string& key = keys[random() % c.key_range];
        lmtest::AppendStringRecord(bytes, id, key, u"t" + key + u"|" + char16_t(u'a' + random() % 26));
      }
      LoadBoth(table, model, bytes, replace);
      ExpectSame(table, model, c.id_range + 3, keys);
    }
    ASSERT_EQ(table.Clear(), kResultSuccess);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(Std(table.GetText(1, 0)), std::u16string(kStringTableError));
  }
}

// 20,000 entries, then a second file over them that replaces every third by id and every third by
// key: each keeps its place or moves to the end as the rule says.
TEST_F(StringTableModelTest, TwentyThousandEntriesLoadAndAnswerEveryLookup) {
  constexpr uint32_t kCount = 20000;
  constexpr uint32_t kBase = 3000000000u;
  Bytes first;
  for (uint32_t i = 0; i < kCount; ++i) lmtest::AppendStringRecord(first, kBase + i, KeyName(i), u"text" + KeyName(i));
  Bytes second;
  for (uint32_t i = 0; i < kCount; i += 3) lmtest::AppendStringRecord(second, kBase + i, u"new" + KeyName(i), u"by id");
  for (uint32_t i = 1; i < kCount; i += 3) lmtest::AppendStringRecord(second, kBase + kCount + i, KeyName(i), u"by key");
  gCStringTable table;
  table.SetKeepKeys(1);
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, folder_.Write("first.vsf", first)), kResultSuccess);
  ASSERT_EQ(table.Load(&file, 1), kResultSuccess);
  ASSERT_EQ(table.GetCount(), static_cast<int32_t>(kCount));
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(Std(table.GetText(kBase + i, 0)), u"text" + KeyName(i));
    ASSERT_EQ(Std(table.GetWholeTextByKey(Wide(KeyName(i)))), u"text" + KeyName(i));
  }
  gCFile over;
  ASSERT_EQ(lmtest::OpenForReading(over, folder_.Write("second.vsf", second)), kResultSuccess);
  ASSERT_EQ(table.Load(&over, 1), kResultSuccess);
  ASSERT_EQ(table.GetCount(), static_cast<int32_t>(kCount));
  // The untouched entries first, in their order, then the replacements in the file's order.
  int32_t at = 0;
  for (uint32_t i = 2; i < kCount; i += 3) ASSERT_EQ(table.GetIdAt(at++), kBase + i);
  for (uint32_t i = 0; i < kCount; i += 3) ASSERT_EQ(table.GetIdAt(at++), kBase + i);
  for (uint32_t i = 1; i < kCount; i += 3) ASSERT_EQ(table.GetIdAt(at++), kBase + kCount + i);
  for (uint32_t i = 0; i < kCount; ++i) {
    const std::u16string expected = i % 3 == 0 ? u"by id" : i % 3 == 1 ? u"by key" : u"text" + KeyName(i);
    ASSERT_EQ(Std(table.GetTextByKey(Wide(i % 3 == 0 ? u"new" + KeyName(i) : KeyName(i)), 0)), expected) << i;
    ASSERT_EQ(Std(table.GetText(kBase + i, 0)), i % 3 == 1 ? std::u16string(kStringTableError) : expected) << i;
  }
}

// Raw files: odd line ends, byte-order marks (which swap the units after them), 0 units, cut-off
// values and lines, an odd last byte. The table reads them exactly as the stream would.
TEST_F(StringTableModelTest, OddFilesReadAsTheStreamReadsThem) {
  const auto units = [](Bytes bytes, const std::u16string& text) {
    lmtest::AppendUnits(bytes, text);
    return bytes;
  };
  const auto record = [](uint32_t id) {
    Bytes bytes;
    lmtest::AppendInt32(bytes, id);
    lmtest::AppendInt32(bytes, 7);
    return bytes;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  Bytes swapped_line = record(2);
  lmtest::AppendUnits(swapped_line, u"\xFFFE");  // later units come byte-swapped
  for (const char16_t unit : std::u16string(u"key\r\ntext\r\n")) {
    swapped_line.push_back(static_cast<uint8_t>(unit >> 8));
    swapped_line.push_back(static_cast<uint8_t>(unit));
  }
  const Bytes kFiles[] = {
      units(record(1), u"lf only\ntext lf\n"),
      units(record(1), u"cr only\rtext cr\r"),
      units(record(1), u"lf cr\n\rtext\n\r"),
      units(record(1), u"nul ended"),
      join({units(record(1), std::u16string(u"a\0b\r\n", 5) + u"t\r\n"), units(record(2), u"k\r\nlast")}),
      join({units(record(1), u"\xFEFFkey\r\ntext\r\n"), swapped_line, units(record(3), u"k3\r\nt3\r\n")}),
      join({units(record(1), u"k\r\nt\r\n"), Bytes{1, 0, 0}}),            // a cut-off id
      join({units(record(1), u"k\r\nt\r\n"), record(2)}),                // no key line
      join({units(record(1), u"k\r\nt\r\n"), units(record(2), u"k2\r\n")}),  // no text line
      join({units(record(1), u"k\r\nodd"), Bytes{0x41}}),                // an odd last byte
      join({units(record(1), u"k\r\nt\r"), units(record(2), u"\nk\r\nt\r\n")}),
  };
  for (const bool keep_keys : {false, true}) {
    for (size_t i = 0; i < std::size(kFiles); ++i) {
      SCOPED_TRACE("file " + std::to_string(i) + " keys " + std::to_string(keep_keys));
      gCStringTable table;
      table.SetKeepKeys(keep_keys ? 1 : 0);
      CModelTable model(keep_keys);
      LoadBoth(table, model, kFiles[i], 1);
      std::vector<std::u16string> keys;
      for (const CModelEntry& entry : model.entries()) keys.push_back(entry.key);
      ExpectSame(table, model, 4, keys);
    }
  }
}

// Memory files end their lines with 0 units; the table reads them through the stream as before.
TEST_F(StringTableModelTest, MemoryFilesLoadThroughTheirOwnLineReader) {
  gCMemFile memory;
  ASSERT_EQ(memory.WriteUInt(5), kResultSuccess);
  ASSERT_EQ(memory.WriteInt(0), kResultSuccess);
  ASSERT_EQ(memory.WriteWideText(Wide(u"five"), 0), kResultSuccess);
  ASSERT_EQ(memory.WriteWideText(Wide(u"cinq|five"), 0), kResultSuccess);
  gCStringTable table;
  table.SetKeepKeys(1);
  ASSERT_EQ(table.Load(&memory, 1), kResultSuccess);
  ASSERT_EQ(table.GetCount(), 1);
  EXPECT_EQ(Std(table.GetText(5, 1)), u"five");
  EXPECT_EQ(Std(table.GetTextByKey(Wide(u"five"), 0)), u"cinq");
}

}  // namespace
