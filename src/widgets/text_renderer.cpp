/*
 * Measures, wraps and draws UTF-16 text with FreeType. The entry points that take a gCString start
 * with ResolveFont, which chooses and sizes the face and sets line_height_; the raw measuring and
 * drawing methods rely on that having happened. Advance supplies character widths, FindLineBreak
 * cuts rows for multi-line text, and RenderGlyphs draws one row into an 8-bit or 32-bit image
 * through CTarget. For small faces, measuring and drawing share a glyph cache attached to the
 * face. Pen positions are in 26.6 fixed point, 64 units to a pixel, with y upwards as FreeType has
 * it, while image rows count downwards.
 */
#include "widgets/text_renderer.h"

#include <algorithm>
#include <cmath>

#include FT_GLYPH_H

#include "foundation/math_tables.h"
#include "imaging/image.h"
#include "imaging/image_base.h"

namespace {

constexpr int32_t kCacheLimitSquarePixels = 10000;
// A row may end just after one of these characters, which then stays on the upper row.
constexpr char16_t kBreakCharacters[] = u" .,:;()_-+={[}]`~!@#$%^&*|\\<>/?";

bool IsBreak(char16_t c) {
  for (const char16_t* b = kBreakCharacters; *b; ++b) {
    if (*b == c) return true;
  }
  return false;
}

bool IsLineEnd(char16_t c) { return c == 13 || c == 10; }
bool IsTrimmed(char16_t c) { return c == 9 || c == 32 || c == 10 || c == 13; }

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }
// Rounds a 26.6 value to the nearest whole pixel, halves upwards: 95 becomes 64 and 96 becomes
// 128.
int32_t WholePixel(int32_t v26) { return (v26 + 32) & ~63; }

int32_t Length(const gCString& text) { return text.GetLength(); }

// The glyph box of the face scaled to pixels, squared, against the cache's limit.
bool UsesCache(FT_Face face) {
  // s is pixels per font unit. A box of 2000 by 2400 units with 2048 units to the em covers about
  // 293 square pixels at 16 pixels per em and is cached; at 100 it covers about 11444 and is not.
  const double s = static_cast<double>(face->size->metrics.y_ppem) / face->units_per_EM;
  const double area = static_cast<double>(face->bbox.xMax - face->bbox.xMin) *
                      static_cast<double>(face->bbox.yMax - face->bbox.yMin) * s * s;
  return area < kCacheLimitSquarePixels;
}

// Where a coverage image lands and how it is read.
struct CCoverage {
  const uint8_t* rows;
  int32_t pitch;
  int32_t width;
  int32_t height;
  bool mono;  // one bit a pixel (already mapped to 255 when from the cache)
};

}  // namespace

CTextRenderer::CTextRenderer() { face_name_.SetAscii("Helvetica"); }

void CTextRenderer::SetFontName(const gCString& name) {
  gCString copy;
  // The name is copied aside first, so a failed copy leaves the present name in place.
  if (copy.Set(name) == kResultSuccess) face_name_ = std::move(copy);
}

// line_height_ is not copied because ResolveFont works it out again from the face and size.
void CTextRenderer::CopyFrom(const CTextRenderer& other) {
  SetFontName(other.face_name_);
  font_ = other.font_;
  pixel_size = other.pixel_size;
  point_size = other.point_size;
  colour = other.colour;
  justification = other.justification;
  bold = other.bold;
  italic = other.italic;
  underline = other.underline;
  multi_line = other.multi_line;
  horizontal_scale = other.horizontal_scale;
  advance_factor = other.advance_factor;
  offset_x = other.offset_x;
  offset_y = other.offset_y;
}

