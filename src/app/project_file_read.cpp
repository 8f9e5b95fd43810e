// Opening a project file in two stages: the whole file is read and checked into a stage (the
// size, new layer objects with their properties, tool records, tracing image, swatches, single
// values) while the open painting stays as it is; only a file that reads whole is then applied,
// through the commands a user's actions send. A damaged file changes nothing.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "app/core_texts.h"
#include "app/project_file.h"
#include "foundation/alloc_hooks.h"
#include "foundation/chunk.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/mem_file.h"
#include "foundation/progress.h"
#include "imaging/codecs/codecs.h"
#include "imaging/codecs/png_codec.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_map.h"

namespace {

// Records that are small by nature are refused beyond this.
constexpr int64_t kSmallRecordLimit = int64_t{1} << 20;
// A header line longer than this is no header line.
constexpr int32_t kHeaderLineLimit = 1024;
// The tracing image's fit modes (stretch, fit inside, fill, placed, placed and tiled) and the
// measurement units (px, in, mm, cm).
constexpr int32_t kTracingModeCount = 5;
constexpr int32_t kUnitCount = 4;
// The smallest tracing scale value the scale drag sets.
constexpr float kMinTracingScale = 0.001f;

// The fewest bytes a layer entry holds: the writer puts five planes of the canvas's size in every
// entry (groups too), each a chunk header, a plane header and per row at least one run, a 4-byte
// run header and one value of the plane's 4, 2, 2, 1 or 1 bytes. A shorter entry is damaged, and
// is refused before its layer takes the memory the canvas size gives it.
int64_t MinLayerEntryBytes(int32_t height) {
  constexpr int64_t kPlaneOverhead = 12 + 16;
  constexpr int64_t kRowBytes = (4 + 4) + (4 + 2) + (4 + 2) + (4 + 1) + (4 + 1);
  return 5 * kPlaneOverhead + kRowBytes * height;
}

// The chunks a layer entry nests others in.
bool IsLayerContainer(uint32_t tag) {
  return tag == kTagLayerEntry || tag == kTagGroupLayerProperties || tag == kTagPaintLayerProperties;
}
// The widest texture a picture decoder gives, and what a decode holds per pixel: the 8-bit
// texture and the 32-bit picture it is made from.
constexpr int64_t kMaxTextureSide = 30000;
// What a file may ask for: more layer entries, or a paper texture whose PNG header claims a wider
// side, is a damaged file.
constexpr size_t kMaxLayerEntries = 1000;
constexpr int64_t kMaxPaperTextureSide = 32000;
constexpr int64_t kTextureDecodeBytesPerPixel = 4;

// The pixels the paper textures inside a layer entry's payload [begin, end) claim: a PNG's by its
// header (the writer's kind), another picture's by what its bytes could decode to at most, each
// no more than the widest texture a decoder gives. The stream comes back to `begin`; -1 when the
// chunks cannot be walked or a PNG claims a side beyond kMaxPaperTextureSide.
int64_t ClaimedTexturePixels(gCStream* stream, int64_t begin, int64_t end) {
  int64_t pixels = 0;
  int64_t at = begin;
  while (at + kChunkHeaderSize <= end) {
    uint32_t tag = 0;
    int64_t size = 0;
    if (stream->Seek(at) != kResultSuccess || stream->ReadUInt(tag) != kResultSuccess || stream->ReadInt64(size) != kResultSuccess ||
        size < 0 || size > end - at - kChunkHeaderSize) {
      pixels = -1;
      break;
    }
    const int64_t payload = at + kChunkHeaderSize;
    if (IsLayerContainer(tag)) {
      at = payload;
      continue;
    }
    if (tag == kTagLayerPaperTexture) {
      int64_t claim = std::min<int64_t>(size, kMaxTextureSide * kMaxTextureSide / 1024) * 1024;
      uint8_t head[24] = {};
      if (size >= 24 && stream->ReadData(head, 24) == kResultSuccess && IsPngSignature(head, sizeof head)) {
        auto word = [&](int32_t i) {
          return static_cast<int64_t>(head[i]) << 24 | static_cast<int64_t>(head[i + 1]) << 16 | static_cast<int64_t>(head[i + 2]) << 8 | head[i + 3];
        };
        if (word(16) > kMaxPaperTextureSide || word(20) > kMaxPaperTextureSide) {
          pixels = -1;
          break;
        }
        claim = std::min(word(16), kMaxTextureSide) * std::min(word(20), kMaxTextureSide);
      }
      pixels += std::min(claim, kMaxTextureSide * kMaxTextureSide);
    }
    at = payload + size;
  }
  return stream->Seek(begin) == kResultSuccess ? pixels : -1;
}

// What the open may spend on paper textures: half the machine's memory. A file asking for more is
// answered as out of memory before any texture is decoded.
int64_t TextureMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return INT64_MAX;
  return static_cast<int64_t>(pages) / 2 * page;
}

}  // namespace

