#pragma once
// gCFTypeList: the types an open or save dialog offers. Its rows are, in order, the caller's own
// entries, the listed type ids and the "All Files (*.*)" row; every row query uses that numbering.

#include <initializer_list>

#include "foundation/base_object.h"
#include "foundation/files/file_types.h"

class gCFTypeList : public gCBaseObject {
 public:
  gCFTypeList() = default;
  gCFTypeList(const gCFTypeList&) = delete;
  gCFTypeList& operator=(const gCFTypeList&) = delete;

  // Appends a copy of a complete entry (nothing when the list cannot grow).
  void AppendEntry(const gCFTypeEntry& entry);
  // Appends an entry of the caller's own: no MIME text, zero class ids.
  void AddCustomType(int32_t id, const gCString& name, const gCString& pattern, uint32_t code);
  // Appends the members of a group (7, 10, 14, 18) or of a codec list (followed by the Photoshop
  // type). 0, or 6 for any other id, which appends nothing.
  gResult AddGroup(int32_t id);
  // Each id up to kFileTypeLastIndex: a group expands, any other id is listed itself. Answers 22.
  int32_t AddTypes(std::initializer_list<int32_t> ids);
  gResult SetDefaultType(int32_t id);
  // Makes the first type whose key matches the name's the default: listed ids first, then the
  // caller's entries. Nothing changes when none matches. Answers 0.
  gResult SelectTypeByName(const gCString& name);
  // The canonical name of a codec, caller (21 to 0xFFFF) or static (1 to 20) type; else empty.
  gCString GetFileTypeKey(int32_t id) const;

  int32_t GetRowType(int32_t row) const;
  // The row of a type; the All Files row for 0, -1 and 1 when not listed otherwise; -1 when absent.
  int32_t FindRow(int32_t id) const;
  // 0 with the row's entry; 2 for the All Files row, rows past it and ids without an entry.
  gResult GetRowInfo(int32_t row, gCFTypeEntry& entry) const;
  uint32_t GetRowTypeCode(int32_t row) const;
  // The row's extension pattern; with `bare`, its first extension alone, lower case, without dot.
  gCString GetRowPattern(int32_t row, int32_t bare) const;
  // The open and save dialogs' filter text (file_dialogs.cpp): a display text and a pattern for
  // every row in row order, each ended by a NUL, then one more NUL. 0, or kResultOutOfMemory
  // with `text` holding what was built.
  gResult BuildFilterString(gCString& text) const;

  int32_t GetDefaultType() const { return default_type_; }
  int32_t GetAllFilesFlag() const { return all_files_; }
  void SetAllFilesFlag(int32_t flag) { all_files_ = flag; }
  const CArrayT<gCFTypeEntry>& GetEntries() const { return entries_; }
  const CArrayT<int32_t>& GetListedIds() const { return listed_; }
  // The All Files row.
  int32_t GetAllFilesRow() const { return entries_.GetCount() + listed_.GetCount(); }

 private:
  // The row's caller entry, or null.
  const gCFTypeEntry* EntryAt(int32_t row) const;
  // The row's listed id, or 0.
  int32_t ListedAt(int32_t row) const;

  CArrayT<int32_t> listed_;
  CArrayT<gCFTypeEntry> entries_;
  int32_t default_type_ = 0;
  int32_t all_files_ = 1;
};