// The face stays null on every failure, and on success it is sized and has line_height_ set to
// match. The face's size is shared state, so measuring or drawing must follow a call made with the
// current settings.
gResult CTextRenderer::ResolveFont(FT_Face& face) {
  face = nullptr;
  gCString name;
  name.Set(face_name_);
  // The suffixes go on in this order, so Helvetica with both flags is looked up as "Helvetica Bold
  // Italic".
  if (bold) name = name.Concat(gCString(u" Bold"));
  if (italic) name = name.Concat(gCString(u" Italic"));
  gResult result = FindFont(font_, name);
  // When the styled face is not found the plain one is used, so the text still appears, without
  // the style.
  if (result != kResultSuccess && (bold || italic)) result = FindFont(font_, face_name_);
  if (result != kResultSuccess) return result;
  // A non-zero pixel size takes precedence over the point size.
  result = pixel_size != 0 ? font_->SetPixelSize(pixel_size, horizontal_scale)
                           : font_->SetCharSize(point_size, horizontal_scale);
  if (result != kResultSuccess) return result;
  FT_Face f = font_->GetFace();
  // The line height is the larger of the scaled glyph box and the face's own line height, cut to
  // whole pixels. A box of 2400 units at 16 pixels per em and 2048 units gives 18.75; a metrics
  // height of 1216 is 1216 / 64 = 19, so 19 is kept.
  const double box = static_cast<double>(f->bbox.yMax - f->bbox.yMin) * f->size->metrics.y_ppem / f->units_per_EM;
  line_height_ = static_cast<float>(std::trunc(std::max(box, f->size->metrics.height / 64.0)));
  // Without a selected character map FreeType would find no glyph for any code, so the first map
  // offered is taken.
  if (!f->charmap && f->num_charmaps > 0) FT_Set_Charmap(f, f->charmaps[0]);
  face = f;
  return kResultSuccess;
}

// Gives a character's advance in 26.6 units. A negative advance in the cache marks an entry not
// measured yet; false means the glyph would not load, and callers then count no width for it.
bool CTextRenderer::Advance(FT_Face face, CGlyphCache* cache, char16_t code, int32_t& advance) {
  if (cache && code < CGlyphCache::kEntryCount && (*cache)[code].advance >= 0) {
    advance = (*cache)[code].advance;
    return true;
  }
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
  advance = static_cast<int32_t>(face->glyph->advance.x);
  if (cache && code < CGlyphCache::kEntryCount) (*cache)[code].advance = advance;
  return true;
}

// Returns the pixel width of the widest CR-separated piece, with blanks at both ends of each piece
// left out. A count of 0 or less means the whole length.
int32_t CTextRenderer::MeasureWidth(FT_Face face, const char16_t* text, int32_t length, int32_t count) {
  if (!face || length <= 0) return 0;
  if (count > 0) length = std::min(length, count);
  CGlyphCache* cache = UsesCache(face) ? CGlyphCache::Attach(face) : nullptr;
  int32_t widest = 0;
  int32_t start = 0;
  while (start <= length) {
    int32_t end = start;
    while (end < length && text[end] != 13) ++end;
    int32_t a = start;
    int32_t b = end;
    while (a < b && IsTrimmed(text[a])) ++a;
    while (b > a && IsTrimmed(text[b - 1])) --b;
    if (a < b) {
      int64_t sum = 0;
      for (int32_t i = a; i < b; ++i) {
        int32_t advance = 0;
        if (Advance(face, cache, text[i], advance)) sum += advance;
      }
      // The sum stays in 26.6 units until here, so rounding happens once per line. Adding 96
      // leaves a spare pixel: an advance sum of 640, exactly 10 pixels, gives 736 >> 6 = 11.
      const int32_t width = static_cast<int32_t>((std::llround(static_cast<double>(sum) * advance_factor) + 96) >> 6);
      widest = std::max(widest, width);
    }
    start = end + 1;
  }
  return widest;
}

// Gives the extra pixels for each space under full justification: a target of 200, a text width of
// 170 and 3 spaces give 10. The value is negative when the text is wider than the target, and 0
// without spaces or in another mode.
float CTextRenderer::JustifyOffset(FT_Face face, const char16_t* text, int32_t length, int32_t target_width) {
  if (justification != kFull) return 0.0f;
  int32_t spaces = 0;
  for (int32_t i = 0; i < length; ++i) spaces += text[i] == 32;
  if (spaces == 0) return 0.0f;
  return static_cast<float>(target_width - MeasureWidth(face, text, length, 0)) / static_cast<float>(spaces);
}

