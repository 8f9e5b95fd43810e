/*
 * Scales a whole source into a whole destination, reading the source from a locked navigator or
 * from a run-length copy. The navigator and run-length entry points check their arguments, stop
 * with success on an empty destination, and take a start and a step per axis from SampleAxis. They
 * then walk the destination row by row, either interpolating between neighbouring source pixels or
 * averaging blocks of them. Pixel depths are settled before the loops through template types, and
 * small functors for blending, summing and fetching rows plug the variants into shared loops.
 */
#include "imaging/resample.h"

#include <algorithm>
#include <type_traits>

#include "foundation/array.h"
#include "imaging/image.h"
#include "imaging/pixel_op_support.h"
#include "imaging/rle_sampler.h"

namespace {

constexpr int32_t kMaxBilinearSource = 32766;
constexpr int64_t kBoxStep = 0x20000;  // both axes shrink by 2 or more

// Keeps the upper 8 of the 16 fraction bits as a weight from 0 to 255: position 0x1C000 (1.75)
// gives 0xC0, or 192.
inline uint32_t Fraction(int64_t position) { return static_cast<uint32_t>((position >> 8) & 0xFF); }

// ---- bilinear ----

template <class S>
struct RowPair {
  const S* upper;
  const S* lower;
};

// The rows a destination row interpolates between: the last row (and a position above the first
// row) has no row below, so both are the same row.
template <class S>
RowPair<S> RowsAt(CImNavBase* src, int64_t position) {
  // Tested before the shift, which would turn a position just above the first row, such as
  // -0x4000, into row -1.
  if (position < 0) return {RowOf<S>(src, 0), RowOf<S>(src, 0)};
  const auto r = static_cast<int32_t>(position >> 16);
  // Strictly below the last index, so that r + 1 exists. r itself is not clamped: positions must
  // stay below the source height.
  if (r < src->GetHeight() - 1) return {RowOf<S>(src, r), RowOf<S>(src, r + 1)};
  return {RowOf<S>(src, r), RowOf<S>(src, r)};
}

// A column without a right neighbour interpolates vertically only.
inline CPixel EdgeValue(const CPixel* u, const CPixel* l, int64_t c, uint32_t fy) { return LerpPixel(u[c], l[c], fy); }
inline int32_t EdgeValue(const uint8_t* u, const uint8_t* l, int64_t c, uint32_t fy) {
  const int32_t p = u[c];
  // Signed, because the lower value may be the smaller one. The + 1 lets a rising pair reach its
  // end at the largest weight: from 100 to 200 with fy 255, (101 * 255) >> 8 is 100, giving 200;
  // without it the result would be 199.
  return p + (((l[c] - p + 1) * static_cast<int32_t>(fy)) >> 8);
}

// Both overloads read column c + 1, so c must stay below the last column; BilinearRows sends the
// remaining columns to EdgeValue.
struct PlainInterior {
  CPixel operator()(const CPixel* u, const CPixel* l, int64_t c, uint32_t fx, uint32_t fy) const {
    return BilerpPixel(u[c], u[c + 1], l[c], l[c + 1], fx, fy);
  }
  int32_t operator()(const uint8_t* u, const uint8_t* l, int64_t c, uint32_t fx, uint32_t fy) const {
    return BilerpByte(u[c], u[c + 1], l[c], l[c + 1], static_cast<int32_t>(fx), static_cast<int32_t>(fy));
  }
};

// A transparent pixel takes the colour of a visible partner in its row, keeping alpha 0.
inline void LendColour(CPixel& a, CPixel& b) {
  // The mask drops the lender's alpha, so the borrower gains a colour but stays transparent. Two
  // visible or two transparent pixels are left as they are.
  if (PixelAlpha(a) == 0 && PixelAlpha(b) != 0) a = b & kPixelRGB;
  else if (PixelAlpha(b) == 0 && PixelAlpha(a) != 0) b = a & kPixelRGB;
}

// Interpolation in which transparent pixels carry their neighbours' colour, so that the colour
// hidden under alpha 0 never shows.
struct AlphaWeightedInterior {
  CPixel operator()(const CPixel* u, const CPixel* l, int64_t c, uint32_t fx, uint32_t fy) const {
    CPixel p0 = u[c], p1 = u[c + 1], q0 = l[c], q1 = l[c + 1];
    const bool upperClear = PixelAlpha(p0) == 0 && PixelAlpha(p1) == 0;
    const bool lowerClear = PixelAlpha(q0) == 0 && PixelAlpha(q1) == 0;
    if (upperClear && lowerClear) return 0;
    if (PixelAlpha(p0) == 0 || PixelAlpha(p1) == 0 || PixelAlpha(q0) == 0 || PixelAlpha(q1) == 0) {
      LendColour(p0, p1);
      LendColour(q0, q1);
      // A wholly clear row has no colour of its own to lend, so it borrows from the other row,
      // column by column. This has to follow LendColour, which has by then filled a clear pixel of
      // that other row from its visible partner.
      if (upperClear) {
        p0 = q0 & kPixelRGB;
        p1 = q1 & kPixelRGB;
      } else if (lowerClear) {
        q0 = p0 & kPixelRGB;
        q1 = p1 & kPixelRGB;
      }
    }
    return BilerpPixel(p0, p1, q0, q1, fx, fy);
  }
};

// D and S are the destination and source pixel types. The loop does not clamp at the far end, so
// the axes must keep their positions inside the source.
template <class D, class S, class Interior>
void BilinearRows(CImNavBase* dst, CImNavBase* src, const CSampleAxis& ax, const CSampleAxis& ay, Interior interior) {
  const int64_t lastColumn = src->GetWidth() - 1;
  const int32_t width = dst->GetWidth();
  int64_t py = ay.start;
  for (int32_t i = 0; i < dst->GetHeight(); ++i, py += ay.step) {
    const RowPair<S> rows = RowsAt<S>(src, py);
    const uint32_t fy = Fraction(py);
    D* out = RowOf<D>(dst, i);
    int64_t px = ax.start;
    for (int32_t j = 0; j < width; ++j, px += ax.step) {
      const int64_t c = px >> 16;
      // The test keeps c + 1 inside the row. In a source one pixel wide lastColumn is 0, so each
      // pixel takes the EdgeValue branch.
      if (px >= 0 && c < lastColumn) StorePixel(out[j], interior(rows.upper, rows.lower, c, Fraction(px), fy));
      else StorePixel(out[j], EdgeValue(rows.upper, rows.lower, px < 0 ? 0 : c, fy));
    }
  }
}

// ---- box averaging ----

// Channel sums of a block of words or bytes, and their mean in either depth.
template <class S>
struct MeanSum;

template <>
struct MeanSum<CPixel> {
  // n counts the added pixels and is the divisor in Store, so Store needs at least one Add before
  // it; BoxRows skips sums whose n is 0.
  uint64_t a, r, g, b, n;
  void Add(CPixel p) {
    a += PixelAlpha(p);
    r += PixelRed(p);
    g += PixelGreen(p);
    b += PixelBlue(p);
    ++n;
  }
  // Means are truncated: reds of 255 and 0 give 127. Alpha is averaged like the colours and does
  // not weigh them.
  void Store(CPixel& out) const {
    out = static_cast<CPixel>((a / n) << 24 | (r / n) << 16 | (g / n) << 8 | (b / n));
  }
  // Grey is the plain mean of the three colours over the block, alpha ignored. Two pixels with
  // channel sums 300, 150 and 60 give 510 / 6 = 85.
  void Store(uint8_t& out) const { out = static_cast<uint8_t>((r + g + b) / (3 * n)); }
};

template <>
struct MeanSum<uint8_t> {
  uint64_t v, n;
  void Add(uint8_t p) {
    v += p;
    ++n;
  }
  void Store(CPixel& out) const { out = PixelOfGrey(static_cast<uint32_t>(v / n)); }
  void Store(uint8_t& out) const { out = static_cast<uint8_t>(v / n); }
};

// Colours weighed by alpha; the alpha is the block's mean.
struct AlphaWeightedSum {
  // ar, ag and ab hold colour times alpha, so dividing by a gives the weighted colour, while a / n
  // gives the plain mean alpha.
  uint64_t a, ar, ag, ab, n;
  void Add(CPixel p) {
    const uint64_t alpha = PixelAlpha(p);
    a += alpha;
    ar += alpha * PixelRed(p);
    ag += alpha * PixelGreen(p);
    ab += alpha * PixelBlue(p);
    ++n;
  }
  void Store(CPixel& out) const {
    // An opaque red pixel and a clear green one give alpha 255 / 2 = 127, red 65025 / 255 = 255
    // and green 0. A fully clear block has no weight to divide by and becomes 0.
    out = a == 0 ? 0 : static_cast<CPixel>((a / n) << 24 | (ar / a) << 16 | (ag / a) << 8 | (ab / a));
  }
};

// Destination pixel (j, i) averages the source block from (j * stepX) >> 16 up to, not including,
// ((j + 1) * stepX) >> 16, rows likewise; with `atLeastOne` a block is never narrower than one
// pixel. Sums are gathered a source row at a time (fetchRow(r) gives row r), so a run-length
// source decodes each row once. An empty block leaves its pixel unchanged.
template <class Sum, class D, class FetchRow>
gResult BoxRows(CImNavBase* dst, int64_t stepX, int64_t stepY, bool atLeastOne, FetchRow&& fetchRow) {
  const int32_t width = dst->GetWidth();
  CMemBlockT<Sum> sums;
  if (!sums.Resize(width, 0)) return kResultOutOfMemory;
  // Neighbouring blocks share their boundary, so without atLeastOne no pixel is counted twice or
  // skipped between them. A step of 2.5 (0x28000) gives 0-1, 2-4, 5-6 and 7-9. A step of 0.5 makes
  // the first block empty, unless atLeastOne widens it to pixel 0.
  auto span = [atLeastOne](int64_t from, int64_t step, int64_t& begin, int64_t& end) {
    begin = from >> 16;
    end = (from + step) >> 16;
    if (atLeastOne) end = std::max(end, begin + 1);
  };
  int64_t y = 0;
  for (int32_t i = 0; i < dst->GetHeight(); ++i, y += stepY) {
    int64_t r0, r1;
    span(y, stepY, r0, r1);
    std::fill_n(sums.GetData(), width, Sum{});
    for (int64_t r = r0; r < r1; ++r) {
      const auto* row = fetchRow(static_cast<int32_t>(r));
      // Destination rows finished before the failure stay written.
      if (!row) return kResultDamaged;
      int64_t x = 0;
      for (int32_t j = 0; j < width; ++j, x += stepX) {
        int64_t c0, c1;
        span(x, stepX, c0, c1);
        Sum& sum = sums[j];
        for (int64_t c = c0; c < c1; ++c) sum.Add(row[c]);
      }
    }
    D* out = RowOf<D>(dst, i);
    for (int32_t j = 0; j < width; ++j) {
      // Besides leaving the pixel alone, this keeps Store from dividing by zero.
      if (sums[j].n) sums[j].Store(out[j]);
    }
  }
  return kResultSuccess;
}

template <class S>
auto NavRows(CImNavBase* src) {
  return [src](int32_t r) -> const S* { return RowOf<S>(src, r); };
}

// Whole rows decoded from a run-length copy into one reused row.
template <class S, class Rle>
struct DecodedRows {
  // row must hold a full source row. Each call overwrites it, so the caller has to finish with one
  // row before fetching the next.
  Rle* rle;
  S* row;
  const S* operator()(int32_t r) const {
    if (rle->SeekTo(0, r) != kResultSuccess) return nullptr;
    rle->ReadInto(row, rle->GetWidth());
    return row;
  }
};

gResult CheckPair(CImNavBase* dst, CImNavBase* src) {
  if (!IsLockedNav(dst) || !IsLockedNav(src)) return kResultBadParameter;
  // An empty destination counts as success even with an empty source, so callers test
  // dst->IsEmpty() again to stop before computing the axes.
  if (dst->IsEmpty()) return kResultSuccess;
  return src->IsEmpty() ? kResultBadParameter : kResultSuccess;
}

// ---- run-length sources ----

template <class S, class Rle, class F>
gResult WithCheckedCopy(Rle* rle, F& f) {
  if (!rle || rle->GetWidth() <= 0 || rle->GetHeight() <= 0) return kResultBadParameter;
  // The whole copy is checked before f reads from it. S{} only carries the element type to f; its
  // value is not used.
  const gResult valid = rle->Validate();
  return valid != kResultSuccess ? valid : f(*rle, S{});
}

// Calls f(copy, element) with the run-length copy of a compressed source once it is checked:
// 6 without a copy of the source's depth or for an empty one, 25 for a damaged one.
template <class F>
gResult WithCopy(CImageBase* src, F&& f) {
  if (src->GetBytesPerPixel() == 4) return WithCheckedCopy<CPixel>(GetRLEOf(src), f);
  return WithCheckedCopy<uint8_t>(GetRLE8Of(src), f);
}

// Each destination row positions the sampler on its two source rows, left of the first column.
template <class D, class Sampler>
void SampledRows(CImNavBase* dst, Sampler& sampler, const CSampleAxis& ax, const CSampleAxis& ay) {
  int64_t py = ay.start;
  for (int32_t i = 0; i < dst->GetHeight(); ++i, py += ay.step) {
    const auto row = static_cast<int32_t>(py >> 16);
    const uint32_t fy = Fraction(py);
    // Edges are not treated here as they are in BilinearRows: a negative py passes row -1, and the
    // last source row passes a row + 1 beyond the source, for the sampler to deal with.
    sampler.Position(-1, row, row + 1);
    D* out = RowOf<D>(dst, i);
    int64_t px = ax.start;
    for (int32_t j = 0; j < dst->GetWidth(); ++j, px += ax.step) {
      StorePixel(out[j], sampler.Sample(static_cast<int32_t>(px >> 16), Fraction(px), fy));
    }
  }
}

// An empty source is not refused here but in WithCheckedCopy, after the callers have dealt with an
// empty destination.
gResult CheckRLEPair(CImNavBase* dst, CImageBase* src) {
  if (!IsLockedNav(dst) || !src || !src->IsValid()) return kResultBadParameter;
  return kResultSuccess;
}

}  // namespace

