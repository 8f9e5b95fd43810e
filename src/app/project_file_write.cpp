// Writing a project file and exporting the picture. The file is written through a temporary file
// in its folder; any failure discards it, so the file on disk is either the old one or the whole
// new one, and the core takes the new name and file only after success.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/backbone.h"
#include "app/core_texts.h"
#include "app/project_file.h"
#include "foundation/chunk.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "foundation/progress.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/codecs/codecs.h"
#include "imaging/codecs/png_codec.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "paint/layers/layer.h"

namespace {

gResult WriteLine(gCStream* stream, const gCString& text) {
  const int32_t length = text.GetUtf8Length();
  std::string bytes(static_cast<size_t>(length) + 1, '\0');
  text.CopyUtf8To(bytes.data(), length + 1);
  bytes.resize(static_cast<size_t>(length));
  bytes += "\r\n";
  return stream->WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

gResult WriteMemChunk(gCStream* stream, uint32_t tag, gCMemFile& payload) {
  const int64_t size = payload.GetSize();
  if (size > INT32_MAX) return kResultBadParameter;
  static const uint8_t kNothing = 0;
  return WriteChunkData(stream, tag, size > 0 ? payload.GetData() : &kNothing, static_cast<int32_t>(size));
}

// A preview picture as a PNG chunk; false when it could not be made (it is then left out).
bool EncodePicture(CImageBase* image, gCMemFile& payload) {
  payload.Reset();
  return WritePngAtLevel(&payload, image, kProjectPngLevel) == kResultSuccess;
}

// The composed picture's chunk. The picture is deflated before the chunk is headed, so that it
// goes straight into the file; without the memory for that, it takes the way of the other
// previews. Left out (0) when it cannot be made.
gResult WritePictureChunk(gCStream* stream, CImage* picture, gCMemFile& payload) {
  if (!picture->IsCompressed()) {
    CImNavBase nav(picture, nullptr);
    CWholePng png;
    if (nav.IsLocked() && !nav.IsEmpty() && png.Encode(nav, kProjectPngLevel) == kResultSuccess) {
      const int64_t size = png.GetSize();
      if (size > INT32_MAX) return kResultBadParameter;
      gResult result = stream->WriteUInt(kTagPicture);
      if (result == kResultSuccess) result = stream->WriteInt64(size);
      CStreamer out(stream, true);
      return result == kResultSuccess ? png.Write(out) : result;
    }
  }
  return EncodePicture(picture, payload) ? WriteMemChunk(stream, kTagPicture, payload) : kResultSuccess;
}

// The composed picture fitted into the thumbnail square (never enlarged).
CImage* NewThumbnail(CImage* picture) {
  const int32_t width = picture->GetWidth();
  const int32_t height = picture->GetHeight();
  double factor = std::max(width, height) / static_cast<double>(kProjectThumbnailSide);
  if (factor < 1.0) factor = 1.0;
  const auto w = std::max<int32_t>(1, static_cast<int32_t>(std::lround(width / factor)));
  const auto h = std::max<int32_t>(1, static_cast<int32_t>(std::lround(height / factor)));
  auto* thumbnail = new CImage(w, h);
  if (!thumbnail || !thumbnail->HasPixels() || ResampleImage(thumbnail, picture, 1) != kResultSuccess) {
    delete thumbnail;
    return nullptr;
  }
  return thumbnail;
}

// Discards the file unless the save got through.
class CPendingFile {
 public:
  explicit CPendingFile(gCFile& file) : file_(file) {}
  ~CPendingFile() {
    if (!committed_) file_.Discard();
  }
  gResult Commit() {
    committed_ = true;
    return file_.Close();
  }

 private:
  gCFile& file_;
  bool committed_ = false;
};

}  // namespace

gResult CGSBBackbone::SaveProject(CProjectInfo* info) {
  if (!canvas_) return kResultSuccess;
  if (!info) return kResultBadParameter;
  const gCString app_name = CoreText(kAppNameString);
  if (IsMissingText(app_name)) return kResultResourceNotFound;

  SendToBackdrop(MsgLayersChanged, this, 0);
  int32_t documents = 0;
  int32_t stencils = 0;
  QueryBackdrop(MsgGetDocumentCount, this, PointerToMessageData(&documents));
  QueryBackdrop(MsgGetStencilCount, this, PointerToMessageData(&stencils));
  if (documents < 0 || documents > 65535) documents = 0;
  if (stencils < 0 || stencils > 65535) stencils = 0;

  gCFRef target(info->file_ref);
  gCFile file;
  gResult result = OpenFileWithSaveDialog(file, target, nullptr, gCFile::kAccessWrite);
  if (result != kResultSuccess) return result;
  CPendingFile pending(file);

  CLayerManager& layers = canvas_->GetLayerManager();
  CImage* tracing = canvas_->GetTracingImage();
  gCProgress progress(3 + 10 * layers.GetCount() + (tracing ? 1 : 0) + documents + stencils, CoreText(kSavingProgressString), 1);

  result = WriteLine(&file, gCString(u"Oriskel Project file. "));
  if (result == kResultSuccess) result = WriteLine(&file, app_name);
  if (result == kResultSuccess) result = file.WriteUInt(kProjectVersion);
  if (result != kResultSuccess) return result;

  gCMemFile payload;
  // The canvas record: the name as UTF-16 with its zero, then the size.
  for (int32_t i = 0; i < info->name.GetLength() && result == kResultSuccess; ++i) result = payload.WriteUShort(info->name.GetChar(i));
  if (result == kResultSuccess) result = payload.WriteUShort(0);
  if (result == kResultSuccess) result = payload.WriteInt(canvas_->GetWidth());
  if (result == kResultSuccess) result = payload.WriteInt(canvas_->GetHeight());
  if (result == kResultSuccess) result = WriteMemChunk(&file, kTagCanvasSize, payload);
  if (result != kResultSuccess) return result;

  // The previews are optional: one that cannot be made is left out.
  if (CImage* picture = canvas_->GetPicture(); picture && picture->HasPixels()) {
    if (CImage* thumbnail = NewThumbnail(picture)) {
      if (EncodePicture(thumbnail, payload)) result = WriteMemChunk(&file, kTagThumbnail, payload);
      delete thumbnail;
      progress.Add(1);
      if (result == kResultSuccess) result = WritePictureChunk(&file, picture, payload);
      progress.Add(1);
      if (result != kResultSuccess) return result;
    }
  }

  for (int32_t i = 0; i < tools_.GetCount(); ++i) {
    if (!tools_[i]) continue;
    payload.Reset();
    result = tools_[i]->WriteSettings(&payload);
    if (result == kResultSuccess) result = WriteMemChunk(&file, kTagToolSettings, payload);
    if (result != kResultSuccess) return result;
  }
  progress.Add(1);

  const CRect& view = canvas_->GetViewRect();
  result = WriteChunkUInt(&file, kTagColour, colour_ | 0xFF000000u);
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagPaintValue, paint_value_);
  if (result == kResultSuccess && current_tool_) result = WriteChunkInt(&file, kTagCurrentTool, current_tool_->GetToolId());
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagViewZoom, canvas_->GetZoom());
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagViewRotation, canvas_->GetRotation());
  if (result == kResultSuccess) result = WriteChunkIntPair(&file, kTagViewOrigin, CPoint(view.left, view.top));
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagResolution, project_.resolution);
  if (result == kResultSuccess) result = WriteChunkInt(&file, kTagUnit, project_.unit);
  for (int32_t i = 0; i < layers.GetCount() && result == kResultSuccess; ++i) {
    CLayerBase* layer = layers.GetLayer(i);
    result = layer ? layer->Write(&file, 0, &progress) : kResultBadParameter;
  }
  if (result != kResultSuccess) return result;

  int32_t shown = 0;
  int32_t setting = 0;
  int32_t mode = 0;
  float values[3] = {};
  int32_t offset[2] = {};
  canvas_->HandleMessage(MsgTracingVisible, this, PointerToMessageData(&shown), 0);
  canvas_->HandleMessage(MsgTracingSetting, this, PointerToMessageData(&setting), 0);
  canvas_->HandleMessage(MsgTracingMode, this, PointerToMessageData(&mode), 0);
  canvas_->HandleMessage(MsgTracingValue1, this, PointerToMessageData(&values[0]), 0);
  canvas_->HandleMessage(MsgTracingValue2, this, PointerToMessageData(&values[1]), 0);
  canvas_->HandleMessage(MsgTracingValue3, this, PointerToMessageData(&values[2]), 0);
  canvas_->HandleMessage(MsgTracingOffset, this, PointerToMessageData(offset), 0);
  result = WriteChunkInt(&file, kTagCurrentLayer, canvas_->ClampCurrentLayerIndex());
  if (result == kResultSuccess) result = WriteChunkInt(&file, kTagTracingVisible, shown);
  if (result == kResultSuccess) result = WriteChunkInt(&file, kTagTracingSetting, setting);
  if (result == kResultSuccess) result = WriteChunkInt(&file, kTagTracingMode, mode);
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagTracingValue1, values[0]);
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagTracingValue2, values[1]);
  if (result == kResultSuccess) result = WriteChunkFloat(&file, kTagTracingValue3, values[2]);
  if (result == kResultSuccess) result = WriteChunkIntPair(&file, kTagTracingOffset, CPoint(offset[0], offset[1]));
  if (result == kResultSuccess && tracing) {
    // Unlike the previews, the tracing image is part of the painting: it must be written.
    payload.Reset();
    result = WritePngAtLevel(&payload, tracing, kProjectPngLevel);
    if (result == kResultSuccess) result = WriteMemChunk(&file, kTagTracingImage, payload);
  }
  progress.Add(1);
  if (result == kResultSuccess) result = WriteSwatchListChunk(&file, swatches_);
  progress.Add(1);
  if (result == kResultSuccess && renderer_) result = WriteChunkInt(&file, kTagRendererFlag, renderer_->relief_on);
  if (result != kResultSuccess) return result;

  result = pending.Commit();
  if (result != kResultSuccess) return result;
  project_.name = info->name;
  project_.file_ref = target;
  info->file_ref = target;
  gCString path = target.GetPath();
  SendToCore(MsgAddRecentFile, this, PointerToMessageData(&path));
  return kResultSuccess;
}

gResult ExportPicture(gCFRef* file, CCanvas* canvas) {
  if (!canvas) return kResultSuccess;
  gCFRef target;
  if (file) target = *file;
  if (!target.IsSet()) {
    gCFTypeList types;
    types.AddGroup(0x30000);
    const gResult asked = AskSaveFileRef(target, &types);
    if (asked == kResultHandled) return kResultSuccess;
    if (asked != kResultSuccess) return asked;
  }
  gCFile out;
  gResult result = OpenFileWithSaveDialog(out, target, nullptr, gCFile::kAccessWrite);
  if (result == kResultHandled) return kResultSuccess;
  if (result != kResultSuccess) return result;
  CPendingFile pending(out);
  result = canvas->ExportImage(&out, target.GetTypeByExtension());
  if (result == kResultSuccess) result = pending.Commit();
  if (file && result == kResultSuccess) *file = target;
  return result;
}
