// Cell-plane storage: a map written field by field as five planes, each raw or run-length coded
// row by row, and read back through a buffer of a few rows that is refilled at row boundaries.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#include "foundation/chunk_writer.h"
#include "foundation/stream.h"
#include "foundation/worker_pool.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/cells/plane_buffer.h"

static_assert(std::endian::native == std::endian::little, "planes are stored little-endian as the cells hold them");

namespace {

constexpr int32_t kPlaneHeaderBytes = 16;
constexpr int32_t kPlaneCount = 5;
constexpr int32_t kValueBytes[kPlaneCount] = {4, 2, 2, 1, 1};
constexpr uint32_t kLiteralBit = 0x80000000u;

template <int Type>
struct Plane;

template <>
struct Plane<0> {
  using V = uint32_t;
  static V Get(const CPaintCell& c) { return c.colour; }
  static void Set(CPaintCell& c, V v) { c.colour = v; }
  static bool HoldsPaint(V v) { return (v >> 24) != 0; }
  // Every transparent colour equals every other, whatever its RGB bits.
  static bool Equal(V a, V b) { return a == b || ((a | b) >> 24) == 0; }
};

template <class T, T CPaintCell::*Field>
struct FieldPlane {
  using V = T;
  static V Get(const CPaintCell& c) { return c.*Field; }
  static void Set(CPaintCell& c, V v) { c.*Field = v; }
  static bool HoldsPaint(V v) { return v != 0; }
  static bool Equal(V a, V b) { return a == b; }
};

template <>
struct Plane<1> : FieldPlane<uint16_t, &CPaintCell::thickness> {};
template <>
struct Plane<2> : FieldPlane<uint16_t, &CPaintCell::wetness> {};
template <>
struct Plane<3> : FieldPlane<uint8_t, &CPaintCell::attr1> {};
template <>
struct Plane<4> : FieldPlane<uint8_t, &CPaintCell::attr2> {};

template <class V>
inline V Load(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof(V));
  return v;
}

template <class V>
inline void StoreBytes(uint8_t* p, V v) {
  std::memcpy(p, &v, sizeof(V));
}

// One row of the plane's field into out[0..width), cells of missing tiles as 0. Answers whether
// every tile of the row was missing (the row is then all 0 and left unwritten).
template <int Type>
bool ExtractRow(CPaintCellNav* nav, int32_t row, int32_t width, uint8_t* out, bool skip_empty) {
  using P = Plane<Type>;
  using V = typename P::V;
  if (skip_empty) {
    bool any = false;
    for (int32_t column = 0; column < width && !any;) {
      int32_t n = 0;
      any = nav->Span(row, column, false, &n) != nullptr;
      column += n;
    }
    if (!any) return true;
  }
  int32_t column = 0;
  while (column < width) {
    int32_t n = 0;
    const CPaintCell* cells = nav->Span(row, column, false, &n);
    uint8_t* to = out + static_cast<ptrdiff_t>(column) * sizeof(V);
    if (cells) {
      for (int32_t i = 0; i < n; ++i) StoreBytes<V>(to + i * sizeof(V), P::Get(cells[i]));
    } else {
      std::memset(to, 0, static_cast<size_t>(n) * sizeof(V));
    }
    column += n;
  }
  return false;
}

// Stores values[0..width) into the plane's field of row `row`. In a missing tile, values up to the
// first one that holds paint are dropped and the tile is made for the rest. False when a tile
// could not be made.
template <int Type>
bool StoreRow(CPaintCellNav* nav, int32_t row, int32_t width, const uint8_t* values, bool may_create = true) {
  using P = Plane<Type>;
  using V = typename P::V;
  int32_t column = 0;
  while (column < width) {
    int32_t n = 0;
    CPaintCell* cells = nav->Span(row, column, false, &n);
    const uint8_t* from = values + static_cast<ptrdiff_t>(column) * sizeof(V);
    int32_t k = 0;
    if (!cells && !may_create) {
      column += n;
      continue;
    }
    if (!cells) {
      while (k < n && !P::HoldsPaint(Load<V>(from + k * sizeof(V)))) ++k;
      if (k < n) {
        cells = nav->Span(row, column, true, &n);
        if (!cells) return false;
      }
    }
    if (cells) {
      for (int32_t i = k; i < n; ++i) P::Set(cells[i], Load<V>(from + i * sizeof(V)));
    }
    column += n;
  }
  return true;
}

// StoreRow over rows [first, first + rows) of `values` (row r at r * width values), the band's
// rows taken column span by column span: the rows of one tile follow each other in its block, so
// each tile is found once per band and its memory is walked in order.
template <int Type>
bool StoreBand(CPaintCellNav* nav, int32_t first, int32_t rows, int32_t width, const uint8_t* values, const bool* paint) {
  using P = Plane<Type>;
  using V = typename P::V;
  const auto row_bytes = static_cast<ptrdiff_t>(width) * static_cast<ptrdiff_t>(sizeof(V));
  int32_t column = 0;
  while (column < width) {
    int32_t span = width - column;
    for (int32_t r = 0; r < rows; ++r) {
      int32_t n = 0;
      CPaintCell* cells = nav->Span(first + r, column, false, &n);
      span = n;
      if (!cells && !paint[r]) continue;
      const uint8_t* from = values + r * row_bytes + static_cast<ptrdiff_t>(column) * sizeof(V);
      int32_t k = 0;
      if (!cells) {
        while (k < n && !P::HoldsPaint(Load<V>(from + k * sizeof(V)))) ++k;
        if (k == n) continue;
        cells = nav->Span(first + r, column, true, &n);
        if (!cells) return false;
      }
      for (int32_t i = k; i < n; ++i) P::Set(cells[i], Load<V>(from + i * sizeof(V)));
    }
    column += span;
  }
  return true;
}

// Rows are taken out of the tiles a band at a time: a tile then gives a run of whole rows from
// one block, which the hardware reads ahead, where a single row takes a few hundred bytes from
// each tile in turn.
constexpr int32_t kBandRows = 16;
// Where plane p's rows start in a band block, in units of kBandRows * width bytes.
constexpr int32_t kBandOffset[kPlaneCount] = {0, 4, 6, 8, 9};
constexpr int32_t kBandUnits = 10;

