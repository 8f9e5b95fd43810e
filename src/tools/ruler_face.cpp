/*
 * Paints a ruler into its widget's image: a shaded body with a soft border, a grip at each end,
 * then ticks, numbers and a unit name along one or both long edges. DrawRulerFace works out the
 * turned axes and the resolution, asks PlanRulerScale for tick positions and labels, and passes
 * them to the small drawing helpers, which sample their sources through an inverse rotation.
 * Numbers and unit names come from one shared glyph cache, which must be built before they are
 * drawn and whose images are lent out as plain pointers.
 */
#include "tools/ruler_face.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_face_map.h"
#include "tools/stencil_geometry.h"
#include "tools/stencil_manager.h"
#include "widgets/text_renderer.h"

namespace {

// Must stay in ascending order, because RulerTickStep takes the first entry that is large enough.
constexpr float kTickSteps[] = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.25f, 0.5f, 1,   2,
                                4,      5,      10,     20,    25,    40,    50,   100,  200,   250,  500, 1000};
constexpr uint32_t kBorderColour = 0xFF969696u;
constexpr uint32_t kTickColour = 0xFF202020u;
// Stands in wherever the resolution is missing or not positive, so the inch and metric scales have
// something to divide by.
constexpr float kDefaultResolution = 75.0f;
// The short names of units 0-3: pixels, inches, millimetres, centimetres.
constexpr uint32_t kUnitNameIds[] = {3000000023u, 3000000293u, 3000000295u, 3000000294u};
constexpr int32_t kShortNameVariant = 2;
// The grip at each end of a ruler.
constexpr int32_t kRulerGripImage = 52050;

// Created on first use and shared by all rulers. The cache owns the images, and a glyph's position
// in it is its index.
std::vector<std::unique_ptr<CImage8>>& GlyphCache() {
  static std::vector<std::unique_ptr<CImage8>> cache;
  return cache;
}

uint32_t Channel(uint32_t colour, int32_t shift) { return (colour >> shift) & 0xFF; }

// The tint moved a quarter of the way towards the grey of the row.
CPixel RowColour(uint32_t tint, int32_t row, int32_t height) {
  // The grey runs from 255 in the top row towards 0 at the bottom. A channel of 0 becomes 63 in
  // the top row, and the floor of 1 on the height keeps the division valid.
  const int32_t g = 255 - row * 255 / std::max(height, 1);
  CPixel out = kPixelAlpha;
  for (const int32_t shift : {16, 8, 0}) {
    const int32_t c = static_cast<int32_t>(Channel(tint, shift));
    out |= static_cast<uint32_t>(c + (((g - c) * 64) >> 8)) << shift;
  }
  return out;
}

// t 0 gives a and t 1 gives b, alpha included.
CPixel Mix(CPixel a, CPixel b, float t) {
  CPixel out = 0;
  for (const int32_t shift : {24, 16, 8, 0}) {
    const float c = static_cast<float>(Channel(a, shift)) * (1 - t) + static_cast<float>(Channel(b, shift)) * t;
    out |= static_cast<uint32_t>(std::lround(c)) << shift;
  }
  return out;
}

