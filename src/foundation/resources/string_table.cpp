#include "foundation/resources/string_table.h"

#include "foundation/files/file.h"
#include "foundation/files/file_system.h"
#include "foundation/text_scan.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

struct CStringRecord {
  uint32_t id = 0;
  gCString key;
  gCString text;
};

// One text line without the line feed the reader returns with it.
gResult ReadLine(gCStream& stream, gCString& line) {
  const gResult result = stream.ReadWideLine(line);
  if (result == kResultSuccess && line.GetLength() > 0 && line.GetChar(line.GetLength() - 1) == u'\n')
    line.Erase(line.GetLength() - 1, 1);
  return result;
}

void DropLineFeed(gCString& line) {
  if (line.GetLength() > 0 && line.GetChar(line.GetLength() - 1) == u'\n') line.Erase(line.GetLength() - 1, 1);
}

bool IsOpen(gCStream* stream) { return stream && stream->GetLength() >= 0; }

// The records straight from a stream, value by value and line by line.
class CStreamRecords {
 public:
  explicit CStreamRecords(gCStream& stream) : stream_(stream) {}
  bool IsAtEnd() { return stream_.IsAtEnd() != 0; }
  gResult Read(CStringRecord& record) { return ReadStringTableRecord(stream_, record.id, record.key, record.text); }
  void Finish() {}

 private:
  gCStream& stream_;
};

// The records of a whole file read in one go. A file stream's line reader reads ahead and seeks
// back for every line, which made a table's load cost far more system calls than records; this
// parses the same bytes with the same scanners, value for value as the stream would read them,
// and leaves the stream where the stream's own reads would have.
class CBufferedRecords {
 public:
  explicit CBufferedRecords(gCStream& stream) : stream_(stream), swap_(stream.IsByteSwapped()) {}
  // Reads the stream from its start; false when it is too large to hold or memory ran out.
  bool Fill() {
    const int64_t length = stream_.GetLength();
    if (length < 0 || length > kMaxBuffered || !bytes_.Resize(static_cast<int32_t>(length), 0)) return false;
    return stream_.Rewind() == kResultSuccess && stream_.ReadData(bytes_.GetData(), length) == kResultSuccess;
  }
  bool IsAtEnd() const { return position_ >= bytes_.GetCount(); }
  gResult Read(CStringRecord& record) {
    int32_t reserved = 0;
    gResult result = ReadValue(record.id);
    if (result == kResultSuccess) result = ReadValue(reserved);
    if (result == kResultSuccess) result = ReadLine(record.key);
    if (result == kResultSuccess) result = ReadLine(record.text);
    return result;
  }
  void Finish() { stream_.Seek(position_); }

 private:
  static constexpr int64_t kMaxBuffered = int64_t{1} << 30;

  size_t Remaining() const { return static_cast<size_t>(bytes_.GetCount() - position_); }
  const uint8_t* Here() const { return bytes_.GetData() + position_; }

  template <class T>
  gResult ReadValue(T& value) {
    static_assert(sizeof(T) == 4);
    if (Remaining() < 4) return kResultReadWrite;  // as a stream, consumes nothing
    const uint8_t* at = Here();
    value = static_cast<T>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24);
    position_ += 4;
    return kResultSuccess;
  }
  // The stream's line reader, on the bytes in memory: the scanner decides where the line ends;
  // a line cut by the end of the data takes all of it.
  template <class Scanner, class Collector>
  gResult Scan(Scanner& scanner, Collector& collector, gCString& line) {
    const size_t used = scanner.Feed(Here(), Remaining());
    position_ += static_cast<int32_t>(scanner.IsDone() ? used : Remaining());
    if constexpr (std::is_same_v<Collector, CByteCollector>) {
      return collector.Finish(line);
    } else {
      return collector.Finish();
    }
  }
  gResult ReadLine(gCString& line) {
    if (IsAtEnd()) return kResultReadWrite;
    gResult result;
    if (stream_.IsAsciiMode()) {
      CByteCollector bytes;
      CByteLineScanner scanner(bytes);
      result = Scan(scanner, bytes, line);
    } else {
      CWideCollector units(line);
      CWideLineScanner scanner(units, swap_);
      result = Scan(scanner, units, line);
    }
    if (result == kResultSuccess) DropLineFeed(line);
    return result;
  }

  gCStream& stream_;
  CMemBlockT<uint8_t> bytes_;
  int32_t position_ = 0;
  int32_t swap_;
};