// A file read aside. Owns its layers and the tracing image until they are applied.
struct CProjectStage {
  CProjectStage() = default;
  CProjectStage(const CProjectStage&) = delete;
  CProjectStage& operator=(const CProjectStage&) = delete;
  ~CProjectStage() {
    for (CLayer* layer : layers) delete layer;
    delete tracing_image;
    DeleteSwatches(swatches);
  }

  bool older = false;
  bool have_canvas = false;
  // An older file's layer colours: its only account of the cells, and so of the canvas's size.
  bool have_older_colours = false;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<CLayer*> layers;
  // The last layer entry still waits for its property container.
  bool awaiting_properties = false;
  struct ToolRecord {
    int32_t id;
    std::vector<uint8_t> bytes;
  };
  std::vector<ToolRecord> tool_records;
  bool have_colour = false;
  uint32_t colour = 0;
  bool have_paint_value = false;
  float paint_value = 0.0f;
  // The tool made current, and for older files the size and stroke count given to it, in file
  // order.
  struct ToolStep {
    enum Kind { kSelect, kSize, kStrokeCount } kind;
    int32_t value;
    float size;
  };
  std::vector<ToolStep> tool_steps;
  bool have_current_layer = false;
  int32_t current_layer = 0;
  bool have_tracing_visible = false, have_tracing_setting = false, have_tracing_mode = false;
  int32_t tracing_visible = 0, tracing_setting = 0, tracing_mode = 0;
  bool have_tracing_value[3] = {};
  float tracing_value[3] = {};
  bool have_tracing_offset = false;
  int32_t tracing_offset[2] = {};
  CImage* tracing_image = nullptr;
  bool have_swatches = false;
  CSwatchList swatches;
  bool have_resolution = false;
  float resolution = 72.0f;
  bool have_unit = false;
  int32_t unit = 0;
  bool renderer_flag = false;
  // The pixels the layers' paper textures claim, all of them and the largest.
  int64_t texture_pixels = 0;
  int64_t largest_texture = 0;
  // An older file's paper for its one layer.
  bool have_paper_colour = false, have_grain_depth = false, have_paper_value = false;
  uint32_t paper_colour = 0;
  float grain_depth = 0.0f, paper_value = 0.0f;
};

namespace {

// Reads within a chunk: a value that would run past `end` is a damaged file.
class CChunkReader {
 public:
  CChunkReader(gCStream* stream, int64_t end) : stream_(stream), end_(end) {}
  template <class T>
  gResult Read(T& value, int64_t bytes) {
    if (stream_->GetPosition() + bytes > end_) return kResultInvalidFile;
    return stream_->ReadData(&value, bytes) == kResultSuccess ? kResultSuccess : kResultReadWrite;
  }
  gResult Int(int32_t& value) { return Read(value, 4); }
  gResult UInt(uint32_t& value) { return Read(value, 4); }
  // Floats the file gives must be numbers: clamps further on let NaN through.
  gResult Float(float& value) {
    const gResult result = Read(value, 4);
    return result == kResultSuccess && !std::isfinite(value) ? kResultInvalidFile : result;
  }
  // The rest of the chunk, bounded by `limit`.
  gResult Bytes(std::vector<uint8_t>& bytes, int64_t limit) {
    const int64_t count = end_ - stream_->GetPosition();
    if (count < 0 || count > limit) return kResultInvalidFile;
    bytes.resize(static_cast<size_t>(count));
    return count == 0 ? kResultSuccess : (stream_->ReadData(bytes.data(), count) == kResultSuccess ? kResultSuccess : kResultReadWrite);
  }
  int64_t Left() const { return end_ - stream_->GetPosition(); }