// Fills positions with length + 1 entries: entry k is where character k begins and the last is the
// end of the text. Empty text still yields the single entry 0.
gResult CTextRenderer::MeasureExtents(FT_Face face, const char16_t* text, int32_t length, CArrayT<int32_t>& positions,
                                      int32_t target_width) {
  if (!face) return kResultCreateObject;
  if (positions.SetCount(std::max(length, 0) + 1) != kResultSuccess) return kResultOutOfMemory;
  positions[0] = 0;
  if (length <= 0) return kResultSuccess;
  CGlyphCache* cache = UsesCache(face) ? CGlyphCache::Attach(face) : nullptr;
  const float per_space = JustifyOffset(face, text, length, target_width);
  int64_t sum = 0;
  float shift = 0.0f;
  for (int32_t k = 0; k < length; ++k) {
    int32_t advance = 0;
    if (!Advance(face, cache, text[k], advance)) {
      // A glyph that will not load takes no width, so both its edges share one position.
      positions[k + 1] = positions[k];
      continue;
    }
    sum += advance;
    // The pen is brought to a whole pixel, halves downwards: 672 becomes 640 and 673 becomes 704.
    // The sum itself keeps its fraction, so errors do not build up.
    const int64_t pen = (sum + 31) & ~static_cast<int64_t>(63);
    // The stretch is added to the start of the space, matching RenderGlyphs, which shifts before
    // it places a space. A space at the very start adds nothing in either method.
    if (justification == kFull && k + 1 < length && text[k + 1] == 32) shift += per_space;
    positions[k + 1] = static_cast<int32_t>((std::llround(static_cast<double>(pen) * advance_factor) + 96) >> 6) +
                       RoundToInt(shift + offset_x);
  }
  return kResultSuccess;
}

gResult CTextRenderer::MeasureBounds(const gCString& text, CArrayT<int32_t>& positions, int32_t target_width) {
  FT_Face face = nullptr;
  const gResult result = ResolveFont(face);
  if (result != kResultSuccess) return result;
  return MeasureExtents(face, text.GetText(), Length(text), positions, target_width);
}

int32_t CTextRenderer::GetTextWidth(const gCString& text) {
  FT_Face face = nullptr;
  if (ResolveFont(face) != kResultSuccess) return 0;
  return MeasureWidth(face, text.GetText(), Length(text), 0);
}

// Returns how many characters fit on the first row, or 0 when the font cannot be resolved. Text is
// measured in chunks of kBreakChunk, with acc holding the width of the chunks already passed, so a
// long paragraph is not measured whole for each row.
int32_t CTextRenderer::FindLineBreak(const char16_t* text, int32_t length, int32_t max_width) {
  FT_Face face = nullptr;
  if (ResolveFont(face) != kResultSuccess) return 0;
  // Breaking measures the text as it stands: a fully justified line is only stretched once its
  // characters are known.
  const int32_t justified = justification;
  justification = kLeft;
  CArrayT<int32_t> positions;
  int32_t acc = 0;
  int32_t candidate = 0;  // just after the last break character that fit
  int32_t start = 0;
  int32_t answer = -1;
  while (answer < 0) {
    int32_t n = 0;
    bool early = false;
    int32_t noted = -1;
    while (n < kBreakChunk) {
      // The chunk ends early at the end of the text, at a zero character or at a line end; the
      // line end is not counted and is left for the caller to step over.
      if (start + n >= length || text[start + n] == 0 || IsLineEnd(text[start + n])) {
        early = true;
        break;
      }
      if (IsBreak(text[start + n])) noted = start + n + 1;
      ++n;
    }
    if (MeasureExtents(face, text + start, n, positions, 0) != kResultSuccess) {
      answer = 0;
      break;
    }
    // The rest of the line fits, with 2 pixels kept free at the right.
    if (early && acc + positions[n] < max_width - 2) {
      answer = start + n;
      break;
    }
    if (acc + positions[n] >= max_width - 2) {
      for (int32_t k = 0; k < n; ++k) {
        // Finds the first character whose right edge reaches the limit. With 10-pixel advances, no
        // offset and max_width 62, "one two" in one chunk has right edges 11, 21 and so on; the
        // sixth, 61, reaches the limit of 60. The last break before it is the space, so the answer
        // is 4 and "two" moves down.
        if (acc + positions[k + 1] >= max_width - 2) {
          int32_t fit = candidate;
          for (int32_t j = start; j < start + k; ++j) {
            if (IsBreak(text[j])) fit = j + 1;
          }
          // With no break to use, the word is cut before the character that overflows. If even the
          // first character does not fit the answer is 0, on which DrawWrapped and
          // GetTextHeightRaw stop, since the cursor would not move.
          answer = fit > 0 ? fit : start + k;
          break;
        }
      }
      if (answer < 0) answer = start + n;
      break;
    }
    // The break is remembered only once its whole chunk has fitted; a later chunk without a break
    // of its own falls back on it.
    if (noted > 0) candidate = noted;
    acc += positions[n];
    start += n;
    if (early || n == 0) {
      answer = start;
      break;
    }
  }
  // Each way out of the loop passes here. A return from inside it would leave the renderer
  // left-justified.
  justification = justified;
  return answer;
}

