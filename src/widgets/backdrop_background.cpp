// The backdrop's background (colour or tiled image under an optional gradient) and its data block.

#include <algorithm>
#include <cmath>

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "widgets/backdrop.h"
#include "widgets/gradient.h"

namespace {

// Clamps before the cast, since converting a float outside the int32_t range is undefined
// behaviour. The negated comparison is also true for NaN, which comes back as 0. In the default
// rounding mode a half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(float value) {
  if (!(value > -1.0e9f)) return std::isnan(value) ? 0 : -1000000000;
  if (value > 1.0e9f) return 1000000000;
  return static_cast<int32_t>(std::nearbyint(value));
}

// A decimal number in the C locale, truncated toward zero and held inside 32 bits.
int32_t TruncatedNumber(const gCString& text) {
  const double value = text.ToFloat();
  // Same pattern as RoundToInt: NaN fails the comparison and becomes 0, and a value out of range
  // stops at two thousand million with its sign kept.
  if (!(value > -2.0e9) || !(value < 2.0e9)) return std::isnan(value) ? 0 : (value < 0 ? -2000000000 : 2000000000);
  return static_cast<int32_t>(value);
}

}  // namespace

// Writes the base over the row first and then blends the gradient onto it, so the order of the two
// halves matters. `y` and `left` are backdrop coordinates and must not be negative when an image
// is tiled, because % keeps the sign of its left operand. A null `table` means that no gradient is
// laid.
gResult CBackdrop::DrawBackgroundRow(uint32_t* row, int32_t y, int32_t left, int32_t count, const uint32_t* table) {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  const uint32_t base_colour = background_colour_ | 0xFF000000u;
  // The base: the colour, or the image tiled from the backdrop's origin.
  CImNav* tile = nullptr;
  CImNav tile_nav(background_image_);
  // An image that cannot be locked leaves `tile` null, so the row falls back to the plain colour.
  if (background_image_ && tile_nav.IsLocked() && !tile_nav.IsEmpty()) tile = &tile_nav;
  // A locked image without pixels ends the row here: neither colour nor gradient is written, and
  // the remainders below never divide by a zero size.
  if (background_image_ && tile_nav.IsLocked() && tile_nav.IsEmpty()) return kResultSuccess;
  if (tile) {
    const int32_t tw = tile->GetWidth();
    const CPixel* source = tile->Row(y % tile->GetHeight());
    // With a tile 64 pixels wide and `left` at 130, reading starts at column 2 and goes back to
    // column 0 after column 63.
    int32_t sx = left % tw;
    for (int32_t i = 0; i < count; ++i) {
      row[i] = source[sx];
      if (++sx == tw) sx = 0;
    }
  } else {
    std::fill_n(row, count, base_colour);
  }
  if (!table) return kResultSuccess;
  // Adding one makes opacity 255 a factor of 256, which leaves the gradient's alpha exact after
  // the shift by 8. With opacity 127 the factor is 128, and an alpha of 0x80 becomes 0x40.
  const uint32_t scale = static_cast<uint32_t>(gradient_opacity_) + 1u;
  auto lay = [scale](uint32_t* pixel, uint32_t g) {
    BlendColourOntoPixel(pixel, ((scale * (g >> 8)) & 0xFF000000u) | (g & 0xFFFFFFu));
  };
  if (gradient_radial_) {
    const float cxf = gradient_centre_x_, cyf = gradient_centre_y_;
    const int32_t cx = RoundToInt(static_cast<float>(w) * cxf);
    const int32_t cy = RoundToInt(static_cast<float>(h) * cyf);
    // The radius runs from the centre to the farthest corner, so the last table entry falls there.
    // For a 200 by 100 backdrop centred at 0.25, 0.5, rx is 150, ry is 50 and the radius is about
    // 158.
    const float rx = std::max(cxf, 1.0f - cxf) * static_cast<float>(w);
    const float ry = std::max(cyf, 1.0f - cyf) * static_cast<float>(h);
    const float radius = std::sqrt(rx * rx + ry * ry);
    // A backdrop without area has no radius to divide by, so the base stays as it is.
    if (!(radius > 0.0f)) return kResultSuccess;
    const float dy = static_cast<float>(y - cy);
    for (int32_t i = 0; i < count; ++i) {
      const float dx = static_cast<float>(left + i - cx);
      // The clamp keeps the index within the table's 4096 entries when a rounded centre puts a
      // pixel slightly beyond the radius.
      const int32_t index = std::clamp(RoundToInt(std::sqrt(dx * dx + dy * dy) * 4095.0f / radius), 0, 4095);
      lay(&row[i], table[index]);
    }
  } else if (gradient_angle_ != 0.0f) {
    // The angle is a fraction of a full turn, so 0.25 is 90 degrees.
    const float theta = gradient_angle_ * 6.2831855f;
    const float s = std::sin(theta), c = std::cos(theta);
    // The backdrop's extent along the gradient's direction, which spreads the table over the full
    // area at any angle.
    const float span = std::fabs(static_cast<float>(w) * s) + std::fabs(static_cast<float>(h) * c);
    if (!(span > 0.0f)) return kResultSuccess;
    const int64_t step_x = RoundToInt(-s / span * 65535.0f * 4095.0f);
    const int64_t step_y = RoundToInt(c / span * 65535.0f * 4095.0f);
    // Positions are fixed-point with 16 fraction bits. The constant puts the middle of the
    // backdrop at index 2047, as 134180865 >> 16 shows. At width 256 and angle 0.25 the index
    // falls from about 4094 at the left edge to about 15 at the right.
    const int64_t offset = 134180865 - (w * step_x) / 2 - (h * step_y) / 2;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t index = std::clamp<int64_t>((int64_t{left + i} * step_x + int64_t{y} * step_y + offset) >> 16, 0, 4095);
      lay(&row[i], table[index]);
    }
  } else {
    // Without an angle the colour depends on the row alone, so one lookup serves all its pixels.
    // The table is not read here; Draw passes one only when gradient_ is set, which this call
    // relies on.
    const uint32_t g = gradient_->GetColourAt(y, h);
    for (int32_t i = 0; i < count; ++i) lay(&row[i], g);
  }
  return kResultSuccess;
}