// A 32-bit picture centred at `centre` with its rows running along (c, s): bilinear samples (a
// transparent neighbour lends no colour) laid over the target by their alpha; the target's alpha
// stays.
void DrawTurnedImage(const CImNav& target, CImage* image, CPointF centre, CPointF dir) {
  CImNav in(image);
  if (!in.IsLocked()) return;
  const int32_t w = in.GetWidth(), h = in.GetHeight();
  // Half the extent of the turned picture along each axis, with two pixels to spare for the
  // interpolated rim. Clipping this box to the target keeps the row writes below in bounds.
  const float hx = (std::fabs(dir.x) * static_cast<float>(w) + std::fabs(dir.y) * static_cast<float>(h)) * 0.5f + 2;
  const float hy = (std::fabs(dir.y) * static_cast<float>(w) + std::fabs(dir.x) * static_cast<float>(h)) * 0.5f + 2;
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(centre.x - hx)));
  const int32_t x1 = std::min(target.GetWidth(), static_cast<int32_t>(std::ceil(centre.x + hx)));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(centre.y - hy)));
  const int32_t y1 = std::min(target.GetHeight(), static_cast<int32_t>(std::ceil(centre.y + hy)));
  const float icx = static_cast<float>(w) / 2 - 0.5f, icy = static_cast<float>(h) / 2 - 0.5f;
  // Anything outside the picture counts as transparent, so its edge fades out instead of repeating
  // the border pixels.
  const auto sample = [&](int32_t x, int32_t y) -> CPixel { return x < 0 || y < 0 || x >= w || y >= h ? 0 : in.Row(y)[x]; };
  for (int32_t y = y0; y < y1; ++y) {
    CPixel* row = target.Row(y);
    for (int32_t x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) - centre.x, py = static_cast<float>(y) - centre.y;
      // The offset is projected on dir and on its perpendicular, which undoes the rotation. This
      // needs dir to have unit length; any other length would scale the picture.
      const float u = px * dir.x + py * dir.y + icx, v = -px * dir.y + py * dir.x + icy;
      if (u < -1 || v < -1 || u > static_cast<float>(w) || v > static_cast<float>(h)) continue;
      const int32_t iu = static_cast<int32_t>(std::floor(u)), iv = static_cast<int32_t>(std::floor(v));
      const float fu = u - static_cast<float>(iu), fv = v - static_cast<float>(iv);
      float acc[4] = {0, 0, 0, 0};
      const CPixel corners[4] = {sample(iu, iv), sample(iu + 1, iv), sample(iu, iv + 1), sample(iu + 1, iv + 1)};
      const float weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
      for (int32_t n = 0; n < 4; ++n) {
        const float a = static_cast<float>(Channel(corners[n], 24)) * weights[n];
        acc[0] += a;
        // Colours are summed weighted by their alpha and divided by the summed alpha later. One
        // opaque neighbour of weight 0.5 beside transparent ones therefore keeps its full colour
        // and is laid at half strength.
        for (int32_t c = 0; c < 3; ++c) acc[c + 1] += static_cast<float>(Channel(corners[n], 16 - 8 * c)) * a;
      }
      // Skips pixels with no cover, which would also divide by zero below.
      if (acc[0] <= 0) continue;
      const float t = acc[0] / 255.0f;
      CPixel out = row[x] & kPixelAlpha;
      for (int32_t c = 0; c < 3; ++c) {
        const float value = static_cast<float>(Channel(row[x], 16 - 8 * c)) * (1 - t) + acc[c + 1] / acc[0] * t;
        out |= static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << (16 - 8 * c);
      }
      row[x] = out;
    }
  }
}