int32_t CTextRenderer::GetTextHeightRaw(FT_Face face, const char16_t* text, int32_t length, int32_t wrap_width) {
  // Single-line or empty text takes one line: line_height_ is whole, so adding a half and rounding
  // gives one pixel more, 19 becoming 20.
  if (!multi_line || length <= 0 || !face) return RoundToInt(line_height_ + 0.5);
  int32_t lines = 1;
  int32_t cursor = 0;
  for (;;) {
    if (!IsLineEnd(text[cursor])) {
      const int32_t n = FindLineBreak(text + cursor, length - cursor, wrap_width);
      // Nothing fits in the wrap width, so counting ends with the lines found so far.
      if (n == 0) break;
      cursor += n;
      if (cursor >= length) break;
    }
    // More text or a line end follows, so another row is counted. "ab", LF, "cd" gives 2 rows, and
    // so does "ab" with a closing LF, whose empty last row counts.
    ++lines;
    if (IsLineEnd(text[cursor])) ++cursor;
    if (cursor >= length) break;
  }
  // Two rows of height 19 at line spacing 1 give 38 + 1.5, rounded to 40.
  return RoundToInt(line_height_ * line_spacing * static_cast<float>(lines) + 1.5);
}

int32_t CTextRenderer::GetTextHeight(const gCString& text, int32_t wrap_width) {
  FT_Face face = nullptr;
  if (ResolveFont(face) != kResultSuccess) return 0;
  return GetTextHeightRaw(face, text.GetText(), Length(text), wrap_width);
}

// ---- Drawing.

namespace {

// Where the glyphs go: an 8-bit mask or a 32-bit image, locked for the whole text.
struct CTarget {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // in pixels
  int32_t bits = 0;
  uint32_t colour = 0;
  int32_t blend = 0;
  const uint8_t* table = nullptr;  // grey coverage mapping

