#pragma once
// CLayerManager: a canvas's layer stack (bottom first; paint layers, group heads and end markers,
// owned here), the current index, and the stack operations and layer messages that inspect and
// rearrange it. Every change of the stack ends with the group update.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/resources/resource_pool.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"
#include "foundation/geometry.h"
#include "paint/layers/layer_base.h"
#include "paint/cells/paint_cell_map.h"

struct CCountGroupLayersRecord;
struct CLayerPairRecord;
class CImage;
class CImage8;
class CLayer;
class CProjectInfo;

// The name of new layers (numbered to stay unique) while the manager names them.
inline constexpr uint32_t kNewLayerNameString = 3000000361u;
// The name of a new painting's first layer while the manager names layers.
inline constexpr uint32_t kFirstLayerNameString = 3000000360u;
// The clipboard type of layers copied by this program.
inline constexpr const char* kLayerClipboardType = "application/x-lumivor-layer";
// The default paper grain (an 8-bit image of the system resources).
inline constexpr int32_t kDefaultGrainImage = 80;

class CLayerManager : public gCCmdTarget {
 public:
  CLayerManager() = default;
  CLayerManager(const CLayerManager&) = delete;
  CLayerManager& operator=(const CLayerManager&) = delete;
  ~CLayerManager() override;

  // The layer messages; others answer 0 untouched.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // The stack of a new painting (layer_first_layer.cpp): every entry and pooled texture goes, one
  // paint layer of the description's size (named while layers are named) takes its paper, and
  // the scratch layer gets that size, which new layers take from then on. The texture is the
  // paper's own, else the file of its path in "Canvases:", else the default grain; a preview's is
  // never announced to the core. 0, kResultOutOfMemory, or the sizing's error.
  gResult BuildFirstLayer(const CProjectInfo& info, int32_t preview);

  // A new paint layer of the layer size at `index` (at or past the count appends); group update.
  // 0, kResultOutOfMemory, or the sizing's error (nothing inserted then).
  gResult InsertNewLayer(int32_t index);
  // A new entry of `kind` (0 paint layer, 1 or 2 group head, 3 end marker) at the clamped index;
  // a paint layer takes the paper of the nearest paint layer below that has a texture, sharing
  // the texture through the pool, and no paper of its own once the stack holds more than it.
  gResult AddLayerAt(int32_t make_current, int32_t kind, int32_t index);
  // The size of new layers (the owning canvas's).
  void SetLayerSize(int32_t width, int32_t height) {
    layer_width_ = width;
    layer_height_ = height;
  }
  // Takes ownership of `entry` and inserts it at `index` (at or past the count appends), then
  // runs the group update. 0, or kResultOutOfMemory with the entry deleted.
  gResult InsertEntry(int32_t index, CLayerBase* entry);
  // A copy of the paint layer, or of the whole group a head starts, directly above it; the copy's
  // top becomes current. Names: the unique form of the source's (of string 3000000361 for an
  // unnamed source while new layers are named). With `record`, the copy is recorded for undo just
  // before it goes in. 0, kResultOutOfMemory (the stack unchanged), or the copy's error.
  gResult DuplicateLayer(int32_t source, int32_t record = 1);
  void DeleteLayerAt(int32_t index);
  void DeleteGroupAt(int32_t head);
  void MoveLayer(const CLayerPairRecord& pair);
  // The trimmed text, or it followed by " 1", " 2" ... : the first that no entry's trimmed name
  // equals, letter case aside.
  gCString UniqueLayerName(const gCString& text) const;
  void UpdateGroups();
  // The paint layer at or nearest below (else above) the index, made current through the core;
  // null when the stack holds none.
  CLayerBase* SelectPaintLayer(int32_t index);
  void CountGroupLayers(CCountGroupLayersRecord* record) const;
  int32_t CanDeleteLayer(int32_t index) const;
  // Merges the lower of the pair into the upper (both paint layers); the lower goes on success.
  void MergeLayers(const CLayerPairRecord& pair);
  // The whole stack into one new paint layer; on failure the stack stays.
  void Flatten();
  // A group's block into its lowest paint layer, which takes the head's relief mode, visibility
  // and opacity (an empty paint layer when the block has none). A failed merge leaves the stack
  // and the head as they were.
  void MergeGroup(int32_t head);
  // Records the layer (or its group's block) for undo and deletes it; kResultBadParameter when it
  // may not go.
  gResult DeleteLayer(int32_t index);
  // Records the layer's whole area for undo and frees its tiles; kResultBadParameter for an entry
  // that is not a paint layer.
  gResult ClearLayer(int32_t index);
  // Pictures into the current layer (image_place.cpp), which then holds wet paint: 0 with nothing
  // done for no picture or an unsized layer, kResultBadParameter for an entry that is not a paint
  // layer, kResultOutOfMemory when the picture does not lock. PlaceImage fits the picture to the
  // layer; PlaceImageMode places it by mode (image_place.h) and records the layer's cells for undo
  // first.
  gResult PlaceImage(CImage* image);
  gResult PlaceImageMode(CImage* image, int32_t mode, float scale_control, CPoint offset);
  // Every entry resized, then the scratch layer; new layers take the size. The first error.
  gResult ResizeLayers(const CResizeRecord& record);
  // A scratch layer of the size, emptied when it has it already.
  gResult PrepareScratchLayer(int32_t width, int32_t height);
  CLayer* GetScratchLayer() const { return scratch_; }
  // 1 when the clipboard offers a picture or a layer of this program's (its private type), either
  // of which can be pasted as a layer.
  static int32_t ClipboardHasLayer();
  // The canvas's 8-bit mask while its mask is on (null otherwise): thumbnails of the current
  // layer are drawn through it.
  void SetThumbnailMask(CImage8* mask) { thumbnail_mask_ = mask; }
  CResourcePool* GetTexturePool() { return &texture_pool_; }

  int32_t GetCount() const { return layers_.GetCount(); }
  CLayerBase* GetLayer(int32_t index) const { return index >= 0 && index < layers_.GetCount() ? layers_[index] : nullptr; }
  const CLayerList& GetLayers() const { return layers_; }
  int32_t GetCurrentIndex() const { return current_; }
  void SetCurrentIndex(int32_t index) { current_ = index; }
  int32_t GetNameNewLayers() const { return name_new_layers_; }
  void SetNameNewLayers(int32_t flag) { name_new_layers_ = flag; }

 private:
  int32_t Clamp(int32_t index) const;
  // The index of the end marker that closes the group headed at `head`, or -1.
  int32_t FindGroupEnd(int32_t head) const;
  void RemoveAt(int32_t index);
  // The name a new or copied layer gets: empty unless new layers are named.
  gCString NewLayerName(const gCString& base) const;
  // The messages that set a layer's properties and the ones that reach paint layers.
  gResult OnPropertyMessage(uint32_t id, int64_t data, int32_t set);
  gResult OnPaintMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set);
  // The entry of a direct index (-1: the current layer) as a paint layer, or null.
  class CLayer* PaintLayerAt(int64_t data) const;

  CLayer* PlacementTarget(CImage* image, gResult* answer) const;
  gResult FinishPlacement(CLayer* layer);

  CLayerList layers_;
  CLayer* scratch_ = nullptr;
  CImage8* thumbnail_mask_ = nullptr;
  int32_t current_ = 0;
  int32_t name_new_layers_ = 0;
  CResourcePool texture_pool_;
  int32_t layer_width_ = 0;
  int32_t layer_height_ = 0;
};
