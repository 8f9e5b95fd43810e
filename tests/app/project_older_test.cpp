// Project files of the older kind: one layer given as pictures, a tool index, the paper in single
// values and the tracing image. Made by hand here, as no such file is at hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/project_file.h"
#include "imaging/codecs/codecs.h"
#include "project_fixture.h"

namespace {

using projecttest::CellAt;
using projecttest::Digest;
using projecttest::FirstDifference;
using projecttest::ProjectTest;

// Builds project files of the older layout byte by byte and checks what opening them does to the
// painting. OlderFile joins two text lines, a version word and tagged chunks. Three pixel
// functions supply both the layer pictures in the file and the values expected back from the
// cells, so the two sides share one formula. Tests change a field of OlderFile or append to
// `extra`, then pass the bytes to OpenBytes. For refusals, a digest of a built painting is taken
// first and compared after each open.
constexpr int32_t kOldWidth = 140;
constexpr int32_t kOldHeight = 60;

// Gives the bytes as they lie in memory, in the machine's own order, so T must be plain data such
// as an integer or a float.
template <class T>
std::string Raw(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length counts the payload alone, not the 12 header bytes: a float chunk holds the length 4
// and takes 16 bytes in all.
std::string ChunkOf(uint32_t tag, const std::string& payload) { return Raw(tag) + Raw<uint64_t>(payload.size()) + payload; }

// A picture of the older layer planes: pixel (x, y) from `pixel`.
template <class F>
std::string Png(int32_t width, int32_t height, F pixel) {
  CImage image(width, height);
  CImNav nav(&image);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = pixel(x, y);
  }
  gCMemFile out;
  EXPECT_EQ(WritePngAtLevel(&out, &image, 6), kResultSuccess);
  return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetSize()));
}

// Paint only in the left tile column: the right one stays without tiles.
// A pixel without alpha is still written where its tile exists already.
uint32_t ColourAt(int32_t x, int32_t y) { return x < 100 && y % 3 != 1 ? 0xC0000000u | static_cast<uint32_t>(x * 2 + y) << 8 : 0x00123456u; }
// The cell keeps the low 16 bits divided by 3: (99, 59) gives 29759, read back as 9919. On the
// right the low half is 1, which divides to 0, so the pixel counts as empty once the 0x1111 above
// it is ignored.
uint32_t ThicknessAt(int32_t x, int32_t y) { return x < 100 ? static_cast<uint32_t>(x * 300 + y) : 0x11110001u; }
// The attribute is the top byte; x + y reaches at most 158, so the mask cuts nothing off. On the
// right that byte is 0 and the other three are full.
uint32_t AttributeAt(int32_t x, int32_t y) { return x < 100 ? static_cast<uint32_t>((x + y) & 0xFF) << 24 : 0x00FFFFFFu; }

