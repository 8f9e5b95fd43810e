/*
 * Checks how fonts are found, loaded, pooled and sized. FindFont looks in the application's font
 * pool, then in the resource records, then asks the system font locator, and a font found by any
 * route stays pooled under the requested name. The tests tell the routes apart by the locator's
 * lookup count and the pool's size. Damaged records are made by wrapping real font bytes in wrong
 * counts, and the last tests use the built system file and the scripted locator on its own.
 */
#include "widgets/font_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_index.h"
#include "host/font_locator.h"
#include "platform/app_base.h"
#include "support/fake_application.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"
#include "widgets/text_fixture.h"

namespace {

using lmtest::Bytes;

std::string PackedFonts() { return std::string(LM_TEST_RESOURCES) + "/fonts.vrf"; }

// The font file inside the packed test resources: its last record is the font, whose payload
// runs to the end of the file after its byte count (the last count that does; the record's
// length comes earlier and runs there too).
Bytes EmbeddedFontBytes() {
  const Bytes file = lmtest::ReadBytes(PackedFonts());
  size_t start = 0;
  // Tries each offset as a little-endian count that reaches the end of the file, and does not stop
  // at a match. In a 100-byte file, a length of 76 at offset 20 and a count of 60 at offset 36
  // both fit; the later one wins and the font starts at 40.
  for (size_t at = 0; at + 4 <= file.size(); ++at) {
    uint32_t n = 0;
    // The offset may not be aligned for a 32-bit read, so the bytes are copied.
    std::memcpy(&n, file.data() + at, 4);
    // A zero count in the last four bytes would also reach the end, so it is ruled out.
    if (n > 0 && at + 4 + n == file.size()) start = at + 4;
  }
  // A payload starts at offset 4 or later, so 0 can stand for nothing found.
  return start ? Bytes(file.begin() + static_cast<long>(start), file.end()) : Bytes{};
}

bool SawMessage(host::HeadlessBackend& headless, const std::u16string& text) {
  for (const host::RecordedMessageBox& box : headless.message_boxes()) {
    // A box holds more than the message itself, so the text is searched for instead of compared.
    if (box.text.find(text) != std::u16string::npos) return true;
  }
  return false;
}

class FontEngineTest : public lmtest::TextFixture<CFakeApplication> {
 protected:
  CResourcePool& pool() { return app_.GetResourcePool(CApplicationServices::kPoolFonts); }
  host::ScriptedFontLocator& locator() { return host::GetHeadlessFontLocator(); }
  // The embedded font written out as a system font file.
  std::string SystemFontFile() { return folder_.Write("sans.ttf", EmbeddedFontBytes()); }

