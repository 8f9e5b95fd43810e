/*
 * Builds a known painting through core messages, saves and opens it in a temporary folder, and
 * turns both the document and the file into something a test can compare. A typical test calls
 * BuildPainting, SaveAs, Digest, Replace and OpenFile, then passes the old and new digests to
 * FirstDifference. The digest must be taken after the save, because it holds the project's path
 * and modified state. For checks on the bytes themselves, Chunks and Children give offsets into
 * the saved string, which FindChunk searches and Poke can overwrite.
 */
#pragma once
// The project file tests' fixture: a painting with a bit of everything the file keeps (nested open
// and closed groups, painted layers, a texture and an inverted grain, tool settings, named and
// unnamed swatches, a tracing image with its settings), a digest of everything a document is, and
// the top-level chunks of a saved file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "app/project_file.h"
#include "core_fixture.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/mem_file.h"
#include "foundation/temp_folder.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell.h"
#include "paint/cells/paint_cell_map.h"

namespace projecttest {

// A reproducible cell: a few hundred cells of every plane's values, the rest empty.
inline CPaintCell CellFor(uint32_t seed, int32_t x, int32_t y) {
  // Unsigned arithmetic wraps by definition, so the same seed, x and y give the same cell on each
  // run. Paint relies on this to get runs of equal cells.
  uint32_t h = seed * 2654435761u ^ static_cast<uint32_t>(x) * 40503u ^ static_cast<uint32_t>(y) * 9973u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  CPaintCell cell;
  // The top byte is fixed at 0xFF and only the low 24 bits vary. The fields below take overlapping
  // bits of the same hash, cut to their own width.
  cell.colour = 0xFF000000u | (h & 0xFFFFFF);
  cell.thickness = static_cast<uint16_t>(h >> 7);
  cell.wetness = static_cast<uint16_t>(h >> 3);
  cell.attr1 = static_cast<uint8_t>(h >> 24);
  cell.attr2 = static_cast<uint8_t>(h >> 17);
  return cell;
}

// Tiles are numbered row by row: the shifted coordinates choose the tile and the masked ones the
// cell inside it. The result is null when GetTile gives no tile, so a caller passing create as
// false must handle that.
inline CPaintCell* CellAt(CPaintCellMap* map, int32_t x, int32_t y, bool create) {
  const int64_t index = static_cast<int64_t>(y >> kCellTileShift) * map->GetTilesAcross() + (x >> kCellTileShift);
  CPaintCellMap::CPaintCellTile* tile = map->GetTile(index, create ? 0 : 1);
  return tile ? tile->GetCells() + (y & kCellTileMask) * kCellTileSide + (x & kCellTileMask) : nullptr;
}

// Paints a band of cells: runs of equal cells (coded planes) and noise (raw stretches).
inline void Paint(CLayer* layer, uint32_t seed, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      // The end coordinates are exclusive. Columns 0 to 6 have x / 7 equal to 0, so they share one
      // cell per five rows; columns 7 to 13 give 1 and get a cell of their own at each position;
      // 14 to 20 are runs again.
      CPaintCell* cell = CellAt(layer->GetCellMap(), x, y, true);
      *cell = (x / 7) % 2 == 0 ? CellFor(seed, x / 7, y / 5) : CellFor(seed, x, y);
    }
  }
}

inline void Put(std::ostringstream& out, const void* bytes, size_t n) {
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}
// Copies the object's own bytes, so it suits plain values only: a pointer inside T would put an
// address in the digest, which differs between equal documents.
template <class T>
void PutValue(std::ostringstream& out, const T& value) {
  Put(out, &value, sizeof value);
}
// The closing bar keeps a text from running into the field after it.
inline void PutText(std::ostringstream& out, const gCString& text) {
  out << text.GetAscii() << '|';
}
// A null image and one without pixels give the same marker. Otherwise the size comes first, then
// width times bytes per pixel from each row, so any padding at a row's end stays out of the
// comparison.
inline void PutImage(std::ostringstream& out, CImageBase* image) {
  if (!image || !image->HasPixels()) {
    out << "no image|";
    return;
  }
  CImNavBase nav(image, nullptr);
  out << nav.GetWidth() << 'x' << nav.GetHeight() << ':';
  for (int32_t y = 0; y < nav.GetHeight(); ++y) Put(out, nav.RowBytes(y), static_cast<size_t>(nav.GetWidth() * nav.GetBytesPerPixel()));
}

