#pragma once
// CGSBUndoManager: the undo journal. Before the document changes, the code that changes it records
// what is about to be lost (for a stroke, the untouched 16 x 16 blocks it is going to touch) as one
// record in segment files of a private folder; Step walks the records backwards (undo) or forwards
// (redo) and swaps the stored state with the document's, so one record serves both directions.
//
// Record: header {type, value, length} (little-endian u32), payload, the header again as a trailer
// so that the journal reads backwards. Type 0 (a stroke) counts blocks in its length; the blocks'
// bytes are paint's (paint/cells/undo_blocks.h), which copies them out and swaps them back.

#include <cstdint>
#include <string>
#include <vector>

#include "app/undo_segment_file.h"
#include "foundation/cmd_target.h"
#include "foundation/command_messages.h"
#include "foundation/geometry.h"
#include "foundation/files/mem_file.h"
#include "foundation/result.h"
#include "paint/cells/undo_blocks.h"
#include "paint/layers/layer_base.h"

class CFrisketWidget;
class CLayerBase;
class CLayerManager;
class gCProgress;
class CPaintCellNav;

inline constexpr uint32_t MsgUndoChanged = 0xFF001062;
inline constexpr uint32_t MsgLayerStackRefresh = 0xFF001063;

// What the journal needs of the document canvas.
class CUndoCanvas {
 public:
  virtual ~CUndoCanvas() = default;
  virtual CLayerManager* GetLayerManager() = 0;
  virtual int32_t GetCanvasWidth() const = 0;
  virtual int32_t GetCanvasHeight() const = 0;
  // Redraws a rectangle of the layer at `index` after the journal changed its cells.
  virtual void InvalidateLayerRect(int32_t index, const CRect& rect) = 0;
  // Repaints the canvas widget at the end of a step.
  virtual void RefreshView() {}
  // Sizes the canvas (its layers are then read back one by one), and resizes it by a 32-byte
  // resize record whose first two int32 are the new size, without a new undo record.
  virtual gResult SetCanvasSize(int32_t, int32_t) { return kResultNotWritten; }
  virtual gResult ResizeCanvas(const uint8_t*) { return kResultNotWritten; }
};

// The record types, the first header word of every record (stored in journals: the numbers do not
// change). Each type's writer is named beside it; kRecordKinds in undo_layers.cpp applies them.
enum UndoRecordType : int32_t {
  kUndoStroke = kCellBlocksRecord,  // BeginBlocks/EndBlocks: the blocks a stroke changes
  kUndoLayerAdded = 1,              // RecordLayerAdded, a paint layer: a block record of no blocks
  kUndoLayerInserted = 2,           // RecordLayerInserted
  kUndoLayerDeleted = 3,            // RecordLayerDeleted
  kUndoLayerMoved = 4,              // RecordLayerMoved
  kUndoLayersMerged = 5,            // RecordLayersMerged
  kUndoLayerPair = 6,               // RecordLayerPair, RecordLayerDuplicated
  kUndoFlatten = 7,                 // RecordFlatten
  kUndoCanvasResize = 8,            // RecordCanvasResize
  kUndoGroupMerged = 9,             // RecordGroupMerged
  kUndoGroupLayers = 10,            // RecordGroupLayers
  kUndoAllLayers = 11,              // RecordAllLayers
  kUndoLayerStates = 12,            // RecordLayerStates, PrepareLayerStates
  kUndoGroupAdded = 13,             // RecordLayerAdded, a group
  kUndoGroupDeleted = 14,           // RecordGroupDeleted
  kUndoStencilStates = 15,          // RecordStencils, not deleting
  kUndoStencilsDeleted = 16,        // RecordStencils, deleting
  kUndoStencilAdded = 17,           // RecordStencilAdded
  kUndoStencilId = 18,              // RecordStencilId
};