gResult ResampleImNav(CImNavBase* dst, CImNavBase* src, int32_t box) {
  const gResult checked = CheckPair(dst, src);
  if (checked != kResultSuccess || dst->IsEmpty()) return checked;
  // The limit comes before the choice of method, so it also refuses large sources that would have
  // been box averaged.
  if (src->GetWidth() > kMaxBilinearSource || src->GetHeight() > kMaxBilinearSource) return kResultBadParameter;
  const CSampleAxis ax = SampleAxis(src->GetWidth(), dst->GetWidth());
  const CSampleAxis ay = SampleAxis(src->GetHeight(), dst->GetHeight());
  if (box && ax.step >= kBoxStep && ay.step >= kBoxStep) return BoxDownsampleImNav(dst, src);
  // d and s serve only as type tags from which the lambda picks the BilinearRows instance.
  ForDepths(IsWordNav(dst), IsWordNav(src), [&](auto d, auto s) {
    BilinearRows<decltype(d), decltype(s)>(dst, src, ax, ay, PlainInterior{});
  });
  return kResultSuccess;
}

gResult BoxDownsampleImNav(CImNavBase* dst, CImNavBase* src) {
  const gResult checked = CheckPair(dst, src);
  if (checked != kResultSuccess || dst->IsEmpty()) return checked;
  const CSampleAxis ax = SampleAxis(src->GetWidth(), dst->GetWidth());
  const CSampleAxis ay = SampleAxis(src->GetHeight(), dst->GetHeight());
  return ForDepths(IsWordNav(dst), IsWordNav(src), [&](auto d, auto s) {
    using S = decltype(s);
    return BoxRows<MeanSum<S>, decltype(d)>(dst, ax.step, ay.step, false, NavRows<S>(src));
  });
}