 private:
  gCStream* stream_;
  int64_t end_;
};

// One 8-bit line ended by CR, LF, CR LF, LF CR or a zero byte; false when there is none.
bool ReadHeaderLine(gCStream* stream, std::string& line) {
  line.clear();
  for (;;) {
    uint8_t byte = 0;
    if (stream->ReadUChar(byte) != kResultSuccess) return false;
    if (byte == 0) return true;
    if (byte == '\r' || byte == '\n') {
      const int64_t at = stream->GetPosition();
      uint8_t next = 0;
      const uint8_t pair = byte == '\r' ? '\n' : '\r';
      if (stream->ReadUChar(next) != kResultSuccess || next != pair) stream->Seek(at);
      return true;
    }
    if (static_cast<int32_t>(line.size()) >= kHeaderLineLimit) return false;
    line.push_back(static_cast<char>(byte));
  }
}

// The canvas record: a name (UTF-16 up to its zero, or for older files 8-bit text up to CR, LF or
// a zero) that is not used, then the size, each side 50..32000.
gResult StageCanvasRecord(CProjectStage& stage, const std::vector<uint8_t>& bytes) {
  if (stage.have_canvas) return kResultInvalidFile;
  size_t at = 0;
  if (stage.older) {
    while (at < bytes.size() && bytes[at] != 0 && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    if (at >= bytes.size()) return kResultInvalidFile;
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    ++at;
  } else {
    while (at + 1 < bytes.size() && (bytes[at] | bytes[at + 1]) != 0) at += 2;
    if (at + 1 >= bytes.size()) return kResultInvalidFile;
    at += 2;
  }
  if (bytes.size() - at < 8) return kResultInvalidFile;
  int32_t size[2];
  std::memcpy(size, bytes.data() + at, 8);
  for (int32_t side : size) {
    if (side < kMinCanvasSide || side > kMaxCanvasSide) return kResultInvalidFile;
  }
  stage.width = size[0];
  stage.height = size[1];
  stage.have_canvas = true;
  return kResultSuccess;
}

CImage* DecodeStagedImage(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  CMemBlock block(static_cast<int32_t>(bytes.size()), 0);
  if (block.GetCount() != static_cast<int32_t>(bytes.size())) return nullptr;
  std::memcpy(block.GetData(), bytes.data(), bytes.size());
  auto* image = new CImage();
  if (image && LoadImageFromMemBlock(&block, image) == kResultSuccess && image->HasPixels()) return image;
  delete image;
  return nullptr;
}

// Heads open a group and end markers close it, walking from the top of the stack down.
bool GroupsBalance(const std::vector<CLayer*>& layers) {
  int32_t depth = 0;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    const int32_t kind = (*it)->GetKind();
    if (kind == kLayerKindOpenGroup || kind == kLayerKindClosedGroup) {
      ++depth;
    } else if (kind == kLayerKindGroupEnd) {
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}


// One byte plane of an older file's layer picture into the cells: colour (the whole pixel),
// thickness (low 16 bits / 3) or first attribute (alpha). Tiles are made only for a value that is
// not empty; an empty one is written only where a tile exists.
gResult ApplyOlderPicture(CLayer* layer, CImage* picture, uint32_t tag) {
  CPaintCellMap* map = layer->GetCellMap();
  const int32_t width = layer->GetWidth();
  const int32_t height = layer->GetHeight();
  if (!picture || picture->GetWidth() != width || picture->GetHeight() != height) return kResultInvalidFile;
  CImNav nav(picture);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  layer->AddDirtyRect(CRect(0, 0, width, height));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(nav.RowBytes(y));
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      uint32_t value = 0;
      switch (tag) {
        case kTagOldLayerColours: value = pixel >> 24; break;
        case kTagOldLayerThickness: value = (pixel & 0xFFFF) / 3; break;
        default: value = pixel >> 24; break;
      }
      const int64_t index = static_cast<int64_t>(y >> kCellTileShift) * map->GetTilesAcross() + (x >> kCellTileShift);
      CPaintCellMap::CPaintCellTile* tile = map->GetTile(index, value == 0 ? 1 : 0);
      CPaintCell* cell = tile ? tile->GetCells() + (y & kCellTileMask) * kCellTileSide + (x & kCellTileMask) : nullptr;
      if (!cell) {
        if (value == 0) continue;
        return kResultOutOfMemory;
      }
      switch (tag) {
        case kTagOldLayerColours: cell->colour = pixel; break;
        case kTagOldLayerThickness: cell->thickness = static_cast<uint16_t>(value); break;
        default: cell->attr1 = static_cast<uint8_t>(value); break;
      }
    }
  }
  return kResultSuccess;
}

}  // namespace

namespace {

// The dispatch of one chunk of either kind into the stage; the stream stands at the payload,
// which ends at `end`.
class CStager {
 public:
  CStager(CProjectStage& stage, gCStream* stream, gCProgress* progress) : stage_(stage), stream_(stream), progress_(progress) {}

  gResult Chunk(uint32_t tag, int64_t length, int64_t end) {
    CChunkReader in(stream_, end);
    return stage_.older ? Older(in, tag, end) : Current(in, tag, length, end);
  }

  // What only the whole file can tell: a canvas record, a layer at least (the writer always has
  // one, and only the layers' bytes vouch for the memory a canvas of the record's size takes; in
  // an older file its layer colours picture, which the writer always wrote), every layer entry
  // with its properties, groups that close.
  gResult Finish() {
    if (!stage_.have_canvas || stage_.awaiting_properties || stage_.layers.empty()) return kResultInvalidFile;
    if (stage_.older && !stage_.have_older_colours) return kResultInvalidFile;
    return GroupsBalance(stage_.layers) ? kResultSuccess : kResultInvalidFile;
  }