inline constexpr int32_t kUndoHeaderSize = 12;
inline constexpr int32_t kUndoOperationRecordSize = 24;
inline constexpr int32_t kUndoResizeRecordSize = 32;
inline constexpr int64_t kUndoDefaultSegmentSize = 0x1400000;
inline constexpr int64_t kUndoDefaultDiskLimit = int64_t{1} << 30;

class CGSBUndoManager : public gCCmdTarget, public CUndoBlockStore {
 public:
  CGSBUndoManager() = default;
  CGSBUndoManager(const CGSBUndoManager&) = delete;
  CGSBUndoManager& operator=(const CGSBUndoManager&) = delete;
  ~CGSBUndoManager() override;

  // Keeps the canvas, clears the history and takes the size. 0 or kResultOutOfMemory.
  virtual gResult Init(int32_t width, int32_t height, CUndoCanvas* canvas);
  // The canvas's new size, with no record open. 0, or kResultOutOfMemory when the record
  // buffer cannot be made.
  virtual gResult Resize(int32_t width, int32_t height);
  // Drops the history: closes and deletes every segment and the private folder.
  // The backdrop's answer to MsgUndoChanged.
  virtual gResult Clear();
  virtual bool CanUndo() const;
  virtual bool CanRedo() const;

  // Stroke recording: BeginBlocks at pen down, a block (AddBlock) for each block of cells the
  // stroke is about to change for the first time, EndBlocks at pen up.
  gResult BeginBlocks(int32_t type, int32_t value) override;
  uint8_t* AddBlock() override;
  gResult EndBlocks() override;

  // A record of another type: the caller writes the payload into the stream answered (null when
  // nothing can be recorded), then calls EndRecord.
  virtual gCStream* BeginRecord(int32_t type, int32_t value);
  virtual gResult EndRecord();

  // One undo (non-zero) or redo (0).
  virtual void Step(int32_t undo);
  // The record before (undo) or after (redo) the position: 0, or kResultHandled when there is none
  // to apply.
  virtual gResult FetchStep(uint8_t** record, gCStream** stream, int32_t undo);
  // Exchanges the stroke record's cells with the layer's and writes the record back. 0 or
  // kResultReadWrite.
  virtual gResult SwapRecordBlocks(CRect* changed, CPaintCellNav* nav, int32_t undo);
  virtual gResult SeekToPosition();
  // 0, kResultGenericFailure (no segment file could be made), or the open error.
  virtual gResult OpenJournal(int32_t index);
  // Before every record: drops the redo history, starts a new segment when the current one is full
  // and deletes the oldest segments beyond the disk limit.
  virtual gResult PrepareForWrite();
  // Writes a prepared layer-state record (kUndoLayerStates); the prepared payload is emptied.
  virtual gResult FlushPending();

  // Layer records, written before the operation they undo (UndoRecordType names each one's type).
  // The lists are the canvas's layer stack.
  virtual gResult RecordLayerAdded(int32_t index, int32_t kind);
  virtual gResult RecordLayerInserted(CLayerBase* layer, int32_t index);
  virtual gResult RecordLayerDeleted(CLayerBase* layer, int32_t index, gCProgress* progress);
  virtual gResult RecordLayerMoved(int32_t from, int32_t to);
  virtual gResult RecordLayersMerged(int32_t a, int32_t b, const CLayerList* layers);
  virtual gResult RecordLayerPair(int32_t first, int32_t second);
  // A copy of the entry (or group) at `source` about to go in with its top at `copy`: a pair
  // record whose undo deletes the copy and whose redo duplicates again.
  virtual gResult RecordLayerDuplicated(int32_t source, int32_t copy);
  virtual gResult RecordFlatten(const CLayerList* layers);
  virtual gResult RecordGroupMerged(int32_t a, int32_t b, const CLayerList* layers);
  virtual gResult RecordGroupDeleted(int32_t a, int32_t b, const CLayerList* layers);
  virtual gResult RecordLayerStates(int32_t index, const CLayerList* layers);
  // The layers of the group headed at `head` (only for a head with its end marker) or all layers,
  // with the caller's 24-byte operation record; the canvas's layers with its 32-byte resize record.
  // All layers' record is the layer transform's record (CViewRecord), which a redo applies to every
  // paint layer again; a group's operation is not repeated.
  virtual gResult RecordGroupLayers(const CLayerList* layers, int32_t head, const uint8_t* operation);
  virtual gResult RecordAllLayers(const CLayerList* layers, const uint8_t* operation);
  virtual gResult RecordCanvasResize(const CLayerList* layers, const uint8_t* resize);
  // As RecordLayerStates, but written only when the next record comes; the same index again
  // cancels it, so that repeated changes of one control make one step (or none).
  virtual gResult PrepareLayerStates(int32_t index, const CLayerList* layers);
  bool HasPending() const { return pending_index_ != -2; }