// Runs `work` on the stream's records: from memory for a file that fits, else straight from the
// stream (memory files, whose line reader differs, and files too large to hold).
template <class Work>
auto WithRecords(gCStream& stream, Work work) {
  if (stream.GetKind() == gCStream::kKindFile) {
    CBufferedRecords buffered(stream);
    if (buffered.Fill()) {
      auto answer = work(buffered);
      buffered.Finish();
      return answer;
    }
  }
  stream.Rewind();
  CStreamRecords direct(stream);
  return work(direct);
}

// Walks the records from the file's start to the first that `matches`; its text's variant.
template <class Matches>
gCString FindInFile(gCStream* stream, int32_t variant, Matches matches) {
  if (!IsOpen(stream) || stream->Rewind() != kResultSuccess) return gCString(kStringTableError);
  return WithRecords(*stream, [&](auto& records) {
    CStringRecord record;
    while (!records.IsAtEnd()) {
      if (records.Read(record) != kResultSuccess) break;
      if (matches(record)) return SelectTextVariant(record.text, variant);
    }
    return gCString(kStringTableError);
  });
}

// Spreads the bits of a 32-bit value over the word (the finaliser of MurmurHash3).
uint32_t Mix(uint32_t value) {
  value ^= value >> 16;
  value *= 0x85EBCA6Bu;
  value ^= value >> 13;
  value *= 0xC2B2AE35u;
  value ^= value >> 16;
  return value;
}

// FNV-1a over the UTF-16 units.
uint32_t HashKey(const gCString& key) {
  uint32_t hash = 2166136261u;
  const char16_t* units = key.GetText();
  for (int32_t i = 0; i < key.GetLength(); ++i) hash = (hash ^ units[i]) * 16777619u;
  return Mix(hash);
}

// Linear probing from the hash to the slot whose sample `matches`, or the first empty slot.
template <class Slot, class Matches>
int32_t Probe(const CMemBlockT<Slot>& slots, uint32_t hash, Matches matches) {
  const uint32_t mask = static_cast<uint32_t>(slots.GetCount()) - 1;
  for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
    const int32_t sample = slots[static_cast<int32_t>(at)].sample;
    if (sample < 0 || matches(sample)) return static_cast<int32_t>(at);
  }
}

}  // namespace

gResult ReadStringTableRecord(gCStream& stream, uint32_t& id, gCString& key, gCString& text) {
  int32_t reserved = 0;
  gResult result = stream.ReadUInt(id);
  if (result == kResultSuccess) result = stream.ReadInt(reserved);
  if (result == kResultSuccess) result = ReadLine(stream, key);
  if (result == kResultSuccess) result = ReadLine(stream, text);
  return result;
}

gCString SelectTextVariant(const gCString& text, int32_t variant) {
  if (variant < 0) return gCString(kStringTableError);
  int32_t start = 0;
  for (int32_t skipped = 0; skipped < variant; ++skipped) {
    const int32_t separator = text.FindChar(u'|', start);
    if (separator < 0) return gCString(kStringTableError);
    start = separator + 1;
  }
  if (start >= text.GetLength()) return gCString(kStringTableError);
  const int32_t end = text.FindChar(u'|', start);
  return text.Mid(start, (end < 0 ? text.GetLength() : end) - start);
}