// Four packed cells (40 bytes: colour, thickness, wetness, attr1, attr2 each) into the five
// planes: five 8-byte loads and six stores where the cell by cell way takes twenty of each.
inline void SplitFourCells(const CPaintCell* cells, uint8_t* colour, uint8_t* thickness, uint8_t* wetness, uint8_t* attr1,
                           uint8_t* attr2) {
  const auto* p = reinterpret_cast<const uint8_t*>(cells);
  const uint64_t q0 = Load<uint64_t>(p);
  const uint64_t q1 = Load<uint64_t>(p + 8);
  const uint64_t q2 = Load<uint64_t>(p + 16);
  const uint64_t q3 = Load<uint64_t>(p + 24);
  const uint64_t q4 = Load<uint64_t>(p + 32);
  constexpr uint64_t k16 = 0xFFFF;
  constexpr uint64_t k8 = 0xFF;
  StoreBytes<uint64_t>(colour, (q0 & 0xFFFFFFFFull) | ((q1 >> 16) << 32));
  StoreBytes<uint64_t>(colour + 8, (q2 >> 32) | ((q3 >> 48) << 32) | ((q4 & k16) << 48));
  StoreBytes<uint64_t>(thickness, ((q0 >> 32) & k16) | ((q1 >> 48) << 16) | ((q3 & k16) << 32) | (((q4 >> 16) & k16) << 48));
  StoreBytes<uint64_t>(wetness, (q0 >> 48) | ((q2 & k16) << 16) | (((q3 >> 16) & k16) << 32) | (((q4 >> 32) & k16) << 48));
  StoreBytes<uint32_t>(attr1, static_cast<uint32_t>((q1 & k8) | (((q2 >> 16) & k8) << 8) | (((q3 >> 32) & k8) << 16) |
                                                    (((q4 >> 48) & k8) << 24)));
  StoreBytes<uint32_t>(attr2, static_cast<uint32_t>(((q1 >> 8) & k8) | (((q2 >> 24) & k8) << 8) |
                                                    (((q3 >> 40) & k8) << 16) | ((q4 >> 56) << 24)));
}

// The five fields of band rows [top, top + rows) into the band's five value blocks (plane p's
// row r at band + (kBandOffset[p] * kBandRows + r * kValueBytes[p]) * width), cells of missing
// tiles as 0: one walk of the cells for all the planes. Answers whether every tile was missing.
bool ExtractBand(CPaintCellNav* nav, int32_t top, int32_t rows, int32_t width, uint8_t* band) {
  bool any = false;
  const auto w = static_cast<ptrdiff_t>(width);
  uint8_t* plane[kPlaneCount];
  for (int32_t p = 0; p < kPlaneCount; ++p) plane[p] = band + kBandOffset[p] * kBandRows * w;
  int32_t column = 0;
  while (column < width) {
    int32_t n = 0;
    const CPaintCell* cells = nav->Span(top, column, false, &n);
    const auto c = static_cast<ptrdiff_t>(column);
    for (int32_t r = 0; r < rows; ++r) {
      if (!cells) {
        for (int32_t p = 0; p < kPlaneCount; ++p) {
          std::memset(plane[p] + (r * w + c) * kValueBytes[p], 0, static_cast<size_t>(n) * kValueBytes[p]);
        }
        continue;
      }
      // A tile row follows the one above it in the tile's block.
      const CPaintCell* from = cells + static_cast<ptrdiff_t>(r) * kCellTileSide;
      uint8_t* colour = plane[0] + (r * w + c) * 4;
      uint8_t* thickness = plane[1] + (r * w + c) * 2;
      uint8_t* wetness = plane[2] + (r * w + c) * 2;
      uint8_t* attr1 = plane[3] + r * w + c;
      uint8_t* attr2 = plane[4] + r * w + c;
      int32_t i = 0;
      for (; i + 4 <= n; i += 4) SplitFourCells(from + i, colour + 4 * i, thickness + 2 * i, wetness + 2 * i, attr1 + i, attr2 + i);
      for (; i < n; ++i) {
        StoreBytes<uint32_t>(colour + 4 * i, from[i].colour);
        StoreBytes<uint16_t>(thickness + 2 * i, from[i].thickness);
        StoreBytes<uint16_t>(wetness + 2 * i, from[i].wetness);
        attr1[i] = from[i].attr1;
        attr2[i] = from[i].attr2;
      }
    }
    any = any || cells;
    column += n;
  }
  return !any;
}

// The first k in [f, width - 1) whose cell equals the next one, width - 1 when there is none:
// where a literal run ends. Plain fields are compared eight bytes at a time, each lane against
// its right neighbour.
template <int Type>
int32_t LiteralEnd(const uint8_t* values, int32_t f, int32_t width) {
  using P = Plane<Type>;
  using V = typename P::V;
  int32_t k = f;
  if constexpr (Type != 0) {
    constexpr int32_t kPer = static_cast<int32_t>(8 / sizeof(V));
    constexpr uint64_t kLow = sizeof(V) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
    constexpr uint64_t kHigh = kLow << (8 * sizeof(V) - 1);
    // Lanes k..k+kPer-1 against k+1..k+kPer; the lowest flagged lane is the first zero one.
    while (k + kPer < width) {
      const uint64_t x = Load<uint64_t>(values + static_cast<ptrdiff_t>(k) * sizeof(V)) ^
                         Load<uint64_t>(values + static_cast<ptrdiff_t>(k + 1) * sizeof(V));
      const uint64_t zero = (x - kLow) & ~x & kHigh;
      if (zero) return k + static_cast<int32_t>(std::countr_zero(zero) / (8 * sizeof(V)));
      k += kPer;
    }
  }
  auto at = [values](int32_t i) { return Load<V>(values + static_cast<ptrdiff_t>(i) * sizeof(V)); };
  while (k < width - 1 && !P::Equal(at(k), at(k + 1))) ++k;
  return k;
}

