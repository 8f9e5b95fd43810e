#pragma once
// Storing runs of cells inside one tile row. Large fills and copies (many times the caches) use
// streaming stores that do not read the destination first, which is what keeps them near the
// memory bandwidth; small ones stay in the caches, where the tools read them back at once.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "paint/cells/paint_cell.h"

#if defined(__SSE2__) && defined(__GNUC__)
#define LM_CELL_STREAMS 1
// Sixteen bytes as the compiler's streaming store takes them.
using CCellVector = long long __attribute__((vector_size(16)));
inline CCellVector LoadCellVector(const uint8_t* p) {
  CCellVector v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
#if defined(__clang__)
inline void StreamCellVector(uint8_t* p, CCellVector v) { __builtin_nontemporal_store(v, reinterpret_cast<CCellVector*>(p)); }
#else
inline void StreamCellVector(uint8_t* p, CCellVector v) { __builtin_ia32_movntdq(reinterpret_cast<CCellVector*>(p), v); }
#endif
#endif

// Operations moving at least this many bytes stream their stores.
constexpr int64_t kCellStreamBytes = int64_t{24} << 20;

// Ends a run of streaming stores, so that later reads see them.
inline void FinishCellStreams() {
#if defined(LM_CELL_STREAMS)
  __builtin_ia32_sfence();
#endif
}

// n copies of the cell whose 128 copies stand in `pattern` (one tile row).
inline void FillCellSpan(CPaintCell* to, const CPaintCell* pattern, int32_t n, bool stream) {
  auto* d = reinterpret_cast<uint8_t*>(to);
  size_t bytes = static_cast<size_t>(n) * sizeof(CPaintCell);
#if defined(LM_CELL_STREAMS)
  // Eight cells are 80 bytes, five whole vectors: stream them from the first cell whose address
  // is a multiple of 16.
  if (stream && bytes >= 160) {
    int32_t head = 0;
    while (head < 8 && (reinterpret_cast<uintptr_t>(d + head * sizeof(CPaintCell)) & 15) != 0) ++head;
    if (head < 8) {
      std::memcpy(d, pattern, static_cast<size_t>(head) * sizeof(CPaintCell));
      d += head * sizeof(CPaintCell);
      bytes -= static_cast<size_t>(head) * sizeof(CPaintCell);
      const auto* p = reinterpret_cast<const uint8_t*>(pattern);
      const CCellVector v0 = LoadCellVector(p);
      const CCellVector v1 = LoadCellVector(p + 16);
      const CCellVector v2 = LoadCellVector(p + 32);
      const CCellVector v3 = LoadCellVector(p + 48);
      const CCellVector v4 = LoadCellVector(p + 64);
      while (bytes >= 80) {
        StreamCellVector(d, v0);
        StreamCellVector(d + 16, v1);
        StreamCellVector(d + 32, v2);
        StreamCellVector(d + 48, v3);
        StreamCellVector(d + 64, v4);
        d += 80;
        bytes -= 80;
      }
    }
  }
#endif
  (void)stream;
  std::memcpy(d, pattern, bytes);
}

// n cells from `from` to `to` (not overlapping).
inline void CopyCellSpan(CPaintCell* to, const CPaintCell* from, int32_t n, bool stream) {
  auto* d = reinterpret_cast<uint8_t*>(to);
  const auto* s = reinterpret_cast<const uint8_t*>(from);
  size_t bytes = static_cast<size_t>(n) * sizeof(CPaintCell);
#if defined(LM_CELL_STREAMS)
  if (stream && bytes >= 64) {
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    bytes -= head;
    while (bytes >= 64) {
      const CCellVector a = LoadCellVector(s);
      const CCellVector b = LoadCellVector(s + 16);
      const CCellVector c = LoadCellVector(s + 32);
      const CCellVector e = LoadCellVector(s + 48);
      StreamCellVector(d, a);
      StreamCellVector(d + 16, b);
      StreamCellVector(d + 32, c);
      StreamCellVector(d + 48, e);
      d += 64;
      s += 64;
      bytes -= 64;
    }
  }
#endif
  (void)stream;
  std::memcpy(d, s, bytes);
}
