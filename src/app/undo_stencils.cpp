// The journal's stencil records: a stencil's state before a change (type 15) or before its
// deletion (16), a stencil just added (17), a stencil made for a number (18), and the stencils a
// canvas resize keeps. Stencils are named by their ids; the stencil manager (the backdrop)
// answers for them.

#include <algorithm>
#include <vector>

#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "tools/frisket_widget.h"

int32_t CGSBUndoManager::StencilCount() {
  int32_t count = 0;
  // The query fills in count through the pointer; with no answer it stays 0, and a negative answer
  // is raised to 0 below.
  QueryBackdrop(MsgGetStencilCount, this, PointerToMessageData(&count));
  return std::max(count, 0);
}

CFrisketWidget* CGSBUndoManager::StencilAt(int32_t index) {
  CStencilQueryRecord record;
  record.index = index;
  QueryBackdrop(MsgGetStencil, this, PointerToMessageData(&record));
  return record.stencil;
}

CFrisketWidget* CGSBUndoManager::FindStencil(int32_t id) {
  CStencilQueryRecord record;
  // For this query the index field carries the stencil's id, not its place in the list.
  record.index = id;
  QueryBackdrop(MsgFindStencil, this, PointerToMessageData(&record));
  return record.stencil;
}

gResult CGSBUndoManager::WriteStencilRecord(gCStream* stream, CFrisketWidget* stencil, int32_t include_image) {
  // Built apart and copied as it stands, so that the journal holds whatever the stencil wrote.
  gCMemFile record;
  stencil->WriteRecord(&record, include_image);
  return stream->WriteData(record.GetData(), record.GetSize());
}

gResult CGSBUndoManager::WriteStencilList(gCStream* stream, int32_t include_image, int32_t with_all_marker) {
  // Only the stencils that answer are counted, so that the count names the records that follow.
  std::vector<CFrisketWidget*> stencils;
  const int32_t count = StencilCount();
  for (int32_t i = 0; i < count; ++i) {
    if (CFrisketWidget* stencil = StencilAt(i)) stencils.push_back(stencil);
  }
  gResult result = stream->WriteInt(static_cast<int32_t>(stencils.size()));
  // The -1 stands where a record of one stencil has its id, so ApplyStencilRecord can read a count
  // and an id in both cases. Stencils with ids 5 and 9 give 2, -1, 5, record, 9, record. The
  // canvas resize's list may leave the marker out.
  if (result == kResultSuccess && with_all_marker) result = stream->WriteInt(-1);
  if (result != kResultSuccess) return result;
  for (CFrisketWidget* stencil : stencils) {
    if (stream->WriteInt(stencil->GetStencilId()) == kResultSuccess) WriteStencilRecord(stream, stencil, include_image);
  }
  return kResultSuccess;
}

gResult CGSBUndoManager::RecordStencils(CFrisketWidget* stencil, int32_t deleting) {
  // The deleting argument picks the record type and also serves as include_image: a deleted
  // stencil has to be made again from the record alone, while a changed one still exists.
  // EndRecord is called even when BeginRecord answered null.
  if (gCStream* stream = BeginRecord(deleting ? kUndoStencilsDeleted : kUndoStencilStates, 0)) {
    if (stencil) {
      if (stream->WriteInt(1) == kResultSuccess && stream->WriteInt(stencil->GetStencilId()) == kResultSuccess) {
        WriteStencilRecord(stream, stencil, deleting);
      }
    } else {
      WriteStencilList(stream, deleting, 1);
    }
  }
  return EndRecord();
}

gResult CGSBUndoManager::RecordStencilAdded(CFrisketWidget* stencil) {
  if (!stencil) return kResultSuccess;
  if (gCStream* stream = BeginRecord(kUndoStencilAdded, 0)) {
    if (stream->WriteInt(1) == kResultSuccess && stream->WriteInt(stencil->GetStencilId()) == kResultSuccess) {
      // Written with its image, because a redo makes the stencil again from this record.
      WriteStencilRecord(stream, stencil, 1);
    }
  }
  return EndRecord();
}

