#pragma once
// CLayerBase: what every entry of a canvas's layer stack shares (opacity, visibility, blend and
// relief modes, name, kind, the group state the layer manager keeps up to date) and the one pixel
// row a group head composites its members into. CLayer (layer.h) adds the cells and the paper.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"
#include "imaging/pixel.h"
#include "paint/cells/paint_cell_map.h"

class gCProgress;
class gCStream;

// Raised by the setters of anything that changes how layers look (opacity, visibility, paper):
// while it is set, thumbnail refreshes redo whole layers. The layer manager clears it on a full
// redraw.
inline int32_t gLayersChanged = 0;
// The size of layer thumbnails, kept by the layer manager; a side of 0 means none are made.
inline CPoint gThumbnailSize;

// Layer kinds.
inline constexpr int32_t kLayerKindNew = -1;
inline constexpr int32_t kLayerKindPaint = 0;
inline constexpr int32_t kLayerKindOpenGroup = 1;
inline constexpr int32_t kLayerKindClosedGroup = 2;
inline constexpr int32_t kLayerKindGroupEnd = 3;

// Chunk tags of the property container and the layer chunk around it.
inline constexpr uint32_t kTagGroupLayerProperties = 0xff003301;
inline constexpr uint32_t kTagPaintLayerProperties = 0xff003302;
// A paint layer's paper texture, inside the layer chunk (an open checks its claim before reading).
inline constexpr uint32_t kTagLayerPaperTexture = 0xff003088;
inline constexpr uint32_t kTagLayerName = 0xff003300;
inline constexpr uint32_t kTagLayerNameFiller = 0xff003309;
inline constexpr uint32_t kTagLayerBlend = 0xff003201;
inline constexpr uint32_t kTagLayerRelief = 0xff003304;
inline constexpr uint32_t kTagLayerVisible = 0xff003307;
inline constexpr uint32_t kTagLayerOpacity = 0xff003308;
inline constexpr uint32_t kTagLayerKind = 0xff003303;
inline constexpr uint32_t kTagLayer = 0xff003086;

// Names are stored with at most this many characters.
inline constexpr int32_t kMaxLayerNameLength = 250;

// The group state moved in and out of a layer; word 0 is the caller's.
struct CLayerGroupRecord {
  int32_t word = 0;
  int32_t kind = kLayerKindNew;
  int32_t depth = 0;
  int32_t head = -1;
  float inherited_opacity = 1.0f;
  int32_t shown = 1;
  int32_t inherited_visible = 1;
};

class CLayerBase;
using CLayerList = CArrayT<CLayerBase*>;

inline bool IsGroupHead(int32_t kind) { return kind == kLayerKindOpenGroup || kind == kLayerKindClosedGroup; }
// The group head that the end marker at `index` names: a head lying above the marker; else null.
CLayerBase* GroupHeadOfMarker(const CLayerList& layers, int32_t index);

class CLayerBase : public gCCmdTarget {
 public:
  CLayerBase() = default;
  CLayerBase(const CLayerBase&) = delete;
  CLayerBase& operator=(const CLayerBase&) = delete;
  ~CLayerBase() override = default;

  virtual int32_t GetKind() const { return kind_; }
  virtual void SetKind(int32_t kind) { kind_ = kind; }
  // Resizes to the record's size; CLayer resizes or rescales its cells by the whole record.
  virtual gResult ResizeContent(const CResizeRecord& record) { return Resize(record.width, record.height); }

  // Fills words 1..6; SetGroupRecord takes words 2..6 (not the kind).
  virtual void GetGroupRecord(CLayerGroupRecord& record) const {
    record.kind = kind_;
    record.depth = group_depth_;
    record.head = group_head_;
    record.inherited_opacity = inherited_opacity_;
    record.shown = shown_;
    record.inherited_visible = inherited_visible_;
  }
  virtual void SetGroupRecord(const CLayerGroupRecord& record) {
    group_depth_ = record.depth;
    group_head_ = record.head;
    inherited_opacity_ = record.inherited_opacity;
    shown_ = record.shown;
    inherited_visible_ = record.inherited_visible;
  }
  virtual int32_t GetGroupHead() const { return group_head_; }
  virtual int32_t GetInheritedVisible() const { return inherited_visible_; }
  virtual float GetInheritedOpacity() const { return inherited_opacity_; }

