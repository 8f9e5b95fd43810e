#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundation/failing_alloc_hooks.h"
#include "foundation/files/mem_file.h"
#include "foundation/worker_pool.h"
#include "paint/cells/cell_ops.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/paint_test_support.h"
#include "paint/cells/plane_buffer.h"

namespace {

using painttest::Cell;
using painttest::CellAt;
using painttest::SetCell;
using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(gCMemFile& file) {
  const uint8_t* data = file.GetData();
  return Bytes(data, data + file.GetSize());
}

void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// All five planes, each coded or raw as its estimate decides (or raw when `raw`); checks that
// every plane's bytes equal its estimate.
Bytes WritePlanes(CPaintCellMap& map, bool raw) {
  gCMemFile file;
  for (int32_t type = 0; type < 5; ++type) {
    int32_t coded = 0;
    const int64_t estimate = map.EstimatePlaneSize(type, &coded);
    const int64_t before = file.GetPosition();
    EXPECT_EQ(map.WritePlane(&file, type, raw ? 1 : !coded), kResultSuccess);
    if (!raw) {
      EXPECT_EQ(file.GetPosition() - before, estimate) << "plane " << type;
    }
  }
  return StreamBytes(file);
}

gResult ReadPlanes(CPaintCellMap& map, const Bytes& bytes) {
  gCMemFile file;
  file.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.Rewind();
  for (int32_t type = 0; type < 5; ++type) {
    const gResult result = map.ReadPlane(&file, type);
    if (result != kResultSuccess) return result;
  }
  EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(bytes.size()));
  return kResultSuccess;
}

TEST(CellPlanes, EmptyColourPlaneIsOneRepeatRunPerRow) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(100, 100), kResultSuccess);
  int32_t coded = 0;
  EXPECT_EQ(map.EstimatePlaneSize(0, &coded), 816);
  EXPECT_EQ(coded, 1);
  gCMemFile file;
  ASSERT_EQ(map.WritePlane(&file, 0, 0), kResultSuccess);
  Bytes want;
  for (uint32_t v : {100u, 100u, 0u, 1u}) PutU32(want, v);
  for (int row = 0; row < 100; ++row) {
    PutU32(want, 100);
    PutU32(want, 0);
  }
  EXPECT_EQ(StreamBytes(file), want);
  gCMemFile raw;
  ASSERT_EQ(map.WritePlane(&raw, 0, 1), kResultSuccess);
  EXPECT_EQ(raw.GetSize(), 40016);
}

TEST(CellPlanes, EstimateCodesOnlyWhenBothSidesReachNineAndItWins) {
  struct Case {
    int32_t width, height, type;
    int64_t bytes;
    int32_t coded;
  };
  const Case cases[] = {
      {8, 100, 0, 8 * 100 * 4 + 16, 0},  // 8 wide: always raw
      {100, 8, 1, 100 * 8 * 2 + 16, 0},
      {9, 9, 3, 16 + 9 * 5, 1},          // u8 plane: 5 bytes a row against 9
      {9, 9, 0, 16 + 9 * 8, 1},
      {9, 9, 4, 16 + 9 * 5, 1},
  };
  for (const Case& c : cases) {
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(c.width, c.height), kResultSuccess);
    int32_t coded = -1;
    EXPECT_EQ(map.EstimatePlaneSize(c.type, &coded), c.bytes) << c.width << " x " << c.height;
    EXPECT_EQ(coded, c.coded);
  }
  // Noise that does not shrink is stored raw.
  CPaintCellMap noisy;
  ASSERT_EQ(noisy.SetSize(50, 50), kResultSuccess);
  std::mt19937 rng(3);
  CPaintCellNav nav(&noisy, nullptr);
  for (int32_t y = 0; y < 50; ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < 50; ++x) nav.Write(Cell(rng() | 0x01000000u), true);
  }
  nav.Unlock();
  int32_t coded = -1;
  EXPECT_EQ(noisy.EstimatePlaneSize(0, &coded), 50 * 50 * 4 + 16);
  EXPECT_EQ(coded, 0);
}

