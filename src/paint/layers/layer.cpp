/*
 * Keeps a paint layer's cells, paper settings, texture and thumbnail in step. Paper settings
 * arrive as a message, pass through OnMessage to PaperSettings, and are either applied from the
 * record or written into it. Texture changes go through SetPaperTexture and DeleteTexture, where
 * the pooled flag decides whether the layer owns the picture. Changes to cells end in a thumbnail
 * refresh or a larger dirty_ in several methods, while DryAll and WetAll touch wetness alone.
 */
#include "paint/layers/layer.h"

#include <cmath>

#include "foundation/command_messages.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_info.h"
#include "paint/cells/cell_ops.h"
#include "widgets/region.h"

namespace {

// A new copy of an 8-bit picture; null when it cannot be made.
CImage8* CopyTexture(CImage8* source) {
  auto* copy = new CImage8(source->GetWidth(), source->GetHeight());
  gResult result;
  {
    // The inner block closes both navigators before the copy is returned or deleted.
    CImNav8 to(copy);
    CImNav8 from(source);
    result = CopyImNav(&to, &from);
  }
  if (result == kResultSuccess) return copy;
  delete copy;
  return nullptr;
}

// Calls `visit` with the cells of every tile that exists.
template <class Visit>
void ForEachTile(CPaintCellMap& map, Visit visit) {
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    CPaintCellTile* tile = map.TileAt(i);
    // Tiles that do not exist are passed over, so a visit never creates one.
    if (tile && tile->GetCells()) visit(tile->GetCells());
  }
}

}  // namespace

CLayer::CLayer() {
  visible_ = 1;
  blend_mode_ = 0;
  kind_ = kLayerKindPaint;
}

CLayer::~CLayer() { DeleteTexture(); }

void CLayer::DeleteTexture() {
  // A pooled texture belongs to someone else and is only let go. The pointer is cleared either
  // way, so a second call does nothing.
  if (paper_texture_ && !paper_texture_->IsPooled()) delete paper_texture_;
  paper_texture_ = nullptr;
}

gResult CLayer::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  return OnMessage(id, sender, data, set);
}

// The record travels in the sender argument, and a set flag of 0 asks for the settings to be read
// out.
gResult CLayer::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t, int32_t set) {
  if (id != MsgLayerPaperSettings) return kResultSuccess;
  return PaperSettings(CanvasInfoFromSender(sender), set != 0);
}

gResult CLayer::ResizeContent(const CResizeRecord& record) { return cells_.Resize(record); }

gResult CLayer::Resize(int32_t width, int32_t height) {
  gResult result = cells_.SetSize(width, height);
  if (result != kResultSuccess) return result;
  if (gThumbnailSize.x > 0 && gThumbnailSize.y > 0) result = SetThumbnailSize(gThumbnailSize.x, gThumbnailSize.y);
  return result;
}

gResult CLayer::SetThumbnailSize(int32_t width, int32_t height) {
  const gResult result = thumbnail_.SetSize(width, height);
  // The whole layer is marked even when the thumbnail could not be resized.
  dirty_ = cells_.GetBounds();
  return result;
}

gResult CLayer::CopyFrom(CLayerBase* other) {
  auto* source = dynamic_cast<CLayer*>(other);
  if (!source || source == this || GetKind() != kLayerKindPaint || source->GetKind() != kLayerKindPaint)
    return kResultBadParameter;
  // The target changes from here on: if the texture or the cells fail later, the new size and
  // paper values are already in place.
  gResult result = Resize(source->GetWidth(), source->GetHeight());
  if (result != kResultSuccess) return result;
  paper_colour_ = source->paper_colour_;
  paper_gloss_ = source->paper_gloss_;
  grain_depth_ = source->grain_depth_;
  paper_attribute2_ = source->paper_attribute2_;
  grain_scale_ = source->grain_scale_;
  paper_value_ = source->paper_value_;
  opacity_ = source->opacity_;
  paper_opacity_ = source->paper_opacity_;
  visible_ = source->visible_;
  paper_flag_ = source->paper_flag_;
  blend_mode_ = source->blend_mode_;
  relief_mode_ = source->relief_mode_;
  // Two layers never own one texture: each would delete it.
  CImage8* texture = source->paper_texture_;
  if (!texture) {
    DeleteTexture();
  } else if (texture->IsPooled()) {
    SetPaperTexture(texture);
  } else {
    CImage8* copy = CopyTexture(texture);
    if (!copy) return kResultOutOfMemory;
    SetPaperTexture(copy);
  }
  result = cells_.CloneFrom(&source->cells_);
  if (result != kResultSuccess) return result;
  dirty_ = cells_.GetBounds();
  RefreshThumbnail(ExtentWidth(), ExtentHeight());
  return kResultSuccess;
}