// Everything an open could change: the layers (cells of all five planes, paper, texture,
// properties, kinds and group state), the core's values, tools, swatches, tracing, project info
// and undo state.
inline std::string Digest(CGSBBackbone& core) {
  // The text is split into labelled lines so that a mismatch can be located. Tool records, images
  // and cells go in as raw bytes, which may contain line breaks themselves.
  std::ostringstream out;
  CCanvas* canvas = core.GetCanvas();
  const CProjectInfo& info = core.GetProjectInfo();
  out << "info " << info.width << ' ' << info.height << ' ' << info.name.GetAscii() << ' ' << info.file_ref.GetPath().GetAscii() << ' '
      << info.modified << ' ' << info.resolution << ' ' << info.unit << '\n';
  uint32_t colour = 0;
  core.GetColour(&colour);
  out << "colour " << colour << " value " << core.GetPaintValue() << " tool "
      << (core.GetCurrentTool() ? core.GetCurrentTool()->GetToolId() : 0) << '\n';
  out << "undo " << core.GetUndoManager().CanUndo() << core.GetUndoManager().CanRedo() << '\n';
  for (int32_t i = 0; i < core.GetTools().GetCount(); ++i) {
    // Each tool writes its settings to a memory file, so the digest compares the record the tool
    // itself produces rather than a list of fields kept here.
    gCMemFile record;
    core.GetTools()[i]->WriteSettings(&record);
    out << "tool ";
    Put(out, record.GetData(), static_cast<size_t>(record.GetSize()));
    out << '\n';
  }
  for (int32_t i = 0; i < core.GetSwatches().GetCount(); ++i) {
    // An empty name and "%%" both mean no name.
    const gCString& name = core.GetSwatches()[i]->name;
    out << "swatch " << core.GetSwatches()[i]->colour << ' ';
    PutText(out, name.IsEmpty() ? gCString(u"%%") : name);
    out << '\n';
  }
  // Without a canvas the digest ends here, as everything below reads from it.
  if (!canvas) return out.str();
  out << "canvas " << canvas->GetWidth() << 'x' << canvas->GetHeight() << " current " << canvas->GetLayerManager().GetCurrentIndex() << '\n';
  out << "tracing " << canvas->GetTracingShown() << ' ' << canvas->GetTracingLayout() << ' ' << canvas->GetTracingOpacity() << ' '
      << canvas->GetTracingScaleControl() << ' ' << canvas->GetTracingOffset().x << ' ' << canvas->GetTracingOffset().y << ' ';
  // These two settings are asked for by message, with the address of a local for the answer; the
  // zeros keep the output defined if nothing is written.
  int32_t setting = 0;
  float value3 = 0.0f;
  canvas->HandleMessage(MsgTracingSetting, nullptr, PointerToMessageData(&setting), 0);
  canvas->HandleMessage(MsgTracingValue3, nullptr, PointerToMessageData(&value3), 0);
  out << setting << ' ' << value3 << ' ';
  PutImage(out, canvas->GetTracingImage());
  out << '\n';
  const CLayerManager& layers = canvas->GetLayerManager();
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    CLayerBase* entry = layers.GetLayer(i);
    CLayerGroupRecord group;
    entry->GetGroupRecord(group);
    out << "layer " << i << " kind " << entry->GetKind() << " name ";
    PutText(out, entry->GetName());
    out << " blend " << entry->GetBlendMode() << " relief " << entry->GetReliefMode() << " visible " << entry->GetVisible()
        << " opacity " << entry->GetOpacity() << " group " << group.depth << ' ' << group.head << ' ' << group.shown << '\n';
    auto* layer = dynamic_cast<CLayer*>(entry);
    // An entry that is not a CLayer adds only its property line; paper and cells need the derived
    // type.
    if (!layer) continue;
    uint32_t paper = 0;
    layer->GetPaperColour(&paper);
    out << " paper " << paper << ' ' << layer->GetPaperGloss() << ' ' << layer->GetGrainDepth() << ' ' << layer->GetPaperAttribute2()
        << ' ' << layer->GetGrainScale() << ' ' << layer->GetPaperValue() << ' ' << layer->GetPaperFlag() << ' '
        << layer->GetPaperOpacity() << ' ';
    PutImage(out, layer->GetPaperTexture());
    out << "\n cells ";
    CPaintCellMap* map = layer->GetCellMap();
    out << map->GetWidth() << 'x' << map->GetHeight() << ':';
    // Stands in for cells whose tile is absent, so a missing tile and a present one full of
    // default cells give the same digest.
    const CPaintCell empty;
    for (int32_t y = 0; y < map->GetHeight(); ++y) {
      for (int32_t x = 0; x < map->GetWidth(); ++x) {
        const CPaintCell* cell = CellAt(map, x, y, false);
        PutValue(out, cell ? *cell : empty);
      }
    }
    out << '\n';
  }
  return out.str();
}

