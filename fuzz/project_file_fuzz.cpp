// The whole open of a project file, both kinds, through the staged reader on the headless backend
// with a real core and canvas. After every refused input the open painting must be as it was: a
// hash of its layers' cells and records, the project's record and the tools' settings.

#include <cstdlib>
#include <cstring>

#include "app/project_info.h"
#include "app_fuzz_support.h"
#include "foundation/files/mem_file.h"
#include "paint/cells/paint_cell.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"

namespace {

// Each byte is XORed in and the value then multiplied, wrapping at 64 bits, so the order of the
// Add calls counts as much as their content.
struct Hash {
  uint64_t value = 1469598103934665603ull;
  void Add(const void* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) value = (value ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
  }
  // Hashes the object's own bytes, so a type holding pointers would contribute addresses, not
  // contents; text takes the gCString overload, which overload resolution prefers to this
  // template.
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
  void Add(const gCString& text) { Add(text.GetText(), sizeof(char16_t) * static_cast<size_t>(text.GetLength())); }
};

uint64_t PaintingHash(CGSBBackbone& core) {
  Hash hash;
  const CProjectInfo& info = core.GetProjectInfo();
  hash.Add(info.width);
  hash.Add(info.height);
  hash.Add(info.modified);
  hash.Add(info.name);
  hash.Add(info.file_ref.GetPath());
  for (int32_t i = 0; i < core.GetTools().GetCount(); ++i) {
    // A fresh memory file for each tool, so its record is hashed without the bytes of the one
    // before.
    gCMemFile record;
    core.GetTools()[i]->WriteSettings(&record);
    hash.Add(record.GetData(), static_cast<size_t>(record.GetSize()));
  }
  // Only the number of swatches enters the hash, not their colours.
  hash.Add(core.GetSwatches().GetCount());
  CCanvas* canvas = core.GetCanvas();
  if (!canvas) return hash.value;
  const CLayerManager& layers = canvas->GetLayerManager();
  hash.Add(layers.GetCount());
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    CLayerBase* entry = layers.GetLayer(i);
    hash.Add(entry->GetKind());
    hash.Add(entry->GetName());
    hash.Add(entry->GetOpacity());
    auto* layer = dynamic_cast<CLayer*>(entry);
    // Entries that are not a CLayer count by kind, name and opacity alone.
    if (!layer) continue;
    CPaintCellMap* map = layer->GetCellMap();
    const CPaintCell empty;
    for (int32_t y = 0; y < map->GetHeight(); ++y) {
      for (int32_t x = 0; x < map->GetWidth(); ++x) {
        // The high bits of x and y pick the tile, row by row; the low bits pick the cell inside
        // it.
        const int64_t index = static_cast<int64_t>(y >> kCellTileShift) * map->GetTilesAcross() + (x >> kCellTileShift);
        CPaintCellMap::CPaintCellTile* tile = map->GetTile(index, 1);
        // A cell without a tile hashes as a default one, so creating a tile of default cells does
        // not count as a change.
        const CPaintCell* cell = tile ? tile->GetCells() + (y & kCellTileMask) * kCellTileSide + (x & kCellTileMask) : &empty;
        hash.Add(*cell);
      }
    }
  }
  return hash.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lmfuzz::Painting* painting = new lmfuzz::Painting();
  const std::string& path = lmfuzz::ScratchPath(".ptg");
  if (!lmfuzz::WriteScratch(path, data, size)) return 0;
  // Taken anew for each input, because the painting outlives the call and an accepted file may
  // have replaced its contents.
  const uint64_t before = PaintingHash(painting->core);
  CProjectInfo info;
  info.file_ref = lmfuzz::RefTo(path);
  info.name = gCString(u"Fuzzed");
  const gResult result = painting->core.HandleMessage(MsgOpenProject, nullptr, PointerToMessageData(&info), 1);
  // The second hash is computed only after a refusal; an accepted file is free to change the
  // painting.
  if (result != kResultSuccess && PaintingHash(painting->core) != before) {
    std::fprintf(stderr, "fuzz: a refused file (code %d) changed the open painting\n", static_cast<int>(result));
    std::abort();
  }
  return 0;
}