// An 8-bit glyph centred at `centre`, running along (c, s): full coverage writes opaque black,
// partial coverage darkens the colour and keeps the alpha.
void DrawTurnedGlyph(const CImNav& target, const CImage8& glyph, CPointF centre, CPointF dir) {
  // The navigator takes a non-const image, hence the cast; the glyph is only read here.
  CImNav8 in(const_cast<CImage8*>(&glyph));
  if (!in.IsLocked()) return;
  const float w = static_cast<float>(in.GetWidth()), h = static_cast<float>(in.GetHeight());
  const float ex = (std::fabs(dir.x) * w + std::fabs(dir.y) * h) * 0.5f + 2;
  const float ey = (std::fabs(dir.y) * w + std::fabs(dir.x) * h) * 0.5f + 2;
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::lround(centre.x - ex)));
  const int32_t x1 = std::min(target.GetWidth(), static_cast<int32_t>(std::lround(centre.x + ex)));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::lround(centre.y - ey)));
  const int32_t y1 = std::min(target.GetHeight(), static_cast<int32_t>(std::lround(centre.y + ey)));
  const auto at = [&](int32_t x, int32_t y) -> float {
    return x < 0 || y < 0 || x >= in.GetWidth() || y >= in.GetHeight() ? 0.0f : static_cast<float>(in.Row(y)[x]);
  };
  for (int32_t y = y0; y < y1; ++y) {
    CPixel* row = target.Row(y);
    for (int32_t x = x0; x < x1; ++x) {
      // Measured from pixel centres, hence the added half, so a glyph centred on a point spreads
      // evenly to both sides of it.
      const float px = static_cast<float>(x) + 0.5f - centre.x, py = static_cast<float>(y) + 0.5f - centre.y;
      const float gx = px * dir.x + py * dir.y + w * 0.5f - 0.5f;
      const float gy = -px * dir.y + py * dir.x + h * 0.5f - 0.5f;
      if (gx < -1 || gy < -1 || gx > w || gy > h) continue;
      const int32_t ix = static_cast<int32_t>(std::floor(gx)), iy = static_cast<int32_t>(std::floor(gy));
      const float tx = gx - static_cast<float>(ix), ty = gy - static_cast<float>(iy);
      const float cover = (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                          (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
      const int32_t k = static_cast<int32_t>(std::lround(cover));
      if (k <= 0) continue;
      // Full cover also makes the pixel opaque. Below that a channel is scaled by 256 - k, so 200
      // under a cover of 128 becomes 100.
      if (k >= 255) {
        row[x] = kPixelAlpha;
        continue;
      }
      CPixel p = row[x] & kPixelAlpha;
      for (const int32_t shift : {16, 8, 0}) p |= ((Channel(row[x], shift) * static_cast<uint32_t>(256 - k)) >> 8) << shift;
      row[x] = p;
    }
  }
}

// The glyphs of a number text in a row along `dir`, centred at `centre`; characters without a glyph
// are skipped.
void DrawGlyphString(const CImNav& target, const std::string& text, CPointF centre, CPointF dir) {
  // The widths are summed first, since the row has to start half its total length before the
  // centre.
  std::vector<CImage8*> glyphs;
  float width = 0;
  for (const char ch : text) {
    const int32_t index = ch == '.' ? 10 : (ch >= '0' && ch <= '9' ? ch - '0' : -1);
    CImage8* glyph = index >= 0 ? StencilGlyph(index) : nullptr;
    if (!glyph) continue;
    glyphs.push_back(glyph);
    width += static_cast<float>(glyph->GetWidth());
  }
  CPointF pen(centre.x - dir.x * width * 0.5f, centre.y - dir.y * width * 0.5f);
  for (CImage8* glyph : glyphs) {
    // DrawTurnedGlyph expects a centre, so the pen goes half a glyph forward to draw and a whole
    // glyph forward for the next one.
    const float half = static_cast<float>(glyph->GetWidth()) * 0.5f;
    DrawTurnedGlyph(target, *glyph, CPointF(pen.x + dir.x * half, pen.y + dir.y * half), dir);
    pen = CPointF(pen.x + dir.x * half * 2, pen.y + dir.y * half * 2);
  }
}

// A tick with either end outside the image is dropped whole, not clipped.
void DrawTick(const CImNav& target, CPointF from, CPointF normal, float length) {
  const CPointF to(from.x + normal.x * length, from.y + normal.y * length);
  const auto inside = [&](CPointF p) {
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(target.GetWidth()) && p.y < static_cast<float>(target.GetHeight());
  };
  if (!inside(from) || !inside(to)) return;
  const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length)));
  for (int32_t i = 0; i < steps; ++i) {
    // Samples lie in the middle of equal pieces no longer than a pixel: a length of 7 is sampled
    // at 0.5, 1.5 and on to 6.5, which leaves no gaps.
    const float f = (static_cast<float>(i) + 0.5f) / static_cast<float>(steps) * length;
    const int32_t x = static_cast<int32_t>(from.x + normal.x * f), y = static_cast<int32_t>(from.y + normal.y * f);
    if (x < 0 || y < 0 || x >= target.GetWidth() || y >= target.GetHeight()) continue;
    CPixel& p = target.Row(y)[x];
    // Keeping the alpha lets a tick that starts on the rim follow the soft edge of the body.
    p = (p & kPixelAlpha) | (kTickColour & 0x00FFFFFFu);
  }
}