  // Stencil records (undo_stencils.cpp), written before the change they undo: one stencil's state,
  // or every stencil's (null), before a change (type 15) or before a deletion, then with images
  // (16); a stencil just added (17); a stencil made for `number` (18). Nothing without a stencil
  // for 17 and 18.
  virtual gResult RecordStencils(CFrisketWidget* stencil, int32_t deleting);
  virtual gResult RecordStencilAdded(CFrisketWidget* stencil);
  virtual gResult RecordStencilId(CFrisketWidget* stencil, int32_t number);
  // Exchanges the stored record at the stream's position with the state of the stencil of that
  // id: its present record goes into `scratch`. A stencil that is gone leaves the stored record
  // as it is (copied into `scratch`). 0, or kResultReadWrite for a damaged record.
  virtual gResult RestoreStencil(int32_t id, gCStream* stream, gCMemFile* scratch);

  // Layer entry: u32 19, u64 length, the layer as its own writer writes it.
  virtual gResult WriteLayerEntry(CLayerBase* layer, gCStream* stream, gCProgress* progress);
  // 0, kResultReadWrite for a bad marker, a length past the record or a reader that stops short;
  // the read error.
  virtual gResult ReadLayerEntry(CLayerBase* layer, gCStream* stream, gCProgress* progress);
  // 0 paint layer entry, 2 group entry, -1 anything else; the stream stays where it was.
  virtual int32_t PeekLayerEntryKind(gCStream* stream);
  virtual gResult InsertLayerForEntry(int32_t index, int32_t kind);

  // Parameters: the size after which a new segment starts and the journal's whole disk use beyond
  // which the oldest segments go; the folder the private folder is made in (empty: the temporary
  // folder).
  void SetSegmentSize(int64_t size) { segment_size_ = size; }
  void SetDiskLimit(int64_t limit) { disk_limit_ = limit; }
  void SetFolderParent(const std::string& parent) { folder_parent_ = parent; }
  // The private folder ("" while none exists) and the segment paths ("" for a deleted one).
  const std::string& GetFolder() const { return folder_; }
  const std::vector<std::string>& GetSegmentNames() const { return names_; }
  int32_t GetSegment() const { return segment_; }
  int64_t GetPosition() const { return position_; }
  int64_t GetFill() const { return fill_; }

  // The prefix of private folders in the parent folder.
  static constexpr const char* kFolderPrefix = "lumivor-undo-";