TEST(CellPlanes, RunsOfARow) {
  const uint32_t A = 0xFF000001, B = 0xFF000002, C = 0xFF000003, D = 0xFF000004;
  struct Case {
    std::vector<uint32_t> row;
    std::vector<uint32_t> words;
  };
  const Case cases[] = {
      {{A, B, C, C, C, D}, {0x80000003, A, B, C, 2, C, 0x80000001, D}},
      {{A, A, A, A, A, A}, {6, A}},
      {{A, B, A, B, A, B}, {0x80000006, A, B, A, B, A, B}},
      {{A, A, B, B, C, D}, {2, A, 2, B, 0x80000002, C, D}},
      // Transparent colours are all equal: the repeat stores the first one's RGB.
      {{0x00123456, 0x00654321, 0x00000000, A, A, A}, {3, 0x00123456, 3, A}},
  };
  for (const Case& c : cases) {
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(6, 1), kResultSuccess);
    const CPaintCell first = Cell(0xFF000000);
    CPaintCellNav all(&map, nullptr);
    ASSERT_EQ(FillCells(&all, &first), kResultSuccess);
    all.BeginRow(0);
    for (uint32_t v : c.row) all.Write(Cell(v), true);
    CPlaneBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(1024));
    ASSERT_TRUE(buffer.ReserveRow(6));
    ASSERT_EQ(map.EncodeRows(&buffer, &all, 0, 6, 0, 1, 0), kResultSuccess);
    std::vector<uint32_t> words(static_cast<size_t>(buffer.size / 4));
    std::memcpy(words.data(), buffer.GetData(), static_cast<size_t>(buffer.size));
    EXPECT_EQ(words, c.words);
  }
}

// Sizes of the reader's and writer's batch buffers, by batch rows, for refusing them.
std::set<size_t> BatchBuffers(int32_t width, const std::vector<int32_t>& batches) {
  std::set<size_t> sizes;
  for (int32_t rows : batches) {
    sizes.insert(static_cast<size_t>(width) * 6 * rows);
    sizes.insert((static_cast<size_t>(width) * 6 + 8) * rows);
  }
  return sizes;
}

TEST(CellPlanes, RandomMapsRoundTripByteForByte) {
  std::mt19937 rng(21);
  const std::vector<std::vector<int32_t>> refusals = {{}, {8}, {8, 4}};
  for (int32_t width = 8; width <= 40; ++width) {
    for (const auto& refused : refusals) {
      const int32_t height = 8 + static_cast<int32_t>(rng() % 12);
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", batches refused " << refused.size());
      CPaintCellMap map;
      ASSERT_EQ(map.SetSize(width, height), kResultSuccess);
      painttest::FillRandom(map, rng);
      for (bool raw : {false, true}) {
        Bytes bytes;
        CPaintCellMap back;
        gResult read;
        {
          painttest::SelectiveAllocHooks hooks(BatchBuffers(width, refused));
          bytes = WritePlanes(map, raw);
          read = ReadPlanes(back, bytes);
        }
        ASSERT_EQ(read, kResultSuccess);
        ASSERT_TRUE(painttest::SameCells(map, back));
        ASSERT_EQ(WritePlanes(back, raw), bytes);
      }
    }
  }
}

