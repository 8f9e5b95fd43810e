/*
 * Exercises the text renderer from measuring to drawing: widths, line breaks, heights, glyph
 * caching, placement and font lookup. SetUp resolves a face at 12 pixels, which the measuring
 * helpers pass in by hand, while the drawing calls take just the text and go by the renderer's
 * public fields. A test that changes a field therefore affects the calls after it. Expected values
 * are mostly built from other measurements in the same face, and drawn images are judged by their
 * pixels or by the columns that hold ink.
 */
#include "widgets/text_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/files/file.h"
#include "foundation/resources/resource_index.h"
#include "imaging/image.h"
#include "support/fake_application.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"
#include "widgets/text_fixture.h"

namespace {

using lmtest::Wide;

// The renderers draw with the test resources' "Helvetica" (DejaVu Sans).
class TextRendererTest : public lmtest::TextFixture<CFakeApplication> {
 protected:
  void SetUp() override {
    TextFixture::SetUp();
    // A failed ASSERT in the base SetUp leaves that function but not this one. Without the check,
    // ResolveFont would run with the font engine or the resource source not set up.
    if (HasFatalFailure()) return;
    renderer_.pixel_size = 12;
    ASSERT_EQ(renderer_.ResolveFont(face_), kResultSuccess);
  }
  int32_t Width(const std::u16string& text) {
    return renderer_.MeasureWidth(face_, text.data(), static_cast<int32_t>(text.size()), 0);
  }
  int32_t Break(const std::u16string& text, int32_t width) {
    return renderer_.FindLineBreak(text.data(), static_cast<int32_t>(text.size()), width);
  }
  static std::vector<uint32_t> Pixels(CImageBase& image) {
    uint8_t* first = nullptr;
    std::vector<uint32_t> out;
    if (image.LockAll(&first) != kResultSuccess) return out;
    const auto* pixels = reinterpret_cast<const uint32_t*>(first);
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
      // Rows are stepped by the stride but copied by the width, so the result has no padding and
      // InkColumns can index it with y * width + x.
      for (int32_t x = 0; x < image.GetWidth(); ++x) out.push_back(pixels[y * image.GetPixelStride() + x]);
    }
    image.UnlockAll();
    return out;
  }
  // The leftmost and rightmost columns with ink, or -1.
  static std::pair<int32_t, int32_t> InkColumns(CImageBase& image) {
    const std::vector<uint32_t> pixels = Pixels(image);
    int32_t left = -1;
    int32_t right = -1;
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      for (int32_t y = 0; y < image.GetHeight(); ++y) {
        // The top byte alone decides what is ink: 0x01000000 counts, 0x00FFFFFF does not. As x
        // rises, the first hit fixes `left` and the latest one overwrites `right`.
        if (pixels[static_cast<size_t>(y * image.GetWidth() + x)] >> 24) {
          if (left < 0) left = x;
          right = x;
        }
      }
    }
    return {left, right};
  }

  CTextRenderer renderer_;
  FT_Face face_ = nullptr;
};

TEST_F(TextRendererTest, WidthsTrimAndTakeTheWidestPiece) {
  EXPECT_EQ(Width(u""), 0);
  const int32_t word = Width(u"word");
  EXPECT_GT(word, 10);
  EXPECT_EQ(Width(u"  word  "), word);
  // The carriage return splits the text, and the wider of the two pieces gives the width.
  EXPECT_EQ(Width(u"ab\rlonger"), Width(u"longer"));
  // With 4 as the last argument, the eight characters measure no wider than a single "word"; Width
  // passes 0 there.
  EXPECT_EQ(renderer_.MeasureWidth(face_, u"wordword", 8, 4), word);
  EXPECT_EQ(renderer_.GetTextWidth(Wide(u"word")), word);

  CArrayT<int32_t> positions;
  ASSERT_EQ(renderer_.MeasureBounds(Wide(u"word"), positions, 0), kResultSuccess);
  // Four characters give five positions: one before each character and one after the last, which
  // equals the full width.
  ASSERT_EQ(positions.GetCount(), 5);  // sized by the renderer
  EXPECT_EQ(positions[0], 0);
  for (int32_t k = 1; k < 5; ++k) EXPECT_GT(positions[k], positions[k - 1]);
  EXPECT_EQ(positions[4], word);
}