gResult gCStringTable::Clear() {
  ids_.Free();
  texts_.Free();
  keys_.Free();
  links_.Free();
  id_slots_.Resize(0, 0);
  key_slots_.Resize(0, 0);
  return kResultSuccess;
}

int32_t gCStringTable::IdSlot(uint32_t id) const {
  return Probe(id_slots_, Mix(id), [&](int32_t sample) { return ids_[sample] == id; });
}

int32_t gCStringTable::KeySlot(const gCString& key) const {
  return Probe(key_slots_, HashKey(key), [&](int32_t sample) { return keys_[sample].IsEqual(key); });
}

void gCStringTable::Link(int32_t entry) {
  const auto chain = [&](CSlot& slot, int32_t CEntryLinks::*next) {
    if (slot.sample < 0) slot.sample = entry;
    if (slot.head < 0) {
      slot.head = entry;
    } else {
      links_[slot.tail].*next = entry;
    }
    slot.tail = entry;
  };
  chain(id_slots_[IdSlot(ids_[entry])], &CEntryLinks::next_same_id);
  if (keep_keys_) chain(key_slots_[KeySlot(keys_[entry])], &CEntryLinks::next_same_key);
}

void gCStringTable::Reindex() {
  for (int32_t i = 0; i < id_slots_.GetCount(); ++i) id_slots_[i] = CSlot();
  for (int32_t i = 0; i < key_slots_.GetCount(); ++i) key_slots_[i] = CSlot();
  for (int32_t i = 0; i < links_.GetCount(); ++i) {
    if (links_[i].removed) continue;
    links_[i].next_same_id = -1;
    links_[i].next_same_key = -1;
    Link(i);
  }
}

bool gCStringTable::ReserveIndex(int32_t count) {
  const int64_t wanted = int64_t{count} * 2;
  if (id_slots_.GetCount() >= wanted && (!keep_keys_ || key_slots_.GetCount() >= wanted)) return true;
  int64_t size = 64;
  while (size < wanted * 2) size *= 2;
  if (size > INT32_MAX) return false;
  // Every slot moves with the new size, so the indexes are rebuilt even when one of them could
  // not grow.
  const bool grown = id_slots_.Resize(static_cast<int32_t>(size), 0) &&
                     (!keep_keys_ || key_slots_.Resize(static_cast<int32_t>(size), 0));
  Reindex();
  return grown;
}

void gCStringTable::Compact() {
  int32_t kept = 0;
  for (int32_t i = 0; i < links_.GetCount(); ++i) {
    if (links_[i].removed) continue;
    if (kept != i) {
      ids_[kept] = ids_[i];
      texts_[kept] = std::move(texts_[i]);
      if (keep_keys_) keys_[kept] = std::move(keys_[i]);
      links_[kept] = links_[i];
    }
    ++kept;
  }
  // Shrinking never fails, and the indexes keep their size.
  ids_.SetCount(kept);
  texts_.SetCount(kept);
  if (keep_keys_) keys_.SetCount(kept);
  links_.SetCount(kept);
  Reindex();
}

int32_t gCStringTable::FindEntry(uint32_t id, const gCString& key) {
  // Moves a chain's head past the entries this load removed, so each is stepped over once.
  const auto first_kept = [&](CMemBlockT<CSlot>& slots, int32_t at, int32_t CEntryLinks::*next) {
    if (slots.GetCount() == 0) return -1;
    CSlot& slot = slots[at];
    while (slot.head >= 0 && links_[slot.head].removed) slot.head = links_[slot.head].*next;
    return slot.head;
  };
  if (id_slots_.GetCount() == 0) return -1;
  const int32_t by_id = first_kept(id_slots_, IdSlot(id), &CEntryLinks::next_same_id);
  const int32_t by_key = keep_keys_ ? first_kept(key_slots_, KeySlot(key), &CEntryLinks::next_same_key) : -1;
  if (by_id < 0) return by_key;
  return by_key < 0 ? by_id : std::min(by_id, by_key);
}