TEST(CellPlanes, CodedRowsEndingExactlyAtTheBufferEnd) {
  // Literal rows of 11 colours take 48 bytes: the 528-byte buffer ends with a whole row, which is
  // decoded again after the refill. Rows of 12 u8 values (16 bytes) fill 576 bytes exactly.
  struct Case {
    int32_t width, height, type;
  };
  const Case cases[] = {{11, 40, 0}, {12, 80, 3}, {8, 70, 4}, {11, 23, 0}};
  for (const Case& c : cases) {
    for (const std::vector<int32_t>& refused : std::vector<std::vector<int32_t>>{{}, {8}, {8, 4}}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " plane " << c.type << " refused " << refused.size());
      CPaintCellMap map;
      ASSERT_EQ(map.SetSize(c.width, c.height), kResultSuccess);
      CPaintCellNav nav(&map, nullptr);
      for (int32_t y = 0; y < c.height; ++y) {
        nav.BeginRow(y);
        for (int32_t x = 0; x < c.width; ++x) {
          const uint32_t v = static_cast<uint32_t>(y * 31 + x) % 250 + 1;
          nav.Write(Cell(0xFF000000 | v, 0, 0, static_cast<uint8_t>(v), static_cast<uint8_t>(v)), true);
        }
      }
      nav.Unlock();
      gCMemFile file;
      ASSERT_EQ(map.WritePlane(&file, c.type, 0), kResultSuccess);
      file.Rewind();
      CPaintCellMap back;
      {
        painttest::SelectiveAllocHooks hooks(BatchBuffers(c.width, refused));
        ASSERT_EQ(back.ReadPlane(&file, c.type), kResultSuccess);
      }
      EXPECT_EQ(file.GetPosition(), file.GetSize());
      for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
          const CPaintCell a = CellAt(map, x, y);
          const CPaintCell b = CellAt(back, x, y);
          if (c.type == 0) {
            ASSERT_EQ(+a.colour, +b.colour) << x << ", " << y;
          }
          if (c.type == 3) {
            ASSERT_EQ(+a.attr1, +b.attr1) << x << ", " << y;
          }
          if (c.type == 4) {
            ASSERT_EQ(+a.attr2, +b.attr2) << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST(CellPlanes, PlanesFollowEachOtherInOneStream) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(30, 20), kResultSuccess);
  SetCell(map, 3, 4, Cell(0xFF102030, 500, 600, 7, 8));
  gCMemFile file;
  ASSERT_EQ(map.WritePlane(&file, 0, 0), kResultSuccess);
  ASSERT_EQ(map.WritePlane(&file, 1, 1), kResultSuccess);
  ASSERT_EQ(file.WriteInt(0x5EED), kResultSuccess);
  file.Rewind();
  CPaintCellMap back;
  ASSERT_EQ(back.ReadPlane(&file, 0), kResultSuccess);
  ASSERT_EQ(back.ReadPlane(&file, 1), kResultSuccess);
  int32_t sentinel = 0;
  ASSERT_EQ(file.ReadInt(sentinel), kResultSuccess);
  EXPECT_EQ(sentinel, 0x5EED);
  EXPECT_EQ(CellAt(back, 3, 4), Cell(0xFF102030, 500));
}

// A coded colour plane of a small painted map, for damaging.
Bytes SamplePlane(int32_t width, int32_t height, int32_t type) {
  CPaintCellMap map;
  EXPECT_EQ(map.SetSize(width, height), kResultSuccess);
  std::mt19937 rng(5);
  painttest::FillRandom(map, rng);
  gCMemFile file;
  EXPECT_EQ(map.WritePlane(&file, type, 0), kResultSuccess);
  return StreamBytes(file);
}

void SetWord(Bytes& b, size_t offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

gResult ReadBytes(CPaintCellMap& map, const Bytes& bytes, int32_t type, int64_t length = -1) {
  gCMemFile file;
  if (!bytes.empty()) file.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.Rewind();
  return map.ReadPlane(&file, type, length);
}

TEST(CellPlanes, ReaderRefusesBadPlanes) {
  const Bytes good = SamplePlane(20, 12, 0);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Case header_cases[] = {
      {"width 7", 0, 7},         {"height 7", 4, 7},        {"width 32001", 0, 32001}, {"negative height", 4, 0xFFFFFFFF},
      {"type 1", 8, 1},          {"type 5", 8, 5},          {"coded flag 2", 12, 2},  {"literal past the row", 16, 0x80000015},
      {"repeat past the row", 16, 21},
  };
  for (const Case& c : header_cases) {
    Bytes bad = good;
    SetWord(bad, c.offset, c.value);
    CPaintCellMap map;
    EXPECT_EQ(ReadBytes(map, bad, 0), kResultReadWrite) << c.what;
  }
  // A plane of another size never resizes a sized map.
  CPaintCellMap sized;
  ASSERT_EQ(sized.SetSize(20, 13), kResultSuccess);
  SetCell(sized, 1, 1, Cell(0xFF000000));
  EXPECT_EQ(ReadBytes(sized, good, 0), kResultReadWrite);
  EXPECT_EQ(sized.GetBounds(), CRect(0, 0, 20, 13));
  EXPECT_EQ(CellAt(sized, 1, 1), Cell(0xFF000000));
  // Data ending before the last row: truncated streams and a length that cuts the plane short.
  for (size_t cut : {size_t{0}, size_t{15}, size_t{16}, size_t{20}, good.size() / 2, good.size() - 1}) {
    CPaintCellMap map;
    EXPECT_EQ(ReadBytes(map, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)), 0), kResultReadWrite) << cut;
    CPaintCellMap bounded;
    EXPECT_EQ(ReadBytes(bounded, good, 0, static_cast<int64_t>(cut)), kResultReadWrite) << cut;
  }
  const Bytes raw = [] {
    CPaintCellMap map;
    EXPECT_EQ(map.SetSize(10, 10), kResultSuccess);
    gCMemFile file;
    EXPECT_EQ(map.WritePlane(&file, 2, 1), kResultSuccess);
    return StreamBytes(file);
  }();
  CPaintCellMap map;
  EXPECT_EQ(ReadBytes(map, Bytes(raw.begin(), raw.end() - 1), 2), kResultReadWrite);
  CPaintCellMap whole;
  EXPECT_EQ(ReadBytes(whole, raw, 2), kResultSuccess);
}