gResult CGSBUndoManager::RecordStencilId(CFrisketWidget* stencil, int32_t number) {
  if (!stencil) return kResultSuccess;
  // The number travels in the record header's value and the id in the payload; a redo needs both.
  if (gCStream* stream = BeginRecord(kUndoStencilId, number)) stream->WriteInt(stencil->GetStencilId());
  return EndRecord();
}

// On success the stream stands at the first byte after the tag and length, and callers work out
// the record's end from there. payload_end_ must already belong to the record being applied: with
// payload_end_ 500 and the stream at 480, a length of 20 passes and 21 is refused.
gResult CGSBUndoManager::ReadStencilHeader(gCStream* stream, int64_t* length) {
  uint32_t tag = 0;
  uint64_t size = 0;
  if (stream->ReadUInt(tag) != kResultSuccess || tag != kStencilRecordTag || stream->ReadUInt64(size) != kResultSuccess) {
    return kResultReadWrite;
  }
  // The record must lie within the journal record being applied.
  if (size > static_cast<uint64_t>(std::max<int64_t>(payload_end_ - stream->GetPosition(), 0))) return kResultReadWrite;
  *length = static_cast<int64_t>(size);
  return kResultSuccess;
}

gResult CGSBUndoManager::RestoreStencil(int32_t id, gCStream* stream, gCMemFile* scratch) {
  // Taken before the header is read, because the copy made for a missing stencil has to include
  // the tag and length.
  const int64_t start = stream->GetPosition();
  int64_t length = 0;
  gResult result = ReadStencilHeader(stream, &length);
  if (result != kResultSuccess) return result;
  const int64_t end = stream->GetPosition() + length;
  CFrisketWidget* stencil = FindStencil(id);
  if (!stencil) {
    // No such stencil: the stored record stays as it is.
    std::vector<uint8_t> stored(static_cast<size_t>(end - start));
    if (stream->Seek(start) != kResultSuccess || stream->ReadData(stored.data(), end - start) != kResultSuccess) return kResultReadWrite;
    return scratch->WriteData(stored.data(), end - start);
  }
  // The present state goes into scratch before ReadRecord replaces it; this is what the opposite
  // step will restore. No image is written, as in a type 15 record.
  stencil->WriteRecord(scratch, 0);
  stencil->SetShown(0, 0, 0);
  SendToBackdrop(MsgRefreshStencils, this, PointerToMessageData(stencil));
  stencil->ReadRecord(stream, length);
  // Goes to the stored end however much ReadRecord consumed, so that the next id in a list is read
  // from the right place.
  if (stream->Seek(end) != kResultSuccess) return kResultReadWrite;
  // Asked after ReadRecord, so the stencil is shown again only if its flag is set once the stored
  // state is in.
  if (stencil->GetShownFlag()) stencil->SetShown(1, 0, 0);
  stencil->UpdateLayout(0);
  if (stencil->IsActiveForPainting()) {
    stencil->StartAnimationClock();
  } else {
    stencil->HidePivotHandle();
  }
  SendToBackdrop(MsgRefreshStencils, this, PointerToMessageData(stencil));
  return kResultSuccess;
}

// The index is where the caller expects the new stencil to appear: the count before the read when
// it joins a list, or the loop's own index when an empty list is refilled.
gResult CGSBUndoManager::ReadNewStencil(gCStream* stream, int32_t index, int32_t id) {
  int64_t length = 0;
  gResult result = ReadStencilHeader(stream, &length);
  if (result != kResultSuccess) return result;
  const int64_t end = stream->GetPosition() + length;
  CStencilReadRecord read;
  read.stream = stream;
  read.length = length;
  SendToBackdrop(MsgReadStencils, this, PointerToMessageData(&read));
  // The reader's progress is not relied on; the length from the header decides where the next
  // entry starts.
  if (stream->Seek(end) != kResultSuccess) return kResultReadWrite;
  // Later records name the stencil by the id it had.
  if (CFrisketWidget* made = StencilAt(index)) made->SetStencilId(id);
  return kResultSuccess;
}

void CGSBUndoManager::DeleteStencil(int32_t id) {
  // An id that is no longer found is passed over without an error.
  if (CFrisketWidget* stencil = FindStencil(id)) {
    stencil->DeleteFromParent();
    SendToBackdrop(MsgRefreshStencils, this, 0);
  }
}

