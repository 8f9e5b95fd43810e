#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "paint/cells/cell_spans.h"
#include "paint/paint_test_support.h"

namespace {

// The streaming stores against a plain loop, for every start cell of a tile row and every length,
// so that each head alignment and tail runs.
TEST(CellSpans, StreamingFillAndCopyEqualPlainStores) {
  std::mt19937 rng(17);
  std::vector<CPaintCell> source(kCellTileSide);
  for (CPaintCell& c : source) c = painttest::Cell(rng(), static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()), 1, 2);
  CPaintCell pattern[kCellTileSide];
  for (CPaintCell& c : pattern) c = painttest::Cell(0x80112233, 4, 5, 6, 7);
  for (bool stream : {false, true}) {
    for (int32_t start = 0; start < 24; ++start) {
      for (int32_t n = 0; start + n <= kCellTileSide; n += 1 + n / 8) {
        std::vector<CPaintCell> filled(kCellTileSide);
        std::vector<CPaintCell> copied(kCellTileSide);
        FillCellSpan(filled.data() + start, pattern, n, stream);
        CopyCellSpan(copied.data() + start, source.data() + start, n, stream);
        FinishCellStreams();
        for (int32_t i = 0; i < kCellTileSide; ++i) {
          const bool inside = i >= start && i < start + n;
          ASSERT_EQ(filled[static_cast<size_t>(i)], inside ? pattern[0] : CPaintCell()) << start << " " << n << " " << i;
          ASSERT_EQ(copied[static_cast<size_t>(i)], inside ? source[static_cast<size_t>(i)] : CPaintCell()) << start << " " << n;
        }
      }
    }
  }
}

}  // namespace