TEST_F(TextRendererTest, LinesBreakAfterTheLastBreakCharacterThatFits) {
  const int32_t hello = Width(u"hello ");
  // "hello wo" would fit, but the break goes back to just after the space, and the 6 includes that
  // space.
  EXPECT_EQ(Break(u"hello world", hello + Width(u"wo")), 6);
  // There is no break character in "hel", so the word itself is cut. If "hel" is 20 wide, a limit
  // of 23 puts the bound at 21 and takes three characters; a limit of 22 puts it at 20, right on
  // the edge, and takes two.
  EXPECT_EQ(Break(u"hello world", Width(u"hel") + 3), 3);
  EXPECT_EQ(Break(u"hello world", Width(u"hel") + 2), 2);  // an edge on w - 2 no longer fits
  // Zero means that not even one character fits, so a caller looping over lines has to stop there
  // or it would not advance.
  EXPECT_EQ(Break(u"hello world", 1), 0);
  EXPECT_EQ(Break(u"hello world", 1000), 11);
  // A line end stops the line before it: 5 is the index of the carriage return, which is not
  // counted.
  EXPECT_EQ(Break(u"hello\rworld", 1000), 5);
  // Break characters other than the space end a line after them too.
  EXPECT_EQ(Break(u"one-two", Width(u"one-t") + 2), 4);
  // Past one chunk of 64 characters the widths keep adding up.
  std::u16string long_text;
  for (int i = 0; i < 60; ++i) long_text += u"ab ";
  const int32_t n = Break(long_text, 600);
  EXPECT_GT(n, 64);
  // The text repeats every three characters with the space last, so a multiple of 3 means the line
  // ends just after a space.
  EXPECT_EQ(n % 3, 0);
  EXPECT_LE(Width(long_text.substr(0, static_cast<size_t>(n))), 600);
}

TEST_F(TextRendererTest, LineCountsFollowLineEndsAndWrapping) {
  const float line = renderer_.GetLineHeight();
  EXPECT_GT(line, 12.0f);
  const std::u16string text = u"abc\r\nabc";
  const int32_t length = static_cast<int32_t>(text.size());
  // A single-line renderer ignores the line ends. With a line height of 14 this is 14.5, which
  // lround takes to 15.
  EXPECT_EQ(renderer_.GetTextHeightRaw(face_, text.data(), length, 1000), static_cast<int32_t>(std::lround(line + 0.5)));
  renderer_.multi_line = 1;
  // The "\r" and the "\n" each end a line here, so the pair leaves an empty line between the two
  // words and three are counted. With a line height of 14 that is 42 + 1.5, rounded to 44.
  EXPECT_EQ(renderer_.GetTextHeightRaw(face_, text.data(), length, 1000),
            static_cast<int32_t>(std::lround(line * 3 + 1.5)));
  const std::u16string words = u"hello world";
  EXPECT_EQ(renderer_.GetTextHeightRaw(face_, words.data(), 11, Width(u"hello wo")),
            static_cast<int32_t>(std::lround(line * 2 + 1.5)));
  // Too narrow for one character: counting stops.
  EXPECT_EQ(renderer_.GetTextHeightRaw(face_, words.data(), 11, 1), static_cast<int32_t>(std::lround(line + 1.5)));
}

TEST_F(TextRendererTest, CachedAndUncachedGlyphsDrawTheSamePixels) {
  for (const char16_t* text : {u"Caf\u00e9 na\u00efve \u00e0 l'\u00e9t\u00e9", u"Underlined text"}) {
    SCOPED_TRACE(Wide(text).GetAscii());
    // Underlining is switched on for the second text alone, picked out by its first letter.
    renderer_.underline = text[0] == u'U';
    CImage cached(120, 20);
    CImage uncached(120, 20);
    CImage warm(120, 20);
    renderer_.glyph_cache = 1;
    // Flushing makes the first draw start without cached glyphs for this face, so it fills the
    // cache and the second draw, `warm`, takes its glyphs from there.
    CGlyphCache::Flush(face_);
    ASSERT_EQ(renderer_.DrawText(Wide(text), &cached), kResultSuccess);
    ASSERT_EQ(renderer_.DrawText(Wide(text), &warm), kResultSuccess);
    renderer_.glyph_cache = 0;
    ASSERT_EQ(renderer_.DrawText(Wide(text), &uncached), kResultSuccess);
    EXPECT_EQ(Pixels(cached), Pixels(uncached));
    EXPECT_EQ(Pixels(warm), Pixels(uncached));
    // Three blank images would compare equal too, so some ink is required as well.
    EXPECT_GE(InkColumns(cached).first, 0);
  }
  // Codes past the cache are drawn on the uncached path.
  renderer_.glyph_cache = 1;
  CImage greek(120, 20);
  ASSERT_EQ(renderer_.DrawText(Wide(u"\u03b1\u03b2\u03b3"), &greek), kResultSuccess);
  EXPECT_GE(InkColumns(greek).first, 0);
}