gResult CBackdrop::Draw(const CRect& rect, CImage* image, int32_t) {
  CImNav nav(image, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // Fetched once for all rows. A gradient with zero opacity is treated like no gradient at all.
  const uint32_t* table = gradient_ && gradient_opacity_ != 0 ? gradient_->GetTable() : nullptr;
  // Pixel coordinates of the backdrop: the navigated rectangle less the drawing origin.
  const CPoint origin = image->GetOrigin();
  // With the rectangle starting at 120 and the origin at 100, `left` is 20. Tiles and gradient
  // thus keep their place on the backdrop whichever part is repainted.
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const gResult result = DrawBackgroundRow(nav.Row(y), top + y, left, nav.GetWidth(), table);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// ---- The data block.

gResult CBackdrop::LoadData(gCStream& stream) {
  static const CBlockMessages kMessages = {
      "Error reading backdrop data block size.", "Error setting backdrop memfile size",
      "Error reading backdrop data block.",      "Error rewinding backdrop data block.",
      "Error reading backdrop data chunk type.", "Error parsing backdrop data chunk type.",
      "Error constructing backdrop hierarchy.",
  };
  // ParseChunk stores only names and hot spots here; the objects are created below, once the block
  // has been read. A failure part of the way through leaves the image or gradient already set in
  // place.
  CBWidgetDataHolder holder;
  const gResult result = LoadBlock(stream, holder, kMessages);
  if (result != kResultSuccess) return result;
  if (!holder.image_name.IsEmpty()) {
    CImage* image = CreateImageFromResName(holder.image_name, &stream, nullptr);
    if (!image) {
      ReportError(kResultCreateObject, "Backdrop image load failed!");
      return kResultResourceRead;
    }
    SetBackgroundImage(image, 0);
  }
  if (!holder.gradient_name.IsEmpty()) {
    CGradient* gradient = CGradient::NewFromResName(holder.gradient_name, nullptr, nullptr);
    if (!gradient) {
      ReportError(kResultCreateObject, "Backdrop gradient load failed!");
      return kResultResourceRead;
    }
    SetBackgroundGradient(gradient, 0);
  }
  for (int32_t i = 0; i < holder.cursor_names.GetCount(); ++i) {
    CWidget* cursor = CreateWidgetFromEntry(holder.cursor_names[i]);
    if (!cursor) {
      ReportError(kResultCreateObject, "Backdrop cursor create failed!");
      return kResultResourceRead;
    }
    // Names and hot spots are matched by index; a name without a hot spot gets a default point.
    const CPoint hot_spot = i < holder.cursor_hot_spots.GetCount() ? holder.cursor_hot_spots[i] : CPoint();
    if (AddCursor(cursor, hot_spot) != kResultSuccess) {
      // A cursor that could not be stored still belongs to this method.
      delete cursor;
      ReportError(kResultCreateObject, "Backdrop cursor store failed!");
      return kResultResourceRead;
    }
  }
  // Has to follow the loop, so that the cursors named in the block are there to be selected.
  if (!holder.default_cursor.IsEmpty() && SelectCursorByName(holder.default_cursor) != kResultSuccess) {
    ReportError(kResultBadParameter, "Backdrop default cursor init failed!");
    return kResultResourceRead;
  }
  // Applied last, so it replaces whatever size the layout held.
  if (holder.full_screen) {
    GetLayout()->xsiz = 10000.0f;
    GetLayout()->ysiz = 10000.0f;
  }
  return kResultSuccess;
}

gResult CBackdrop::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  // The cast is unchecked and relies on the caller passing a CBWidgetDataHolder, as LoadData does.
  auto& holder = static_cast<CBWidgetDataHolder&>(base_holder);
  auto read_int = [&block](int32_t& value, const char* message) {
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return result;
  };
  auto read_float = [&block](float& value, const char* message) {
    const gResult result = block.ReadFloat(value);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return result;
  };
  auto read_text = [&block](gCString& text, const char* message) {
    const gResult result = ReadWidgetChunkString(block, text);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return result;
  };
  // Changes of the gradient's shape repaint once a gradient is there.
  auto reshaped = [this] {
    if (gradient_) InvalidateFrame(0);
  };
  int32_t value = 0;
  float number = 0.0f;
  gResult result = kResultSuccess;
  if (tag == ResourceTag("colr")) {
    if ((result = read_int(value, "Backdrop colr.")) == kResultSuccess) background_colour_ = static_cast<uint32_t>(value);
  } else if (tag == ResourceTag("curs")) {
    gCString text, name, spot, x, y;
    if ((result = read_text(text, "Backdrop curs.")) != kResultSuccess) return result;
    // The text has the form name|x,y: "arrow|3,4" gives the name "arrow" and the hot spot 3, 4.
    // The second split runs only if the first succeeded.
    int32_t split = text.SplitFirst(name, spot, gCString(u"|"));
    if (split == kResultSuccess) split = spot.SplitFirst(x, y, gCString(u","));
    if (split != kResultSuccess) {
      ReportError(kResultResourceRead, "Backdrop curs.");
      return split;
    }
    // Both lists grow together, because LoadData pairs them by index.
    if (holder.cursor_names.Append(name) != kResultSuccess ||
        holder.cursor_hot_spots.Append(CPoint(TruncatedNumber(x), TruncatedNumber(y))) != kResultSuccess) {
      return kResultOutOfMemory;
    }
  } else if (tag == ResourceTag("dcur")) {
    result = read_text(holder.default_cursor, "Backdrop dcur.");
  } else if (tag == ResourceTag("fscr")) {
    // Only the value 1 turns this on, whereas 'whsb' below accepts any non-zero value.
    if ((result = read_int(value, "Backdrop fscr.")) == kResultSuccess) holder.full_screen = value == 1;
  } else if (tag == ResourceTag("grac")) {
    if ((result = read_int(value, "Backdrop grac.")) == kResultSuccess) {
      gradient_radial_ = value == 1;
      reshaped();
    }
  } else if (tag == ResourceTag("grad")) {
    result = read_text(holder.gradient_name, "Backdrop grad.");
  } else if (tag == ResourceTag("gran")) {
    if ((result = read_float(number, "Backdrop gran.")) == kResultSuccess) gradient_angle_ = number;
  } else if (tag == ResourceTag("grcx")) {
    if ((result = read_float(number, "Backdrop grcx.")) == kResultSuccess) {
      gradient_centre_x_ = number;
      reshaped();
    }
  } else if (tag == ResourceTag("grcy")) {
    if ((result = read_float(number, "Backdrop grcy.")) == kResultSuccess) {
      gradient_centre_y_ = number;
      reshaped();
    }
  } else if (tag == ResourceTag("grop")) {
    if ((result = read_int(value, "Backdrop grop.")) == kResultSuccess) gradient_opacity_ = value;
  } else if (tag == ResourceTag("imag")) {
    result = read_text(holder.image_name, "Backdrop imag.");
  } else if (tag == ResourceTag("whsb")) {
    if ((result = read_int(value, "Backdrop whsb.")) == kResultSuccess) frame_flag_ = value != 0 ? 1 : 0;
  } else {
    return CWidget::ParseChunk(tag, block, base_holder);
  }
  return result;
}