  lmtest::TempFolder folder_;
};

TEST_F(FontEngineTest, FindsPooledThenRecordThenSystemFonts) {
  gCFont* helvetica = nullptr;
  ASSERT_EQ(FindFont(helvetica, gCString(u"Helvetica")), kResultSuccess);
  ASSERT_NE(helvetica, nullptr);
  ASSERT_NE(helvetica->GetFace(), nullptr);
  EXPECT_STREQ(helvetica->GetFace()->family_name, "DejaVu Sans");
  EXPECT_EQ(helvetica->GetId(), 1);
  EXPECT_EQ(helvetica->IsPooled(), 1);
  // No lookups shows that the font came from its record. The second search returns the same object
  // and leaves one pool entry, so nothing was loaded twice.
  EXPECT_EQ(locator().lookups(), 0);
  gCFont* again = nullptr;
  ASSERT_EQ(FindFont(again, gCString(u"Helvetica")), kResultSuccess);
  EXPECT_EQ(again, helvetica);
  EXPECT_EQ(pool().GetCount(), 1);

  // A name without a record comes from the locator, and then stays in the pool under that name.
  const std::string path = SystemFontFile();
  locator().Add("Courier", path);
  gCFont* courier = nullptr;
  ASSERT_EQ(FindFont(courier, gCString(u"Courier")), kResultSuccess);
  ASSERT_NE(courier, nullptr);
  // The system font file holds the same bytes as the packed font, yet a different name gets an
  // object of its own.
  EXPECT_NE(courier, helvetica);
  EXPECT_EQ(lmtest::Std(courier->GetName()), u"Courier");
  EXPECT_EQ(locator().lookups(), 1);

  // A name the locator lacks takes the fallback, registered under the name that was asked for.
  locator().SetFallback(path);
  gCFont* unknown = nullptr;
  ASSERT_EQ(FindFont(unknown, gCString(u"Nowhere Sans")), kResultSuccess);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(lmtest::Std(unknown->GetName()), u"Nowhere Sans");
  // The count is saved because a fallback search can cost more than one lookup. If it has not
  // moved after the second search, the pool answered.
  const int lookups = locator().lookups();
  gCFont* unknown_again = nullptr;
  ASSERT_EQ(FindFont(unknown_again, gCString(u"Nowhere Sans")), kResultSuccess);
  EXPECT_EQ(unknown_again, unknown);
  EXPECT_EQ(locator().lookups(), lookups);
  EXPECT_EQ(pool().GetCount(), 3);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(FontEngineTest, SystemFontsThatCannotBeFoundOrOpened) {
  // Starts as a non-null pointer that is no font, so the null check below proves that a failed
  // search clears the caller's pointer.
  gCFont* font = reinterpret_cast<gCFont*>(&app_);
  // With neither a record, a located file nor a fallback the result is kResultPreference. A
  // located file that is missing or unreadable as a font gives kResultCreateObject instead.
  EXPECT_EQ(FindFont(font, gCString(u"Nowhere Sans")), kResultPreference);
  EXPECT_EQ(font, nullptr);
  locator().Add("Broken", folder_.Write("broken.ttf", std::string("not a font")));
  EXPECT_EQ(FindFont(font, gCString(u"Broken")), kResultCreateObject);
  locator().Add("Gone", folder_.Path("gone.ttf"));
  EXPECT_EQ(FindFont(font, gCString(u"Gone")), kResultCreateObject);
  EXPECT_EQ(pool().GetCount(), 0);
  EXPECT_TRUE(headless().message_boxes().empty());

  DoneFontEngine();
  locator().SetFallback(SystemFontFile());
  // Once the engine is shut down, even a name with a record fails, and a valid fallback file does
  // not help.
  EXPECT_EQ(FindFont(font, gCString(u"Helvetica")), kResultCreateObject);
  EXPECT_EQ(OpenSystemFont(gCString(u"Helvetica"), 0), kResultCreateObject);
  EXPECT_EQ(pool().GetCount(), 0);
}

TEST_F(FontEngineTest, DamagedRecordsLeaveTheFontClosed) {
  const Bytes font = EmbeddedFontBytes();
  ASSERT_FALSE(font.empty());
  Bytes whole;
  lmtest::AppendInt32(whole, static_cast<uint32_t>(font.size()));
  whole.insert(whole.end(), font.begin(), font.end());
  Bytes longer;  // a count past the bytes that follow
  // One byte more than is present: the read comes up short and the load must fail rather than keep
  // a partial font.
  lmtest::AppendInt32(longer, static_cast<uint32_t>(font.size() + 1));
  longer.insert(longer.end(), font.begin(), font.end());
  Bytes huge;  // a count no file holds: refused before anything is allocated
  lmtest::AppendInt32(huge, 0x7FFFFFF0u);
  Bytes negative;
  // Read as a signed number this count is -1.
  lmtest::AppendInt32(negative, 0xFFFFFFFFu);
  Bytes garbage;
  // Count and bytes agree here, so reading succeeds and the failure comes later, when the face is
  // opened. That gives it a different result and message.
  lmtest::AppendInt32(garbage, 8);
  garbage.insert(garbage.end(), 8, 0x55);
  Bytes cut = {1, 0};  // the count itself is cut off

  struct Case {
    const char16_t* name;
    const Bytes* payload;
    gResult result;
    const char16_t* message;  // null: none
  } const kCases[] = {
      {u"Whole", &whole, kResultSuccess, nullptr},
      {u"Garbage", &garbage, kResultCreateObject, u"Font failed to create from loaded resources."},
      {u"Huge", &huge, kResultResourceRead, u"Font failed to load from resources."},
      {u"Negative", &negative, kResultResourceRead, u"Font failed to load from resources."},
      {u"Longer", &longer, kResultResourceRead, u"Font failed to load from resources."},
      {u"Cut", &cut, kResultReadWrite, u"Font load size failed."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(lmtest::Wide(c.name).GetAscii());
    // Each record last in its file, so that a count past its end finds nothing more to read.
    Bytes bytes;
    lmtest::AppendResourceRecord(bytes, gCFont::kTypeTag, 7, c.name, *c.payload);
    gCMemFile memory;
    ASSERT_EQ(memory.WriteData(bytes.data(), static_cast<int64_t>(bytes.size())), kResultSuccess);
    memory.Rewind();
    headless().Clear();
    gCFont loaded;
    EXPECT_EQ(loaded.LoadFromResName(lmtest::Wide(c.name), &memory, nullptr), c.result);
    // A face exists exactly when the load succeeded; a failed load leaves none behind.
    EXPECT_EQ(loaded.GetFace() != nullptr, c.result == kResultSuccess);
    if (c.message) {
      EXPECT_TRUE(SawMessage(headless(), c.message));
    } else {
      EXPECT_TRUE(headless().message_boxes().empty());
    }
    // The first load moved the stream, so it goes back to the start before the record is sought by
    // id.
    memory.Rewind();
    if (c.result == kResultSuccess) {
      EXPECT_EQ(loaded.LoadFromResId(7, &memory, nullptr), kResultSuccess);
    }
  }

  gCFont font_object;
  headless().Clear();
  // Without a stream the system resource source is searched. A name that is not there gives a
  // result but no message, since FindFont treats a missing record as a reason to go on to the
  // locator.
  EXPECT_EQ(font_object.LoadFromResName(gCString(u"Missing"), nullptr, nullptr), kResultResourceNotFound);
  EXPECT_TRUE(headless().message_boxes().empty());
  // With the system source removed, a null stream leaves nowhere to read from, so the result
  // changes from not found to bad parameter. This has to follow the check above, which needs the
  // source.
  SetSystemResourceSource({});
  EXPECT_EQ(font_object.LoadFromResId(1, nullptr, nullptr), kResultBadParameter);
  EXPECT_EQ(LoadFontByName(gCString(u"Helvetica")), kResultBadParameter);
  EXPECT_EQ(pool().GetCount(), 0);
}

TEST_F(FontEngineTest, ProviderFontsLoadByIdIntoThePool) {
  EXPECT_EQ(LoadFontResource(1, &file_, &index_), kResultSuccess);
  ASSERT_EQ(pool().GetCount(), 1);
  // The request was by id, so the pool name comes from the record.
  EXPECT_EQ(lmtest::Std(pool().GetAt(0)->GetName()), u"Helvetica");
  // An id that is not in the file adds nothing to the pool.
  EXPECT_EQ(LoadFontResource(4050, &file_, &index_), kResultResourceNotFound);
  EXPECT_EQ(pool().GetCount(), 1);
}

// A resource file of its own with the start-up font: the record frame, id 4050, the name, the
// font's byte count and bytes.
TEST_F(FontEngineTest, TheStartupFontComesFromItsFileWhenThereIsOne) {
  const Bytes font = EmbeddedFontBytes();
  ASSERT_FALSE(font.empty());
  Bytes body;
  lmtest::AppendInt32(body, static_cast<uint32_t>(kStartupFontId));
  lmtest::AppendUnits(body, u"Provider Sans\r\n");
  lmtest::AppendInt32(body, static_cast<uint32_t>(font.size()));
  body.insert(body.end(), font.begin(), font.end());
  Bytes record;
  lmtest::AppendInt32(record, static_cast<uint32_t>(gCFont::kTypeTag));
  // The frame states the body's length, so the body is finished before the frame is written.
  lmtest::AppendInt32(record, static_cast<uint32_t>(body.size()));
  record.insert(record.end(), body.begin(), body.end());
  auto reference = [](const std::string& path) {
    gCString text;
    text.SetAscii(path.c_str());
    return gCFRef(text);
  };
  const gCFRef there = reference(folder_.Write("provider.vrf", record));
  const gCFRef absent = reference(folder_.Path("absent.vrf"));
  // The file is optional: if it is absent, start-up goes on without the font and the pool stays
  // empty.
  EXPECT_EQ(LoadStartupFont(absent), kResultSuccess);
  EXPECT_EQ(pool().GetCount(), 0);
  ASSERT_EQ(LoadStartupFont(there), kResultSuccess);
  ASSERT_EQ(pool().GetCount(), 1);
  EXPECT_EQ(lmtest::Std(pool().GetAt(0)->GetName()), u"Provider Sans");
  EXPECT_EQ(pool().GetAt(0)->GetId(), kStartupFontId);
  // A file without the font is an error the start-up reports.
  const gCFRef other = reference(PackedFonts());
  EXPECT_EQ(LoadStartupFont(other), kResultResourceNotFound);
  EXPECT_EQ(pool().GetCount(), 1);
}

TEST_F(FontEngineTest, SizesChangeTheFaceOnlyWhenTheyChange) {
  gCFont none;
  // Without a face there is nothing to size, and both setters say so.
  EXPECT_EQ(none.SetPixelSize(12, 1.0f), kResultCreateObject);
  EXPECT_EQ(none.SetCharSize(12.0f, 1.0f), kResultCreateObject);

  gCFont* font = nullptr;
  ASSERT_EQ(FindFont(font, gCString(u"Helvetica")), kResultSuccess);
  FT_Face face = font->GetFace();
  ASSERT_EQ(font->SetPixelSize(12, 1.5f), kResultSuccess);
  // The scale widens the horizontal size only: 12 × 1.5 = 18 across and 12 down.
  EXPECT_EQ(face->size->metrics.x_ppem, 18);
  EXPECT_EQ(face->size->metrics.y_ppem, 12);
  EXPECT_EQ(font->GetPixelSize(), 12);
  // Pixel and point sizes exclude each other; the one not in use reads -1.
  EXPECT_EQ(font->GetPointSize(), -1.0f);
  EXPECT_EQ(font->GetResizeCount(), 1);

  // The cache belongs to one size: an unchanged size keeps it, a change flushes it.
  ASSERT_NE(CGlyphCache::Attach(face), nullptr);
  EXPECT_EQ(font->SetPixelSize(12, 1.5f), kResultSuccess);
  EXPECT_EQ(font->GetResizeCount(), 1);
  EXPECT_NE(CGlyphCache::Of(face), nullptr);

  EXPECT_EQ(font->SetCharSize(12.0f, 1.5f), kResultSuccess);  // a point size always resizes
  EXPECT_EQ(font->GetResizeCount(), 2);
  EXPECT_EQ(CGlyphCache::Of(face), nullptr);
  EXPECT_EQ(font->GetPixelSize(), -1);
  EXPECT_EQ(font->GetPointSize(), 12.0f);
  EXPECT_EQ(face->size->metrics.x_ppem, 18);
  EXPECT_EQ(font->SetCharSize(12.0f, 1.5f), kResultSuccess);
  // The same point size and scale count as no change. A new scale alone does count, as the next
  // call shows.
  EXPECT_EQ(font->GetResizeCount(), 2);
  EXPECT_EQ(font->SetCharSize(12.0f, 1.0f), kResultSuccess);
  EXPECT_EQ(font->GetResizeCount(), 3);
  EXPECT_EQ(face->size->metrics.x_ppem, 12);

  // The odd starting value shows that a failed lookup leaves the caller's variable as it was and
  // stores no pair.
  int32_t kerning = 77;
  EXPECT_EQ(font->LookupKerning(face, 'A', 'V', kerning), kResultGenericFailure);
  EXPECT_EQ(kerning, 77);
  EXPECT_EQ(font->GetKerningCount(), 0);

  // Closing drops the face with its cache and resets the sizes.
  ASSERT_NE(CGlyphCache::Attach(face), nullptr);
  font->Close();
  EXPECT_EQ(font->GetFace(), nullptr);
  EXPECT_EQ(font->GetPixelSize(), -1);
  EXPECT_EQ(font->GetPointSize(), -1.0f);
  EXPECT_EQ(font->GetHorizontalScale(), 1.0f);
}

// The interface faces come from the build's system.vrf, which embeds them from the font packages.
class SystemFontsTest : public lmtest::HeadlessTest {
 protected:
  CAppBase app_;
};

TEST_F(SystemFontsTest, EveryInterfaceFaceResolvesFromTheSystemFile) {
  // Init has to come first, as it makes the system file's fonts available to FindFont.
  ASSERT_EQ(app_.Init(), kResultSuccess);
  struct Case {
    const char16_t* name;
    const char* family;
    const char* style;
  } const kCases[] = {
      {u"Helvetica", "DejaVu Sans", "Book"},
      {u"Helvetica Bold", "DejaVu Sans", "Bold"},
      {u"Helvetica Italic", "DejaVu Sans", "Oblique"},
      {u"Helvetica Bold Italic", "DejaVu Sans", "Bold Oblique"},
      {u"LM2_Kabel", "Comfortaa", "Regular"},
      {u"LM2_Kabel Bold", "Comfortaa", "Bold"},
  };
  // The requested names differ from the families stored in the faces, so each face's own family
  // and style are compared. This also catches a bold or italic record holding the wrong face.
  for (const Case& c : kCases) {
    SCOPED_TRACE(lmtest::Wide(c.name).GetAscii());
    gCFont* font = nullptr;
    ASSERT_EQ(FindFont(font, lmtest::Wide(c.name)), kResultSuccess);
    ASSERT_NE(font->GetFace(), nullptr);
    EXPECT_STREQ(font->GetFace()->family_name, c.family);
    EXPECT_STREQ(font->GetFace()->style_name, c.style);
    EXPECT_EQ(font->SetPixelSize(12, 1.0f), kResultSuccess);
  }
  // No lookup was made, so none of these faces was taken from the machine's own fonts.
  EXPECT_EQ(host::GetHeadlessFontLocator().lookups(), 0);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST(ScriptedFontLocatorTest, AnswersExactNamesAndTheFallback) {
  host::ScriptedFontLocator locator;
  std::string path = "untouched";
  EXPECT_FALSE(locator.Locate("Helvetica", path));
  EXPECT_FALSE(locator.LocateFallback(path));
  // A miss leaves the caller's path untouched.
  EXPECT_EQ(path, "untouched");
  locator.Add("Helvetica", "/fonts/h.ttf");
  locator.SetFallback("/fonts/f.ttf");
  // Names match by exact case.
  EXPECT_FALSE(locator.Locate("helvetica", path));
  EXPECT_TRUE(locator.Locate("Helvetica", path));
  EXPECT_EQ(path, "/fonts/h.ttf");
  EXPECT_TRUE(locator.LocateFallback(path));
  EXPECT_EQ(path, "/fonts/f.ttf");
  // Misses and fallback requests count as well: two calls before the fonts were added and three
  // after.
  EXPECT_EQ(locator.lookups(), 5);
  locator.Reset();
  EXPECT_FALSE(locator.Locate("Helvetica", path));
  // Reset drops the names and the counter together, so this miss is counted as the first lookup.
  EXPECT_EQ(locator.lookups(), 1);
}

}  // namespace