TEST(CellPlanes, DamagedPlanesNeverCrashOrOverAllocate) {
  // --gtest_shuffle with --gtest_repeat gives each repetition its own seed, for longer runs.
  std::mt19937 rng(1234u + static_cast<uint32_t>(testing::UnitTest::GetInstance()->random_seed()));
  const std::vector<Bytes> samples = {SamplePlane(40, 30, 0), SamplePlane(9, 50, 1), SamplePlane(130, 9, 3)};
  int runs = 0;
  for (const Bytes& sample : samples) {
    int32_t width = 0;
    int32_t height = 0;
    std::memcpy(&width, sample.data(), 4);
    std::memcpy(&height, sample.data() + 4, 4);
    int32_t type = 0;
    std::memcpy(&type, sample.data() + 8, 4);
    for (int trial = 0; trial < 400; ++trial, ++runs) {
      Bytes bad = sample;
      const uint32_t kind = rng() % 4;
      if (kind == 0) {
        bad.resize(rng() % bad.size());
      } else if (kind == 1) {
        for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k) bad[16 + rng() % (bad.size() - 16)] = static_cast<uint8_t>(rng());
      } else if (kind == 2) {
        // A run header made to lie.
        const size_t at = 16 + 4 * (rng() % ((bad.size() - 16) / 4));
        SetWord(bad, at, rng() % 2 ? rng() : (rng() % 64) | (rng() % 2 ? 0x80000000u : 0));
      } else {
        SetWord(bad, 4 * (rng() % 4), rng() % 3 ? rng() % 64 : rng());
      }
      CPaintCellMap map;
      if (trial % 2) {
        ASSERT_EQ(map.SetSize(width, height), kResultSuccess);
      }
      gResult result;
      uint64_t allocated;
      {
        painttest::SelectiveAllocHooks hooks;
        result = ReadBytes(map, bad, type, trial % 3 == 0 ? static_cast<int64_t>(rng() % (bad.size() + 8)) : -1);
        allocated = painttest::SelectiveAllocHooks::Allocated();
      }
      ASSERT_TRUE(result == kResultSuccess || result == kResultReadWrite) << trial << " answered " << result;
      // The map's tiles and table, the batch buffer (8 rows of 6 bytes a cell) and a band of 16
      // rows of values (4 bytes a cell), and the stream copy. A lying header may size an unsized
      // map otherwise: bound by the map it got.
      const uint64_t tiles = static_cast<uint64_t>(map.GetTileCount());
      const uint64_t side = static_cast<uint64_t>(std::max(width, map.GetWidth()));
      const uint64_t bound = tiles * (sizeof(CPaintCellTile) + 163840 + 8) + side * (48 + 64) + 2 * bad.size() + 8192;
      ASSERT_LE(allocated, bound) << trial;
    }
  }
  RecordProperty("damaged_planes", runs);
}

