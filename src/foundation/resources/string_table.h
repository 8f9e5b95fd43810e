#pragma once
// gCStringTable: the texts of the user interface by 32-bit string id (and, in tables that keep
// keys, by key), loaded from ".vsf" files: records of id, a reserved word, a key line and a text
// line, with no header. One text may hold several variants separated by '|'. Loading reads a file
// once and takes time linear in the entries; lookups go through a hash index by id and by key.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

// What every lookup that finds nothing answers.
inline constexpr char16_t kStringTableError[] = u"%%String Table Error";

class gCStringTable : public gCBaseObject {
 public:
  gCStringTable() = default;
  gCStringTable(const gCStringTable&) = delete;
  gCStringTable& operator=(const gCStringTable&) = delete;
  ~gCStringTable() override = default;

  // Empties the table; 0.
  gResult Clear();
  // Adds every record of an open stream. A record whose id (or, with keys kept, key) is already
  // in the table replaces that entry, moving to the end, when `replace` is 1, and is dropped when
  // it is 0. 6 for a null stream or one with no open file; a read error as it comes (the entries
  // read before it stay); kResultOutOfMemory.
  gResult Load(gCStream* stream, int32_t replace);
  gResult ClearAndLoad(gCStream* stream);
  // The "Folder:name" file below the program folder: loaded into the table / loaded in place of
  // the table's texts. The open's failure (6, 14), the load's, or for MergeFile the close's (15).
  gResult LoadFile(const gCString& name, int32_t replace);
  gResult MergeFile(const gCString& name);

  // The variant of the first entry's text with that id / exactly that key (only in tables that keep
  // keys); kStringTableError when there is none.
  gCString GetText(uint32_t id, int32_t variant) const;
  gCString GetTextByKey(const gCString& key, int32_t variant) const;
  // The whole text of the first entry with exactly that key.
  gCString GetWholeTextByKey(const gCString& key) const;

  // Set before loading and left alone afterwards: entries then keep their keys and match by them.
  void SetKeepKeys(int32_t keep) { keep_keys_ = keep; }
  int32_t GetKeepKeys() const { return keep_keys_; }
  int32_t GetCount() const { return ids_.GetCount(); }
  uint32_t GetIdAt(int32_t index) const { return ids_[index]; }
  const gCString& GetTextAt(int32_t index) const { return texts_[index]; }
  const gCString& GetKeyAt(int32_t index) const { return keys_[index]; }

 private:
  // An entry's place in the chains of the entries that share its id / its key, in table order.
  // An entry replaced during a load is only marked `removed`; the load drops it at its end.
  struct CEntryLinks {
    int32_t next_same_id = -1;
    int32_t next_same_key = -1;
    bool removed = false;
  };
  // A slot of an index: `sample` is an entry (removed or not) that carries the slot's id or key,
  // -1 in an empty slot; `head` and `tail` end the chain, `head` possibly at a removed entry.
  struct CSlot {
    int32_t sample = -1;
    int32_t head = -1;
    int32_t tail = -1;
  };

  template <class Records>
  gResult LoadRecords(Records& records, int32_t replace);
  // The first entry with the id or (keys kept) the key that the running load has not removed; -1.
  int32_t FindEntry(uint32_t id, const gCString& key);
  // The first entry with exactly that key, in a table that keeps keys; -1.
  int32_t FirstWithKey(const gCString& key) const;
  gResult AppendEntry(uint32_t id, const gCString& key, const gCString& text);
  // Drops the removed entries and indexes the rest again.
  void Compact();

  // The slot that holds the id / the key, else the empty slot where it would go.
  int32_t IdSlot(uint32_t id) const;
  int32_t KeySlot(const gCString& key) const;
  // Room in the indexes for `count` entries; false when memory ran out (indexes unchanged).
  bool ReserveIndex(int32_t count);
  void Reindex();
  void Link(int32_t entry);

  CArrayT<uint32_t> ids_;
  CArrayT<gCString> texts_;
  CArrayT<gCString> keys_;
  int32_t keep_keys_ = 0;
  CArrayT<CEntryLinks> links_;
  // Open addressing with linear probing, a power of two in size, at most half full.
  CMemBlockT<CSlot> id_slots_;
  CMemBlockT<CSlot> key_slots_;
};

// The `variant`-th '|'-separated part of `text`; kStringTableError when the text has no such part
// or the part would start at the very end of the text.
gCString SelectTextVariant(const gCString& text, int32_t variant);

// Reads the record at the stream's position: its id, key and text, without their line ends. 0, or
// the read's code.
gResult ReadStringTableRecord(gCStream& stream, uint32_t& id, gCString& key, gCString& text);

// Lookups straight on an open string-table file, without loading it: from its start to the first
// record with the id (or exactly the key). kStringTableError at the end or on a read failure.
gCString ReadStringFromTableFile(gCStream* stream, uint32_t id, int32_t variant);
gCString ReadStringFromTableFileByKey(gCStream* stream, const gCString& key, int32_t variant);
