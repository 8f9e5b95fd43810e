#pragma once
// CLayer: a paint layer of the canvas's stack: its paint cells, its own paper (colour, gloss,
// grain depth and scale, texture, opacity), the thumbnail of the layer panel and the part of the
// layer whose thumbnail is out of date. Group heads and end markers are CLayers of another kind.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"
#include "imaging/image.h"
#include "paint/layers/layer_base.h"
#include "paint/cells/paint_cell_map.h"

class CCanvasInfo;
class CRegion;

class CLayer : public CLayerBase {
 public:
  CLayer();
  ~CLayer() override;

  // Answers MsgLayerPaperSettings (record in the sender argument, set flag as given) with
  // PaperSettings; 0 for every other message.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set);

  gResult ResizeContent(const CResizeRecord& record) override;
  int32_t GetWidth() const override { return cells_.GetBounds().Width(); }
  int32_t GetHeight() const override { return cells_.GetBounds().Height(); }
  CPoint GetSize() const override { return CPoint(GetWidth(), GetHeight()); }
  // Resizes the cells (the same size keeps them, any other loses the paint), then the thumbnail
  // when thumbnails have a size. The first failing code.
  gResult Resize(int32_t width, int32_t height) override;
  // Resizes the thumbnail and marks the whole layer out of date in it.
  gResult SetThumbnailSize(int32_t width, int32_t height) override;
  // Between paint layers only (kResultBadParameter otherwise, nothing changed): the size, paper,
  // opacity, visibility, blend and relief modes and the cells, not the name or the group state. A
  // pooled texture is shared, any other copied.
  gResult CopyFrom(CLayerBase* other) override;

  // The colour setter raises gLayersChanged, as does the opacity setter.
  void SetPaperColour(uint32_t colour);
  void GetPaperColour(uint32_t* colour) const { *colour = paper_colour_; }
  void SetPaperGloss(float gloss) { paper_gloss_ = gloss; }
  float GetPaperGloss() const { return paper_gloss_; }
  void SetPaperAttribute2(float value) { paper_attribute2_ = value; }
  float GetPaperAttribute2() const { return paper_attribute2_; }
  void SetGrainDepth(float depth) { grain_depth_ = depth; }
  float GetGrainDepth() const { return grain_depth_; }
  void SetGrainScale(float scale) { grain_scale_ = scale; }
  float GetGrainScale() const { return grain_scale_; }
  void SetPaperValue(float value) { paper_value_ = value; }
  float GetPaperValue() const { return paper_value_; }
  void SetPaperFlag(int32_t flag) { paper_flag_ = flag; }
  int32_t GetPaperFlag() const { return paper_flag_; }
  void SetPaperOpacity(float opacity);
  float GetPaperOpacity() const { return paper_opacity_; }
  gCString GetPaperTextureName() const { return paper_texture_name_; }
  // A failed copy keeps the old name.
  gResult SetPaperTextureName(const gCString& name) { return paper_texture_name_.Set(name); }

  CPaintCellMap* GetMap() { return &cells_; }
  CPaintCellMap* GetCellMap() { return &cells_; }
  CImage* GetThumbnail() { return &thumbnail_; }
  // Deletes the current texture unless pooled and keeps the new one, which the layer then owns
  // unless it is pooled; an unpooled texture is announced to the core (MsgPaperTextureAdded).
  void SetPaperTexture(CImage8* texture);
  CImage8* GetPaperTexture() const { return paper_texture_; }