 private:
  gResult Current(CChunkReader& in, uint32_t tag, int64_t length, int64_t end) {
    std::vector<uint8_t> bytes;
    gResult result = kResultSuccess;
    switch (tag) {
      case kTagCanvasSize:
        result = in.Bytes(bytes, kSmallRecordLimit);
        return result == kResultSuccess ? StageCanvasRecord(stage_, bytes) : result;
      case kTagToolSettings:
        return ToolRecord(in);
      case kTagColour:
        stage_.have_colour = true;
        return in.UInt(stage_.colour);
      case kTagPaintValue: {
        // The value that goes with the colour lands in a cell's byte as value x 255.
        stage_.have_paint_value = true;
        result = in.Float(stage_.paint_value);
        stage_.paint_value = std::clamp(stage_.paint_value, 0.0f, 1.0f);
        return result;
      }
      case kTagCurrentTool: {
        int32_t id = 0;
        result = in.Int(id);
        if (result == kResultSuccess) stage_.tool_steps.push_back({CProjectStage::ToolStep::kSelect, id, 0.0f});
        return result;
      }
      case kTagViewZoom:
      case kTagViewRotation: {
        // Written, not applied: the view is fitted after an open.
        float unused = 0.0f;
        return in.Float(unused);
      }
      case kTagViewOrigin: {
        int32_t unused[2];
        return in.Read(unused, 8);
      }
      case kTagLayerEntry:
        return LayerEntry(length);
      case kTagPaintLayerProperties:
      case kTagGroupLayerProperties:
        return Properties(tag, length);
      case kTagCurrentLayer:
        stage_.have_current_layer = true;
        return in.Int(stage_.current_layer);
      case kTagTracingVisible:
      case kTagTracingSetting:
      case kTagTracingMode:
        return Tracing(in, tag);
      case kTagTracingValue1:
      case kTagTracingValue2:
      case kTagTracingValue3: {
        const int32_t i = static_cast<int32_t>(tag - kTagTracingValue1);
        stage_.have_tracing_value[i] = true;
        float& value = stage_.tracing_value[i];
        result = in.Float(value);
        // The opacity dial gives 0..1 and the scale drag 0.001..1; the third value is only kept.
        if (tag == kTagTracingValue1) value = std::clamp(value, 0.0f, 1.0f);
        if (tag == kTagTracingValue2) value = std::clamp(value, kMinTracingScale, 1.0f);
        return result;
      }
      case kTagTracingOffset:
        stage_.have_tracing_offset = true;
        return in.Read(stage_.tracing_offset, 8);
      case kTagTracingImage:
        return TracingImage(in, false);
      case kTagSwatchList: {
        uint32_t count = 0;
        const int64_t start = stream_->GetPosition();
        result = in.UInt(count);
        if (result != kResultSuccess) return result;
        // The colours at least must be there.
        if (4 + 4 * static_cast<int64_t>(count) > length) return kResultInvalidFile;
        result = stream_->Seek(start);
        if (result == kResultSuccess) result = ReadSwatchList(stage_.swatches, stream_, end);
        stage_.have_swatches = result == kResultSuccess;
        return result;
      }
      case kTagResolution:
        stage_.have_resolution = true;
        return in.Float(stage_.resolution);
      case kTagUnit:
        stage_.have_unit = true;
        result = in.Int(stage_.unit);
        return result == kResultSuccess && (stage_.unit < 0 || stage_.unit >= kUnitCount) ? kResultInvalidFile : result;
      case kTagRendererFlag: {
        int32_t unused = 0;
        result = in.Int(unused);
        stage_.renderer_flag = result == kResultSuccess;
        return result;
      }
      default:
        // The previews, stencils and anything unknown are skipped.
        return kResultSuccess;
    }
  }

