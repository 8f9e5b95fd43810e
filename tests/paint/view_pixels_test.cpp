#include "paint/view_pixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using view_pixels::CTracingColumns;
using view_pixels::CTracingWalk;

// The row form of the tracing sheet against the position-by-position one, over random images
// (transparent, half and opaque texels), scales, offsets inside and outside the image, wrapping
// and mirroring, on rows longer than the row form's blocks.
TEST(ViewPixelsTest, TracingRowsMatchTheSheetPositionByPosition) {
  std::mt19937 rng(11);
  for (int32_t round = 0; round < 200; ++round) {
    const int32_t tw = 1 + static_cast<int32_t>(rng() % 9);
    const int32_t th = 1 + static_cast<int32_t>(rng() % 9);
    const int32_t stride = tw + static_cast<int32_t>(rng() % 3);
    std::vector<uint32_t> texels(static_cast<size_t>(stride) * th);
    for (uint32_t& t : texels) {
      const uint32_t kind = rng() % 3;
      t = (rng() & 0x00FFFFFF) | (kind == 0 ? 0u : kind == 1 ? (rng() & 0xFF) << 24 : 0xFF000000u);
    }
    CTracingWalk walk;
    walk.texels = texels.data();
    walk.stride = stride;
    walk.tw = tw;
    walk.th = th;
    walk.kx = 1 + static_cast<int64_t>(rng() % 200000);
    walk.ky = 1 + static_cast<int64_t>(rng() % 200000);
    walk.ox = static_cast<int64_t>(rng() % 2000000) - 1000000;
    walk.oy = static_cast<int64_t>(rng() % 2000000) - 1000000;
    walk.wrap = (rng() & 1) != 0;
    walk.mix = rng() % 257;
    const bool mirrored = (rng() & 1) != 0;
    const int32_t n = 1 + static_cast<int32_t>(rng() % 600);
    const int64_t j0 = rng() % 50;
    const int64_t view_width = j0 + n + static_cast<int64_t>(rng() % 20);
    CTracingColumns columns;
    walk.Columns(j0, n, mirrored, view_width, columns);
    for (int64_t i : {int64_t{0}, static_cast<int64_t>(rng() % 40), int64_t{-3}}) {
      std::vector<uint32_t> row(static_cast<size_t>(n));
      for (uint32_t& p : row) p = rng();
      std::vector<uint32_t> expected(row);
      for (int32_t k = 0; k < n; ++k) {
        const int64_t j = mirrored ? view_width - 1 - (j0 + k) : j0 + k;
        expected[static_cast<size_t>(k)] = walk.Over(row[static_cast<size_t>(k)], j, i);
      }
      walk.OverRow(row.data(), n, columns, i);
      ASSERT_EQ(row, expected) << "round " << round << " row " << i;
    }
  }
}

}  // namespace
