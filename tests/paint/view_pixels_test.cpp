#include "paint/canvas/view_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using view_pixels::CTracingColumns;
using view_pixels::CTracingSheet;
using view_pixels::CTracingWalk;
using view_pixels::Lerp;
using view_pixels::LerpRGB;

std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n) {
  std::vector<uint32_t> pixels(n);
  for (uint32_t& p : pixels) p = rng();
  return pixels;
}

// A random walk over a random image of transparent, half and opaque texels.
struct CRandomWalk {
  explicit CRandomWalk(std::mt19937& rng) {
    const int32_t tw = 1 + static_cast<int32_t>(rng() % 9);
    const int32_t th = 1 + static_cast<int32_t>(rng() % 9);
    const int32_t stride = tw + static_cast<int32_t>(rng() % 3);
    texels.resize(static_cast<size_t>(stride) * th);
    for (uint32_t& t : texels) {
      const uint32_t kind = rng() % 3;
      t = (rng() & 0x00FFFFFF) | (kind == 0 ? 0u : kind == 1 ? (rng() & 0xFF) << 24 : 0xFF000000u);
    }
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
  }
  std::vector<uint32_t> texels;
  CTracingWalk walk;
};

// The row form of the tracing sheet against the position-by-position one, over random images
// (transparent, half and opaque texels), scales, offsets inside and outside the image, wrapping
// and mirroring, on rows longer than the row form's blocks.
TEST(ViewPixelsTest, TracingRowsMatchTheSheetPositionByPosition) {
  std::mt19937 rng(11);
  for (int32_t round = 0; round < 200; ++round) {
    const CRandomWalk random(rng);
    const CTracingWalk& walk = random.walk;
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

// The row sheet against the position-by-position one, from any first column of the found ones.
TEST(ViewPixelsTest, SheetRowsMatchTheSheetPositionByPosition) {
  std::mt19937 rng(12);
  for (int32_t round = 0; round < 200; ++round) {
    const CRandomWalk random(rng);
    const CTracingWalk& walk = random.walk;
    const int32_t n = 1 + static_cast<int32_t>(rng() % 600);
    const int64_t j0 = static_cast<int64_t>(rng() % 50) - 10;
    CTracingColumns columns;
    walk.Columns(j0, n, false, 0, columns);
    const int32_t first = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
    for (int64_t i : {int64_t{0}, static_cast<int64_t>(rng() % 40), int64_t{-3}}) {
      std::vector<uint32_t> row(static_cast<size_t>(n - first));
      walk.SheetRow(row.data(), n - first, columns, first, i);
      for (int32_t k = first; k < n; ++k) {
        ASSERT_EQ(row[static_cast<size_t>(k - first)], walk.Sheet(walk.ox + (j0 + k) * walk.kx, walk.oy + i * walk.ky))
            << "round " << round << " position " << k << " row " << i;
      }
    }
  }
}

// The kept sheet holds Sheet() at every position it covers, whether it was made anew, kept
// (inside what it holds), or made again reusing an overlap (a pan); a changed walk is not reused.
TEST(ViewPixelsTest, TheKeptSheetHoldsTheSheetAtEveryPosition) {
  std::mt19937 rng(13);
  for (int32_t round = 0; round < 40; ++round) {
    CRandomWalk random(rng);
    CTracingSheet sheet;
    for (int32_t step = 0; step < 6; ++step) {
      if (step == 3) random.walk.ox += 1 + static_cast<int64_t>(rng() % 70000);
      const CTracingWalk& walk = random.walk;
      const int32_t left = static_cast<int32_t>(rng() % 60), top = static_cast<int32_t>(rng() % 60);
      const CRect wanted(left, top, left + 1 + static_cast<int32_t>(rng() % 50), top + 1 + static_cast<int32_t>(rng() % 50));
      const int32_t nl = wanted.left + static_cast<int32_t>(rng() % static_cast<uint32_t>(wanted.Width()));
      const int32_t nt = wanted.top + static_cast<int32_t>(rng() % static_cast<uint32_t>(wanted.Height()));
      const CRect needed(nl, nt, nl + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(wanted.right - nl)),
                         nt + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(wanted.bottom - nt)));
      ASSERT_TRUE(sheet.Cover(walk, needed, wanted));
      const CRect& held = sheet.Region();
      ASSERT_TRUE(held.left <= needed.left && held.top <= needed.top && held.right >= needed.right && held.bottom >= needed.bottom);
      for (int32_t i = held.top; i < held.bottom; ++i) {
        for (int32_t j = held.left; j < held.right; ++j) {
          ASSERT_EQ(*sheet.At(j, i), walk.Sheet(walk.ox + j * walk.kx, walk.oy + i * walk.ky))
              << "round " << round << " step " << step << " at " << j << "," << i;
        }
      }
    }
  }
  // Too large an area is refused and nothing is held.
  std::mt19937 other(14);
  const CRandomWalk random(other);
  CTracingSheet sheet;
  ASSERT_TRUE(sheet.Cover(random.walk, CRect(0, 0, 4, 4), CRect(0, 0, 4, 4)));
  EXPECT_FALSE(sheet.Cover(random.walk, CRect(0, 0, 8, 8), CRect(0, 0, 1 << 13, 1 << 12)));
  EXPECT_FALSE(sheet.Holds(0, 0));
}