  gResult Older(CChunkReader& in, uint32_t tag, int64_t end) {
    std::vector<uint8_t> bytes;
    gResult result = kResultSuccess;
    switch (tag) {
      case kTagCanvasSize:
        result = in.Bytes(bytes, kSmallRecordLimit);
        if (result == kResultSuccess) result = StageCanvasRecord(stage_, bytes);
        // An older file is one paint layer.
        return result == kResultSuccess ? NewStagedLayer(kLayerKindPaint) : result;
      case kTagColour:
        stage_.have_colour = true;
        return in.UInt(stage_.colour);
      case kTagCurrentTool: {
        int32_t index = 0;
        result = in.Int(index);
        if (result == kResultSuccess) stage_.tool_steps.push_back({CProjectStage::ToolStep::kSelect, OlderProjectToolId(index), 0.0f});
        return result;
      }
      case kTagOldToolSize: {
        int32_t size = 0;
        result = in.Int(size);
        if (result == kResultSuccess) stage_.tool_steps.push_back({CProjectStage::ToolStep::kSize, 0, static_cast<float>(size) / 100.0f});
        return result;
      }
      case kTagOldToolStrokeCount: {
        int32_t count = 0;
        result = in.Int(count);
        if (result == kResultSuccess) stage_.tool_steps.push_back({CProjectStage::ToolStep::kStrokeCount, count, 0.0f});
        return result;
      }
      case kTagOldPaperColour:
      case kTagOldGrainDepth:
      case kTagOldPaperValue:
        return OlderPaper(in, tag);
      case kTagOldUnused: {
        float unused = 0.0f;
        return in.Float(unused);
      }
      case kTagOldLayerColours:
      case kTagOldLayerThickness:
      case kTagOldLayerAttribute: {
        if (stage_.layers.empty()) return kResultSuccess;
        result = in.Bytes(bytes, INT32_MAX);
        if (result != kResultSuccess) return result;
        CImage* picture = DecodeStagedImage(bytes);
        result = ApplyOlderPicture(stage_.layers.back(), picture, tag);
        delete picture;
        if (result == kResultSuccess && tag == kTagOldLayerColours) stage_.have_older_colours = true;
        return result;
      }
      case kTagTracingVisible:
      case kTagTracingSetting:
      case kTagTracingMode:
        return Tracing(in, tag);
      case kTagTracingImage:
        return TracingImage(in, true);
      default:
        (void)end;
        return kResultSuccess;
    }
  }

  gResult OlderPaper(CChunkReader& in, uint32_t tag) {
    if (stage_.layers.empty()) return kResultSuccess;
    if (tag == kTagOldPaperColour) {
      stage_.have_paper_colour = true;
      return in.UInt(stage_.paper_colour);
    }
    float value = 0.0f;
    const gResult result = in.Float(value);
    if (result != kResultSuccess) return result;
    value = std::clamp(value, 0.0f, 1.0f);
    if (tag == kTagOldGrainDepth) {
      stage_.have_grain_depth = true;
      stage_.grain_depth = value;
    } else {
      stage_.have_paper_value = true;
      stage_.paper_value = value;
    }
    return kResultSuccess;
  }

  gResult ToolRecord(CChunkReader& in) {
    CProjectStage::ToolRecord record;
    gResult result = in.Bytes(record.bytes, kSmallRecordLimit);
    if (result != kResultSuccess) return result;
    if (record.bytes.size() < 4) return kResultInvalidFile;
    std::memcpy(&record.id, record.bytes.data(), 4);
    // A record of a tool this program does not have is skipped; one that its tool refuses makes
    // the file damaged. The record is tried on a tool of its own, so no tool changes yet.
    std::unique_ptr<CToolBase> probe(CGSBBackbone::NewToolObject(record.id));
    if (!probe) return kResultSuccess;
    CMemBlock block(static_cast<int32_t>(record.bytes.size()), 0);
    if (block.GetCount() != static_cast<int32_t>(record.bytes.size())) return kResultOutOfMemory;
    std::memcpy(block.GetData(), record.bytes.data(), record.bytes.size());
    gCMemFile copy(&block);
    result = probe->ReadSettings(&copy, static_cast<int64_t>(record.bytes.size()));
    if (result != kResultSuccess) return kResultInvalidFile;
    stage_.tool_records.push_back(std::move(record));
    return kResultSuccess;
  }

  gResult NewStagedLayer(int32_t kind) {
    auto* layer = new CLayer();
    if (!layer) return kResultOutOfMemory;
    stage_.layers.push_back(layer);
    layer->SetKind(kind);
    // The cell planes must have the canvas's size: the reader compares them with the layer's.
    return layer->Resize(stage_.width, stage_.height);
  }

  gResult LayerEntry(int64_t length) {
    if (!stage_.have_canvas || stage_.awaiting_properties || stage_.layers.size() >= kMaxLayerEntries)
      return kResultInvalidFile;
    if (length < MinLayerEntryBytes(stage_.height)) return kResultInvalidFile;
    const gResult budget = TextureBudget(stream_->GetPosition(), length);
    if (budget != kResultSuccess) return budget;
    gResult result = NewStagedLayer(kLayerKindPaint);
    if (result != kResultSuccess) return result;
    stage_.awaiting_properties = true;
    return stage_.layers.back()->ReadEntry(stream_, length, progress_);
  }

