/*
 * Opens FreeType faces from resource records or system font files, sizes them and shares them by
 * name through the font pool. FindFont tries the pool, then the application's resources, then the
 * system; the loaders return only a result, so it looks in the pool again for the font they added.
 * A face opened from a resource reads from its font's own byte buffer, and Close releases the two
 * together. A change of size flushes the glyph cache hung on the face, so callers set the size
 * before fetching glyphs and keep no entry across a resize.
 */
#include "widgets/font_engine.h"

#include <cmath>
#include <new>
#include <string>

#include "foundation/alloc_hooks.h"
#include "foundation/application_services.h"
#include "foundation/error_report.h"
#include "foundation/files/file.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/font_locator.h"
#include "imaging/image.h"

// ---- The glyph cache.

CGlyphCache::~CGlyphCache() {
  for (CGlyphCacheEntry& entry : entries_) delete entry.glyph;
}

CGlyphCache* CGlyphCache::Of(FT_Face face) {
  return face ? static_cast<CGlyphCache*>(face->generic.data) : nullptr;
}

CGlyphCache* CGlyphCache::Attach(FT_Face face) {
  if (!face) return nullptr;
  if (!face->generic.data) {
    face->generic.data = new (std::nothrow) CGlyphCache;
    // With no finalizer FreeType leaves the cache alone when it destroys the face, so Flush has to
    // run before FT_Done_Face or the glyphs leak.
    face->generic.finalizer = nullptr;
  }
  return Of(face);
}

void CGlyphCache::Flush(FT_Face face) {
  if (!face) return;
  delete Of(face);
  face->generic.data = nullptr;
}

// ---- The font.

namespace {

int32_t RoundToInt(float value) { return static_cast<int32_t>(std::lround(value)); }

// An unordered comparison (a NaN) counts as a change.
bool Differs(float a, float b) { return !(a == b); }

}  // namespace

gCFont::gCFont() : gCResourceObject(kTypeTag) {
  kerning_.SetCompare(&gCFont::CompareKerning, reinterpret_cast<intptr_t>(this));
}

gCFont::~gCFont() { Close(); }

// Orders by first code, then by second, with -1 for the larger key, the reverse of the usual sign:
// key (5, 2) against item (3, 9) gives -1.
int gCFont::CompareKerning(const CKerning* key, CKerning* item, intptr_t) {
  if (key->first != item->first) return key->first > item->first ? -1 : 1;
  if (key->second != item->second) return key->second > item->second ? -1 : 1;
  return 0;
}

void gCFont::Close() {
  if (face_) {
    // The order counts: the cache is reached through the face, and a face opened from memory still
    // reads bytes_, so cache, face and bytes go in turn.
    CGlyphCache::Flush(face_->face);
    FT_Done_Face(face_->face);
    gFreeHook(face_);
    face_ = nullptr;
  }
  bytes_.Resize(0, 0);
  point_size_ = -1.0f;
  horizontal_scale_ = 1.0f;
  pixel_size_ = -1;
  // The table holds plain pointers, so the entries are deleted before the table itself is
  // released.
  for (int32_t i = 0; i < kerning_.GetCount(); ++i) delete kerning_.GetAt(i);
  kerning_.Free();
}

// Ownership passes in at the call: when the handle cannot be allocated the face is closed here, so
// a caller checks GetFace and never closes the face itself. A null face just leaves the font
// closed.
void gCFont::AdoptFace(FT_Face face) {
  Close();
  if (!face) return;
  face_ = static_cast<CFaceHandle*>(gMallocHook(sizeof(CFaceHandle)));
  if (!face_) {
    FT_Done_Face(face);
    return;
  }
  face_->face = face;
}

namespace {

// The stream the loaders read: the given one, else the application's resource file.
bool ChooseStream(gCStream*& stream, CResourceIndex*& index) {
  const CResourceSource& system = GetSystemResourceSource();
  // The application's stream is always paired with its own index, whatever index came in; any
  // other stream keeps the one its caller gave.
  if (!stream || stream == system.stream) {
    stream = system.stream;
    index = system.index;
  }
  return stream != nullptr;
}

}  // namespace

