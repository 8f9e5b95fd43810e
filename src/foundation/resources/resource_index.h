#pragma once
// CResourceIndex: where each record of one resource file lies (offset, id and name, in file order)
// and the file's format version, read in one pass so that a load starts at the record it names.
// The type is not kept: one id or name may belong to records of several types.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CResourceIndexEntry : public gCBaseObject {
 public:
  int32_t id = 0;
  int32_t offset = 0;  // of the record's type tag
  gCString name;
};

class CResourceIndex : public gCBaseObject {
 public:
  CResourceIndex() = default;
  CResourceIndex(const CResourceIndex&) = delete;
  CResourceIndex& operator=(const CResourceIndex&) = delete;
  ~CResourceIndex() override { Clear(); }

  // Appends an entry for every record of the file (the index is not emptied first) and reads the
  // version from its 'vers' record; the stream ends up at the end of the file. 6 for a null stream
  // or one with no open file; kResultOutOfMemory when an entry cannot be allocated;
  // kResultResourceRead, reported, at a damaged record (the entries before it stay); or the
  // stream's read or seek error.
  gResult Build(gCStream* stream);
  // The offset of the first entry with the id or exactly the name (letter case counting); -1.
  int32_t FindOffsetById(int32_t id) const;
  int32_t FindOffsetByName(const gCString& name) const;
  void Clear();

  int32_t GetCount() const { return entries_.GetCount(); }
  const CResourceIndexEntry* GetEntry(int32_t index) const { return entries_[index]; }
  // 1 until a 'vers' record is read.
  int32_t GetVersion() const { return version_; }

 private:
  CArrayT<CResourceIndexEntry*> entries_;
  int32_t version_ = 1;
};