// The defaults give a file that opens. Width and height reach the canvas record alone, while the
// pictures stay at 140 x 60, so changing either makes the two disagree.
struct OlderFile {
  std::string second_line = "Gessobin";
  std::string name_end = "\r";
  int32_t width = kOldWidth;
  int32_t height = kOldHeight;
  int32_t tool_index = 2;
  bool colours = true;
  std::string extra;
  std::string Bytes() const {
    std::string bytes = "Oriskel Project file. \r\n" + second_line + "\r\n" + Raw<uint32_t>(0x00010000);
    bytes += ChunkOf(kTagCanvasSize, "Old painting" + name_end + Raw(width) + Raw(height));
    bytes += ChunkOf(kTagColour, Raw<uint32_t>(0x00336699));
    bytes += ChunkOf(kTagCurrentTool, Raw(tool_index));
    bytes += ChunkOf(kTagOldToolSize, Raw<int32_t>(37));
    bytes += ChunkOf(kTagOldToolStrokeCount, Raw<int32_t>(12));
    bytes += ChunkOf(kTagOldPaperColour, Raw<uint32_t>(0xFFDDCCBB));
    // The layer is expected to hold 1.0 for this 1.5, whereas the paper value 0.25 comes back
    // unchanged.
    bytes += ChunkOf(kTagOldGrainDepth, Raw<float>(1.5f));
    bytes += ChunkOf(kTagOldPaperValue, Raw<float>(0.25f));
    bytes += ChunkOf(kTagOldUnused, Raw<float>(9.0f));
    // Chunks of the current kind mean nothing here.
    bytes += ChunkOf(kTagToolSettings, std::string(8, '\x7F'));
    bytes += ChunkOf(kTagLayerEntry, std::string(20, '\x7F'));
    if (colours) bytes += ChunkOf(kTagOldLayerColours, Png(kOldWidth, kOldHeight, ColourAt));
    bytes += ChunkOf(kTagOldLayerThickness, Png(kOldWidth, kOldHeight, ThicknessAt));
    bytes += ChunkOf(kTagOldLayerAttribute, Png(kOldWidth, kOldHeight, AttributeAt));
    bytes += ChunkOf(kTagTracingVisible, Raw<int32_t>(1));
    bytes += ChunkOf(kTagTracingSetting, Raw<int32_t>(4));
    bytes += ChunkOf(kTagTracingMode, Raw<int32_t>(3));
    bytes += ChunkOf(kTagTracingImage, Png(9, 7, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x * 20 + y); }));
    return bytes + extra;
  }
};

class OlderProjectTest : public ProjectTest {
 protected:
  // The project takes its name from the second argument of OpenFile, not from the "Old painting"
  // stored in the canvas record.
  gResult OpenBytes(const std::string& bytes) {
    folder.WriteFile("old.ptg", bytes);
    return OpenFile("old.ptg", u"Old");
  }
};

TEST_F(OlderProjectTest, AnOlderFileBecomesAOneLayerPainting) {
  for (const char* line : {"Gessobin", "Lumivor"}) {
    // The zero terminator is built with a count, because a string made from the literal "\0" would
    // be empty and the name would run into the width.
    for (const std::string& name_end : {std::string("\r"), std::string("\n"), std::string(1, '\0')}) {
      SCOPED_TRACE(testing::Message() << line << " name ended by " << static_cast<int>(name_end[0]));
      OlderFile file;
      file.second_line = line;
      file.name_end = name_end;
      CToolBase* before = core.GetCurrentTool();
      ASSERT_EQ(OpenBytes(file.Bytes()), kResultSuccess);
      CCanvas* canvas = core.GetCanvas();
      ASSERT_EQ(canvas->GetWidth(), kOldWidth);
      ASSERT_EQ(canvas->GetLayerManager().GetCount(), 1);
      EXPECT_EQ(core.GetProjectInfo().name, gCString(u"Old"));
      uint32_t colour = 0;
      core.GetColour(&colour);
      EXPECT_EQ(colour, 0xFF336699u);
      // The index names the oil paint, when this program has it.
      CToolBase* oil = core.FindTool(kToolOilPaint);
      EXPECT_EQ(core.GetCurrentTool(), oil ? oil : before);
      if (oil) {
        // The file gives the size in hundredths: 37 becomes 0.37.
        EXPECT_FLOAT_EQ(oil->GetSize(), 0.37f);
        EXPECT_EQ(oil->GetStrokeCount(), 12);
      }
      auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(0));
      ASSERT_NE(layer, nullptr);
      uint32_t paper = 0;
      layer->GetPaperColour(&paper);
      EXPECT_EQ(paper, 0xFFDDCCBBu);
      EXPECT_EQ(layer->GetGrainDepth(), 1.0f);
      EXPECT_EQ(layer->GetPaperValue(), 0.25f);
      CPaintCellMap* map = layer->GetCellMap();
      int32_t wrong = 0;
      // The columns run to the tile's edge, past the painted 100: there the pixels have no alpha,
      // yet the cells must hold their colour 0x00123456. Mismatches are counted, so a broken
      // reader gives one failure instead of thousands.
      for (int32_t y = 0; y < kOldHeight; ++y) {
        for (int32_t x = 0; x < kCellTileSide; ++x) {
          const CPaintCell* cell = CellAt(map, x, y, false);
          ASSERT_NE(cell, nullptr);
          wrong += cell->colour != ColourAt(x, y) || cell->thickness != (ThicknessAt(x, y) & 0xFFFF) / 3 ||
                   cell->attr1 != AttributeAt(x, y) >> 24;
        }
      }
      EXPECT_EQ(wrong, 0);
      // Pixels that hold nothing make no tile: the columns from 128 on have none.
      EXPECT_EQ(map->GetTile(1, 1), nullptr);
      EXPECT_EQ(canvas->GetTracingShown(), 1);
      EXPECT_EQ(canvas->GetTracingLayout(), 3);
      ASSERT_NE(canvas->GetTracingImage(), nullptr);
      EXPECT_EQ(canvas->GetTracingImage()->GetWidth(), 9);
    }
  }
}