// 1 plus the number of cells after f, up to the row end, equal to cell f.
template <int Type>
int32_t RepeatLength(const uint8_t* values, int32_t f, int32_t width) {
  using P = Plane<Type>;
  using V = typename P::V;
  const V first = Load<V>(values + static_cast<ptrdiff_t>(f) * sizeof(V));
  int32_t k = f + 1;
  if constexpr (Type == 0) {
    if ((first >> 24) == 0) {
      // Transparent cells equal each other: look at the alpha bytes only, two cells at a time.
      constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
      while (k + 2 <= width) {
        const uint64_t alpha = Load<uint64_t>(values + static_cast<ptrdiff_t>(k) * sizeof(V)) & kAlpha;
        if (alpha) return k + ((alpha & 0xFF000000u) ? 0 : 1) - f;
        k += 2;
      }
      while (k < width && (Load<V>(values + static_cast<ptrdiff_t>(k) * sizeof(V)) >> 24) == 0) ++k;
      return k - f;
    }
  }
  // Eight bytes at a time against the value repeated; the lowest differing lane ends the run.
  uint64_t pattern = 0;
  for (size_t b = 0; b < 8; b += sizeof(V)) std::memcpy(reinterpret_cast<uint8_t*>(&pattern) + b, &first, sizeof(V));
  constexpr int32_t kPer = static_cast<int32_t>(8 / sizeof(V));
  while (k + kPer <= width) {
    const uint64_t x = Load<uint64_t>(values + static_cast<ptrdiff_t>(k) * sizeof(V)) ^ pattern;
    if (x) return k + static_cast<int32_t>(std::countr_zero(x) / (8 * sizeof(V))) - f;
    k += kPer;
  }
  while (k < width && Load<V>(values + static_cast<ptrdiff_t>(k) * sizeof(V)) == first) ++k;
  return k - f;
}

// Codes one row of values; writes the runs to `out` unless it is null (a dry run). Answers the
// row's coded byte count.
template <int Type>
int64_t CodeRow(const uint8_t* values, int32_t width, uint8_t* out) {
  using P = Plane<Type>;
  using V = typename P::V;
  auto at = [values](int32_t i) { return Load<V>(values + static_cast<ptrdiff_t>(i) * sizeof(V)); };
  int64_t bytes = 0;
  int32_t f = 0;
  while (f < width) {
    const V first = at(f);
    const int32_t repeat = RepeatLength<Type>(values, f, width);
    if (f == width - 1 || repeat < 2) {
      const int32_t count = LiteralEnd<Type>(values, f, width) - f + 1;
      if (out) {
        StoreBytes<uint32_t>(out + bytes, static_cast<uint32_t>(count) | kLiteralBit);
        std::memcpy(out + bytes + 4, values + static_cast<ptrdiff_t>(f) * sizeof(V), static_cast<size_t>(count) * sizeof(V));
      }
      bytes += 4 + static_cast<int64_t>(count) * sizeof(V);
      f += count;
    } else {
      if (out) {
        StoreBytes<uint32_t>(out + bytes, static_cast<uint32_t>(repeat));
        StoreBytes<V>(out + bytes + 4, first);
      }
      bytes += 4 + sizeof(V);
      f += repeat;
    }
  }
  return bytes;
}

// Codes one extracted row onto the end of the buffer, which has room for the worst case.
template <int Type>
void AppendCodedRow(CPlaneBuffer* buffer, const uint8_t* values, int32_t width, bool empty) {
  using V = typename Plane<Type>::V;
  uint8_t* out = buffer->GetData() + buffer->size;
  if (empty) {
    // A row without tiles: one repeat run of the empty value.
    StoreBytes<uint32_t>(out, static_cast<uint32_t>(width));
    StoreBytes<V>(out + 4, V{0});
    buffer->size += 4 + static_cast<int64_t>(sizeof(V));
  } else {
    buffer->size += CodeRow<Type>(values, width, out);
  }
}

// The most bytes one coded row of `width` values can take: a literal covers at least two cells
// except at the row's end, a repeat at least two.
int64_t WorstRowBytes(int32_t width) { return static_cast<int64_t>(width) * 6 + 8; }

template <int Type>
gResult EncodeRowsOf(CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t width, int32_t first_row, int32_t rows, int32_t raw) {
  using V = typename Plane<Type>::V;
  for (int32_t r = first_row; r < first_row + rows; ++r) {
    const int64_t room = buffer->GetCapacity() - buffer->size;
    if (raw) {
      if (room < static_cast<int64_t>(width) * static_cast<int64_t>(sizeof(V))) return kResultBufferOverrun;
      ExtractRow<Type>(nav, r, width, buffer->GetData() + buffer->size, false);
      buffer->size += static_cast<int64_t>(width) * static_cast<int64_t>(sizeof(V));
    } else {
      if (room < WorstRowBytes(width)) return kResultBufferOverrun;
      const bool empty = ExtractRow<Type>(nav, r, width, buffer->GetRow(), true);
      AppendCodedRow<Type>(buffer, buffer->GetRow(), width, empty);
    }
  }
  return kResultSuccess;
}

template <int Type>
int64_t DryRun(CPaintCellNav* nav, int32_t width, int32_t height, uint8_t* row, int64_t limit) {
  using V = typename Plane<Type>::V;
  int64_t total = 0;
  for (int32_t r = 0; r < height && total < limit; ++r) {
    total += ExtractRow<Type>(nav, r, width, row, true) ? 4 + static_cast<int64_t>(sizeof(V)) : CodeRow<Type>(row, width, nullptr);
  }
  return total;
}

