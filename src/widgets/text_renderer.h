#pragma once
// CTextRenderer: one text style (face name, size, style flags, colour, justification, offset)
// that measures texts, breaks them into lines that fit a width and draws them with FreeType into
// 8-bit masks or 32-bit images. It holds no text: every operation takes it. Geometry is in
// FreeType's 26.6 fixed point. The face comes from the font pool (FindFont) and is resized by
// every operation that resolves it, since faces are shared. User-interface thread only.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/wide_string.h"
#include "widgets/font_engine.h"

class CImageBase;

class CTextRenderer : public gCBaseObject {
 public:
  enum Justification : int32_t { kLeft = 0, kRight = 1, kCentre = 2, kFull = 3 };
  // Texts of these many characters at most are measured at once while breaking lines.
  static constexpr int32_t kBreakChunk = 64;

  CTextRenderer();
  ~CTextRenderer() override = default;
  CTextRenderer(const CTextRenderer&) = delete;
  CTextRenderer& operator=(const CTextRenderer&) = delete;

  // Draws the whole text into the image, first sized to the text when `fit` is set (else cleared).
  // An empty text clears the image. The resolve's or the resize's failure, kResultOutOfMemory when
  // the image cannot be written.
  virtual gResult RenderToImage(const gCString& text, CImageBase* image, int32_t fit);
  // Draws the text at the offset, wrapping at the image's width when multi-line.
  virtual gResult DrawText(const gCString& text, CImageBase* image);
  // One line with its anchor at (x, y), blended onto the image; nothing when multi-line.
  virtual gResult DrawTextAt(const gCString& text, CImageBase* image, float x, float y, int32_t target_width);
  // The pixel position after every character: `positions` is sized to length + 1 here.
  virtual gResult MeasureBounds(const gCString& text, CArrayT<int32_t>& positions, int32_t target_width);
  // Pixels; 0 when the font cannot be resolved.
  virtual int32_t GetTextWidth(const gCString& text);
  virtual int32_t GetTextHeight(const gCString& text, int32_t wrap_width);
  // Characters of the first line of `text` (length characters) within `max_width` pixels,
  // including the break character; 0 when not even the first character fits.
  virtual int32_t FindLineBreak(const char16_t* text, int32_t length, int32_t max_width);
  virtual int32_t GetTextHeightRaw(FT_Face face, const char16_t* text, int32_t length, int32_t wrap_width);
  // The widest CR-separated piece of the first `count` characters (0: all), trimmed.
  virtual int32_t MeasureWidth(FT_Face face, const char16_t* text, int32_t length, int32_t count);
  virtual gResult MeasureExtents(FT_Face face, const char16_t* text, int32_t length, CArrayT<int32_t>& positions,
                                 int32_t target_width);
  // Draws up to `count` characters (0: all) with the top of the line at row y; `blend` blends
  // 32-bit pixels instead of replacing them.
  virtual gResult RenderGlyphs(FT_Face face, const char16_t* text, int32_t length, CImageBase* image, float x,
                               float y, int32_t count, int32_t blend, int32_t target_width);
  virtual gResult ResolveFont(FT_Face& face);

  void SetFontName(const gCString& name);
  // The style of another renderer; line spacing, line height and the light-text flag stay.
  void CopyFrom(const CTextRenderer& other);

  const gCString& GetFontName() const { return face_name_; }
  gCFont* GetFont() const { return font_; }
  float GetLineHeight() const { return line_height_; }

  int32_t pixel_size = 0;
  float point_size = 16.0f;
  float horizontal_scale = 1.0f;
  float advance_factor = 1.0f;
  float line_spacing = 1.0f;
  int32_t bold = 0;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t multi_line = 0;
  uint32_t colour = 0xFF000000u;
  int32_t justification = kLeft;
  int32_t light_text = 0;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  // 0 draws every glyph without the face's glyph cache (to compare and measure the two paths).
  int32_t glyph_cache = 1;

 private:
  // The advance of one character in 26.6 (glyph 0's for a character without a glyph); false when
  // its glyph does not load.
  bool Advance(FT_Face face, CGlyphCache* cache, char16_t code, int32_t& advance);
  // Draws the lines of `text` wrapped at the image's width, from offset y down.
  void DrawWrapped(FT_Face face, const char16_t* text, int32_t length, CImageBase* image, int32_t target_width);
  float JustifyOffset(FT_Face face, const char16_t* text, int32_t length, int32_t image_width);

  gCString face_name_;
  gCFont* font_ = nullptr;
  float line_height_ = 0.0f;
};