// The doubling kernels against the mix by index they stand in for, both phases, odd and even
// lengths, mirrored, over random rows.
TEST(ViewPixelsTest, DoubledRowsMatchTheMixByIndex) {
  std::mt19937 rng(15);
  for (int32_t round = 0; round < 300; ++round) {
    const int32_t n = static_cast<int32_t>(rng() % 70);
    const int32_t phase = static_cast<int32_t>(rng() & 1);
    const bool mirrored = (rng() & 1) != 0;
    const std::vector<uint32_t> in = RandomPixels(rng, static_cast<size_t>(n / 2 + 3));
    // The cell the run starts from: the left end, or the right end when mirrored (the mix by
    // index reads the cell after each one).
    const int32_t cell = mirrored ? static_cast<int32_t>(in.size()) - 2 : 0;
    std::vector<int32_t> index(static_cast<size_t>(n));
    std::vector<uint8_t> weight(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t t = phase + k;
      weight[static_cast<size_t>(k)] = t % 2 == 0 ? 0 : 128;
      index[static_cast<size_t>(k)] = mirrored ? (t % 2 == 0 ? cell - t / 2 : cell - (t + 1) / 2) : cell + t / 2;
    }
    std::vector<uint32_t> expected(static_cast<size_t>(n)), doubled(static_cast<size_t>(n));
    view_pixels::MixAlongRow(in.data(), index.data(), weight.data(), 1, expected.data(), n);
    if (mirrored) {
      view_pixels::DoubleRowMirrored(in.data() + cell, phase, doubled.data(), n);
    } else {
      view_pixels::DoubleRow(in.data() + cell, phase, doubled.data(), n);
    }
    ASSERT_EQ(doubled, expected) << "round " << round << " n " << n << " phase " << phase << " mirrored " << mirrored;
  }
}

// The row mixes against the per-pixel ones: MixRows at the 2x weights and others, LayRow and its
// mirrored form at every kind of mix, and both in one pass.
TEST(ViewPixelsTest, RowMixesMatchThePixelMixes) {
  std::mt19937 rng(16);
  for (int32_t round = 0; round < 200; ++round) {
    const int32_t n = static_cast<int32_t>(rng() % 300);
    const std::vector<uint32_t> a = RandomPixels(rng, static_cast<size_t>(n));
    const std::vector<uint32_t> b = RandomPixels(rng, static_cast<size_t>(n));
    const uint32_t choices[] = {0, 128, 256, 1, 255, static_cast<uint32_t>(rng() % 257)};
    const uint32_t w = choices[round % 6];
    std::vector<uint32_t> mixed(static_cast<size_t>(n)), laid(a), copied(static_cast<size_t>(n)), mirrored(a);
    view_pixels::MixRows(a.data(), b.data(), w, mixed.data(), n);
    view_pixels::LayRow(laid.data(), laid.data(), b.data(), w, n);
    view_pixels::LayRow(copied.data(), a.data(), b.data(), w, n);
    if (n > 0) view_pixels::LayRowMirrored(mirrored.data(), b.data() + n - 1, w, n);
    const std::vector<uint32_t> sheet = RandomPixels(rng, static_cast<size_t>(n));
    const uint32_t mix = choices[(round / 6) % 6];
    std::vector<uint32_t> both(static_cast<size_t>(n));
    view_pixels::MixLayRow(a.data(), b.data(), w, sheet.data(), mix, both.data(), n);
    for (int32_t k = 0; k < n; ++k) {
      const size_t s = static_cast<size_t>(k);
      ASSERT_EQ(both[s], LerpRGB(Lerp(a[s], b[s], w), sheet[s], mix)) << round << " " << k << " w " << w << " mix " << mix;
      ASSERT_EQ(mixed[s], Lerp(a[s], b[s], w)) << round << " " << k << " w " << w;
      ASSERT_EQ(laid[s], LerpRGB(a[s], b[s], w)) << round << " " << k << " w " << w;
      ASSERT_EQ(copied[s], laid[s]) << round << " " << k << " w " << w;
      ASSERT_EQ(mirrored[s], LerpRGB(a[s], b[static_cast<size_t>(n - 1 - k)], w)) << round << " " << k << " w " << w;
    }
  }
}