// Decodes whole rows from the buffer's position while rows remain. A row is finished only when
// all its runs lie in the buffer; while a refill is still to come, one that ends exactly at the
// buffer's end is left for after the refill.
template <int Type>
gResult DecodeRunsOf(CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t width, int32_t height, int32_t* row, int64_t* consumed) {
  using P = Plane<Type>;
  using V = typename P::V;
  const uint8_t* data = buffer->GetData();
  const int64_t end = buffer->size;
  const bool last = buffer->at_data_end;
  int64_t p = buffer->position;
  // Decoded rows wait in the row block, as many as it holds up to a band, and are stored
  // together (rows [*row, next)); every return stores what waits first.
  const int64_t row_bytes = static_cast<int64_t>(width) * static_cast<int64_t>(sizeof(V));
  const auto held = static_cast<int32_t>(std::clamp<int64_t>(buffer->GetRowBytes() / row_bytes, 1, kBandRows));
  bool paint_of[kBandRows];
  int32_t next = *row;
  auto store = [&](gResult result) -> gResult {
    if (next > *row && !StoreBand<Type>(nav, *row, next - *row, width, buffer->GetRow(), paint_of)) return kResultOutOfMemory;
    *row = next;
    return result;
  };
  while (next < height) {
    *consumed = p;
    if (next - *row == held) {
      const gResult stored = store(kResultSuccess);
      if (stored != kResultSuccess) return stored;
    }
    uint8_t* values = buffer->GetRow() + (next - *row) * row_bytes;
    int32_t filled = 0;
    bool paint = false;
    while (filled < width) {
      // Past the data: cut short when no refill follows, else the row waits for the refill. A
      // read that ends exactly at the end of a buffer that will be refilled waits too.
      if (p + 4 > end) return store(last ? kResultReadWrite : kResultSuccess);
      const uint32_t header = Load<uint32_t>(data + p);
      p += 4;
      const bool literal = (header & kLiteralBit) != 0;
      const int64_t count = header & ~kLiteralBit;
      if (count > width - filled) return store(kResultReadWrite);
      if (p == end && !last) return store(kResultSuccess);
      const int64_t need = literal ? count * static_cast<int64_t>(sizeof(V)) : static_cast<int64_t>(sizeof(V));
      if (p + need > end) return store(last ? kResultReadWrite : kResultSuccess);
      uint8_t* to = values + static_cast<ptrdiff_t>(filled) * sizeof(V);
      if (literal) {
        std::memcpy(to, data + p, static_cast<size_t>(count) * sizeof(V));
        for (int64_t i = 0; i < count && !paint; ++i) paint = P::HoldsPaint(Load<V>(to + i * sizeof(V)));
      } else {
        const V v = Load<V>(data + p);
        V* typed = reinterpret_cast<V*>(to);
        for (int64_t i = 0; i < count; ++i) typed[i] = v;
        paint = paint || P::HoldsPaint(v);
      }
      p += need;
      filled += static_cast<int32_t>(count);
      if (p == end && !last) return store(kResultSuccess);
    }
    paint_of[next - *row] = paint;
    ++next;
  }
  *consumed = p;
  return store(kResultSuccess);
}

template <int Type>
gResult DecodeRawOf(gCStream* stream, CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t width, int32_t first_row, int32_t rows) {
  using V = typename Plane<Type>::V;
  const int64_t row_bytes = static_cast<int64_t>(width) * static_cast<int64_t>(sizeof(V));
  const gResult read = stream->ReadData(buffer->GetData(), row_bytes * rows);
  if (read != kResultSuccess) return read;
  for (int32_t r = 0; r < rows; ++r) {
    if (!StoreRow<Type>(nav, first_row + r, width, buffer->GetData() + r * row_bytes)) return kResultOutOfMemory;
  }
  return kResultSuccess;
}

// Runs F<Type>::Call for a plane type known to lie in 0..4.
template <template <int> class F, class... Args>
auto ForPlane(int32_t type, Args&&... args) {
  switch (type) {
    case 0:
      return F<0>::Call(args...);
    case 1:
      return F<1>::Call(args...);
    case 2:
      return F<2>::Call(args...);
    case 3:
      return F<3>::Call(args...);
    default:
      return F<4>::Call(args...);
  }
}

template <int T>
struct EncodeCall {
  static gResult Call(CPlaneBuffer* b, CPaintCellNav* n, int32_t w, int32_t f, int32_t r, int32_t raw) {
    return EncodeRowsOf<T>(b, n, w, f, r, raw);
  }
};
template <int T>
struct AppendCall {
  static void Call(CPlaneBuffer* b, const uint8_t* values, int32_t w, bool empty) { AppendCodedRow<T>(b, values, w, empty); }
};
template <int T>
struct DryCall {
  static int64_t Call(CPaintCellNav* n, int32_t w, int32_t h, uint8_t* row, int64_t limit) { return DryRun<T>(n, w, h, row, limit); }
};
template <int T>
struct RunsCall {
  static gResult Call(CPlaneBuffer* b, CPaintCellNav* n, int32_t w, int32_t h, int32_t* row, int64_t* consumed) {
    return DecodeRunsOf<T>(b, n, w, h, row, consumed);
  }
};
template <int T>
struct RawCall {
  static gResult Call(gCStream* s, CPlaneBuffer* b, CPaintCellNav* n, int32_t w, int32_t f, int32_t r) {
    return DecodeRawOf<T>(s, b, n, w, f, r);
  }
};

// The batch buffers, largest first: batch rows and the bytes per column the reader reserves.
constexpr int32_t kBatchRows[3] = {8, 4, 2};

// The coded rows of one tile row of a map, plane by plane: the pool codes tile rows side by side
// and the planes are their rows end to end, as a row's coding never depends on another row.
struct CTileRowCode {
  CPlaneBuffer rows[kPlaneCount];
  bool over[kPlaneCount] = {};  // its own rows reach the plane's limit: the plane stays raw
  bool failed = false;
};

void CodeTileRow(CPaintCellMap* map, int32_t tile_row, const int64_t* limit, CTileRowCode* code) {
  const int32_t width = map->GetWidth();
  const int32_t first = tile_row * kCellTileSide;
  const int32_t last = std::min(map->GetHeight(), first + kCellTileSide);
  const int64_t worst = WorstRowBytes(width);
  CMemBlockT<uint8_t> band;
  if (!band.Resize(kBandUnits * kBandRows * width, 0)) {
    code->failed = true;
    return;
  }
  CPaintCellNav nav(map, nullptr);
  const auto w = static_cast<ptrdiff_t>(width);
  for (int32_t top = first; top < last; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, last - top);
    const bool empty = ExtractBand(&nav, top, rows, width, band.GetData());
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t i = 0; i < kPlaneCount; ++i) {
        CPlaneBuffer& coded = code->rows[i];
        if (code->over[i]) continue;
        if (!coded.MakeRoom(worst)) {
          code->failed = true;
          return;
        }
        const uint8_t* values = band.GetData() + (kBandOffset[i] * kBandRows + r * kValueBytes[i]) * w;
        ForPlane<AppendCall>(i, &coded, values, width, empty);
        code->over[i] = coded.size >= limit[i];
      }
    }
  }
}