// The row coder written the slow, obvious way: a repeat run where at least two cells from f are
// equal (and f is not the last cell), else a literal up to and including the first cell that
// equals its right neighbour. Transparent colours equal each other.
template <class V>
void ModelRow(const std::vector<V>& v, bool colour, Bytes& out) {
  const auto equal = [colour](V a, V b) { return a == b || (colour && (a >> 24) == 0 && (b >> 24) == 0); };
  const auto put = [&out](auto value) {
    for (size_t i = 0; i < sizeof(value); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const size_t w = v.size();
  for (size_t f = 0; f < w;) {
    size_t repeat = 1;
    while (f + repeat < w && equal(v[f], v[f + repeat])) ++repeat;
    if (f == w - 1 || repeat < 2) {
      size_t k = f;
      while (k < w - 1 && !equal(v[k], v[k + 1])) ++k;
      put(static_cast<uint32_t>(k - f + 1) | 0x80000000u);
      for (size_t i = f; i <= k; ++i) put(v[i]);
      f = k + 1;
    } else {
      put(static_cast<uint32_t>(repeat));
      put(v[f]);
      f += repeat;
    }
  }
}

// The coded plane's rows, from the model, with the 16-byte header.
Bytes ModelPlane(CPaintCellMap& map, int32_t type) {
  Bytes out;
  for (int32_t v : {map.GetWidth(), map.GetHeight(), type, 1}) PutU32(out, static_cast<uint32_t>(v));
  for (int32_t y = 0; y < map.GetHeight(); ++y) {
    std::vector<uint32_t> wide;
    std::vector<uint16_t> half;
    std::vector<uint8_t> bytes;
    for (int32_t x = 0; x < map.GetWidth(); ++x) {
      const CPaintCell c = CellAt(map, x, y);
      wide.push_back(c.colour);
      half.push_back(type == 1 ? c.thickness : c.wetness);
      bytes.push_back(type == 3 ? c.attr1 : c.attr2);
    }
    if (type == 0) ModelRow(wide, true, out);
    else if (type <= 2) ModelRow(half, false, out);
    else ModelRow(bytes, false, out);
  }
  return out;
}

// Paint from a few values per field, so that equal neighbours fall anywhere in a row, with whole
// tiles left missing.
void PaintFewValues(CPaintCellMap& map, std::mt19937& rng) {
  CPaintCellNav nav(&map, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (((x >> kCellTileShift) + (y >> kCellTileShift)) % 3 == 1) {
        nav.Skip();
        continue;
      }
      const uint32_t colours[4] = {0, 0x00FF0000u, 0xFF102030u, 0x80102030u};
      const CPaintCell c = Cell(colours[rng() % 4], static_cast<uint16_t>(rng() % 3 * 0x101), static_cast<uint16_t>(rng() % 2),
                                static_cast<uint8_t>(rng() % 3), static_cast<uint8_t>(rng() % 2 * 0x80));
      nav.Write(c, CellHoldsPaint(c));
    }
  }
}

TEST(CellPlanes, CodedRowsMatchASlowModel) {
  std::mt19937 rng(5);
  for (const auto& [width, height] : {std::pair{9, 9}, {10, 17}, {31, 12}, {64, 9}, {300, 140}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(width, height), kResultSuccess);
    PaintFewValues(map, rng);
    for (int32_t type = 0; type < 5; ++type) {
      gCMemFile file;
      ASSERT_EQ(map.WritePlane(&file, type, 0), kResultSuccess);
      EXPECT_TRUE(StreamBytes(file) == ModelPlane(map, type)) << "plane " << type;
    }
  }
}

// Every plane's size, choice and bytes from the one-walk coder equal those of the estimate and
// the plane writer, for maps where coding wins and where it loses, with and without its blocks,
// alone and with workers coding tile rows side by side.
TEST(CellPlanes, OneWalkCodesEveryPlaneAsTheEstimateAndWriterDo) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    int32_t fill;  // 0 nothing, 1 random cells, 2 few values with missing tiles
    bool refuse_band;
  };
  const Case cases[] = {
      {"empty", 300, 200, 0, false},        {"random", 150, 140, 1, false},      {"few values", 300, 270, 2, false},
      {"narrow", 9, 40, 2, false},          {"too small to code", 8, 30, 1, false}, {"short", 40, 8, 2, false},
      {"band refused", 150, 140, 2, true},
  };
  std::mt19937 rng(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(c.width, c.height), kResultSuccess);
    if (c.fill == 1) painttest::FillRandom(map, rng);
    if (c.fill == 2) PaintFewValues(map, rng);
    // The refusing hooks count on one thread.
    for (const int32_t workers : c.refuse_band ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 1, 3, 8}) {
      std::unique_ptr<CWorkerPool> pool;
      if (workers) pool = std::make_unique<CWorkerPool>(workers);
      SetSharedWorkerPool(pool.get());
      CCodedPlane planes[5];
      {
        std::optional<painttest::SelectiveAllocHooks> hooks;
        if (c.refuse_band) hooks.emplace(std::set<size_t>{static_cast<size_t>(c.width) * 160});
        map.CodePlanes(planes);
      }
      SetSharedWorkerPool(nullptr);
      for (int32_t type = 0; type < 5; ++type) {
        SCOPED_TRACE(testing::Message() << "plane " << type << ", workers " << workers);
        int32_t coded = -1;
        EXPECT_EQ(planes[type].size, map.EstimatePlaneSize(type, &coded));
        EXPECT_EQ(planes[type].coded, coded);
        EXPECT_TRUE(!c.refuse_band || !planes[type].held);
        gCMemFile one_walk;
        ASSERT_EQ(map.WriteCodedPlane(&one_walk, type, &planes[type]), kResultSuccess);
        gCMemFile two_pass;
        ASSERT_EQ(map.WritePlane(&two_pass, type, !coded), kResultSuccess);
        EXPECT_TRUE(StreamBytes(one_walk) == StreamBytes(two_pass));
        EXPECT_EQ(one_walk.GetSize(), planes[type].size);
      }
    }
  }
}

}  // namespace