gResult gCFont::LoadFromResId(int32_t id, gCStream* stream, CResourceIndex* index) {
  Close();
  if (!ChooseStream(stream, index)) return kResultBadParameter;
  // The record may be found in another source than the one asked, so the payload is read from the
  // stream reported back in `used`.
  CResourceSource used;
  const gResult result = LocateResourceById(*this, id, stream, index, used);
  return result == kResultSuccess ? LoadPayload(*used.stream) : result;
}

gResult gCFont::LoadFromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  Close();
  if (!ChooseStream(stream, index)) return kResultBadParameter;
  CResourceSource used;
  const gResult result = LocateResourceByName(*this, name, stream, index, used);
  return result == kResultSuccess ? LoadPayload(*used.stream) : result;
}

gResult gCFont::LoadPayload(gCStream& stream) {
  int32_t size = 0;
  gResult result = stream.ReadInt(size);
  if (result != kResultSuccess) {
    ReportError(kResultResourceRead, "Font load size failed.");
    return result;
  }
  // The count must fit what follows in the file before anything is allocated for it.
  const int64_t position = stream.GetPosition();
  const int64_t length = stream.GetLength();
  // Subtracting the position from the length, rather than adding the size to the position, keeps
  // the test free of overflow. With 100 bytes left a count of 101 is refused, and so is zero.
  if (size <= 0 || position < 0 || length < position || size > length - position) {
    ReportError(kResultResourceRead, "Font failed to load from resources.");
    return kResultResourceRead;
  }
  if (!bytes_.Resize(size, 0)) {
    ReportError(kResultOutOfMemory, "Not enough memory to load font");
    return kResultOutOfMemory;
  }
  result = stream.ReadData(bytes_.GetData(), size);
  if (result != kResultSuccess) {
    bytes_.Resize(0, 0);
    ReportError(kResultResourceRead, "Font failed to load from resources.");
    return result;
  }
  FT_Library library = GetFontEngine();
  auto* handle = static_cast<CFaceHandle*>(gMallocHook(sizeof(CFaceHandle)));
  if (!handle) {
    bytes_.Resize(0, 0);
    return kResultOutOfMemory;
  }
  // FreeType does not copy the buffer given to FT_New_Memory_Face, so bytes_ must stay unchanged
  // and in place until the face is closed.
  if (!library || FT_New_Memory_Face(library, bytes_.GetData(), size, 0, &handle->face) != 0) {
    gFreeHook(handle);
    bytes_.Resize(0, 0);
    ReportError(kResultCreateObject, "Font failed to create from loaded resources.");
    return kResultCreateObject;
  }
  face_ = handle;
  return kResultSuccess;
}

gResult gCFont::SetCharSize(float points, float scale) {
  if (!face_) return kResultCreateObject;
  if (Differs(points, point_size_) || Differs(scale, horizontal_scale_)) {
    CGlyphCache::Flush(face_->face);
    ++resize_count_;
    // FreeType takes 26.6 fixed point, 64 units to a point: 12 points at scale 1.5 give a width of
    // 1152 and a height of 768. At 72 dpi a point is one pixel.
    const FT_F26Dot6 width = RoundToInt(points * scale * 64.0f);
    const FT_F26Dot6 height = RoundToInt(points * 64.0f);
    if (FT_Set_Char_Size(face_->face, width, height, 72, 72) != 0) return kResultCreateObject;
  }
  // Point and pixel sizes exclude each other. Setting the unused one to -1 makes the next
  // SetPixelSize with a real size see a change, even if it asks for the pixels used before.
  pixel_size_ = -1;
  point_size_ = points;
  horizontal_scale_ = scale;
  return kResultSuccess;
}

gResult gCFont::SetPixelSize(int32_t pixels, float scale) {
  if (!face_) return kResultCreateObject;
  if (pixels != pixel_size_ || Differs(scale, horizontal_scale_)) {
    CGlyphCache::Flush(face_->face);
    ++resize_count_;
    const int32_t width = RoundToInt(static_cast<float>(pixels) * scale);
    // Negative values are stopped before the casts, which would turn them into huge unsigned
    // sizes.
    if (width < 0 || pixels < 0 ||
        FT_Set_Pixel_Sizes(face_->face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(pixels)) != 0) {
      return kResultCreateObject;
    }
  }
  pixel_size_ = pixels;
  horizontal_scale_ = scale;
  point_size_ = -1.0f;
  return kResultSuccess;
}

