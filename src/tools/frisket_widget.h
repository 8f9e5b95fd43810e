#pragma once
// CFrisketWidget: one stencil lying over the canvas, as the undo journal reaches it. Until the
// stencils are built this holds only what the journal calls: the stencil's id, its record, its
// shown state and its removal; the stencil manager answers the journal's queries with the records
// below.
//
// Record: chunk 0xFF003800 (u32 tag, u64 length of what follows), then the stencil's sub-chunks.
// Without its image a record has the same size in every state, which lets the journal exchange
// one in place.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/result.h"
#include "foundation/stream.h"

inline constexpr uint32_t kStencilRecordTag = 0xFF003800u;
inline constexpr int64_t kStencilRecordHeaderSize = 12;

class CFrisketWidget : public gCCmdTarget {
 public:
  ~CFrisketWidget() override = default;

  int32_t GetStencilId() const { return id_; }
  void SetStencilId(int32_t id) { id_ = id; }

  // Writes the record at the stream's position (the image only with `include_image`) and leaves
  // the position after it. The stand-in's record holds no sub-chunk.
  virtual gResult WriteRecord(gCStream* stream, int32_t include_image) {
    (void)include_image;
    const gResult result = stream->WriteUInt(kStencilRecordTag);
    return result != kResultSuccess ? result : stream->WriteUInt64(0);
  }
  // Reads sub-chunks from the stream's position (after the record's header) into this stencil
  // until `length` bytes have been consumed.
  virtual gResult ReadRecord(gCStream* stream, int64_t length) { return stream->Seek(stream->GetPosition() + length); }
  // Takes the stencil (and its pivot handle) out of its parent and deletes it.
  virtual void DeleteFromParent() { delete this; }

  // The shown flag the record keeps; SetShown shows or hides the stencil's widget.
  int32_t GetShownFlag() const { return shown_flag_; }
  void SetShownFlag(int32_t flag) { shown_flag_ = flag; }
  virtual gResult SetShown(int32_t show, int32_t fade, int32_t refresh) {
    (void)fade;
    (void)refresh;
    visible_ = show;
    return kResultSuccess;
  }
  int32_t IsVisible() const { return visible_; }
  virtual gResult UpdateLayout(int32_t refresh) {
    (void)refresh;
    return kResultSuccess;
  }
  // Whether the stencil masks or guides strokes now; its pivot handle shows only then.
  virtual int32_t IsActiveForPainting() const { return shown_flag_; }
  virtual void StartAnimationClock() {}
  virtual void HidePivotHandle() {}

 protected:
  int32_t id_ = 0;
  int32_t shown_flag_ = 1;
  int32_t visible_ = 1;
};

// MsgGetStencil's record: the stencil at `index` of the manager's list (null past its end).
// MsgFindStencil's: the stencil whose id is `index`, or null.
struct CStencilQueryRecord {
  int32_t index = 0;
  CFrisketWidget* stencil = nullptr;
};

// MsgReadStencils's record: a stencil to be made from the `length` bytes of sub-chunks at the
// stream's position and appended to the list.
struct CStencilReadRecord {
  gCStream* stream = nullptr;
  int64_t length = 0;
};

// MsgStencilListChanged's record from the journal: a stencil to be made again for `value`; a
// handler that makes one puts it into `stencil`.
struct CStencilRemakeRecord {
  int32_t value = 0;
  int32_t unused = 0;
  CFrisketWidget* stencil = nullptr;
};