// CodePlanes over the pool's threads, a tile row each: the same sizes, choices and rows. False
// (nothing held) when memory ran short, for the one-thread way to decide.
bool CodePlanesSideBySide(CPaintCellMap* map, CWorkerPool* pool, CCodedPlane* planes) {
  const int32_t width = map->GetWidth();
  const int32_t height = map->GetHeight();
  const int32_t tile_rows = (height + kCellTileMask) >> kCellTileShift;
  int64_t limit[kPlaneCount];
  // Coding wins only while 16 + coded < raw - 10, as in the estimate.
  for (int32_t i = 0; i < kPlaneCount; ++i) limit[i] = static_cast<int64_t>(width) * height * kValueBytes[i] - 10 - kPlaneHeaderBytes;
  std::vector<CTileRowCode> codes(static_cast<size_t>(tile_rows));
  auto job = [&](int32_t tile_row, int32_t) { CodeTileRow(map, tile_row, limit, &codes[static_cast<size_t>(tile_row)]); };
  pool->Run(tile_rows, job);
  int64_t total[kPlaneCount] = {};
  bool over[kPlaneCount] = {};
  for (const CTileRowCode& code : codes) {
    if (code.failed) return false;
    for (int32_t i = 0; i < kPlaneCount; ++i) {
      total[i] += code.rows[i].size;
      over[i] = over[i] || code.over[i];
    }
  }
  for (int32_t i = 0; i < kPlaneCount; ++i) {
    CCodedPlane& plane = planes[i];
    plane.held = false;
    plane.rows.Release();
    plane.coded = !over[i] && total[i] < limit[i] ? 1 : 0;
    if (!plane.coded) {
      plane.size = static_cast<int64_t>(width) * height * kValueBytes[i] + kPlaneHeaderBytes;
      continue;
    }
    if (!plane.rows.MakeRoom(total[i])) {
      for (int32_t j = 0; j <= i; ++j) planes[j].rows.Release();
      return false;
    }
    for (CTileRowCode& code : codes) {
      std::memcpy(plane.rows.GetData() + plane.rows.size, code.rows[i].GetData(), static_cast<size_t>(code.rows[i].size));
      plane.rows.size += code.rows[i].size;
      code.rows[i].Release();
    }
    plane.held = true;
    plane.size = kPlaneHeaderBytes + plane.rows.size;
  }
  return true;
}

}  // namespace

gResult CPaintCellMap::EncodeRows(CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t plane_type, int32_t width,
                                  int32_t first_row, int32_t rows, int32_t raw) {
  if (plane_type < 0 || plane_type >= kPlaneCount) return kResultBadParameter;
  return ForPlane<EncodeCall>(plane_type, buffer, nav, width, first_row, rows, raw);
}

gResult CPaintCellMap::DecodeRawRows(gCStream* stream, CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t plane_type,
                                     int32_t width, int32_t first_row, int32_t rows) {
  if (plane_type < 0 || plane_type >= kPlaneCount) return kResultBadParameter;
  return ForPlane<RawCall>(plane_type, stream, buffer, nav, width, first_row, rows);
}

gResult CPaintCellMap::DecodeRunRows(CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t plane_type, int32_t* row,
                                     int64_t* consumed) {
  if (plane_type < 0 || plane_type >= kPlaneCount) return kResultBadParameter;
  return ForPlane<RunsCall>(plane_type, buffer, nav, GetWidth(), GetHeight(), row, consumed);
}

int64_t CPaintCellMap::EstimatePlaneSize(int32_t plane_type, int32_t* coded) {
  *coded = 0;
  if (plane_type < 0 || plane_type >= kPlaneCount) return kPlaneHeaderBytes;
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  const int64_t raw = static_cast<int64_t>(width) * height * kValueBytes[plane_type];
  if (width < 9 || height < 9 || raw < 17) return raw + kPlaneHeaderBytes;
  CPlaneBuffer buffer;
  if (!buffer.ReserveRow(width)) return raw + kPlaneHeaderBytes;
  CPaintCellNav nav(this, nullptr);
  // Coding wins only while 16 + coded < raw - 10: the dry run stops once it cannot.
  const int64_t limit = raw - 10 - kPlaneHeaderBytes;
  const int64_t bytes = ForPlane<DryCall>(plane_type, &nav, width, height, buffer.GetRow(), limit);
  if (bytes < limit) {
    *coded = 1;
    return kPlaneHeaderBytes + bytes;
  }
  return raw + kPlaneHeaderBytes;
}

gResult CPaintCellMap::WritePlane(gCStream* stream, int32_t plane_type, int32_t raw) {
  if (plane_type < 0 || plane_type >= kPlaneCount) return kResultBadParameter;
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  gCChunkWriter out(stream);
  const gResult result = out.PutInt(width).PutInt(height).PutInt(plane_type).PutInt(raw ? 0 : 1).Result();
  if (result != kResultSuccess || width <= 0 || height <= 0) return result;
  // A batch's worst case, so that coding never outgrows the buffer; the bytes written do not
  // depend on the batch size.
  CPlaneBuffer buffer;
  int32_t batch = 0;
  for (int32_t rows : kBatchRows) {
    if (buffer.Reserve(WorstRowBytes(width) * rows)) {
      batch = rows;
      break;
    }
  }
  if (batch == 0 || !buffer.ReserveRow(width)) return kResultOutOfMemory;
  CPaintCellNav nav(this, nullptr);
  int32_t row = 0;
  while (row < height) {
    const int32_t rows = height - row >= batch ? batch : 1;
    buffer.Rewind();
    out.Then([&] { return EncodeRows(&buffer, &nav, plane_type, width, row, rows, raw); })
        .Then([&] { return stream->WriteData(buffer.GetData(), buffer.size); });
    if (!out.Ok()) return out.Result();
    row += rows;
  }
  return kResultSuccess;
}