gResult gCFont::LookupKerning(FT_Face face, int32_t first, int32_t second, int32_t& value) const {
  if (kerning_.GetCount() == 0 || !face || !face->size) return kResultGenericFailure;
  CKerning key;
  key.first = first;
  key.second = second;
  const int32_t index = kerning_.Find(&key);
  if (index < 0) return kResultGenericFailure;
  // x_scale is 16.16, so the product is in 26.6 pixels. Adding 32 and clearing the low six bits
  // rounds to a whole pixel: 90 becomes 64 (one pixel), 100 becomes 128 (two).
  const FT_Long scaled = FT_MulFix(kerning_.GetAt(index)->value, face->size->metrics.x_scale);
  value = static_cast<int32_t>((scaled + 32) & ~static_cast<FT_Long>(63));
  return kResultSuccess;
}

// ---- Finding fonts.

namespace {

CResourcePool* FontPool() { return GetAppResourcePool(CApplicationServices::kPoolFonts); }

gCFont* FindPooledFont(const gCString& name) {
  return FindPooled<gCFont>(FontPool(), [&](const gCResourceObject& object) { return object.GetName().Compare(name) == 0; });
}

// Runs the given load on a new font and pools it. Once Add succeeds the font is left to the pool;
// on any failure, including a missing pool, it is deleted here.
template <class Load>
gResult LoadPooled(Load load) {
  CResourcePool* pool = FontPool();
  auto* font = new gCFont;
  if (!font) return kResultOutOfMemory;
  gResult result = load(*font);
  if (result == kResultSuccess) result = pool ? pool->Add(font) : kResultCreateObject;
  if (result != kResultSuccess) delete font;
  return result;
}

std::string Utf8(const gCString& text) {
  // One byte more than the text leaves room for a terminator, which the last resize drops again.
  std::string out(static_cast<size_t>(text.GetUtf8Length()) + 1, '\0');
  text.CopyUtf8To(out.data(), static_cast<int32_t>(out.size()));
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

gResult LoadFontResource(int32_t id, gCStream* stream, CResourceIndex* index) {
  return LoadPooled([&](gCFont& font) { return font.LoadFromResId(id, stream, index); });
}

gResult LoadStartupFont(const gCBasePath& path) {
  if (!FileExists(path)) return kResultSuccess;
  gCFile file;
  gResult result = OpenFileAtPath(file, path, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  result = LoadFontResource(kStartupFontId, &file, nullptr);
  // The font holds its own copy of the record's bytes, so the file can close while the face stays
  // in use.
  file.Close();
  return result;
}

gResult LoadFontByName(const gCString& name) {
  return LoadPooled([&](gCFont& font) { return font.LoadFromResName(name, nullptr, nullptr); });
}

gResult OpenSystemFont(const gCString& name, int32_t id) {
  FT_Library library = GetFontEngine();
  if (!library) return kResultCreateObject;
  host::FontLocator& locator = host::GetFontLocator();
  std::string path;
  if (!locator.Locate(Utf8(name), path) && !locator.LocateFallback(path)) return kResultPreference;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return kResultCreateObject;
  auto* font = new gCFont;
  if (!font) {
    FT_Done_Face(face);
    return kResultOutOfMemory;
  }
  font->AdoptFace(face);
  font->SetId(id);
  CResourcePool* pool = FontPool();
  // The name is set before pooling because FindPooledFont searches by it. GetFace is checked since
  // AdoptFace reports a failed allocation only by leaving the font closed.
  if (!font->GetFace() || font->SetName(name) != kResultSuccess || !pool || pool->Add(font) != kResultSuccess) {
    delete font;
    return kResultCreateObject;
  }
  return kResultSuccess;
}

gResult FindFont(gCFont*& font, const gCString& name) {
  font = nullptr;
  if (!GetFontEngine()) return kResultCreateObject;
  font = FindPooledFont(name);
  if (font) return kResultSuccess;
  // Any failure here, not just a missing record, falls through to the system font.
  if (LoadFontByName(name) == kResultSuccess) {
    font = FindPooledFont(name);
    return font ? kResultSuccess : kResultResourceNotFound;
  }
  const gResult result = OpenSystemFont(name, 0);
  if (result != kResultSuccess) return result;
  font = FindPooledFont(name);
  return font ? kResultSuccess : kResultCreateObject;
}