TEST_F(OlderProjectTest, ToolIndexesNameTheTools) {
  const int32_t expected[] = {kToolOilPaint, kToolPencil, kToolOilPaint, kToolChalk, kToolCrayon,
                              kToolEraser,   kToolPaletteKnife, kToolPen,  kToolOilPaint};
  for (int32_t index = 0; index < 9; ++index) EXPECT_EQ(OlderProjectToolId(index), expected[index]) << index;
  EXPECT_EQ(OlderProjectToolId(-1), kToolOilPaint);
}

TEST_F(OlderProjectTest, ADamagedOlderFileIsRefusedAndChangesNothing) {
  BuildPainting();
  const std::string before = Digest(core);
  OlderFile small;
  small.width = kOldWidth - 1;
  OlderFile narrow;
  narrow.width = 49;
  OlderFile bad_tracing;
  // The file already holds a good tracing image. This one comes last, behind the canvas and layer
  // data, so the refusal must leave none of that data in the open painting.
  bad_tracing.extra = ChunkOf(kTagTracingImage, "not a picture");
  OlderFile no_colours;
  no_colours.colours = false;
  OlderFile two_records;
  // Same size as the first record, so the repetition is the only thing wrong.
  two_records.extra = ChunkOf(kTagCanvasSize, "Again\r" + Raw(kOldWidth) + Raw(kOldHeight));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string whole = OlderFile().Bytes();
  const std::vector<Case> cases = {
      {"layer pictures of another size", small.Bytes()},
      {"a canvas 49 cells wide", narrow.Bytes()},
      {"a tracing image that does not decode", bad_tracing.Bytes()},
      {"two canvas records", two_records.Bytes()},
      {"no layer colours picture", no_colours.Bytes()},
      {"a cut inside a picture", whole.substr(0, whole.size() / 2)},
      {"a chunk of length 0", whole + Raw(kTagColour) + Raw<uint64_t>(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenBytes(c.bytes), kResultInvalidFile);
    // The digest dates from before the loop, so a change made by one case cannot become the
    // starting point of the next.
    EXPECT_EQ(FirstDifference(Digest(core), before), "");
  }
}

// Older files a fuzz run found (tests/fixtures/damaged/ptg/): a few hundred bytes asking for a
// canvas of gigabytes, with no picture to back it.
TEST_F(OlderProjectTest, DamagedFixturesAreRefusedAndChangeNothing) {
  BuildPainting();
  const std::string before = Digest(core);
  // This local hides the fixture's `folder`. OpenBytes still writes to the fixture's one, so the
  // damaged files themselves are only read.
  const std::filesystem::path folder = std::filesystem::path(LM_TEST_FIXTURES) / "damaged" / "ptg";
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(OpenBytes(bytes), kResultInvalidFile);
    EXPECT_EQ(FirstDifference(Digest(core), before), "");
    ++files;
  }
  // Without this an empty folder would pass with nothing opened.
  EXPECT_GT(files, 0);
}

}  // namespace