void CPaintCellMap::CodePlane(int32_t plane_type, CCodedPlane* plane) {
  plane->held = false;
  plane->rows.Release();
  plane->coded = 0;
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  const int64_t raw = plane_type >= 0 && plane_type < kPlaneCount ? static_cast<int64_t>(width) * height * kValueBytes[plane_type] : 0;
  if (plane_type < 0 || plane_type >= kPlaneCount || width < 9 || height < 9 || raw < 17) {
    plane->size = EstimatePlaneSize(plane_type, &plane->coded);
    return;
  }
  // Coding wins only while 16 + coded < raw - 10, as in the estimate.
  const int64_t limit = raw - 10 - kPlaneHeaderBytes;
  CPlaneBuffer& rows = plane->rows;
  CPaintCellNav nav(this, nullptr);
  bool failed = !rows.ReserveRow(width);
  int32_t row = 0;
  while (!failed && row < height && rows.size < limit) {
    const int32_t batch = std::min(kBatchRows[0], height - row);
    failed = !rows.MakeRoom(WorstRowBytes(width) * batch) || EncodeRows(&rows, &nav, plane_type, width, row, batch, 0) != kResultSuccess;
    row += batch;
  }
  if (!failed && rows.size < limit) {
    plane->coded = 1;
    plane->held = true;
    plane->size = kPlaneHeaderBytes + rows.size;
    return;
  }
  rows.Release();
  // Without room for the rows, the two-pass way gives the same choice.
  if (failed) {
    plane->size = EstimatePlaneSize(plane_type, &plane->coded);
  } else {
    plane->size = raw + kPlaneHeaderBytes;
  }
}

void CPaintCellMap::CodePlanes(CCodedPlane* planes) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  if (width < 9 || height < 9) {
    for (int32_t i = 0; i < kPlaneCount; ++i) CodePlane(i, &planes[i]);
    return;
  }
  CWorkerPool* pool = SharedWorkerPool();
  if (pool && height > kCellTileSide && CodePlanesSideBySide(this, pool, planes)) return;
  int64_t limit[kPlaneCount];
  bool active[kPlaneCount];
  bool failed[kPlaneCount];
  const int64_t worst = WorstRowBytes(width);
  CMemBlockT<uint8_t> band;
  const bool banded = band.Resize(kBandUnits * kBandRows * width, 0) != 0;
  for (int32_t i = 0; i < kPlaneCount; ++i) {
    CCodedPlane& plane = planes[i];
    plane.held = false;
    plane.rows.Release();
    plane.coded = 0;
    // Coding wins only while 16 + coded < raw - 10, as in the estimate.
    limit[i] = static_cast<int64_t>(width) * height * kValueBytes[i] - 10 - kPlaneHeaderBytes;
    // Room for the most a winning plane can take, so that the block never moves; large blocks
    // are mapped, so what the rows leave untouched costs nothing. Else it grows as it fills.
    failed[i] = !banded || (!plane.rows.MakeRoom(limit[i] + worst) && !plane.rows.MakeRoom(worst * kBatchRows[0]));
    active[i] = !failed[i];
  }
  CPaintCellNav nav(this, nullptr);
  const auto w = static_cast<ptrdiff_t>(width);
  for (int32_t top = 0; top < height && (active[0] || active[1] || active[2] || active[3] || active[4]); top += kBandRows) {
    const int32_t rows = std::min(kBandRows, height - top);
    const bool empty = ExtractBand(&nav, top, rows, width, band.GetData());
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t i = 0; i < kPlaneCount; ++i) {
        if (!active[i]) continue;
        CPlaneBuffer& coded = planes[i].rows;
        if (!coded.MakeRoom(worst)) {
          failed[i] = true;
          active[i] = false;
          continue;
        }
        const uint8_t* values = band.GetData() + (kBandOffset[i] * kBandRows + r * kValueBytes[i]) * w;
        ForPlane<AppendCall>(i, &coded, values, width, empty);
        active[i] = coded.size < limit[i];
      }
    }
  }
  for (int32_t i = 0; i < kPlaneCount; ++i) {
    CCodedPlane& plane = planes[i];
    if (active[i]) {
      plane.coded = 1;
      plane.held = true;
      plane.size = kPlaneHeaderBytes + plane.rows.size;
      continue;
    }
    plane.rows.Release();
    // Without room for the rows, the two-pass way gives the same choice.
    plane.size = failed[i] ? EstimatePlaneSize(i, &plane.coded) : static_cast<int64_t>(width) * height * kValueBytes[i] + kPlaneHeaderBytes;
  }
}

gResult CPaintCellMap::WriteCodedPlane(gCStream* stream, int32_t plane_type, CCodedPlane* plane) {
  if (!plane->held) return WritePlane(stream, plane_type, plane->coded ? 0 : 1);
  const gResult result = gCChunkWriter(stream)
                             .PutInt(GetWidth())
                             .PutInt(GetHeight())
                             .PutInt(plane_type)
                             .PutInt(1)
                             .PutData(plane->rows.GetData(), plane->rows.size)
                             .Result();
  plane->held = false;
  plane->rows.Release();
  return result;
}

