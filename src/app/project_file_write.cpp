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
#include "foundation/chunk_writer.h"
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
      CStreamer out(stream, true);
      return gCChunkWriter(stream).PutUInt(kTagPicture).PutInt64(size).Then([&] { return png.Write(out); }).Result();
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

  gCChunkWriter out(&file);
  out.Then([&] { return WriteLine(&file, gCString(u"Oriskel Project file. ")); })
      .Then([&] { return WriteLine(&file, app_name); })
      .PutUInt(kProjectVersion);
  if (!out.Ok()) return out.Result();

  gCMemFile payload;
  // The canvas record: the name as UTF-16 with its zero, then the size.
  gCChunkWriter record(&payload);
  for (int32_t i = 0; i < info->name.GetLength(); ++i) record.PutUShort(info->name.GetChar(i));
  record.PutUShort(0).PutInt(canvas_->GetWidth()).PutInt(canvas_->GetHeight());
  out.Then([&] { return record.Then([&] { return WriteMemChunk(&file, kTagCanvasSize, payload); }).Result(); });
  if (!out.Ok()) return out.Result();

  // The previews are optional: one that cannot be made is left out.
  if (CImage* picture = canvas_->GetPicture(); picture && picture->HasPixels()) {
    if (CImage* thumbnail = NewThumbnail(picture)) {
      if (EncodePicture(thumbnail, payload)) out.Then([&] { return WriteMemChunk(&file, kTagThumbnail, payload); });
      delete thumbnail;
      progress.Add(1);
      out.Then([&] { return WritePictureChunk(&file, picture, payload); });
      progress.Add(1);
      if (!out.Ok()) return out.Result();
    }
  }

  for (int32_t i = 0; i < tools_.GetCount(); ++i) {
    if (!tools_[i]) continue;
    payload.Reset();
    out.Then([&] { return tools_[i]->WriteSettings(&payload); }).Then([&] { return WriteMemChunk(&file, kTagToolSettings, payload); });
    if (!out.Ok()) return out.Result();
  }
  progress.Add(1);

  const CRect& view = canvas_->GetViewRect();
  out.UInt(kTagColour, colour_ | 0xFF000000u).Float(kTagPaintValue, paint_value_);
  if (current_tool_) out.Int(kTagCurrentTool, current_tool_->GetToolId());
  out.Float(kTagViewZoom, canvas_->GetZoom())
      .Float(kTagViewRotation, canvas_->GetRotation())
      .IntPair(kTagViewOrigin, CPoint(view.left, view.top))
      .Float(kTagResolution, project_.resolution)
      .Int(kTagUnit, project_.unit);
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    CLayerBase* layer = layers.GetLayer(i);
    out.Then([&] { return layer ? layer->Write(&file, 0, &progress) : kResultBadParameter; });
  }
  if (!out.Ok()) return out.Result();

  out.Int(kTagCurrentLayer, canvas_->ClampCurrentLayerIndex())
      .Int(kTagTracingVisible, canvas_->GetTracingShown() ? 1 : 0)
      .Int(kTagTracingSetting, canvas_->GetTracingPick())
      .Int(kTagTracingMode, canvas_->GetTracingLayout())
      .Float(kTagTracingValue1, canvas_->GetTracingOpacity())
      .Float(kTagTracingValue2, canvas_->GetTracingScaleControl())
      .Float(kTagTracingValue3, canvas_->GetTracingValue3())
      .IntPair(kTagTracingOffset, canvas_->GetTracingOffset());
  if (tracing) {
    // Unlike the previews, the tracing image is part of the painting: it must be written.
    out.Then([&] {
      payload.Reset();
      return WritePngAtLevel(&payload, tracing, kProjectPngLevel);
    }).Then([&] { return WriteMemChunk(&file, kTagTracingImage, payload); });
  }
  progress.Add(1);
  out.Then([&] { return WriteSwatchListChunk(&file, swatches_); });
  progress.Add(1);
  if (renderer_) out.Int(kTagRendererFlag, renderer_->relief_on);
  if (!out.Ok()) return out.Result();

  result = pending.Commit();
  if (result != kResultSuccess) return result;
  project_.name = info->name;
  project_.file_ref = target;
  info->file_ref = target;
  AddRecentFile(target.GetPath());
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
