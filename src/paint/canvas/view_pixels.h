#pragma once
// Pixel mixes and row kernels of the canvas's screen drawing, and the tracing sheet laid over the
// view. 8-bit channels are mixed on pairs of channels; walks are 16.16 fixed point in 64 bits
// (pictures may be 30000 pixels wide).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/array.h"
#include "foundation/geometry.h"

namespace view_pixels {

constexpr uint32_t kRB = 0x00FF00FF;

// a + (b - a) * w / 256 per channel, alpha included; w in 0..256.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & kRB) * v + (b & kRB) * w) >> 8) & kRB;
  const uint32_t ag = (((a >> 8) & kRB) * v + ((b >> 8) & kRB) * w) & ~kRB;
  return rb | ag;
}

// The colour channels moved towards `to` by w / 256; the alpha stays.
inline uint32_t LerpRGB(uint32_t from, uint32_t to, uint32_t w) {
  return (Lerp(from, to, w) & 0x00FFFFFF) | (from & 0xFF000000);
}

// out[k] = the opaque mean of the 2 x 2 cells in0[2k], in0[2k + 1], in1[2k], in1[2k + 1].
void HalveRow(const uint32_t* in0, const uint32_t* in1, uint32_t* out, int32_t n);
// The same with the cells taken right to left: out[k] from in0[-2k - 2] and in0[-2k - 1] (and in1).
void HalveRowMirrored(const uint32_t* in0, const uint32_t* in1, uint32_t* out, int32_t n);
// out[k] = Lerp(in[index[k]], in[index[k] + next], weight[k]).
void MixAlongRow(const uint32_t* in, const int32_t* index, const uint8_t* weight, int32_t next, uint32_t* out,
                 int32_t n);
// out[k] = Lerp(a[k], b[k], w).
void MixRows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t n);
// A row doubled: position t = phase + k (phase 0 or 1) takes in[t / 2] when t is even and
// Lerp(in[(t - 1) / 2], in[(t + 1) / 2], 128) when it is odd (MixAlongRow at zoom 2).
void DoubleRow(const uint32_t* in, int32_t phase, uint32_t* out, int32_t n);
// The same with the cells taken right to left: in[-(t / 2)], and the mean of in[-(t - 1) / 2]
// and in[-(t + 1) / 2].
void DoubleRowMirrored(const uint32_t* in, int32_t phase, uint32_t* out, int32_t n);
// out[k] = LerpRGB(in[k], sheet[k], mix); in may be out.
void LayRow(uint32_t* out, const uint32_t* in, const uint32_t* sheet, uint32_t mix, int32_t n);
// out[k] = LerpRGB(out[k], sheet[-k], mix).
void LayRowMirrored(uint32_t* out, const uint32_t* sheet, uint32_t mix, int32_t n);
// MixRows(a, b, w) laid under the sheet in one pass: out[k] = LerpRGB(Lerp(a[k], b[k], w), sheet[k], mix).
void MixLayRow(const uint32_t* a, const uint32_t* b, uint32_t w, const uint32_t* sheet, uint32_t mix, uint32_t* out,
               int32_t n);

// 3f^2 - 2f^3 of a 16-bit fraction, as an 8-bit weight.
inline uint32_t ShapeWeight(uint32_t f) {
  const uint64_t f2 = (static_cast<uint64_t>(f) * f) >> 16;
  return static_cast<uint32_t>((f2 * (0x18000 - f) * 2) >> 24);
}

// Four cells per target pixel, as the upper and the lower pair (the left cell in the low half),
// and the 8-bit weights towards the right and the lower ones; ok marks the pixels whose four
// cells are opaque. x and y are the cells' columns and rows as QuadSteps finds them.
struct CQuadBlock {
  static constexpr int32_t kSize = 64;
  uint64_t upper[kSize], lower[kSize];
  uint32_t fx[kSize], fy[kSize];
  int32_t x[kSize], y[kSize];
  uint8_t ok[kSize];
};
// How QuadSteps weighs the four cells.
enum class QuadWeights { kShaped, kPlain, kHalves };
// Pixel k of a walk from (u, v) by (du, dv) per pixel (16.16, whole cells left out of u and v):
// its top-left cell x[k] = (u + k du) >> 16 and y[k] likewise, and the weights of its fraction
// (ShapeWeight, the top 8 bits, or 128). Needs |u| + n |du| and |v| + n |dv| below 2^31.
void QuadSteps(int32_t u, int32_t v, int32_t du, int32_t dv, QuadWeights weights, CQuadBlock& block, int32_t n);
// out[k] = the opaque weighted mix of the four cells of pixel k, with the given alpha bits.
void MixOpaqueQuads(const CQuadBlock& block, uint32_t alpha, uint32_t* out, int32_t n);
// The cells of n pixels whose four cells all lie inside the picture: pixel k's top-left cell is
// cells[first + y[k] * stride + x[k]]. Fills the pairs; true when every pixel is opaque, and ok
// only when some is not.
// Fetches the cells `ahead` further on (a hint).
bool GatherQuads(const uint32_t* cells, int64_t first, int64_t stride, int64_t ahead, CQuadBlock& block, int32_t n);