gResult CGSBUndoManager::ApplyStencilRecord(uint32_t type, int32_t value, gCStream* stream, int32_t undo) {
  int32_t count = 0, id = 0;
  // Handled before the common part, because this payload holds only an id and no count.
  if (type == kUndoStencilId) {
    if (stream->ReadInt(id) != kResultSuccess) return kResultReadWrite;
    if (undo) {
      DeleteStencil(id);
      return kResultSuccess;
    }
    CStencilRemakeRecord remake;
    remake.value = value;
    SendToCore(MsgStencilListChanged, this, PointerToMessageData(&remake));
    // The remade stencil gets its former id back, so that other records naming that id find it.
    if (remake.stencil) remake.stencil->SetStencilId(id);
    return kResultSuccess;
  }
  if (stream->ReadInt(count) != kResultSuccess || stream->ReadInt(id) != kResultSuccess || count < 0) return kResultReadWrite;
  const int32_t present = StencilCount();
  switch (type) {
    case kUndoStencilStates: {
      // Exchanged in place: the present states go where the stored ones were.
      const int64_t payload = stream->GetPosition();
      gCMemFile scratch;
      if (id == -1) {
        // Stops at the shorter of the two counts. With 3 stored and 2 present, only two entries
        // reach scratch, and the size check below then normally fails.
        for (int32_t i = 0; i < std::min(present, count); ++i) {
          int32_t stored = 0;
          if (stream->ReadInt(stored) != kResultSuccess || scratch.WriteInt(stored) != kResultSuccess) return kResultReadWrite;
          gResult result = RestoreStencil(stored, stream, &scratch);
          if (result != kResultSuccess) return result;
        }
      } else {
        gResult result = RestoreStencil(id, stream, &scratch);
        if (result != kResultSuccess) return result;
      }
      // The payload is fixed in place with the trailer right behind it, so only a replacement of
      // exactly the same size may be written. If the states run from 20 to 320, a scratch of 300
      // bytes fits, while 310 would overwrite the trailer. On a mismatch the stencils keep their
      // restored state and the record keeps its old bytes.
      if (payload_end_ - payload == scratch.GetSize()) {
        if (stream->Seek(payload) != kResultSuccess || stream->WriteData(scratch.GetData(), scratch.GetSize()) != kResultSuccess) {
          return kResultReadWrite;
        }
      }
      return kResultSuccess;
    }
    case kUndoStencilsDeleted:
      if (undo) {
        // One stencil comes back behind those present: with 3 in the list, it is looked for at
        // index 3.
        if (id != -1) return ReadNewStencil(stream, present, id);
        // All of them come back only into an empty list, at their old places.
        if (present != 0) return kResultSuccess;
        for (int32_t i = 0; i < count; ++i) {
          int32_t stored = 0;
          if (stream->ReadInt(stored) != kResultSuccess) return kResultReadWrite;
          gResult result = ReadNewStencil(stream, i, stored);
          if (result != kResultSuccess) return result;
        }
        return kResultSuccess;
      }
      if (id != -1) {
        DeleteStencil(id);
        return kResultSuccess;
      } else {
        // The ids are collected first, skipping each record by its length, so a damaged list is
        // reported before any stencil is deleted.
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < count; ++i) {
          int32_t stored = 0;
          int64_t length = 0;
          if (stream->ReadInt(stored) != kResultSuccess || ReadStencilHeader(stream, &length) != kResultSuccess ||
              stream->Seek(stream->GetPosition() + length) != kResultSuccess) {
            return kResultReadWrite;
          }
          ids.push_back(stored);
        }
        // Deletes from the last stored id back to the first.
        for (size_t k = ids.size(); k-- > 0;) DeleteStencil(ids[k]);
        return kResultSuccess;
      }
    case kUndoStencilAdded:
      // The mirror of a deletion: undo removes the stencil and redo reads it back from the record.
      if (undo) {
        DeleteStencil(id);
        return kResultSuccess;
      }
      return ReadNewStencil(stream, present, id);
    default:
      return kResultSuccess;
  }
}