// The 32-bit steps of a turned walk's block against the 64-bit walk: cells, and weights of each
// kind (every 16-bit fraction through the shaped one).
TEST(ViewPixelsTest, QuadStepsFollowTheWideWalk) {
  using view_pixels::QuadWeights;
  view_pixels::CQuadBlock block;
  constexpr int32_t kSize = view_pixels::CQuadBlock::kSize;
  for (int32_t first = 0; first < 65536; first += kSize) {
    view_pixels::QuadSteps(first, 65535 - first, 1, -1, QuadWeights::kShaped, block, kSize);
    for (int32_t k = 0; k < kSize; ++k) {
      ASSERT_EQ(block.fx[k], view_pixels::ShapeWeight(static_cast<uint32_t>(first + k))) << first + k;
      ASSERT_EQ(block.fy[k], view_pixels::ShapeWeight(static_cast<uint32_t>(65535 - first - k))) << first + k;
      ASSERT_EQ(block.x[k], 0);
      ASSERT_EQ(block.y[k], 0);
    }
  }
  std::mt19937 rng(17);
  for (int32_t round = 0; round < 3000; ++round) {
    const int32_t u = static_cast<int32_t>(rng() & 0xFFFF), v = static_cast<int32_t>(rng() & 0xFFFF);
    const int32_t du = static_cast<int32_t>(rng() % (1 << 24)) - (1 << 23), dv = static_cast<int32_t>(rng() % (1 << 24)) - (1 << 23);
    const QuadWeights weights = static_cast<QuadWeights>(round % 3);
    const int32_t n = 1 + static_cast<int32_t>(rng() % kSize);
    view_pixels::QuadSteps(u, v, du, dv, weights, block, n);
    for (int32_t k = 0; k < n; ++k) {
      const int64_t pu = u + int64_t{k} * du, pv = v + int64_t{k} * dv;
      const uint32_t fu = static_cast<uint32_t>(pu & 0xFFFF), fv = static_cast<uint32_t>(pv & 0xFFFF);
      ASSERT_EQ(block.x[k], pu >> 16) << round << " " << k;
      ASSERT_EQ(block.y[k], pv >> 16) << round << " " << k;
      const uint32_t wx = weights == QuadWeights::kShaped ? view_pixels::ShapeWeight(fu) : weights == QuadWeights::kPlain ? fu >> 8 : 128;
      const uint32_t wy = weights == QuadWeights::kShaped ? view_pixels::ShapeWeight(fv) : weights == QuadWeights::kPlain ? fv >> 8 : 128;
      ASSERT_EQ(block.fx[k], wx) << round << " " << k;
      ASSERT_EQ(block.fy[k], wy) << round << " " << k;
    }
  }
}