  // Every texture of the file stays with its layer: their pixels together, with the decode of the
  // largest, must fit the budget.
  gResult TextureBudget(int64_t begin, int64_t length) {
    const int64_t pixels = ClaimedTexturePixels(stream_, begin, begin + length);
    if (pixels < 0) return kResultInvalidFile;
    if (pixels == 0) return kResultSuccess;
    stage_.texture_pixels += pixels;
    stage_.largest_texture = std::max(stage_.largest_texture, pixels);
    const int64_t bytes = stage_.texture_pixels + kTextureDecodeBytesPerPixel * stage_.largest_texture;
    return bytes > TextureMemoryBudget() ? kResultOutOfMemory : kResultSuccess;
  }

  gResult Properties(uint32_t tag, int64_t length) {
    if (!stage_.awaiting_properties) return kResultInvalidFile;
    CLayer* layer = stage_.layers.back();
    layer->SetKind(kLayerKindNew);
    const gResult result = layer->Read(stream_, length, progress_);
    if (result != kResultSuccess) return result;
    const int32_t kind = layer->GetKind();
    const bool paint = tag == kTagPaintLayerProperties;
    if (paint ? kind != kLayerKindPaint : (kind < kLayerKindOpenGroup || kind > kLayerKindGroupEnd)) return kResultInvalidFile;
    stage_.awaiting_properties = false;
    return kResultSuccess;
  }

  gResult Tracing(CChunkReader& in, uint32_t tag) {
    int32_t value = 0;
    const gResult result = in.Int(value);
    if (result != kResultSuccess) return result;
    if (tag == kTagTracingVisible) {
      stage_.have_tracing_visible = true;
      stage_.tracing_visible = value ? 1 : 0;
    } else if (tag == kTagTracingSetting) {
      stage_.have_tracing_setting = true;
      stage_.tracing_setting = value;
    } else {
      if (value < 0 || value >= kTracingModeCount) return kResultInvalidFile;
      stage_.have_tracing_mode = true;
      stage_.tracing_mode = value;
    }
    return kResultSuccess;
  }

  // A tracing image that does not decode is left out; an older file's is refused.
  gResult TracingImage(CChunkReader& in, bool required) {
    std::vector<uint8_t> bytes;
    const gResult result = in.Bytes(bytes, INT32_MAX);
    if (result != kResultSuccess) return result;
    CImage* image = DecodeStagedImage(bytes);
    if (!image) return required ? kResultInvalidFile : kResultSuccess;
    delete stage_.tracing_image;
    stage_.tracing_image = image;
    return kResultSuccess;
  }

  CProjectStage& stage_;
  gCStream* stream_;
  gCProgress* progress_;
};

}  // namespace

namespace {

// The blocks a new canvas of this size takes (the composed picture and its two halves, the
// stencil mask, the journal's block map), had once and given back: a painting too large for the
// memory left is refused while the open one is still whole, and the new canvas then takes the
// memory they gave back.
bool NewCanvasMemoryIsThere(int32_t width, int32_t height) {
  const auto w = static_cast<size_t>(width);
  const auto h = static_cast<size_t>(height);
  const size_t half = (w / 2 + 2) * (h / 2 + 2) * 4;
  const size_t sizes[] = {w * h * 4, half, half, w * h, ((w + 15) / 16) * ((h + 15) / 16)};
  void* blocks[std::size(sizes)] = {};
  bool there = true;
  for (size_t i = 0; i < std::size(sizes) && there; ++i) {
    blocks[i] = gMallocHook(sizes[i]);
    there = blocks[i] != nullptr;
  }
  for (void* block : blocks) {
    if (block) gFreeHook(block);
  }
  return there;
}

}  // namespace

gResult CGSBBackbone::FailedAfterNewCanvas(gResult result) {
  // The open painting went with the new canvas: what is left has no file, so that a save asks
  // where and never writes it over the file that did not open.
  project_.file_ref.Clear();
  SendToBackdrop(MsgUpdateTitle, this, 0);
  HandleMessage(MsgRedrawCanvas, this, 1, 1);
  return result;
}

int32_t OlderProjectToolId(int32_t index) {
  static constexpr int32_t kIds[] = {kToolOilPaint, kToolPencil, kToolOilPaint, kToolChalk,
                                     kToolCrayon,   kToolEraser, kToolPaletteKnife, kToolPen};
  return index >= 0 && index < 8 ? kIds[index] : kToolOilPaint;
}