// "" when the digests agree, else the first line that differs in each (its start only).
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string x, y;
  for (int line = 0;; ++line) {
    const bool more_left = static_cast<bool>(std::getline(left, x));
    const bool more_right = static_cast<bool>(std::getline(right, y));
    if (!more_left && !more_right) return "";
    if (x != y || more_left != more_right) {
      // Keeps a failure message readable: at most 120 bytes, with a dot for each one outside
      // printable ASCII.
      auto cut = [](const std::string& s) {
        std::string out;
        for (char c : s.substr(0, 120)) out += (c >= 32 && c < 127) ? c : '.';
        return out;
      };
      return "line " + std::to_string(line) + ":\n  " + cut(x) + "\n  " + cut(y);
    }
  }
}

// One top-level chunk of a saved file.
struct Chunk {
  uint32_t tag;
  size_t start;   // the header's first byte
  size_t length;  // the payload's
  // The header is 12 bytes, a 4-byte tag and an 8-byte length. A chunk at 100 with a 20-byte
  // payload ends at 132, where the next header starts.
  size_t End() const { return start + 12 + length; }
};

// The chunks after the two lines and the version; empty when the file does not parse.
inline std::vector<Chunk> Chunks(const std::string& bytes) {
  std::vector<Chunk> chunks;
  size_t at = 0;
  for (int line = 0; line < 2; ++line) {
    at = bytes.find("\r\n", at);
    if (at == std::string::npos) return {};
    at += 2;
  }
  at += 4;
  // Needs a whole header before reading one, so fewer than 12 bytes left at the end are ignored.
  // To check that the chunks fill the file, compare the last End() with the file's size.
  while (at + 12 <= bytes.size()) {
    Chunk chunk;
    // Copied rather than cast, since a chunk can start at an offset that is not aligned for its
    // fields.
    std::memcpy(&chunk.tag, bytes.data() + at, 4);
    uint64_t length = 0;
    std::memcpy(&length, bytes.data() + at + 4, 8);
    chunk.start = at;
    chunk.length = static_cast<size_t>(length);
    chunks.push_back(chunk);
    at += 12 + chunk.length;
  }
  return chunks;
}

// The count drops only on a matching tag, because && skips its right side otherwise. With nth 1
// the first match compares 1 with 0 and leaves 0, and the second is returned. The pointer is into
// the given vector and lasts no longer than its elements.
inline const Chunk* FindChunk(const std::vector<Chunk>& chunks, uint32_t tag, int32_t nth = 0) {
  for (const Chunk& chunk : chunks) {
    if (chunk.tag == tag && nth-- == 0) return &chunk;
  }
  return nullptr;
}

