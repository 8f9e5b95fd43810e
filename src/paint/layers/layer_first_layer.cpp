// The layer stack of a new painting: one paint layer of the painting's size with the paper of its
// description, and the scratch layer.


#include "app/project_info.h"
#include "foundation/application_services.h"
#include "foundation/files/file_ref.h"
#include "foundation/resources/string_table.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "paint/canvas/canvas_info.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"

namespace {

// The paper texture of the description: its own grain picture (loaded by its path, or the one it
// carries when it has no path), else the file of that path in the shipped paper folder, else the
// default grain. Null only when even the default grain is missing.
CImage8* FirstLayerTexture(CCanvasInfo* paper, bool* owned) {
  *owned = true;
  if (CImage8* own = CCanvasInfo::GetPaperGrain(paper)) return own;
  if (!paper->texturePath.IsEmpty()) {
    const gCFRelative path(ConcatWide(u"Canvases:", paper->texturePath), 0);
    auto* image = new CImage8();
    if (image && LoadImageFromPath(&path, image) == kResultSuccess && image->HasPixels()) return image;
    delete image;
  }
  *owned = false;
  return FindOrLoadImage8Res(kDefaultGrainImage, nullptr, nullptr);
}

}  // namespace

gResult CLayerManager::BuildFirstLayer(const CProjectInfo& info, int32_t preview) {
  CCanvasInfo default_paper;
  CCanvasInfo* paper = info.paper ? info.paper : &default_paper;

  // The old stack and the textures its layers shared go first.
  for (int32_t i = layers_.GetCount() - 1; i >= 0; --i) RemoveAt(i);
  texture_pool_.DeleteAll();
  current_ = 0;
  layer_width_ = info.width;
  layer_height_ = info.height;

  auto* layer = new CLayer;
  if (!layer) return kResultOutOfMemory;
  if (layers_.Append(layer) != kResultSuccess) {
    delete layer;
    return kResultOutOfMemory;
  }
  gResult result = layer->Resize(info.width, info.height);
  if (result != kResultSuccess) return result;
  gCString name;
  if (name_new_layers_) {
    if (CApplicationServices* app = GetApplicationServices()) name = app->GetStringTable().GetText(kFirstLayerNameString, 0);
  }
  result = layer->SetName(name);
  if (result != kResultSuccess) return result;
  layer->SetKind(kLayerKindPaint);
  result = PrepareScratchLayer(info.width, info.height);
  if (result != kResultSuccess) return result;

  layer->SetPaperColour(paper->paperColour);
  layer->SetGrainScale(paper->grainScale);
  layer->SetPaperValue(paper->paperValue);
  layer->SetGrainDepth(paper->grainDepth);
  layer->SetPaperGloss(paper->paperGloss);
  layer->SetPaperAttribute2(paper->paperSecondAttribute);
  layer->SetPaperOpacity(static_cast<float>(paper->paperOpacity) / 255.0f);
  result = layer->SetPaperTextureName(paper->texturePath);
  if (result != kResultSuccess) return result;

  bool owned = false;
  if (CImage8* texture = FirstLayerTexture(paper, &owned)) {
    // A preview's texture is never announced: the core's pool is the document canvas's. The layer
    // owns it afterwards unless a pool does.
    const int32_t pooled = texture->IsPooled();
    if (preview && owned) texture->SetPooled(1);
    layer->SetPaperTexture(texture);
    if (preview && owned) texture->SetPooled(pooled);
  }
  UpdateGroups();
  layer->RefreshThumbnail(static_cast<float>(layer->GetWidth()), static_cast<float>(layer->GetHeight()));
  return kResultSuccess;
}
