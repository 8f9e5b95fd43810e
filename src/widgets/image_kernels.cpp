/*
 * Blends rows of picture pixels: one kernel lays a row onto a target at an opacity, the other
 * cross-fades two rows through a per-pixel mix. Neither checks bounds, so every row must hold
 * count pixels.
 */
#include "widgets/image_kernels.h"

#include <algorithm>
#include <cstring>

void ImageDrawRow(CPixel* target, const CPixel* source, int32_t count, uint32_t a, bool opaque,
                  BlendPixelAlphaFn blend) {
  if (opaque) {
    std::memcpy(target, source, static_cast<size_t>(count) * sizeof(CPixel));
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const CPixel s = source[i];
    // Only full source alpha at a = 256 gives 255; at a = 128 it becomes 127.
    const uint32_t alpha = (PixelAlpha(s) * a) >> 8;
    if (alpha == 0) continue;
    if (alpha == 255) {
      target[i] = s;
    } else {
      blend(&target[i], alpha, s);
    }
  }
}

CPixel BlendImagePixel(CPixel a, CPixel b, int32_t level) {
  if (level <= 0) return a;
  if (level >= 255) return b;
  // Maps the level to a fraction of 65536: 128 gives 32897, just over half.
  const int32_t t = level * 257 + 1;
  const int32_t aa = static_cast<int32_t>(PixelAlpha(a));
  const int32_t ab = static_cast<int32_t>(PixelAlpha(b));
  // A fully clear side has no visible colour to mix in, so the other side's colour is kept and
  // only its alpha fades.
  if (aa == 0) return (b & kPixelRGB) | (static_cast<uint32_t>((t * ab) >> 16) << 24);
  if (ab == 0) return (a & kPixelRGB) | (static_cast<uint32_t>(((65536 - t) * aa) >> 16) << 24);
  const uint32_t alpha = static_cast<uint32_t>(aa + (((ab - aa) * t) >> 16)) & 0xFFu;
  // Divides the premultiplied mix by its alpha: for alpha 127 this is 131072, which doubles c
  // after the shift by 16.
  const uint32_t unpremultiply = (1u << 24) / (alpha + 1u);
  CPixel out = alpha << 24;
  for (int32_t shift = 0; shift <= 16; shift += 8) {
    const int32_t pa = (static_cast<int32_t>((a >> shift) & 0xFF) * (aa + 1)) >> 8;
    const int32_t pb = (static_cast<int32_t>((b >> shift) & 0xFF) * (ab + 1)) >> 8;
    const uint32_t c = static_cast<uint32_t>(pa + (((pb - pa) * t) >> 16)) & 0xFFu;
    // Rounding can leave a channel a step above its alpha; it is held at 255.
    out |= std::min((c * unpremultiply) >> 16, 255u) << shift;
  }
  return out;
}

void BlendImagesRow(CPixel* out, const CPixel* a, const CPixel* b, int32_t count, int32_t level) {
  for (int32_t i = 0; i < count; ++i) out[i] = BlendImagePixel(a[i], b[i], level);
}