// The shadow stepped over a block against one position at a time in 64 bits: profiles of one
// entry up to 40 with entries 0 and the most allowed among them, walks that start far outside
// the profiles, cross them or miss them, at the steepest steps allowed.
TEST(ViewPixelsTest, ShadowStepsFollowTheWideWalk) {
  std::mt19937 rng(23);
  auto pick_entry = [&] {
    const uint32_t kind = rng() % 4;
    return kind == 0 ? 0u : kind == 1 ? view_pixels::kShadowEntryMost : static_cast<uint32_t>(rng() % (view_pixels::kShadowEntryMost + 1));
  };
  for (int32_t round = 0; round < 4000; ++round) {
    std::vector<uint32_t> columns(1 + rng() % 40), rows(1 + rng() % 40);
    for (uint32_t& e : columns) e = pick_entry();
    for (uint32_t& e : rows) e = pick_entry();
    view_pixels::CShadowProfiles shadow{columns.data(), static_cast<int32_t>(columns.size()), rows.data(),
                                        static_cast<int32_t>(rows.size()), static_cast<uint32_t>(rng() & 0x00FFFFFFu)};
    auto start = [&](size_t count) {
      const int64_t whole = round % 50 == 0 ? (int64_t{1} << 40) * (rng() % 2 ? 1 : -1) : static_cast<int64_t>(rng() % (count + 80)) - 40;
      return whole * 65536 + (rng() & 0xFFFF);
    };
    auto step = [&] { return round % 7 == 0 ? (rng() % 2 ? 65536 : -65536) : static_cast<int32_t>(rng() % 131073) - 65536; };
    const int64_t cu = start(columns.size()), cv = start(rows.size());
    const int32_t du = step(), dv = step();
    const int32_t n = 1 + static_cast<int32_t>(rng() % 64);
    const std::vector<uint32_t> background = RandomPixels(rng, static_cast<size_t>(n));
    std::vector<uint32_t> shaded = background;
    view_pixels::ShadowSteps(shaded.data(), cu, cv, du, dv, shadow, n);
    auto entry = [](const std::vector<uint32_t>& p, int64_t i) -> uint64_t {
      return i >= 0 && i < static_cast<int64_t>(p.size()) ? p[static_cast<size_t>(i)] : 0;
    };
    for (int32_t k = 0; k < n; ++k) {
      const int64_t pu = cu + int64_t{k} * du, pv = cv + int64_t{k} * dv;
      const int64_t ku = pu >> 16, kv = pv >> 16;
      const uint64_t fu = static_cast<uint64_t>(pu >> 8) & 0xFF, fv = static_cast<uint64_t>(pv >> 8) & 0xFF;
      const uint64_t cw = (entry(columns, ku) * (256 - fu) + entry(columns, ku + 1) * fu) >> 8;
      const uint64_t rw = (entry(rows, kv) * (256 - fv) + entry(rows, kv + 1) * fv) >> 8;
      const uint32_t alpha = static_cast<uint32_t>(std::min<uint64_t>((cw * rw) >> 24, 255));
      uint32_t expected = background[static_cast<size_t>(k)];
      if (alpha == 255) {
        expected = (expected & 0xFF000000) | shadow.rgb;
      } else if (alpha) {
        expected = LerpRGB(expected, shadow.rgb, alpha);
      }
      ASSERT_EQ(shaded[static_cast<size_t>(k)], expected) << round << " " << k;
    }
  }
}

// The sheet laid along a turned walk against the position found one at a time, in each
// direction the sheet may be read (mirrored either way).
TEST(ViewPixelsTest, LayStepsFollowTheWalk) {
  std::mt19937 rng(29);
  constexpr int32_t kSide = 200;
  const std::vector<uint32_t> sheet = RandomPixels(rng, kSide * kSide);
  for (int32_t round = 0; round < 3000; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 64);
    const int32_t fu = static_cast<int32_t>(rng() & 0xFFFF), fv = static_cast<int32_t>(rng() & 0xFFFF);
    const int32_t du = static_cast<int32_t>(rng() % 131073) - 65536, dv = static_cast<int32_t>(rng() % 131073) - 65536;
    const int32_t sx = rng() % 2 ? 1 : -1, sy = rng() % 2 ? 1 : -1;
    const uint32_t mix = rng() % 257;
    const uint32_t* first = sheet.data() + (kSide / 2) * kSide + kSide / 2;
    const std::vector<uint32_t> pixels = RandomPixels(rng, static_cast<size_t>(n));
    std::vector<uint32_t> laid = pixels;
    view_pixels::LaySteps(laid.data(), first, kSide, fu, fv, du, dv, sx, sy, mix, 0, n);
    for (int32_t k = 0; k < n; ++k) {
      const int64_t j = (fu + int64_t{k} * du) >> 16, i = (fv + int64_t{k} * dv) >> 16;
      const uint32_t under = first[sy * i * kSide + sx * j];
      ASSERT_EQ(laid[static_cast<size_t>(k)], LerpRGB(pixels[static_cast<size_t>(k)], under, mix)) << round << " " << k;
    }
  }
}

}  // namespace