namespace {

// Where each plane of `bytes` (as WritePlanes lays them out) starts and how long it is: each runs
// from its header to the next one's.
void FindPlanes(const Bytes& bytes, int64_t* starts, int64_t* lengths) {
  int64_t at = 0;
  for (int32_t type = 0; type < 5; ++type) {
    gCMemFile one;
    one.WriteData(bytes.data() + at, static_cast<int64_t>(bytes.size()) - at);
    one.Rewind();
    CPaintCellMap probe;
    ASSERT_EQ(probe.ReadPlane(&one, type), kResultSuccess);
    starts[type] = at;
    lengths[type] = one.GetPosition();
    at += lengths[type];
  }
}

// The five planes of `bytes` through the one walk.
gResult ReadPlanesInOneWalk(CPaintCellMap& map, const Bytes& bytes) {
  int64_t starts[5];
  int64_t lengths[5];
  FindPlanes(bytes, starts, lengths);
  gCMemFile file;
  file.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  return map.ReadPlanes(&file, starts, lengths);
}

// A tile whose fields come before its first paint: its top rows hold transparent colours with
// red bits and a thickness, paint starts lower down; a second tile holds fields only; a third
// starts with paint mid-row.
void PaintLateColour(CPaintCellMap& map) {
  for (int32_t y = 0; y < std::min(map.GetHeight(), 60); ++y) {
    for (int32_t x = 0; x < std::min(map.GetWidth(), 128); ++x) {
      SetCell(map, x, y, Cell(y < 21 ? 0x00FF0000u : 0xFF00FF00u, 5, 0, 0, 0));
    }
  }
  for (int32_t y = 0; y < std::min(map.GetHeight(), 128); ++y) {
    for (int32_t x = 128; x < std::min(map.GetWidth(), 256); ++x) SetCell(map, x, y, Cell(0x00112233u, 0, 3, 1, 0));
  }
  for (int32_t y = 128; y < map.GetHeight(); ++y) {
    for (int32_t x = 0; x < std::min(map.GetWidth(), 128); ++x) SetCell(map, x, y, Cell(x < 40 ? 0x00445566u : 0xFF445566u, 0, 0, 0, 9));
  }
}

// The one walk leaves every cell and every tile as the five plane-by-plane reads do, for raw
// and coded planes, alone or with 1 to 8 workers taking tile rows side by side.
TEST(CellPlanes, OneWalkReadsAsPlaneByPlane) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    int32_t fill;  // 1 random cells, 2 few values with missing tiles, 3 late colour
  };
  const Case cases[] = {
      {"smallest", 8, 8, 1},        {"random", 150, 140, 1},         {"few values", 300, 270, 2},
      {"late colour", 300, 300, 3}, {"late colour, narrow", 130, 200, 3}, {"empty", 257, 129, 0},
  };
  std::mt19937 rng(13);
  for (const Case& c : cases) {
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(c.width, c.height), kResultSuccess);
    if (c.fill == 1) painttest::FillRandom(map, rng);
    if (c.fill == 2) PaintFewValues(map, rng);
    if (c.fill == 3) PaintLateColour(map);
    for (const bool raw : {false, true}) {
      const Bytes bytes = WritePlanes(map, raw);
      CPaintCellMap expected;
      ASSERT_EQ(ReadPlanes(expected, bytes), kResultSuccess);
      for (const int32_t workers : {0, 1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << c.what << (raw ? ", raw" : ", coded") << ", workers " << workers);
        std::unique_ptr<CWorkerPool> pool;
        if (workers) pool = std::make_unique<CWorkerPool>(workers);
        SetSharedWorkerPool(pool.get());
        CPaintCellMap back;
        const gResult read = ReadPlanesInOneWalk(back, bytes);
        SetSharedWorkerPool(nullptr);
        ASSERT_EQ(read, kResultSuccess);
        EXPECT_TRUE(painttest::SameCells(expected, back));
        EXPECT_EQ(painttest::TilePattern(expected), painttest::TilePattern(back));
      }
    }
  }
}