// The chunks inside a container's payload.
inline std::vector<Chunk> Children(const std::string& bytes, const Chunk& parent) {
  // Works only for a parent whose payload starts directly with a chunk header. Pass the same
  // string the parent came from; the offsets found are again from the start of the file, not of
  // the payload.
  std::vector<Chunk> chunks;
  size_t at = parent.start + 12;
  while (at + 12 <= parent.End()) {
    Chunk chunk;
    std::memcpy(&chunk.tag, bytes.data() + at, 4);
    uint64_t length = 0;
    std::memcpy(&length, bytes.data() + at + 4, 8);
    chunk.start = at;
    chunk.length = static_cast<size_t>(length);
    chunks.push_back(chunk);
    at += 12 + chunk.length;
  }
  return chunks;
}

// The type of value decides how many bytes are overwritten: a chunk's length field at start + 4
// needs a uint64_t, while a plain int would change half of it. The string does not grow, so the
// whole value must fit inside it.
template <class T>
void Poke(std::string& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

class ProjectTest : public coretest::CoreTest {
 protected:
  static constexpr int32_t kWidth = 150;
  static constexpr int32_t kHeight = 110;

  // The base class is set up first, then the folder is checked before a canvas is made. A fatal
  // failure here makes GoogleTest skip the test body.
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_FALSE(folder.path().empty());
    StartWithCanvas(kWidth, kHeight);
  }

  // Uses EXPECT because ASSERT returns without a value and does not compile in a function that
  // returns a pointer. The layer has the fixture's size, so it belongs on a canvas made by SetUp.
  CLayer* NewLayer(int32_t kind, const char16_t* name) {
    auto* layer = new CLayer();
    EXPECT_EQ(layer->Resize(kWidth, kHeight), kResultSuccess);
    layer->SetKind(kind);
    layer->SetName(gCString(name));
    return layer;
  }

  // The painting every round trip starts from. Bottom first: a painted layer with its own
  // texture and an inverted grain; an open group holding a painted layer and a closed group with
  // another; an unpainted layer on top.
  void BuildPainting() {
    // Needs the canvas from SetUp, with its first layer at index 0. A failed ASSERT leaves only
    // this method; the calling test carries on.
    CLayerManager& layers = core.GetCanvas()->GetLayerManager();
    auto* base = dynamic_cast<CLayer*>(layers.GetLayer(0));
    ASSERT_NE(base, nullptr);
    base->SetName(gCString(u"Ground"));
    Paint(base, 1, 3, 2, 140, 60);
    auto* texture = new CImage8(24, 20);
    CImNav8 nav(texture);
    // The sum reaches 23 * 11 + 19 * 7 = 386, which the cast wraps to 130, so the texture is not a
    // plain ramp.
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 0; x < 24; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 11 + y * 7);
    }
    base->SetPaperTexture(texture);
    base->SetPaperColour(0xFFEEDDCC);
    base->SetGrainDepth(-0.375f);
    base->SetGrainScale(0.625f);
    base->SetPaperGloss(0.125f);
    base->SetPaperOpacity(0.75f);

    CLayer* outer_end = NewLayer(kLayerKindGroupEnd, u"");
    CLayer* inner = NewLayer(kLayerKindPaint, u"Inside");
    Paint(inner, 2, 40, 30, 120, 100);
    inner->SetBlendMode(11);
    inner->SetReliefMode(2);
    inner->SetOpacity(0.5f);
    CLayer* nested_end = NewLayer(kLayerKindGroupEnd, u"");
    CLayer* deep = NewLayer(kLayerKindPaint, u"Deep");
    // Covers columns 0 to 149 and rows 90 to 109, so the paint reaches the canvas's right and
    // bottom edges.
    Paint(deep, 3, 0, 90, 150, 110);
    deep->SetVisible(0);
    CLayer* nested_head = NewLayer(kLayerKindClosedGroup, u"Closed group");
    CLayer* outer_head = NewLayer(kLayerKindOpenGroup, u"Open group");
    outer_head->SetOpacity(0.875f);
    CLayer* top = NewLayer(kLayerKindPaint, u"");
    // Inserted from index 1 upwards, above the ground layer, which makes eight entries. A group's
    // end lies below its members and its head above: the outer group spans 1 to 6, the nested one
    // 3 to 5. UpdateGroups runs once all of them are in place.
    int32_t at = 1;
    for (CLayer* layer : {outer_end, inner, nested_end, deep, nested_head, outer_head, top}) {
      ASSERT_EQ(layers.InsertEntry(at++, layer), kResultSuccess);
    }
    layers.UpdateGroups();
    // Index 2 is the layer "Inside", within the open group.
    core.GetCanvas()->SetCurrentLayerIndex(2);

    // Tools: every tool the core has, each with settings of its own.
    const CToolList& tools = core.GetTools();
    // The values depend on the index, so settings that land on the wrong tool show in the digest.
    // Tool 4, for example, gets size 0.25, stroke count 7, side 1 and travel 40.
    for (int32_t i = 0; i < tools.GetCount(); ++i) {
      CToolBase* tool = tools[i];
      tool->SetSize(0.05f * static_cast<float>(i + 1));
      tool->SetStrokeCount(3 + i);
      tool->SetPressureLevel(0.25f + 0.03f * static_cast<float>(i));
      tool->SetAutoClean(i % 2);
      tool->SetSide(i % 3);
      tool->SetTravel(10 * i);
    }
    ASSERT_EQ(Send(MsgSelectTool, kToolZoom), kResultSuccess);

    CSwatchRecord named;
    named.colour = 0x336699;
    named.name = gCString(u"Sea");
    Send(MsgSwatch, PointerToMessageData(&named));
    CSwatchRecord unnamed;
    unnamed.colour = 0x102030;
    Send(MsgSwatch, PointerToMessageData(&unnamed));

    auto* tracing = new CImage(31, 17);
    CImNav tracing_nav(tracing);
    // The largest values are 30 * 8 = 240 and 16 * 15 = 240, so each stays within its own byte of
    // the pixel.
    for (int32_t y = 0; y < 17; ++y) {
      for (int32_t x = 0; x < 31; ++x) tracing_nav.Row(y)[x] = 0x80000000u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 15);
    }
    ASSERT_EQ(Send(MsgSetTracingImage, PointerToMessageData(tracing)), kResultSuccess);
    Send(MsgTracingVisible, 1);
    SendValue(MsgTracingSetting, 3);
    SendValue(MsgTracingMode, 2);
    // The three values differ from one another, so two that change places in the file are noticed.
    SendValue(MsgTracingValue1, 0.625f);
    SendValue(MsgTracingValue2, 0.25f);
    SendValue(MsgTracingValue3, 0.125f);
    int32_t offset[2] = {-7, 12};
    Send(MsgTracingOffset, PointerToMessageData(offset));

    SendValue(MsgResolution, 300.0f);
    SendValue(MsgUnit, 2);
    Send(MsgColourChanged, 0xFF123456);
    SendValue(MsgPaintValue, 0.375f);
    // Sent last, once layers, tracing image and colours are all set.
    Send(MsgFitView, 0);
    Send(MsgRedrawCanvas, 1);
  }

  // Only name and path are filled in; the other fields keep their defaults. The document name
  // defaults to the same text as in OpenFile, which matters because Digest includes it. The result
  // is returned for the caller to check.
  gResult SaveAs(const std::string& name, const char16_t* document = u"Painting") {
    CProjectInfo info;
    info.name = gCString(document);
    info.file_ref = gCFRef(folder.Path(name));
    return Send(MsgSaveProject, PointerToMessageData(&info));
  }
  gResult OpenFile(const std::string& name, const char16_t* document = u"Painting") {
    CProjectInfo info;
    info.name = gCString(document);
    info.file_ref = gCFRef(folder.Path(name));
    return Send(MsgOpenProject, PointerToMessageData(&info));
  }
  // A different painting in place of the open one.
  void Replace() {
    // Size and name both differ from the fixture's painting, so an open that restored nothing
    // could not pass for a good one.
    CProjectInfo info(70, 60, gCString(u"Other"), gCString(), nullptr);
    ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
  }

  // GoogleTest makes a new fixture object for each test, so files saved by one test are not in the
  // folder of another.
  TempFolder folder;
};

}  // namespace projecttest