gResult gCStringTable::AppendEntry(uint32_t id, const gCString& key, const gCString& text) {
  if (!ReserveIndex(ids_.GetCount() + 1)) return kResultOutOfMemory;
  // The arrays stay in step: an entry goes into all of them or into none.
  if (ids_.Append(id) != kResultSuccess) return kResultOutOfMemory;
  const auto undo = [&](bool texts, bool keys) {
    ids_.SetCount(ids_.GetCount() - 1);
    if (texts) texts_.SetCount(texts_.GetCount() - 1);
    if (keys) keys_.SetCount(keys_.GetCount() - 1);
    return kResultOutOfMemory;
  };
  if (texts_.Append(text) != kResultSuccess) return undo(false, false);
  if (keep_keys_ && keys_.Append(key) != kResultSuccess) return undo(true, false);
  if (links_.Append(CEntryLinks()) != kResultSuccess) return undo(true, keep_keys_ != 0);
  Link(ids_.GetCount() - 1);
  return kResultSuccess;
}

template <class Records>
gResult gCStringTable::LoadRecords(Records& records, int32_t replace) {
  CStringRecord record;
  while (!records.IsAtEnd()) {
    gResult result = records.Read(record);
    if (result != kResultSuccess) return result;
    const int32_t existing = FindEntry(record.id, record.key);
    if (existing >= 0 && !replace) continue;
    if (existing >= 0) links_[existing].removed = true;
    result = AppendEntry(record.id, record.key, record.text);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult gCStringTable::Load(gCStream* stream, int32_t replace) {
  if (!IsOpen(stream)) return kResultBadParameter;
  const gResult result = stream->Rewind();
  if (result != kResultSuccess) return result;
  const gResult loaded = WithRecords(*stream, [&](auto& records) { return LoadRecords(records, replace); });
  Compact();
  return loaded;
}

gResult gCStringTable::ClearAndLoad(gCStream* stream) {
  Clear();
  return Load(stream, 1);
}

gResult gCStringTable::LoadFile(const gCString& name, int32_t replace) {
  gCFile file;
  const gResult result = OpenRelativeFile(file, name, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  return Load(&file, replace);
}

gResult gCStringTable::MergeFile(const gCString& name) {
  gCFile file;
  const gResult result = OpenRelativeFile(file, name, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  const gResult loaded = ClearAndLoad(&file);
  const gResult closed = file.Close();
  return loaded != kResultSuccess ? loaded : closed;
}

gCString gCStringTable::GetText(uint32_t id, int32_t variant) const {
  if (id_slots_.GetCount() == 0) return gCString(kStringTableError);
  const int32_t entry = id_slots_[IdSlot(id)].head;
  return entry < 0 ? gCString(kStringTableError) : SelectTextVariant(texts_[entry], variant);
}

gCString gCStringTable::GetTextByKey(const gCString& key, int32_t variant) const {
  const int32_t entry = FirstWithKey(key);
  return entry < 0 ? gCString(kStringTableError) : SelectTextVariant(texts_[entry], variant);
}

gCString gCStringTable::GetWholeTextByKey(const gCString& key) const {
  const int32_t entry = FirstWithKey(key);
  return entry < 0 ? gCString(kStringTableError) : texts_[entry];
}

int32_t gCStringTable::FirstWithKey(const gCString& key) const {
  if (!keep_keys_ || key_slots_.GetCount() == 0) return -1;
  return key_slots_[KeySlot(key)].head;
}

gCString ReadStringFromTableFile(gCStream* stream, uint32_t id, int32_t variant) {
  return FindInFile(stream, variant, [id](const CStringRecord& record) { return record.id == id; });
}

gCString ReadStringFromTableFileByKey(gCStream* stream, const gCString& key, int32_t variant) {
  return FindInFile(stream, variant, [&key](const CStringRecord& record) { return record.key.IsEqual(key); });
}