// Folds a turn fraction that is nearly a whole turn, nearly zero or negative to exactly 0, so
// rounding noise does not tilt or flip an upright ruler.
float Limited(float v, float high) {
  if (v >= high || v < 0.00001f) return 0.0f;
  return v;
}

}  // namespace

// Rounds up to the next listed step: 0.3 gives 0.5, and anything above 1000 gives 1000.
float RulerTickStep(float wanted) {
  for (const float step : kTickSteps) {
    if (step >= wanted) return step;
  }
  return 1000.0f;
}

// Lays out one edge without drawing: positions are view pixels from the ruler's end, with a margin
// of 20 z s before the first tick. z must be positive, as it is divided by.
CRulerScale PlanRulerScale(float z, float s, float length, int32_t unit, float resolution) {
  CRulerScale scale;
  const float thickness = RulerThicknessPixels(z, s);
  const float lr = RulerLengthPixels(z, s, length);
  const float lc = std::max(10.0f, z * s * (length - 40.0f)) / z;
  // Any other unit gives an empty scale with no ticks or labels; DrawRulerFace relies on this for
  // unit 4.
  if (unit < 0 || unit > 3) return scale;
  const float r = resolution > 0 ? resolution : kDefaultResolution;
  struct CUnitRule {
    float per_inch;  // the unit's count in an inch (0: cells)
  };
  static constexpr CUnitRule kRules[] = {{0}, {1}, {25.4f}, {2.54f}};
  const float k = kRules[unit].per_inch;
  // Asks for major ticks at least 20 view pixels apart, expressed in the unit. For centimetres at
  // zoom 1 and resolution 75 that is 0.677, so the step becomes 1, and an lc of 600 gives a range
  // of 20.32 and 20 majors.
  const float wanted = k == 0 ? 20.0f / z : k * 20.0f / r / z;
  const float range = k == 0 ? lc : k * lc / r;
  scale.step = RulerTickStep(wanted);
  const int32_t majors = static_cast<int32_t>(range / scale.step);
  // Half the distance between majors in view pixels. In the same case 600 / 20.32 * 0.5 is about
  // 14.8.
  const float half = lc / (range / scale.step) * 0.5f * z;
  const float margin = 20.0f * z * s;
  const float major_length = std::min(7.0f, thickness / 2), minor_length = std::min(4.0f, thickness / 3);
  bool skip_next = false;
  // Even j are majors and odd j the minors halfway between them. As majors was rounded down, the
  // last tick stays within the range.
  for (int32_t j = 0; j <= 2 * majors; ++j) {
    CRulerTick tick;
    tick.along = margin + static_cast<float>(j) * half;
    tick.major = (j % 2) == 0;
    tick.length = tick.major ? major_length : minor_length;
    scale.ticks.push_back(tick);
    if (!tick.major || thickness <= 24) continue;
    // With majors closer than 30 pixels every second one is numbered. At 29.5 apart the labels
    // read 0, 2, 4.
    if (2 * half < 30 && j % 4 != 0) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(j / 2) * static_cast<double>(scale.step));
    const std::string label(text);
    // Labels of up to three characters, or four with a narrow point, fit beside each other. Longer
    // ones alternate: after 750, a step of 250 prints 1000, leaves out 1250 and prints 1500.
    const bool always = label.size() <= 3 || (label.size() == 4 && label.find('.') != std::string::npos);
    if (always) {
      skip_next = false;
    } else if (skip_next) {
      skip_next = false;
      continue;
    } else {
      skip_next = true;
    }
    scale.labels.push_back({tick.along, label});
  }
  scale.unit_label = thickness > 36 && lr > 90 ? 1 : 0;
  return scale;
}

