#include "imaging/line.h"

#include <cmath>
#include <algorithm>
#include <utility>

#include "imaging/image_nav.h"

namespace {

// Beyond this the fixed-point positions would not fit; such lines are not drawn at all.
constexpr float kMaxCoordinate = 1e9f;

inline int64_t Round(float v) { return std::llrintf(v); }
inline int64_t Trunc(float v) { return static_cast<int64_t>(v); }

// Plots along the line's own axes: `major` is the stepping coordinate. Writes are clipped to the
// area, so a line may run to its edge (or past it) without touching pixels outside.
class LinePlotter {
 public:
  LinePlotter(CImNavBase* nav, CPixel colour, bool yMajor)
      : nav_(nav), colour_(colour), y_major_(yMajor),
        major_extent_(yMajor ? nav->GetHeight() : nav->GetWidth()),
        minor_extent_(yMajor ? nav->GetWidth() : nav->GetHeight()) {}

  void Plot(int64_t major, int64_t minor, uint32_t k) const {
    if (k == 0 || major < 0 || major >= major_extent_ || minor < 0 || minor >= minor_extent_) return;
    const int64_t x = y_major_ ? minor : major;
    const int64_t y = y_major_ ? major : minor;
    CPixel* pixel = reinterpret_cast<CPixel*>(nav_->RowBytes(static_cast<int32_t>(y))) + x;
    *pixel = k >= 255 ? colour_ : CoverageBlend(*pixel, colour_, k);
  }
  int64_t major_extent() const { return major_extent_; }

 private:
  CImNavBase* nav_;
  CPixel colour_;
  bool y_major_;
  int64_t major_extent_;
  int64_t minor_extent_;
};

// The x-major line from (x0, y0) to (x1, y1), x0 < x1 and |y1 - y0| <= x1 - x0, in the plotter's
// axes. `shortScale` is the coverage scale of a line shorter than one pixel.
void DrawMajorLine(float x0, float y0, float x1, float y1, float shortScale, const LinePlotter& plot) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  int64_t slope = Round(dy * 65536.0f / dx);
  if (slope < 0) slope += 1;
  const int64_t lastColumn = Trunc(x1);

  int64_t y = Round(y0 * 65536.0f);
  int64_t f = (y >> 8) & 0xFF;
  const int64_t xStart = Round(x0 * 256.0f);
  if (dx < 1.0f && (xStart >> 8) == lastColumn) {
    const int64_t e = Round(dx * shortScale);
    plot.Plot(xStart >> 8, y >> 16, static_cast<uint32_t>(((255 - f) * e) >> 8));
    if (f != 0 && e * f > 255) plot.Plot(xStart >> 8, (y >> 16) + 1, static_cast<uint32_t>((e * f) >> 8));
    return;
  }

  const int64_t c = 255 - (xStart & 0xFF);  // the covered part of the start column
  plot.Plot(xStart >> 8, y >> 16, static_cast<uint32_t>(((255 - f) * c) >> 8));
  if (f != 0 && c * f > 255) plot.Plot(xStart >> 8, (y >> 16) + 1, static_cast<uint32_t>((c * f) >> 8));

  int64_t x = (xStart >> 8) + 1;
  y += (slope * c) >> 8;
  const int64_t firstDrawn = std::min<int64_t>(0, lastColumn + 1);
  if (x < firstDrawn) {  // columns left of the area draw nothing: step over them at once
    y += slope * (firstDrawn - x);
    x = firstDrawn;
  }
  const int64_t lastDrawn = std::min(lastColumn, plot.major_extent() - 1);
  for (; x <= lastDrawn; ++x, y += slope) {
    f = (y >> 8) & 0xFF;
    plot.Plot(x, y >> 16, static_cast<uint32_t>(255 - f));
    plot.Plot(x, (y >> 16) + 1, static_cast<uint32_t>(f));
  }
  if (x <= lastColumn) return;  // the rest, end included, lies beyond the area

  int64_t k = Round(x1 * 256.0f) & 0xFF;
  if (k == 0) {
    if (x1 != static_cast<float>(x)) return;
    k = 255;
  }
  const int64_t l = Round(y1 * 256.0f);
  const int64_t lf = l & 0xFF;
  plot.Plot(x, l >> 8, static_cast<uint32_t>(((255 - lf) * k) >> 8));
  const int64_t below = (lf * k) >> 8;
  if (lf != 0 && below != 0) plot.Plot(x, (l >> 8) + 1, static_cast<uint32_t>(below));
}

}  // namespace

void DrawLineAA(float x0, float y0, float x1, float y1, CPixel colour, CImNavBase* nav) {
  if (!nav || !nav->IsLocked() || nav->GetBytesPerPixel() != 4) return;
  for (float v : {x0, y0, x1, y1}) {
    if (!(std::fabs(v) <= kMaxCoordinate)) return;  // also refuses NaN
  }
  const bool yMajor = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (yMajor) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x1 == x0) return;  // zero length (the major difference bounds the minor one)
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // A y-major line shorter than a pixel scales its coverage by 255, an x-major one by 256.
  DrawMajorLine(x0, y0, x1, y1, yMajor ? 255.0f : 256.0f, LinePlotter(nav, colour, yMajor));
}