// The shadow's profiles: the cover of a position is the product of a column and a row entry,
// each mixed between its two nearest entries (entry k covers position k + 0.5).
struct CShadowProfiles {
  const uint32_t* columns = nullptr;
  int32_t column_count = 0;
  const uint32_t* rows = nullptr;
  int32_t row_count = 0;
  uint32_t rgb = 0;
};
// Each entry at most this: the mixes then stay in 32 bits.
constexpr uint32_t kShadowEntryMost = 65536;
// pixel[k] darkened by the shadow at position (cu + k du, cv + k dv), in 16.16 from the centre
// of entry 0 less half an entry (cu, cv), as the cover is found one position at a time. Needs
// |du|, |dv| of at most 65536, n of at most 64 and entries of at most kShadowEntryMost.
void ShadowSteps(uint32_t* pixel, int64_t cu, int64_t cv, int32_t du, int32_t dv, const CShadowProfiles& shadow, int32_t n);

// out[k] = LerpRGB(out[k], sheet[sx * j_k + sy * stride * i_k], mix) where j_k = (fu + k du) >> 16
// and i_k = (fv + k dv) >> 16 (fu, fv in 0 .. 65535; sx, sy are 1 or -1). Fetches the values
// `ahead` further on (a hint).
void LaySteps(uint32_t* out, const uint32_t* sheet, int64_t stride, int32_t fu, int32_t fv, int32_t du, int32_t dv,
              int32_t sx, int32_t sy, uint32_t mix, int64_t ahead, int32_t n);

// Where the columns of a run of view positions fall on the tracing image.
struct CTracingColumns {
  std::vector<int32_t> ix;    // texel column, -1 outside the image
  std::vector<uint8_t> fx;    // 8-bit fraction towards the next column
  std::vector<uint8_t> last;  // the image's last column: no next one
};

// The tracing sheet of one view position relative to the view rectangle, before it is laid over
// the picture: the texel laid over white at about 47 %, plain white outside the image.
struct CTracingWalk {
  const uint32_t* texels = nullptr;
  int32_t stride = 0;
  int64_t tw = 0;
  int64_t th = 0;
  int64_t kx = 0;
  int64_t ky = 0;
  int64_t ox = 0;
  int64_t oy = 0;
  bool wrap = false;
  uint32_t mix = 0;  // M

  // One position, step by step: the model the row form is checked against.
  uint32_t Sheet(int64_t px, int64_t py) const;
  // The picture pixel moved towards the sheet at view position (j, i).
  uint32_t Over(uint32_t pixel, int64_t j, int64_t i) const { return LerpRGB(pixel, Sheet(ox + j * kx, oy + i * ky), mix); }

  // The columns of view positions j0 .. j0 + n - 1 (taken from the right when mirrored).
  void Columns(int64_t j0, int32_t n, bool mirrored, int64_t view_width, CTracingColumns& columns) const;
  // Over() of n pixels of view row i whose columns were found by Columns().
  void OverRow(uint32_t* out, int32_t n, const CTracingColumns& columns, int64_t i) const;
  // Sheet() of the n positions of view row i whose columns are columns[first ..].
  void SheetRow(uint32_t* out, int32_t n, const CTracingColumns& columns, int32_t first, int64_t i) const;
};

// The tracing sheet kept over a rectangle of view positions (unmirrored, relative to the view
// rectangle) between frames: it changes only with the walk (the view's size, zoom and the tracing
// layout, scale and offset) or the image, while the picture under it changes with every stroke.
class CTracingSheet {
 public:
  // The most positions kept (64 MB).
  static constexpr int64_t kMaxPositions = int64_t{1} << 24;

  // Makes the sheet hold `needed` for this walk; when it must be made again it covers `wanted`
  // (which holds `needed`), keeping what an earlier sheet of the same walk already holds. False
  // (and nothing held) when the area is too large or memory runs out.
  bool Cover(const CTracingWalk& walk, const CRect& needed, const CRect& wanted);
  // Where Sheet() of view position (j, i) of the held rectangle is kept; the row runs on to the
  // rectangle's right.
  const uint32_t* At(int64_t j, int64_t i) const {
    return blocks_[current_].GetData() + (i - region_.top) * region_.Width() + (j - region_.left);
  }
  bool Holds(int64_t j, int64_t i) const { return j >= region_.left && j < region_.right && i >= region_.top && i < region_.bottom; }
  const CRect& Region() const { return region_; }
  // Forgets the sheet: the image changed.
  void Clear();

 private:
  bool SameWalk(const CTracingWalk& walk) const;

  CTracingWalk walk_;
  CRect region_;
  // The held values and the block the next ones are made in (it then takes the place).
  CMemBlockT<uint32_t> blocks_[2];
  int32_t current_ = 0;
};

}  // namespace view_pixels