// Digits come first, then the point, then the unit names, and StencilGlyph's callers count on that
// order. A failed render returns at once and leaves the glyphs made so far in the cache.
gResult BuildStencilGlyphCache() {
  FreeStencilGlyphCache();
  auto& cache = GlyphCache();
  CTextRenderer renderer;
  renderer.SetFontName(gCString(u"Helvetica"));
  renderer.pixel_size = 0;
  renderer.colour = 0xFF000000u;
  for (int32_t i = 0; i < kStencilGlyphCount; ++i) {
    gCString text;
    if (i < 10) {
      char digit[4];
      std::snprintf(digit, sizeof digit, "%d", i);
      text.SetAscii(digit);
    } else if (i == 10) {
      text = gCString(u".");
    } else {
      text = GetAppString(kUnitNameIds[i - kStencilUnitGlyph], kShortNameVariant);
      // A missing string (the table's "%%" marker) gives an empty label.
      if (text.GetLength() >= 2 && text.GetChar(0) == u'%' && text.GetChar(1) == u'%') text = gCString();
    }
    // The unit names are set a little larger than the numbers.
    renderer.point_size = i < kStencilUnitGlyph ? 9.0f : 10.8f;
    auto glyph = std::make_unique<CImage8>();
    const gResult result = renderer.RenderToImage(text, glyph.get(), 1);
    if (result != kResultSuccess) return result;
    cache.push_back(std::move(glyph));
  }
  return kResultSuccess;
}

// Pointers handed out by StencilGlyph are invalid after this, and rebuilding the cache calls it
// first.
void FreeStencilGlyphCache() { GlyphCache().clear(); }

int32_t StencilGlyphCount() { return static_cast<int32_t>(GlyphCache().size()); }

// The caller does not own the result. Null stands for an index out of range as well as a glyph
// without pixels, such as a missing unit name, so callers need one test.
CImage8* StencilGlyph(int32_t index) {
  auto& cache = GlyphCache();
  if (index < 0 || index >= static_cast<int32_t>(cache.size())) return nullptr;
  CImage8* glyph = cache[static_cast<size_t>(index)].get();
  return glyph && glyph->HasPixels() ? glyph : nullptr;
}