  void Put(int32_t x, int32_t y, uint8_t c, bool mono) const {
    // Clipping is done for each pixel, so callers may pass glyphs that lie partly or wholly
    // outside the image.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    if (bits == 8) {
      uint8_t& p = pixels[static_cast<size_t>(y) * stride + x];
      // In a mask the stronger coverage wins, so the empty edge of one glyph does not wipe out its
      // neighbour.
      p = std::max(p, c);
      return;
    }
    uint32_t& p = reinterpret_cast<uint32_t*>(pixels)[static_cast<size_t>(y) * stride + x];
    if (!blend) {
      if (mono) {
        if (c) p = colour;
        return;
      }
      // Without blending the pixel is replaced, not mixed, and only where the new coverage exceeds
      // the alpha already there. This keeps overlapping glyph edges intact.
      if (c > (p >> 24)) {
        // Scales the colour's alpha by the coverage without leaving 32 bits: opaque black with
        // coverage 127 gives 128 * 0xFF0000 >> 24 = 127, and coverage 255 gives the full 255.
        const uint32_t alpha = ((static_cast<uint32_t>(c) + 1) * (colour >> 8)) >> 24;
        p = (colour & 0x00FFFFFFu) | (alpha << 24);
      }
      return;
    }
    const uint32_t alpha = mono ? (c ? colour >> 24 : 0) : ((static_cast<uint32_t>(c) + 1) * (colour >> 8)) >> 24;
    if (alpha == 0) return;
    if (alpha == 255) {
      p = (colour & 0x00FFFFFFu) | 0xFF000000u;
      return;
    }
    // Blending alters the three colour channels and keeps the alpha of the picture underneath.
    uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t d = static_cast<int32_t>((p >> shift) & 0xFF);
      const int32_t sc = static_cast<int32_t>((colour >> shift) & 0xFF);
      // Moves the channel towards the text colour by alpha / 256. From 0 to 255 at alpha 128 it
      // gives 128; from 255 to 0 the step is -127, also giving 128.
      const int32_t v = d + static_cast<int32_t>(std::floor((sc - d + 1) * static_cast<double>(alpha) / 256.0));
      out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    p = out;
  }

  // A FreeType bitmap with its first row at `top` and its left column at `left`.
  void PutBitmap(const FT_Bitmap& bitmap, int32_t left, int32_t top) const {
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (uint32_t r = 0; r < bitmap.rows; ++r) {
      const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      for (uint32_t c = 0; c < bitmap.width; ++c) {
        // One-bit rows are packed with the leftmost pixel in the highest bit, so column 9 is bit
        // 0x40 of byte 1. Grey coverage goes through the table instead.
        const uint8_t v = mono ? ((row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0) : table[row[c]];
        if (v) Put(left + static_cast<int32_t>(c), top + static_cast<int32_t>(r), v, mono);
      }
    }
  }
};

// The glyph rendered at `origin` (26.6), or null; the caller releases it.
FT_BitmapGlyph RenderGlyph(FT_Face face, FT_Vector origin) {
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0) return nullptr;
  // The last argument makes FreeType free the outline glyph once the bitmap replaces it. On
  // failure the outline is still held here and must be released.
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
    FT_Done_Glyph(glyph);
    return nullptr;
  }
  return reinterpret_cast<FT_BitmapGlyph>(glyph);
}

}  // namespace