// What the plane-by-plane read refuses the walk refuses too (its caller then reads plane by plane
// for the error), and it never starts on a map that holds tiles.
TEST(CellPlanes, OneWalkRefusesWhatThePlaneReadRefuses) {
  std::mt19937 rng(3);
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(150, 140), kResultSuccess);
  PaintFewValues(map, rng);
  const Bytes bytes = WritePlanes(map, false);
  CPaintCellMap back;
  ASSERT_EQ(ReadPlanes(back, bytes), kResultSuccess);
  int64_t starts[5];
  int64_t lengths[5];
  FindPlanes(bytes, starts, lengths);
  uint32_t colour_coded = 0;
  std::memcpy(&colour_coded, bytes.data() + starts[0] + 12, 4);
  ASSERT_EQ(colour_coded, 1u) << "the run damage below needs a coded colour plane";
  gCMemFile file;
  file.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(back.ReadPlanes(&file, starts, lengths), kResultBadParameter) << "a map with tiles";

  struct Damage {
    const char* what;
    int32_t plane;
    int64_t cut;         // bytes taken off the plane's length
    int64_t word;        // offset in the plane of a word to change (-1: none)
    uint32_t value;
  };
  const Damage damages[] = {
      {"plane cut short", 2, 7, -1, 0},
      {"header only", 4, lengths[4] - 16, -1, 0},
      {"wrong type", 1, 0, 8, 3},
      {"run past its row", 0, 0, 16, 151},
      {"other size", 3, 0, 0, 151},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes damaged = bytes;
    if (d.word >= 0) SetWord(damaged, static_cast<size_t>(starts[d.plane] + d.word), d.value);
    int64_t cut_lengths[5];
    std::copy(lengths, lengths + 5, cut_lengths);
    cut_lengths[d.plane] -= d.cut;
    gCMemFile in;
    in.WriteData(damaged.data(), static_cast<int64_t>(damaged.size()));
    CPaintCellMap fresh;
    EXPECT_NE(fresh.ReadPlanes(&in, starts, cut_lengths), kResultSuccess);
  }
}

}  // namespace