gResult CFrisketWidget::DrawRulerFace() {
  // Having no image yet is not an error; there is simply nothing to paint.
  if (!image_ || !image_->HasPixels()) return kResultSuccess;
  // Without the glyphs (no font) the ruler is drawn without its numbers.
  if (StencilGlyphCount() < kStencilUnitGlyph + 1) BuildStencilGlyphCache();
  CImNav out(image_);
  if (!out.IsLocked()) return kResultOutOfMemory;
  const float z = manager_->Zoom();
  const float thickness = RulerThicknessPixels(z, scale_);
  const float lr = RulerLengthPixels(z, scale_, length_);
  uint32_t tint = 0;
  GetColour(&tint);

  // The body, pixel by pixel from its distance to the nearest edge (view pixels).
  const CFaceMap map = CFaceMap::ForStencil(*this, 1.0f);
  for (int32_t y = 0; y < out.GetHeight(); ++y) {
    CPixel* row = out.Row(y);
    const CPixel colour = RowColour(tint, y, out.GetHeight());
    for (int32_t x = 0; x < out.GetWidth(); ++x) {
      const CPointF uv = map.At(x, y);
      // Positive inside the ruler and negative outside, so one number drives both the border and
      // the soft rim.
      const float d = std::min(lr * 0.5f - std::fabs(uv.x), thickness * 0.5f - std::fabs(uv.y));
      if (d <= -0.5f) {
        row[x] = 0;
        continue;
      }
      // The border is pure at the edge and fades out 1.5 pixels inside. At d 0 the pixel is all
      // border colour with alpha 128, and from d 0.5 inwards it is opaque.
      const CPixel body = d < 1.5f ? Mix(colour, kBorderColour, std::clamp(1.0f - d / 1.5f, 0.0f, 1.0f)) : colour;
      const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(d + 0.5f, 0.0f, 1.0f) * 255.0f));
      row[x] = (body & 0x00FFFFFFu) | (alpha << 24);
    }
  }

  // The scales, read upright: past half a turn the ruler is read from its other side.
  float t = Limited(WrapTurns(rotation_ + manager_->ViewTurns()), 0.99999f);
  // A turn of 0.6 is drawn as 0.1, so the numbers do not stand on their heads.
  if (t >= 0.5f) t -= 0.5f;
  const float angle = kStencilTwoPi * t;
  // k runs along the ruler and o across it. Both have unit length, as the turned drawing requires.
  const CPointF k(std::cos(angle), std::sin(angle));
  const CPointF o(-k.y, k.x);
  const CPointF centre = manager_->CanvasCentre();
  const CPointF c = manager_->CanvasToView(CPointF(centre.x + position_.x, centre.y + position_.y));
  // The centre goes from canvas to view and then, less the frame's corner, into the pixels of this
  // image.
  const CPointF mid(c.x - static_cast<float>(frame_.left), c.y - static_cast<float>(frame_.top));
  float resolution = 0;
  if (QueryCore(MsgResolution, this, PointerToMessageData(&resolution)) != kResultSuccess || resolution <= 0) {
    resolution = kDefaultResolution;
  }
  // Half a digit's height spaces the rows of text below; without glyphs it is 0 and the ticks are
  // still drawn.
  const CImage8* digit = StencilGlyph(0);
  const float glyph_half = digit ? static_cast<float>(digit->GetHeight()) * 0.5f : 0.0f;
  // The grips, half their height in from each end, halfway across.
  if (CImage* grip = FindOrLoadImageRes(kRulerGripImage, nullptr, nullptr)) {
    // The grip is drawn with its rows along o, across the ruler, so its height lies along the
    // ruler and sets the distance from the end.
    const float in = static_cast<float>(grip->GetHeight()) * 0.5f;
    for (const float end : {-1.0f, 1.0f}) {
      const float along = end * (lr * 0.5f - in);
      DrawTurnedImage(out, grip, CPointF(mid.x + k.x * along, mid.y + k.y * along), o);
    }
  }
  for (int32_t side = 0; side < 2; ++side) {
    // The second edge gets a scale only from a thickness of 50, which leaves room for two rows of
    // numbers.
    if (side == 1 && thickness < 50) break;
    const float sign = side == 0 ? -1.0f : 1.0f;
    // Points from the edge inwards on both sides, so ticks and text grow towards the middle.
    const CPointF normal(o.x * -sign, o.y * -sign);
    const CPointF start(mid.x - k.x * lr * 0.5f + o.x * sign * thickness * 0.5f,
                        mid.y - k.y * lr * 0.5f + o.y * sign * thickness * 0.5f);
    const int32_t unit = std::clamp(side == 0 ? second_unit_ : main_unit_, 0, 4);
    const CRulerScale scale = PlanRulerScale(z, scale_, length_, unit, resolution);
    for (const CRulerTick& tick : scale.ticks) {
      DrawTick(out, CPointF(start.x + k.x * tick.along, start.y + k.y * tick.along), normal, tick.length);
    }
    // Must match the major tick length in PlanRulerScale, or the numbers would run into the ticks.
    const float major = std::min(7.0f, thickness / 2);
    for (const CRulerLabel& label : scale.labels) {
      const float in = major + glyph_half;
      DrawGlyphString(out, label.text,
                      CPointF(start.x + k.x * label.along + normal.x * in, start.y + k.y * label.along + normal.y * in), k);
    }
    CImage8* name = unit <= 3 ? StencilGlyph(kStencilUnitGlyph + unit) : nullptr;
    if (scale.unit_label && name && !scale.ticks.empty()) {
      const float along = 14.0f + static_cast<float>(name->GetWidth()) * 0.5f;
      // Puts the name in a second row further in than the numbers: with major 7 and glyph_half 5
      // the numbers are centred at 12 and the name at 21.
      const float in = 2.8f * glyph_half + major;
      DrawTurnedGlyph(out, *name, CPointF(start.x + k.x * along + normal.x * in, start.y + k.y * along + normal.y * in), k);
    }
  }
  return kResultSuccess;
}