gResult CPaintCellMap::ReadPlane(gCStream* stream, int32_t expected_type, int64_t length) {
  const int64_t start = stream->GetPosition();
  if (start < 0) return kResultInvalidFile;
  if (length < 0) length = std::max<int64_t>(0, stream->GetLength() - start);
  if (length < kPlaneHeaderBytes) return kResultReadWrite;
  int32_t width = 0;
  int32_t height = 0;
  int32_t type = 0;
  int32_t coded = 0;
  gResult result = stream->ReadInt(width);
  if (result == kResultSuccess) result = stream->ReadInt(height);
  if (result == kResultSuccess) result = stream->ReadInt(type);
  if (result == kResultSuccess) result = stream->ReadInt(coded);
  if (result != kResultSuccess) return result;
  if (width < 8 || height < 8 || width > kMaxCellMapSide || height > kMaxCellMapSide) return kResultReadWrite;
  if (sized_ && (width != GetWidth() || height != GetHeight())) return kResultReadWrite;
  if (type != expected_type || type < 0 || type >= kPlaneCount || (coded != 0 && coded != 1)) return kResultReadWrite;
  const int64_t data_start = start + kPlaneHeaderBytes;
  const int64_t data_end = start + length;

  CPlaneBuffer buffer;
  int32_t batch = 0;
  for (int32_t rows : kBatchRows) {
    if (buffer.Reserve(static_cast<int64_t>(width) * 6 * rows)) {
      batch = rows;
      break;
    }
  }
  // A band of decoded rows when there is room for it, else one row at a time.
  if (batch == 0 || !(buffer.ReserveRows(width, kBandRows) || buffer.ReserveRow(width))) return kResultOutOfMemory;
  if (!sized_) {
    result = SetSize(width, height);
    if (result != kResultSuccess) return result;
  }
  CPaintCellNav nav(this, nullptr);

  if (!coded) {
    const int64_t row_bytes = static_cast<int64_t>(width) * kValueBytes[type];
    if (data_end - data_start < row_bytes * height) return kResultReadWrite;
    int32_t row = 0;
    while (row < height) {
      const int32_t rows = height - row >= batch ? batch : 1;
      result = DecodeRawRows(stream, &buffer, &nav, type, width, row, rows);
      if (result != kResultSuccess) return result;
      row += rows;
    }
    return kResultSuccess;
  }

  int32_t row = 0;
  int64_t pass_start = data_start;
  while (row < height) {
    const int64_t want = std::min(buffer.GetCapacity(), data_end - pass_start);
    if (want <= 0) return kResultReadWrite;
    result = stream->ReadData(buffer.GetData(), want);
    if (result != kResultSuccess) return result;
    buffer.size = want;
    buffer.position = 0;
    buffer.at_data_end = pass_start + want == data_end;
    int64_t consumed = 0;
    result = DecodeRunRows(&buffer, &nav, type, &row, &consumed);
    if (result != kResultSuccess) return result;
    if (consumed == 0) return kResultReadWrite;
    pass_start += consumed;
    result = stream->Seek(pass_start);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

namespace {

// The five-plane walk reads the planes' data whole, up to this many bytes in all for a layer;
// larger (raw planes of a huge canvas) go plane by plane through their small buffers.
constexpr int64_t kMostHeldPlaneBytes = int64_t{1} << 29;

// One stored plane held whole, with where each of its rows starts: raw rows at fixed steps,
// coded rows found by walking their run headers, each checked to fill its row exactly.
class CHeldPlane {
 public:
  // Reads [start, end) of the stream. False for no memory or a stream error.
  bool Read(gCStream* stream, int64_t start, int64_t end, int32_t type, bool coded, int32_t width, int32_t height) {
    value_bytes_ = kValueBytes[type];
    coded_ = coded;
    width_ = width;
    height_ = height;
    const int64_t bytes = end - start;
    if (bytes <= 0 || bytes > INT32_MAX || !data_.Resize(static_cast<int32_t>(bytes), 0) || !rows_.Resize(height + 1, 0)) return false;
    return stream->Seek(start) == kResultSuccess && stream->ReadData(data_.GetData(), bytes) == kResultSuccess;
  }

  // Finds where each row starts. False for data too short for the rows or a run past its row.
  bool FindRows() {
    const int64_t bytes = data_.GetCount();
    int64_t* row = rows_.GetData();
    const int64_t row_bytes = static_cast<int64_t>(width_) * value_bytes_;
    row[0] = 0;
    for (int32_t r = 0; r < height_; ++r) {
      row[r + 1] = coded_ ? CodedRowEnd(row[r], bytes) : row[r] + row_bytes;
      if (row[r + 1] < 0 || row[r + 1] > bytes) return false;
    }
    return true;
  }

  // Row r's values into `values` (width values of the plane's size).
  void Decode(int32_t r, uint8_t* values) const {
    const uint8_t* data = data_.GetData();
    int64_t p = rows_.GetData()[r];
    if (!coded_) {
      std::memcpy(values, data + p, static_cast<size_t>(width_) * value_bytes_);
      return;
    }
    int32_t filled = 0;
    while (filled < width_) {
      const uint32_t header = Load<uint32_t>(data + p);
      p += 4;
      const auto count = static_cast<int32_t>(header & ~kLiteralBit);
      uint8_t* to = values + static_cast<ptrdiff_t>(filled) * value_bytes_;
      if (header & kLiteralBit) {
        std::memcpy(to, data + p, static_cast<size_t>(count) * value_bytes_);
        p += static_cast<int64_t>(count) * value_bytes_;
      } else {
        Repeat(to, data + p, count);
        p += value_bytes_;
      }
      filled += count;
    }
  }

 private:
  // Where the coded row starting at `p` ends; -1 when its runs overrun the row or the data.
  int64_t CodedRowEnd(int64_t p, int64_t end) const {
    const uint8_t* data = data_.GetData();
    int32_t filled = 0;
    while (filled < width_) {
      if (p + 4 > end) return -1;
      const uint32_t header = Load<uint32_t>(data + p);
      p += 4;
      const int64_t count = header & ~kLiteralBit;
      if (count > width_ - filled) return -1;
      p += (header & kLiteralBit) ? count * value_bytes_ : value_bytes_;
      filled += static_cast<int32_t>(count);
    }
    return p;
  }

  void Repeat(uint8_t* to, const uint8_t* value, int32_t count) const {
    switch (value_bytes_) {
      case 4:
        std::fill_n(reinterpret_cast<uint32_t*>(to), count, Load<uint32_t>(value));
        break;
      case 2:
        std::fill_n(reinterpret_cast<uint16_t*>(to), count, Load<uint16_t>(value));
        break;
      default:
        std::memset(to, *value, static_cast<size_t>(count));
        break;
    }
  }

  CMemBlockT<uint8_t> data_;
  CMemBlockT<int64_t> rows_;
  int32_t value_bytes_ = 1;
  bool coded_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Runs job(band, worker) for bands 0..bands - 1 on the pool when there is one, else in turn.
template <class Fn>
void RunBands(int32_t bands, Fn& job) {
  CWorkerPool* pool = SharedWorkerPool();
  if (pool && bands > 1) {
    pool->Run(bands, job);
  } else {
    for (int32_t band = 0; band < bands; ++band) job(band, 0);
  }
}

// Whether any of the four fields holds a non-zero value in cells [0, n) of the band's row r.
bool AnyField(const uint8_t* const* fields, int32_t r, ptrdiff_t w, ptrdiff_t c, int32_t n) {
  for (int32_t p = 1; p < kPlaneCount; ++p) {
    const uint8_t* from = fields[p] + (r * w + c) * kValueBytes[p];
    for (int32_t i = 0; i < n * kValueBytes[p]; ++i) {
      if (from[i]) return true;
    }
  }
  return false;
}

// Stores band rows [top, top + rows) of the five value blocks (ExtractBand's layout) into a map
// that had no tiles before the read, as the five plane-by-plane stores leave it: the colours of
// a tile the colour plane has not made yet are dropped up to the first that holds paint (they
// are stored first, so another plane's tile does not count), and a field of a missing tile makes
// it only where it is not zero (the zeros match the empty tile). `coloured[t]` says whether the
// colour plane made the tile in column t of this tile row.
bool StoreBandAll(CPaintCellNav* nav, int32_t top, int32_t rows, int32_t width, const uint8_t* band, uint8_t* coloured) {
  const auto w = static_cast<ptrdiff_t>(width);
  const uint8_t* plane[kPlaneCount];
  for (int32_t p = 0; p < kPlaneCount; ++p) plane[p] = band + kBandOffset[p] * kBandRows * w;
  int32_t column = 0;
  while (column < width) {
    int32_t n = 0;
    CPaintCell* base = nav->Span(top, column, false, &n);
    const auto c = static_cast<ptrdiff_t>(column);
    uint8_t& tile_coloured = coloured[column >> kCellTileShift];
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* colour = plane[0] + (r * w + c) * 4;
      int32_t k = 0;
      if (!tile_coloured) {
        while (k < n && !Plane<0>::HoldsPaint(Load<uint32_t>(colour + 4 * k))) ++k;
        tile_coloured = k < n;
      }
      if (!base) {
        if (k == n && !AnyField(plane, r, w, c, n)) continue;
        int32_t made = 0;
        CPaintCell* cells = nav->Span(top + r, column, true, &made);
        if (!cells) return false;
        base = cells - static_cast<ptrdiff_t>(r) * kCellTileSide;
      }
      CPaintCell* to = base + static_cast<ptrdiff_t>(r) * kCellTileSide;
      for (int32_t i = k; i < n; ++i) to[i].colour = Load<uint32_t>(colour + 4 * i);
      const uint8_t* thickness = plane[1] + (r * w + c) * 2;
      const uint8_t* wetness = plane[2] + (r * w + c) * 2;
      const uint8_t* attr1 = plane[3] + r * w + c;
      const uint8_t* attr2 = plane[4] + r * w + c;
      for (int32_t i = 0; i < n; ++i) {
        to[i].thickness = Load<uint16_t>(thickness + 2 * i);
        to[i].wetness = Load<uint16_t>(wetness + 2 * i);
        to[i].attr1 = attr1[i];
        to[i].attr2 = attr2[i];
      }
    }
    column += n;
  }
  return true;
}

// One tile row of the five held planes into the map: its own walk, band and colour flags, so
// that tile rows go side by side on the pool (each makes only its own tiles).
bool StoreTileRow(CPaintCellMap* map, const CHeldPlane* planes, int32_t tile_row, int32_t width, int32_t height) {
  CMemBlockT<uint8_t> band;
  CMemBlockT<uint8_t> coloured;
  if (!band.Resize(kBandUnits * kBandRows * width, 0) || !coloured.Resize((width >> kCellTileShift) + 1, 0)) return false;
  std::memset(coloured.GetData(), 0, static_cast<size_t>(coloured.GetCount()));
  CPaintCellNav nav(map, nullptr);
  const auto w = static_cast<ptrdiff_t>(width);
  const int32_t first = tile_row * kCellTileSide;
  const int32_t last = std::min(height, first + kCellTileSide);
  for (int32_t top = first; top < last; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, last - top);
    for (int32_t p = 0; p < kPlaneCount; ++p) {
      for (int32_t r = 0; r < rows; ++r) planes[p].Decode(top + r, band.GetData() + (kBandOffset[p] * kBandRows + r * kValueBytes[p]) * w);
    }
    if (!StoreBandAll(&nav, top, rows, width, band.GetData(), coloured.GetData())) return false;
  }
  return true;
}

}  // namespace

gResult CPaintCellMap::ReadPlanes(gCStream* stream, const int64_t* starts, const int64_t* lengths) {
  if (CountTiles() != 0) return kResultBadParameter;
  int32_t width = 0;
  int32_t height = 0;
  int32_t coded[kPlaneCount] = {};
  int64_t held = 0;
  for (int32_t p = 0; p < kPlaneCount; ++p) {
    // The checks of ReadPlane, each plane against the size the first one gives.
    int32_t header[4] = {};
    if (lengths[p] < kPlaneHeaderBytes || stream->Seek(starts[p]) != kResultSuccess) return kResultReadWrite;
    for (int32_t& value : header) {
      if (stream->ReadInt(value) != kResultSuccess) return kResultReadWrite;
    }
    if (header[0] < 8 || header[1] < 8 || header[0] > kMaxCellMapSide || header[1] > kMaxCellMapSide) return kResultReadWrite;
    if (p == 0) {
      width = header[0];
      height = header[1];
    }
    if (header[0] != width || header[1] != height || (sized_ && (width != GetWidth() || height != GetHeight()))) return kResultReadWrite;
    if (header[2] != p || (header[3] != 0 && header[3] != 1)) return kResultReadWrite;
    coded[p] = header[3];
    held += lengths[p];
  }
  if (held > kMostHeldPlaneBytes) return kResultOutOfMemory;
  CHeldPlane planes[kPlaneCount];
  for (int32_t p = 0; p < kPlaneCount; ++p) {
    if (!planes[p].Read(stream, starts[p] + kPlaneHeaderBytes, starts[p] + lengths[p], p, coded[p] != 0, width, height)) return kResultReadWrite;
  }
  std::atomic<bool> damaged{false};
  auto find_rows = [&](int32_t p, int32_t) {
    if (!planes[p].FindRows()) damaged = true;
  };
  RunBands(kPlaneCount, find_rows);
  if (damaged) return kResultReadWrite;
  if (!sized_) {
    const gResult result = SetSize(width, height);
    if (result != kResultSuccess) return result;
  }
  const int32_t tile_rows = (height + kCellTileMask) >> kCellTileShift;
  std::atomic<bool> failed{false};
  auto job = [&](int32_t tile_row, int32_t) {
    if (!StoreTileRow(this, planes, tile_row, width, height)) failed = true;
  };
  RunBands(tile_rows, job);
  return failed ? kResultOutOfMemory : kResultSuccess;
}
