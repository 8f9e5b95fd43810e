#pragma once
// Storing runs of cells inside one tile row. Large fills and copies (many times the caches) use
// streaming stores that do not read the destination first, which is what keeps them near the
// memory bandwidth; small ones stay in the caches, where the tools read them back at once.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "paint/paint_cell.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Operations moving at least this many bytes stream their stores.
constexpr int64_t kCellStreamBytes = int64_t{24} << 20;

// Ends a run of streaming stores, so that later reads see them.
inline void FinishCellStreams() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// n copies of the cell whose 128 copies stand in `pattern` (one tile row).
inline void FillCellSpan(CPaintCell* to, const CPaintCell* pattern, int32_t n, bool stream) {
  auto* d = reinterpret_cast<uint8_t*>(to);
  size_t bytes = static_cast<size_t>(n) * sizeof(CPaintCell);
#if defined(__SSE2__)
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
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
      const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
      const __m128i v4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64));
      while (bytes >= 80) {
        auto* q = reinterpret_cast<__m128i*>(d);
        _mm_stream_si128(q, v0);
        _mm_stream_si128(q + 1, v1);
        _mm_stream_si128(q + 2, v2);
        _mm_stream_si128(q + 3, v3);
        _mm_stream_si128(q + 4, v4);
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
#if defined(__SSE2__)
  if (stream && bytes >= 64) {
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    bytes -= head;
    while (bytes >= 64) {
      auto* q = reinterpret_cast<__m128i*>(d);
      const auto* r = reinterpret_cast<const __m128i*>(s);
      const __m128i a = _mm_loadu_si128(r);
      const __m128i b = _mm_loadu_si128(r + 1);
      const __m128i c = _mm_loadu_si128(r + 2);
      const __m128i e = _mm_loadu_si128(r + 3);
      _mm_stream_si128(q, a);
      _mm_stream_si128(q + 1, b);
      _mm_stream_si128(q + 2, c);
      _mm_stream_si128(q + 3, e);
      d += 64;
      s += 64;
      bytes -= 64;
    }
  }
#endif
  (void)stream;
  std::memcpy(d, s, bytes);
}