  // Adds the square of every tile that exists.
  void AddTilesToRegion(CRegion* region);
  // Frees every tile.
  void Clear();
  // Wetness 0 in every existing tile.
  void DryAll();
  // Full wetness in every cell that holds anything.
  void WetAll();
  // Frees the tiles that hold nothing.
  void Compact();
  // Grows the out-of-date part of the thumbnail; an empty one takes the rectangle as it is.
  void AddDirtyRect(const CRect& rect);
  const CRect& GetDirtyRect() const { return dirty_; }
  // Thumbnails (layer_thumbnail.cpp). The whole thumbnail rendered for a layer extent of the size.
  gResult RefreshThumbnail(float width, float height);
  // A rectangle of the thumbnail: the paint over the paper and a checkerboard, scaled from the
  // cells (bilinear near full size, box averages well below), the stroke in progress mixed in
  // through the mask where both pieces fit the layer. 0, or kResultOutOfMemory when the thumbnail
  // cannot be locked.
  gResult RenderPaperPreview(const CRect& rect, float width, float height, CImage8* mask, CLayer* mask_layer);
  // Renders the stale part (all of it while gLayersChanged is set, none for a copy-only request)
  // and copies it into the request's image widget. 0; kResultOutOfMemory when a picture cannot be
  // locked.
  gResult RefreshThumbnailRect(const struct CLayerThumbnailRecord& request, float width, float height);
  // The alpha of the painted cells' bounding box with `margin` cells around it; the box's origin
  // (margin included) in `origin`. Null without paint or memory.
  CImage8* CellsToImage(int32_t margin, CPoint* origin);
  // Composes row y of this paint layer, colour only, onto `row` (the layer's width) with the
  // running opacity; nothing for a hidden or fully transparent layer (layer_merge.cpp).
  void CompositePaintRow(int32_t index, int32_t y, CPixel* row, float running);

  // Storage (layer_chunk.cpp). Write: the layer chunk (paper record, texture, five planes, grain
  // flag) and then the property container; kResultReadWrite when a length check fails. WriteState:
  // the snapshot the undo journal keeps (paper record with the grain's sign, texture address,
  // padded property container). ReadSnapshot reads one back: only then is the texture address
  // applied, and only for an image the core still knows.
  gResult Write(gCStream* stream, int32_t unused, gCProgress* progress) override;
  gResult WriteState(gCStream* stream) override;
  gResult ReadTag(gCStream* stream, uint32_t tag, int64_t* length, gCProgress* progress) override;
  gResult ReadSnapshot(gCStream* stream, int64_t length);
  // Reads a layer chunk of a file (Read); 17 (kResultInvalidFile) when it held no cell planes,
  // which would leave a blank layer where the file's paint was.
  gResult ReadEntry(gCStream* stream, int64_t length, gCProgress* progress);
  // Turns a fully covered layer (every cell present, alpha 253 or more) into wet paint at least
  // `base_thickness` high, the paper grain pressed in when there is a texture; any other layer
  // stays as it is. 0 (5 should a tile vanish meanwhile).
  gResult MakePaint(int32_t base_thickness);
  // The 40-byte paper record; `file_form` writes the grain depth as its absolute value.
  gResult WritePaperRecord(gCStream* stream, int32_t file_form);

  // Takes the record's paper; its grain picture, when it has one, becomes the texture. 0.
  gResult ApplyCanvasInfo(CCanvasInfo* info);
  // Set: ApplyCanvasInfo, the thumbnail, and a full redraw asked of the core (its answer). Get:
  // fills the record, its grain image pointing at this layer's texture. A null record: 0.
  gResult PaperSettings(CCanvasInfo* info, bool set);

 private:
  // The five plane chunks after the plane count: in one walk of the cells when the layer has no
  // tiles yet and the chunks read whole that way, else (a damaged entry among them) plane by
  // plane, which gives the error. `length` grows by the chunks read.
  gResult ReadPlaneChunks(gCStream* stream, int64_t* length, gCProgress* progress);
  bool ReadPlanesInOneWalk(gCStream* stream, int64_t* length, gCProgress* progress);
  void DeleteTexture();
  float ExtentWidth() const { return static_cast<float>(GetWidth()); }
  float ExtentHeight() const { return static_cast<float>(GetHeight()); }

  CPaintCellMap cells_;
  uint32_t paper_colour_ = 0xFFFFFFFA;
  float paper_gloss_ = 0.2f;
  float grain_depth_ = 0.5f;
  float paper_attribute2_ = 0.0f;
  float grain_scale_ = 0.5f;
  float paper_value_ = 0.0f;
  CImage8* paper_texture_ = nullptr;
  float paper_opacity_ = 1.0f;
  int32_t paper_flag_ = 1;
  gCString paper_texture_name_;
  CImage thumbnail_;
  CRect dirty_;
  int32_t reading_snapshot_ = 0;
  int32_t planes_read_ = 0;
};