gResult CGSBBackbone::OpenProject(CProjectInfo* info) {
  if (!info) return kResultBadParameter;
  gCFRef ref(info->file_ref);
  gCFile file;
  gResult result = OpenFileWithOpenDialog(file, ref, nullptr, gCFile::kAccessRead);
  // A file that does not load leaves the recent files; one that loads comes back first.
  gCString path = ref.GetPath();
  if (ref.IsSet()) SendToCore(MsgRemoveRecentFile, this, PointerToMessageData(&path));
  if (result != kResultSuccess) {
    if (result == kResultFileOpen && ref.IsSet() && !FileExists(ref)) return kResultFileNotFound;
    return result;
  }

  std::string line;
  if (!ReadHeaderLine(&file, line) || line != kProjectHeaderLine) return kResultInvalidFile;
  if (!ReadHeaderLine(&file, line)) return kResultInvalidFile;
  const gCString app_name = CoreText(kAppNameString);
  CProjectStage stage;
  if (!IsMissingText(app_name) && line == app_name.GetAscii()) {
    stage.older = false;
  } else if (line == kOlderAppLine1 || line == kOlderAppLine2) {
    stage.older = true;
  } else {
    return kResultInvalidFile;
  }
  uint32_t version = 0;
  if (file.ReadUInt(version) != kResultSuccess) return kResultInvalidFile;

  gCProgress progress(100, CoreText(kOpeningProgressString), 1);
  const int64_t length = file.GetLength();
  staging_ = 1;
  CStager stager(stage, &file, &progress);
  while (result == kResultSuccess && file.GetPosition() < length) {
    const int64_t start = file.GetPosition();
    uint32_t tag = 0;
    int64_t size = 0;
    if (length - start < kChunkHeaderSize) {
      result = kResultInvalidFile;
      break;
    }
    result = file.ReadUInt(tag);
    if (result == kResultSuccess) result = file.ReadInt64(size);
    if (result != kResultSuccess) break;
    const int64_t payload = start + kChunkHeaderSize;
    if (size < 1 || size > length - payload) {
      result = kResultInvalidFile;
      break;
    }
    result = stager.Chunk(tag, size, payload + size);
    if (result == kResultSuccess) result = file.Seek(payload + size);
    if (length > 0) progress.SetFraction(static_cast<float>(static_cast<double>(payload + size) / static_cast<double>(length)));
  }
  if (result == kResultSuccess) result = stager.Finish();
  staging_ = 0;
  // A cut value is a cut file.
  if (result != kResultSuccess) return result == kResultReadWrite ? kResultInvalidFile : result;
  file.Close();
  return ApplyStage(stage, *info, ref);
}