gResult ResampleImNavAlphaWeighted(CImNavBase* dst, CImNavBase* src) {
  const gResult checked = CheckPair(dst, src);
  if (checked != kResultSuccess || dst->IsEmpty()) return checked;
  if (!IsWordNav(dst) || !IsWordNav(src)) return kResultBadParameter;
  const CSampleAxis ax = SampleAxis(src->GetWidth(), dst->GetWidth());
  const CSampleAxis ay = SampleAxis(src->GetHeight(), dst->GetHeight());
  // One strongly shrinking axis is enough here, whereas ResampleImNav asks for both. The other
  // axis may then grow, which is why atLeastOne is true: each destination pixel gets a block.
  if (ax.step >= kBoxStep || ay.step >= kBoxStep) {
    return BoxRows<AlphaWeightedSum, CPixel>(dst, ax.step, ay.step, true, NavRows<CPixel>(src));
  }
  BilinearRows<CPixel, CPixel>(dst, src, ax, ay, AlphaWeightedInterior{});
  return kResultSuccess;
}

gResult ResampleFromRLE(CImNavBase* dst, CImageBase* src, int32_t box) {
  const gResult checked = CheckRLEPair(dst, src);
  if (checked != kResultSuccess || dst->IsEmpty()) return checked;
  return WithCopy(src, [&](auto& rle, auto element) -> gResult {
    using S = decltype(element);
    const CSampleAxis ax = SampleAxis(rle.GetWidth(), dst->GetWidth());
    const CSampleAxis ay = SampleAxis(rle.GetHeight(), dst->GetHeight());
    if (box && ax.step >= kBoxStep && ay.step >= kBoxStep) return BoxDownsampleFromRLE(dst, src);
    CRLESamplerT<std::remove_reference_t<decltype(rle)>, S> sampler(&rle);
    if (IsWordNav(dst)) SampledRows<CPixel>(dst, sampler, ax, ay);
    else SampledRows<uint8_t>(dst, sampler, ax, ay);
    return kResultSuccess;
  });
}