gResult CTextRenderer::RenderGlyphs(FT_Face face, const char16_t* text, int32_t length, CImageBase* image, float x,
                                    float y, int32_t count, int32_t blend, int32_t target_width) {
  if (!face || !image || length <= 0) return kResultSuccess;
  if (count > 0) length = std::min(length, count);
  const int32_t H = image->GetHeight();
  const int32_t W = image->GetWidth();
  const double s = static_cast<double>(face->size->metrics.y_ppem) / face->units_per_EM;
  // The baseline is measured upwards from the bottom row. With height 20, y 0 and a scaled yMax of
  // 14.6 pixels it is 1216 - 934 = 282, rounded to 256, or 4 pixels up. Being whole, it lets a
  // cached glyph serve on any row.
  const int32_t baseline =
      WholePixel(RoundToInt((H - 1 - y) * 64.0) - RoundToInt(static_cast<double>(face->bbox.yMax) * s * 64.0));
  CGlyphCache* cache = glyph_cache && UsesCache(face) ? CGlyphCache::Attach(face) : nullptr;
  const float per_space = JustifyOffset(face, text, length, target_width);

  int32_t underline_top = 0;
  int32_t thickness = 0;
  if (underline) {
    const int32_t position = WholePixel(static_cast<int32_t>(FT_MulFix(face->underline_position, face->size->metrics.y_scale)) + baseline);
    // Turns the upward position into a distance down from the top row, still in 26.6 units.
    underline_top = (H - 1) * 64 - position;
    thickness = static_cast<int32_t>(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale));
    // A thin underline is widened to one full pixel so that it covers at least one row.
    if (thickness > 0) thickness = std::max(64, WholePixel(thickness));
  }

  CTarget target;
  target.width = W;
  target.height = H;
  target.bits = image->GetBitsPerPixel();
  // Other depths draw nothing and report success; the test comes before the lock, so there is
  // nothing to undo.
  if (target.bits != 8 && target.bits != 32) return kResultSuccess;
  target.colour = colour;
  target.blend = blend;
  target.table = light_text ? gGammaInverseTable : gGammaTable;
  if (image->LockAll(&target.pixels) != kResultSuccess || !target.pixels) return kResultOutOfMemory;
  target.stride = target.bits == 8 ? image->GetByteStride() : image->GetPixelStride();

  int64_t pen = 0;
  float shift = 0.0f;
  const auto glyph_x = [&](int64_t at) {
    // The shift is in pixels, the pen in 26.6.
    return RoundToInt((static_cast<double>(at) + shift * 64.0) * advance_factor + static_cast<double>(x) * 64.0);
  };
  for (int32_t i = 0; i < length; ++i) {
    const char16_t code = text[i];
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // A character the font lacks is passed over without moving the pen.
    if (index == 0) continue;
    if (justification == kFull && code == 32 && i > 0) shift += per_space;
    int32_t gx = glyph_x(pen);
    if (cache && code < CGlyphCache::kEntryCount) {
      CGlyphCacheEntry& entry = (*cache)[code];
      // The first use of a character renders it and stores its coverage; later uses only copy the
      // cells.
      if (!entry.glyph) {
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        FT_BitmapGlyph bitmap = RenderGlyph(face, FT_Vector{gx, baseline});
        if (!bitmap) continue;
        const FT_Bitmap& b = bitmap->bitmap;
        auto* glyph = new CImage8;
        // A space has an empty bitmap, so the size is held to at least 1 by 1 and the entry still
        // gets an image that marks it as filled.
        if (!glyph || glyph->SetSize(std::max<int32_t>(1, static_cast<int32_t>(b.width)),
                                     std::max<int32_t>(1, static_cast<int32_t>(b.rows))) != kResultSuccess) {
          delete glyph;
          FT_Done_Glyph(reinterpret_cast<FT_Glyph>(bitmap));
          continue;
        }
        uint8_t* into = nullptr;
        if (glyph->LockAll(&into) == kResultSuccess && into) {
          const bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
          for (uint32_t r = 0; r < b.rows; ++r) {
            const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
            for (uint32_t c = 0; c < b.width; ++c) {
              // Values are stored already mapped through the table, which is why the copy below
              // passes them on as plain coverage.
              into[static_cast<size_t>(r) * glyph->GetByteStride() + c] =
                  mono ? ((row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0) : target.table[row[c]];
            }
          }
          glyph->UnlockAll();
        }
        entry.glyph = glyph;
        // The offsets are kept relative to the pen's pixel so the cells can be placed elsewhere.
        // With gx 640 and a bitmap left of 11 the entry keeps 1; at gx 1280 the glyph then starts
        // at column 21.
        entry.top = bitmap->top - ((baseline + 31) >> 6);
        entry.left = bitmap->left - ((gx + 31) >> 6);
        entry.advance = static_cast<int32_t>(face->glyph->advance.x);
        FT_Done_Glyph(reinterpret_cast<FT_Glyph>(bitmap));
      }
      pen += entry.advance;
      // A space moves the pen but draws no cells.
      if (code != 32) {
        uint8_t* cells = nullptr;
        if (entry.glyph->LockAll(&cells) == kResultSuccess && cells) {
          const int32_t left = ((gx + 31) >> 6) + entry.left;
          // Converts to rows counted downwards: height 20, baseline 4 and a stored top of 10 give
          // row 5.
          const int32_t top = H - ((baseline + 31) >> 6) - entry.top - 1;
          for (int32_t r = 0; r < entry.glyph->GetHeight(); ++r) {
            for (int32_t c = 0; c < entry.glyph->GetWidth(); ++c) {
              const uint8_t v = cells[static_cast<size_t>(r) * entry.glyph->GetByteStride() + c];
              if (v) target.Put(left + c, top + r, v, false);
            }
          }
          entry.glyph->UnlockAll();
        }
      }
    } else {
      if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
      // The pen may move on before drawing because gx was already taken from its old place.
      pen += face->glyph->advance.x;
      gx = (gx + 31) & ~63;
      if (code != 32) {
        FT_BitmapGlyph bitmap = RenderGlyph(face, FT_Vector{gx, baseline});
        if (bitmap) {
          target.PutBitmap(bitmap->bitmap, bitmap->left, H - 1 - bitmap->top);
          FT_Done_Glyph(reinterpret_cast<FT_Glyph>(bitmap));
        }
      }
    }
    if (underline && thickness > 0) {
      const int32_t next = glyph_x(pen);
      for (int32_t r = underline_top >> 6; r < (underline_top + thickness) >> 6; ++r) {
        // The underline runs from this character's x to the next pen position, so spaces are
        // underlined too; the image's last column is left out.
        for (int32_t c = std::max(0, gx >> 6); c < std::min(W - 1, next >> 6); ++c) target.Put(c, r, 255, false);
      }
    }
  }
  // Nothing returns between the lock and this line; a glyph that fails is skipped with continue,
  // so the image does not stay locked.
  image->UnlockAll();
  return kResultSuccess;
}