gResult CGSBBackbone::ApplyStage(CProjectStage& stage, const CProjectInfo& info, const gCFRef& file) {
  if (!canvas_) return kResultSuccess;
  // What can fail is tried while the open painting is still as it was: the copies the tools read
  // their records from, and the memory the new canvas takes.
  std::vector<std::unique_ptr<CMemBlock>> tool_blocks;
  for (const CProjectStage::ToolRecord& record : stage.tool_records) {
    std::unique_ptr<CMemBlock> block(new CMemBlock(static_cast<int32_t>(record.bytes.size()), 0));
    if (!block || block->GetCount() != static_cast<int32_t>(record.bytes.size())) return kResultOutOfMemory;
    std::memcpy(block->GetData(), record.bytes.data(), record.bytes.size());
    tool_blocks.push_back(std::move(block));
  }
  if (!NewCanvasMemoryIsThere(stage.width, stage.height)) return kResultOutOfMemory;

  canvas_->DropTracingImage();
  CProjectInfo next = project_;
  next.name = info.name;
  next.file_ref = file;
  next.width = stage.width;
  next.height = stage.height;
  if (renderer_) renderer_->suspended = 1;
  SendToBackdrop(MsgClearStencils, this, 0);
  gResult result = HandleMessage(MsgNewCanvas, this, PointerToMessageData(&next), 1);
  if (renderer_) renderer_->suspended = 0;
  if (result != kResultSuccess) return FailedAfterNewCanvas(result);
  // A canvas short of memory falls back to a smaller one and answers success: the file's layers
  // cannot go into it.
  if (canvas_->GetWidth() != stage.width || canvas_->GetHeight() != stage.height) return FailedAfterNewCanvas(kResultOutOfMemory);

  // The stack becomes the file's: the first layer the new canvas made gives way to the entries
  // read.
  CLayerManager& layers = canvas_->GetLayerManager();
  if (stage.older) {
    // An older file's one layer is the new canvas's first layer, with the file's cells and paper.
    auto* first = dynamic_cast<CLayer*>(layers.GetLayer(0));
    if (first && !stage.layers.empty()) {
      result = first->GetCellMap()->CloneFrom(stage.layers.back()->GetCellMap());
      if (result != kResultSuccess) return FailedAfterNewCanvas(result);
      if (stage.have_paper_colour) first->SetPaperColour(stage.paper_colour);
      if (stage.have_grain_depth) first->SetGrainDepth(stage.grain_depth);
      if (stage.have_paper_value) first->SetPaperValue(stage.paper_value);
      first->RefreshThumbnail(static_cast<float>(first->GetWidth()), static_cast<float>(first->GetHeight()));
    }
  } else if (!stage.layers.empty()) {
    // The entries read go in above the new canvas's first layer, which gives way only once all
    // are in: a failed insert leaves that layer alone, never a stack cut short.
    const int32_t first = layers.GetCount();
    for (size_t i = 0; i < stage.layers.size(); ++i) {
      // The stack owns the entry from here, kept or (on failure) deleted.
      CLayer* layer = stage.layers[i];
      stage.layers[i] = nullptr;
      result = layers.InsertEntry(first + static_cast<int32_t>(i), layer);
      if (result != kResultSuccess) {
        while (layers.GetCount() > first) layers.DeleteLayerAt(layers.GetCount() - 1);
        layers.UpdateGroups();
        return FailedAfterNewCanvas(result);
      }
    }
    while (layers.GetCount() > static_cast<int32_t>(stage.layers.size())) layers.DeleteLayerAt(0);
    for (size_t i = 0; i < stage.layers.size(); ++i) {
      CLayer* layer = dynamic_cast<CLayer*>(layers.GetLayer(static_cast<int32_t>(i)));
      if (!layer) continue;
      // Now the stack's, a layer's own texture goes into the stack's pool.
      if (CImage8* texture = layer->GetPaperTexture(); texture && !texture->IsPooled()) {
        HandleMessage(MsgPaperTextureAdded, layer, PointerToMessageData(texture), 1);
      }
      layer->RefreshThumbnail(static_cast<float>(layer->GetWidth()), static_cast<float>(layer->GetHeight()));
    }
    stage.layers.clear();
  }
  for (size_t i = 0; i < stage.tool_records.size(); ++i) {
    CToolBase* tool = FindTool(stage.tool_records[i].id);
    if (!tool) continue;
    gCMemFile copy(tool_blocks[i].get());
    tool->ReadSettings(&copy, static_cast<int64_t>(stage.tool_records[i].bytes.size()));
  }
  if (stage.have_colour) colour_ = stage.colour | 0xFF000000u;
  if (stage.have_paint_value) HandleMessage(MsgPaintValue, this, PointerToMessageData(&stage.paint_value), 1);
  for (const CProjectStage::ToolStep& step : stage.tool_steps) {
    if (step.kind == CProjectStage::ToolStep::kSelect) {
      // A tool this program does not have leaves the one in the hand.
      if (FindTool(step.value)) HandleMessage(MsgSelectTool, this, step.value, 1);
    } else if (current_tool_) {
      if (step.kind == CProjectStage::ToolStep::kSize) {
        current_tool_->SetSize(step.size);
      } else {
        current_tool_->SetStrokeCount(step.value);
      }
    }
  }
  if (stage.have_resolution) HandleMessage(MsgResolution, this, PointerToMessageData(&stage.resolution), 1);
  if (stage.have_unit) HandleMessage(MsgUnit, this, PointerToMessageData(&stage.unit), 1);
  if (stage.have_current_layer) canvas_->SetCurrentLayerIndex(stage.current_layer);
  if (stage.have_tracing_visible) HandleMessage(MsgTracingVisible, this, stage.tracing_visible, 1);
  if (stage.have_tracing_setting) HandleMessage(MsgTracingSetting, this, PointerToMessageData(&stage.tracing_setting), 1);
  if (stage.have_tracing_mode) HandleMessage(MsgTracingMode, this, PointerToMessageData(&stage.tracing_mode), 1);
  for (int32_t i = 0; i < 3; ++i) {
    if (stage.have_tracing_value[i]) {
      HandleMessage(MsgTracingValue1 + static_cast<uint32_t>(i), this, PointerToMessageData(&stage.tracing_value[i]), 1);
    }
  }
  if (stage.have_tracing_offset) HandleMessage(MsgTracingOffset, this, PointerToMessageData(stage.tracing_offset), 1);
  if (stage.tracing_image) {
    CImage* image = stage.tracing_image;
    stage.tracing_image = nullptr;
    if (HandleMessage(MsgSetTracingImage, this, PointerToMessageData(image), 1) != kResultSuccess &&
        canvas_->GetTracingImage() != image) {
      delete image;
    }
  }
  if (stage.have_swatches) {
    DeleteSwatches(swatches_);
    swatches_ = std::move(stage.swatches);
  }
  if (renderer_ && (stage.renderer_flag || stage.older)) renderer_->relief_on = 1;

  if (!stage.older) HandleMessage(MsgFitView, this, 0, 1);
  HandleMessage(MsgColourChanged, this, colour_, 1);
  gCString path = file.GetPath();
  HandleMessage(MsgAddRecentFile, this, PointerToMessageData(&path), 1);
  layers.UpdateGroups();
  HandleMessage(MsgRedrawCanvas, this, 1, 1);
  gLayersChanged = 0;
  return kResultSuccess;
}