 private:
  // Makes room in the record buffer for `bytes` more; false when it cannot grow.
  bool GrowBuffer(int64_t bytes);
  uint32_t HeaderWord(int32_t word) const;
  void SetHeaderWord(int32_t word, uint32_t value);
  // A record could not be written or applied: reports it once and clears the history, keeping the
  // size for the next stroke.
  void ResetHistory(gResult code, const char* text);
  void DeleteSegment(int32_t index);
  gResult ApplyStroke(int32_t undo);
  // One record type other than a stroke's: whether its record ends with the current index from
  // before its operation (which undo gives back), and how it is applied, undone (undo non-zero) or
  // redone, from the stream at its payload. 0, or an error when it applies in neither direction.
  using ApplyRecord = gResult (CGSBUndoManager::*)(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  struct RecordKind {
    UndoRecordType type;
    bool keeps_current_index;
    ApplyRecord apply;
  };
  static const RecordKind kRecordKinds[];
  // The kind of a record type, or null for a stroke and for types this journal does not know.
  static const RecordKind* FindRecordKind(uint32_t type);
  static bool KeepsCurrentIndex(uint32_t type);
  void RestoreCurrentIndex(gCStream* stream);
  // The layer records, one a type (two types that are one operation's two sides share one).
  gResult ApplyLayerAdded(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyLayerEntry(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyLayerMoved(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyLayersMerged(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyLayerPair(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyFlatten(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyCanvasResize(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyGroupMerged(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyLayerOperation(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyLayerStates(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyGroupAdded(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyGroupDeleted(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  gResult ApplyStencilRecord(uint32_t type, int32_t value, gCStream* stream, int32_t undo);
  // The stages of a canvas resize's undo: the sized layers' entries read back, then the stencils.
  gResult ReadResizedEntries(gCStream* stream, int32_t width, int32_t height);
  gResult ReadResizedStencils(gCStream* stream);
  gResult ApplyStates(gCStream* stream);
  // What the layer records share: a paint layer made current again after entries went, the
  // canvas redrawn, an index within the stack.
  void SelectPaintLayer();
  void RedrawCanvas();
  bool InStack(int32_t index) const;
  // The stencil manager's list as the backdrop answers for it.
  int32_t StencilCount();
  CFrisketWidget* StencilAt(int32_t index);
  CFrisketWidget* FindStencil(int32_t id);
  void DeleteStencil(int32_t id);
  gResult WriteStencilRecord(gCStream* stream, CFrisketWidget* stencil, int32_t include_image);
  // The count of the stencils that answer, -1 when `with_all_marker`, then each one's id and
  // record.
  gResult WriteStencilList(gCStream* stream, int32_t include_image, int32_t with_all_marker);
  // The header of a stored stencil record: 16 unless it is one and lies within the record.
  gResult ReadStencilHeader(gCStream* stream, int64_t* length);
  // A stencil made by the stencil manager from the stored record; the one at `index` then takes
  // `id`.
  gResult ReadNewStencil(gCStream* stream, int32_t index, int32_t id);
  gResult WriteStates(gCMemFile* out, int32_t index, const CLayerList* layers);
  gResult WriteEntryList(gCStream* stream, const CLayerList* layers, int32_t first, int32_t last, int32_t step);
  // Reads `count` entries into new layers at first, first + 1 ... (or all at `first`).
  gResult ReadEntries(gCStream* stream, int32_t first, int32_t count, int32_t same_index);
  // The entries a move takes along with the entry at `head`.
  int32_t BlockSize(int32_t head) const;
  // A record built for the paint layer named by the value, or null.
  class CLayer* StrokeLayer(int32_t value) const;

  uint8_t* buffer_ = nullptr;
  int64_t capacity_ = 0;
  int64_t fill_ = 0;
  int32_t segment_ = -1;
  int64_t position_ = 0;
  CUndoSegmentFile journal_;
  std::vector<std::string> names_;
  std::vector<int64_t> ends_;
  // The oldest segment still kept; undo ends at its start.
  int32_t first_segment_ = 0;
  CUndoCanvas* canvas_ = nullptr;
  // The prepared layer-state payload and its index (-2: none).
  gCMemFile pending_;
  int32_t pending_index_ = -2;
  // The end of the payload of the record being applied.
  int64_t payload_end_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  // A stroke whose blocks could not all be kept: it is not recorded.
  int32_t stroke_failed_ = 0;
  // BeginRecord answered the stream and EndRecord has not closed the record yet.
  int32_t record_open_ = 0;
  int32_t record_type_ = 0;
  int32_t failure_reported_ = 0;
  int32_t name_counter_ = 0;
  int64_t segment_size_ = kUndoDefaultSegmentSize;
  int64_t disk_limit_ = kUndoDefaultDiskLimit;
  std::string folder_parent_;
  std::string folder_;
};