void CTextRenderer::DrawWrapped(FT_Face face, const char16_t* text, int32_t length, CImageBase* image,
                                int32_t target_width) {
  const int32_t W = image->GetWidth();
  const float H = static_cast<float>(image->GetHeight());
  const float step = line_height_ * line_spacing;
  float y = offset_y;
  int32_t cursor = 0;
  while (cursor < length) {
    if (!IsLineEnd(text[cursor])) {
      const int32_t n = FindLineBreak(text + cursor, length - cursor, W);
      // A row that can take no character ends the drawing, as the loop would otherwise never
      // advance.
      if (n == 0) return;
      // Rows wholly above the image are not drawn, but they are still broken and counted so that
      // later rows land in the right place.
      if (y + step >= 0) {
        const float width = static_cast<float>(MeasureWidth(face, text + cursor, n, 0));
        float j = 0.0f;
        if (justification == kRight) j = static_cast<float>(W) - width;
        if (justification == kCentre) j = (static_cast<float>(W) - width) * 0.5f;
        RenderGlyphs(face, text + cursor, n, image, offset_x + j, y, n, 0, target_width);
      }
      cursor += n;
    }
    y += step;
    if (y > H) return;
    // One line end is used up per row, so two in succession leave an empty row between them.
    if (cursor < length && IsLineEnd(text[cursor])) ++cursor;
  }
}

gResult CTextRenderer::DrawText(const gCString& text, CImageBase* image) {
  FT_Face face = nullptr;
  const gResult result = ResolveFont(face);
  if (result != kResultSuccess) return result;
  const int32_t length = Length(text);
  if (!image || length == 0) return kResultSuccess;
  // Full justification stretches the line to the image's width from its left edge.
  const int32_t W = image->GetWidth();
  if (multi_line) {
    DrawWrapped(face, text.GetText(), length, image, W);
    return kResultSuccess;
  }
  const float width = static_cast<float>(MeasureWidth(face, text.GetText(), length, 0));
  float j = 0.0f;
  if (justification == kRight) j = static_cast<float>(W) - width;
  if (justification == kCentre) j = (static_cast<float>(W) - width) * 0.5f;
  // Count 0 draws the whole text, and blend 0 writes colour and alpha for an image that is laid
  // over something later.
  return RenderGlyphs(face, text.GetText(), length, image, offset_x + j, offset_y, 0, 0, W);
}