  virtual void SetOpacity(float opacity) {
    opacity_ = opacity;
    gLayersChanged = 1;
  }
  virtual float GetOpacity() const { return opacity_; }
  virtual void SetVisible(int32_t visible) {
    visible_ = visible;
    gLayersChanged = 1;
  }
  virtual int32_t GetVisible() const { return visible_; }
  virtual void SetBlendMode(int32_t mode) { blend_mode_ = mode; }
  virtual int32_t GetBlendMode() const { return blend_mode_; }
  // A null text stores the empty name; a failed copy keeps the old one.
  virtual gResult SetName(const gCString& name) { return name_.Set(name); }
  virtual gCString GetName() const { return name_; }
  virtual void SetReliefMode(int32_t mode) { relief_mode_ = mode; }
  virtual int32_t GetReliefMode() const { return relief_mode_; }

  virtual int32_t GetWidth() const { return row_.GetCount(); }
  virtual int32_t GetHeight() const { return height_; }
  virtual CPoint GetSize() const { return CPoint(0, 0); }
  // Stores the height and sizes the pixel row to `width` zeroed pixels; kResultOutOfMemory.
  virtual gResult Resize(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return kResultBadParameter;
    if (!row_.Resize(width, 1)) return kResultOutOfMemory;
    height_ = height;
    return kResultSuccess;
  }
  virtual gResult SetThumbnailSize(int32_t, int32_t) { return kResultSuccess; }
  // 6 when the kinds differ; else resizes to the other's size and copies opacity, visibility,
  // blend and relief modes (not the name, not the group state).
  virtual gResult CopyFrom(CLayerBase* other) {
    if (!other || other->GetKind() != GetKind()) return kResultBadParameter;
    const gResult result = CLayerBase::Resize(other->GetWidth(), other->GetHeight());
    if (result != kResultSuccess) return result;
    CopyPropertiesFrom(*other);
    return kResultSuccess;
  }

  // The property container, name as it stands (cut to 250 characters first).
  virtual gResult Write(gCStream* stream, int32_t unused, gCProgress* progress);
  // Reads `length` bytes of chunks, walking into layer and property containers and handing each
  // other chunk to ReadTag. 0; kResultInvalidFile for a chunk whose length is not positive
  // (a name filler may be empty) or that runs past its container or the stream; ReadTag's error.
  virtual gResult Read(gCStream* stream, int64_t length, gCProgress* progress);
  // The property container with the name padded to a fixed size.
  virtual gResult WriteState(gCStream* stream);
  // One property chunk whose header was read; `length` is its payload length, which a handler
  // may enlarge when it reads further chunks itself. Unknown tags answer 0 (the caller skips them).
  virtual gResult ReadTag(gCStream* stream, uint32_t tag, int64_t* length, gCProgress* progress);
  // One row of the group step of the layer merge: an end marker opens its group's composite (or,
  // for a pass-through group, scales the opacity factor), its head closes it onto `destination`.
  virtual void CompositePixelRow(const CLayerList& layers, int32_t index, int32_t row, CPixel*& destination,
                                 float& factor);

  virtual void SetRunningOpacity(float opacity) { running_opacity_ = opacity; }
  virtual float GetRunningOpacity() const { return running_opacity_; }
  virtual void SetRowPointer(CPixel* row) { row_pointer_ = row; }
  virtual CPixel* GetRowPointer() const { return row_pointer_; }
  virtual CPixel* GetPixelRow() { return row_.GetData(); }

 protected:
  // The container in either form; `padded` pads the name to 250 characters with a filler chunk.
  gResult WriteProperties(gCStream* stream, bool padded);

  void CopyPropertiesFrom(const CLayerBase& other) {
    opacity_ = other.opacity_;
    visible_ = other.visible_;
    blend_mode_ = other.blend_mode_;
    relief_mode_ = other.relief_mode_;
  }

  float opacity_ = 1.0f;
  int32_t visible_ = 1;
  int32_t blend_mode_ = 0;
  int32_t relief_mode_ = 0;
  gCString name_;
  int32_t kind_ = kLayerKindNew;
  int32_t group_depth_ = 0;
  int32_t group_head_ = -1;
  float inherited_opacity_ = 1.0f;
  int32_t shown_ = 1;
  int32_t inherited_visible_ = 1;
  CMemBlockT<CPixel> row_;
  int32_t height_ = 0;
  CPixel* row_pointer_ = nullptr;
  float running_opacity_ = 1.0f;
};