void CLayer::SetPaperColour(uint32_t colour) {
  paper_colour_ = colour;
  gLayersChanged = 1;
}

void CLayer::SetPaperOpacity(float opacity) {
  paper_opacity_ = opacity;
  gLayersChanged = 1;
}

void CLayer::SetPaperTexture(CImage8* texture) {
  // Without this test, setting the current texture again would delete it and then keep the dead
  // pointer.
  if (texture == paper_texture_) return;
  DeleteTexture();
  paper_texture_ = texture;
  if (texture && !texture->IsPooled()) SendToCore(MsgPaperTextureAdded, this, PointerToMessageData(texture));
}

void CLayer::AddTilesToRegion(CRegion* region) {
  if (region) cells_.AddTilesToRegion(region);
}

void CLayer::Clear() {
  cells_.FreeAllTiles();
  RefreshThumbnail(ExtentWidth(), ExtentHeight());
}

void CLayer::DryAll() {
  ForEachTile(cells_, [](CPaintCell* cells) {
    for (int32_t i = 0; i < kCellTileCells; ++i) cells[i].wetness = 0;
  });
}

void CLayer::WetAll() {
  ForEachTile(cells_, [](CPaintCell* cells) {
    for (int32_t i = 0; i < kCellTileCells; ++i) {
      // Empty cells keep their wetness, whereas DryAll writes every cell of a tile.
      if (CellHoldsPaint(cells[i])) cells[i].wetness = 0xFFFF;
    }
  });
}

void CLayer::Compact() {
  cells_.Compact();
  RefreshThumbnail(ExtentWidth(), ExtentHeight());
}

void CLayer::AddDirtyRect(const CRect& rect) {
  // An empty rectangle is replaced instead of joined, so its old position cannot stretch the
  // result.
  if (dirty_.left == dirty_.right || dirty_.top == dirty_.bottom)
    dirty_ = rect;
  else
    dirty_ = dirty_.Union(rect);
}

gResult CLayer::ApplyCanvasInfo(CCanvasInfo* info) {
  if (!info) return kResultBadParameter;
  grain_scale_ = info->grainScale;
  // The setter raises gLayersChanged, so it is called only for a real change; the opacity below is
  // handled the same way.
  if (info->paperColour != paper_colour_) SetPaperColour(info->paperColour);
  paper_gloss_ = info->paperGloss;
  paper_attribute2_ = info->paperSecondAttribute;
  paper_value_ = info->paperValue;
  grain_depth_ = info->grainDepth;
  // The record counts opacity in 0..255 and the layer in 0..1: 128 becomes about 0.502, and
  // PaperSettings rounds it back to 128.
  const float opacity = static_cast<float>(info->paperOpacity) / 255.0f;
  if (opacity != paper_opacity_) SetPaperOpacity(opacity);
  if (CImage8* grain = CCanvasInfo::GetPaperGrain(info)) {
    // Quietly: pooled for the call, so nothing is announced; the layer owns it afterwards.
    const int32_t pooled = grain->IsPooled();
    if (info->applyQuietly) grain->SetPooled(1);
    SetPaperTexture(grain);
    // Put back after the texture is set, since DeleteTexture later reads this flag to decide
    // whether the layer frees the picture.
    grain->SetPooled(pooled);
  }
  paper_texture_name_.Set(info->texturePath);
  return kResultSuccess;
}

gResult CLayer::PaperSettings(CCanvasInfo* info, bool set) {
  if (!info) return kResultSuccess;
  if (set) {
    // Applied before the thumbnail and the redraw request, so that both work from the new paper.
    ApplyCanvasInfo(info);
    RefreshThumbnail(ExtentWidth(), ExtentHeight());
    return SendToCore(MsgRedrawCanvas, this, 0);
  }
  info->grainScale = grain_scale_;
  info->paperColour = paper_colour_;
  info->paperGloss = paper_gloss_;
  info->paperSecondAttribute = paper_attribute2_;
  info->paperValue = paper_value_;
  info->grainDepth = grain_depth_;
  info->paperOpacity = static_cast<int32_t>(std::lrint(paper_opacity_ * 255.0f));
  info->texturePath.Set(paper_texture_name_);
  // Lent, not handed over: an unpooled texture still belongs to the layer, and the pointer goes
  // stale once the layer deletes that texture.
  info->grainImage = paper_texture_;
  return kResultSuccess;
}