TEST_F(TextRendererTest, PlacementJustificationAndFitting) {
  CImage image(200, 20);
  renderer_.justification = CTextRenderer::kRight;
  ASSERT_EQ(renderer_.DrawText(Wide(u"ab"), &image), kResultSuccess);
  const auto right = InkColumns(image);
  EXPECT_GT(right.first, 170);
  EXPECT_GE(right.second, 195);

  // Full justification stretches the spaces to the image's width.
  CImage full(200, 20);
  renderer_.justification = CTextRenderer::kFull;
  ASSERT_EQ(renderer_.DrawText(Wide(u"a b c"), &full), kResultSuccess);
  const auto stretched = InkColumns(full);
  // Left to itself the short text would end far from the right edge; ink near both edges shows
  // that its two spaces took up the slack.
  EXPECT_LT(stretched.first, 3);
  EXPECT_GT(stretched.second, 185);

  // Multi-line renderers draw no single lines at a point.
  CImage at(200, 20);
  renderer_.justification = CTextRenderer::kLeft;
  renderer_.multi_line = 1;
  ASSERT_EQ(renderer_.DrawTextAt(Wide(u"ab"), &at, 10, 0, 0), kResultSuccess);
  // The call reports success but leaves the image blank. The check has to come before the next
  // draw, which uses the same image.
  EXPECT_EQ(InkColumns(at).first, -1);
  renderer_.multi_line = 0;
  ASSERT_EQ(renderer_.DrawTextAt(Wide(u"ab"), &at, 10, 0, 0), kResultSuccess);
  EXPECT_GE(InkColumns(at).first, 10);

  // Fitting a single-line text: two lines once the trailing empty ones are dropped.
  CImage8 mask(4, 4);
  // With 1 as the last argument the renderer resizes the 4 by 4 mask to the text.
  ASSERT_EQ(renderer_.RenderToImage(Wide(u"one\ntwo\n\n"), &mask, 1), kResultSuccess);
  EXPECT_EQ(mask.GetWidth(), std::max(Width(u"one"), Width(u"two")));
  // The 1.5 is added per line here, while GetTextHeightRaw adds it once. For two lines of 14 this
  // gives 31, against 29.5 before rounding there.
  EXPECT_EQ(mask.GetHeight(), static_cast<int32_t>(std::lround((renderer_.GetLineHeight() + 1.5) * 2)));
  renderer_.multi_line = 1;
  CImage8 wrapped(60, 4);
  ASSERT_EQ(renderer_.RenderToImage(Wide(u"hello world again"), &wrapped, 1), kResultSuccess);
  // A multi-line renderer wraps within the width the mask came with, so fitting changes the height
  // alone.
  EXPECT_EQ(wrapped.GetWidth(), 60);
  EXPECT_GT(wrapped.GetHeight(), 2 * static_cast<int32_t>(renderer_.GetLineHeight()));
}

TEST_F(TextRendererTest, StylesFallBackToThePlainFace) {
  renderer_.bold = 1;
  renderer_.italic = 1;
  FT_Face face = nullptr;
  ASSERT_EQ(renderer_.ResolveFont(face), kResultSuccess);
  EXPECT_EQ(face, face_);  // the test resources hold no styled faces
  CTextRenderer missing;
  missing.SetFontName(Wide(u"Nowhere"));
  EXPECT_EQ(missing.ResolveFont(face), kResultPreference);
  // GetTextWidth has no result code to return, so an unresolved font shows up as a width of 0;
  // DrawText passes the error on.
  EXPECT_EQ(missing.GetTextWidth(Wide(u"ab")), 0);
  CImage image(10, 10);
  EXPECT_EQ(missing.DrawText(Wide(u"ab"), &image), kResultPreference);
}

}  // namespace