gResult BoxDownsampleFromRLE(CImNavBase* dst, CImageBase* src) {
  const gResult checked = CheckRLEPair(dst, src);
  if (checked != kResultSuccess || dst->IsEmpty()) return checked;
  return WithCopy(src, [&](auto& rle, auto element) -> gResult {
    using S = decltype(element);
    const CSampleAxis ax = SampleAxis(rle.GetWidth(), dst->GetWidth());
    const CSampleAxis ay = SampleAxis(rle.GetHeight(), dst->GetHeight());
    // rows keeps a pointer into this buffer, so it has to outlive the BoxRows call.
    CMemBlockT<S> row;
    if (!row.Resize(rle.GetWidth(), 0)) return kResultOutOfMemory;
    const DecodedRows<S, std::remove_reference_t<decltype(rle)>> rows{&rle, row.GetData()};
    if (IsWordNav(dst)) return BoxRows<MeanSum<S>, CPixel>(dst, ax.step, ay.step, false, rows);
    return BoxRows<MeanSum<S>, uint8_t>(dst, ax.step, ay.step, false, rows);
  });
}

gResult ResampleImage(CImageBase* dst, CImageBase* src, int32_t box) {
  if (!dst || !src) return kResultBadParameter;
  return DrawIntoImage(dst, [&]() -> gResult {
    // Both navigators are local to the callback, so they are gone before DrawIntoImage carries on
    // after it.
    CImNavBase dstNav(dst, nullptr);
    if (!dstNav.IsLocked()) return kResultOutOfMemory;
    if (src->IsCompressed()) return ResampleFromRLE(&dstNav, src, box);
    CImNavBase srcNav(src, nullptr);
    if (!srcNav.IsLocked()) return kResultOutOfMemory;
    return ResampleImNav(&dstNav, &srcNav, box);
  });
}