gResult CTextRenderer::DrawTextAt(const gCString& text, CImageBase* image, float x, float y, int32_t target_width) {
  FT_Face face = nullptr;
  const gResult result = ResolveFont(face);
  if (result != kResultSuccess) return result;
  const int32_t length = Length(text);
  // Placing text at a point works for a single line only; with multi_line set nothing is drawn and
  // the result is success.
  if (multi_line || length == 0 || !image) return kResultSuccess;
  const int32_t width = MeasureWidth(face, text.GetText(), length, 0);
  // x is the text's left edge, right edge or middle, depending on the justification; full
  // justification counts as centred here. A width of 41 is moved left by 20.
  float at = offset_x + x;
  if (justification == kRight) at -= static_cast<float>(width);
  if (justification == kCentre || justification == kFull) at -= static_cast<float>(width / 2);
  // Blend 1 mixes the text into the picture already in the image.
  return RenderGlyphs(face, text.GetText(), length, image, at, offset_y + y, 0, 1, target_width);
}

gResult CTextRenderer::RenderToImage(const gCString& text, CImageBase* image, int32_t fit) {
  FT_Face face = nullptr;
  gResult result = ResolveFont(face);
  if (result != kResultSuccess) return result;
  if (!image) return kResultSuccess;
  const char16_t* chars = text.GetText();
  const int32_t length = Length(text);
  if (length == 0) {
    // Empty text wipes the image but keeps its size, even when fit is set.
    image->Clear();
    return kResultSuccess;
  }
  // The LF-separated lines, trimmed; for the single-line layout.
  struct CLine {
    int32_t start;
    int32_t count;
  };
  CArrayT<CLine> lines;
  if (!multi_line) {
    int32_t start = 0;
    while (start <= length) {
      int32_t end = start;
      while (end < length && chars[end] != 10) ++end;
      int32_t a = start;
      int32_t b = end;
      while (a < b && IsTrimmed(chars[a])) ++a;
      while (b > a && IsTrimmed(chars[b - 1])) --b;
      // An empty line in the middle is kept with count 0 so that it still takes up a row; those at
      // the end are dropped next.
      if (lines.Append(CLine{a, b - a}) != kResultSuccess) return kResultOutOfMemory;
      start = end + 1;
    }
    while (lines.GetCount() > 0 && lines[lines.GetCount() - 1].count == 0) lines.RemoveAt(lines.GetCount() - 1);
  }
  if (fit) {
    if (multi_line) {
      // For wrapped text the image's present width is the wrap width, and only the height is
      // fitted.
      result = image->SetSize(image->GetWidth(), GetTextHeightRaw(face, chars, length, image->GetWidth()));
    } else {
      int32_t widest = 0;
      for (int32_t i = 0; i < lines.GetCount(); ++i) {
        widest = std::max(widest, MeasureWidth(face, chars + lines[i].start, lines[i].count, 0));
      }
      // Two lines of height 19 give 20.5 * 2 = 41 rows. Text made up of blanks alone has no lines
      // left and asks for 0 by 0.
      result = image->SetSize(widest, RoundToInt((line_height_ + 1.5) * lines.GetCount()));
    }
    if (result != kResultSuccess) return result;
  } else {
    image->Clear();
  }
  const int32_t W = image->GetWidth();
  if (multi_line) {
    DrawWrapped(face, chars, length, image, W);
    return kResultSuccess;
  }
  const float H = static_cast<float>(image->GetHeight());
  const float step = line_height_ * line_spacing;
  float y = offset_y;
  for (int32_t i = 0; i < lines.GetCount(); ++i) {
    const CLine& line = lines[i];
    if (line.count > 0 && y + step >= 0) {
      const float width = static_cast<float>(MeasureWidth(face, chars + line.start, line.count, 0));
      float j = 0.0f;
      if (justification == kRight) j = static_cast<float>(W) - width;
      if (justification == kCentre) j = (static_cast<float>(W) - width) * 0.5f;
      result = RenderGlyphs(face, chars + line.start, line.count, image, offset_x + j, y, line.count, 0, W);
      if (result != kResultSuccess) return result;
    }
    y += step;
    // Once the next row would start below the image, the remaining lines cannot show and are not
    // measured.
    if (y > H) break;
  }
  return kResultSuccess;
}
