#pragma once
// gCFont: a FreeType face held in the application's font pool under its face name, opened from a
// 'font' record of a resource file (int32 byte count, then the font file) or from a font file the
// host's font locator finds. The text renderer asks for fonts by name through FindFont and sizes
// them before each use; each face carries one glyph cache, flushed whenever its size changes.
// User-interface thread only.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/dictionary.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"
#include "platform/font_engine.h"

class CImage8;
class gCBasePath;

// One rendered glyph of the cache; a fresh entry has no image and an unknown advance.
struct CGlyphCacheEntry {
  CImage8* glyph = nullptr;
  int32_t top = 0;
  int32_t left = 0;
  int32_t advance = -1;  // 26.6 fixed point; -1 unknown
};

// The rendered glyphs of character codes 0 to 687 at a face's current size, hung on the face's
// generic pointer so that every renderer using the face shares it.
class CGlyphCache {
 public:
  static constexpr int32_t kEntryCount = 688;

  CGlyphCache() = default;
  ~CGlyphCache();
  CGlyphCache(const CGlyphCache&) = delete;
  CGlyphCache& operator=(const CGlyphCache&) = delete;

  CGlyphCacheEntry& operator[](int32_t code) { return entries_[code]; }

  // The face's cache, or null.
  static CGlyphCache* Of(FT_Face face);
  // The face's cache, made on first use; null when it cannot be allocated.
  static CGlyphCache* Attach(FT_Face face);
  // Deletes the face's cache and clears its pointer.
  static void Flush(FT_Face face);

 private:
  CGlyphCacheEntry entries_[kEntryCount];
};

class gCFont : public gCResourceObject {
 public:
  static constexpr int32_t kTypeTag = 0x666F6E74;  // 'font'

  // A cached kerning value in font units.
  class CKerning {
   public:
    virtual ~CKerning() = default;
    int32_t first = 0;
    int32_t second = 0;
    int32_t value = 0;
  };

  gCFont();
  ~gCFont() override;
  gCFont(const gCFont&) = delete;
  gCFont& operator=(const gCFont&) = delete;

  // Loads the record of that name or id and opens face 0 from its bytes. Null stream, or the
  // application's resource file: that file with its index. kResultBadParameter without any file;
  // the seek's failure unreported; an unreadable or impossible byte count, or bytes that cannot be
  // held or read, reported (kResultResourceRead, or kResultOutOfMemory for the memory);
  // kResultCreateObject, reported, when FreeType cannot open the bytes. A failed load leaves the
  // font closed.
  virtual gResult LoadFromResName(const gCString& name, gCStream* stream, CResourceIndex* index);
  virtual gResult LoadFromResId(int32_t id, gCStream* stream, CResourceIndex* index);
  // Takes an open face (from a file); any face held before is closed.
  void AdoptFace(FT_Face face);

  // Flushes the glyph cache, closes the face, frees the bytes, resets the sizes and the kerning.
  void Close();

  // Size in points at 72 dpi, the width scaled. Only a change resizes the face (and flushes the
  // glyph cache): kResultCreateObject without a face or when FreeType refuses the size.
  gResult SetCharSize(float points, float scale);
  // Size in pixels: width = round(pixels x scale), height = pixels.
  gResult SetPixelSize(int32_t pixels, float scale);

  // The cached kerning of the pair in whole 26.6 pixels: 0 with `value` set, kResultGenericFailure
  // when not cached (nothing fills the table, so every font answers kResultGenericFailure).
  gResult LookupKerning(FT_Face face, int32_t first, int32_t second, int32_t& value) const;
  static int CompareKerning(const CKerning* key, CKerning* item, intptr_t user_data);

  FT_Face GetFace() const { return face_ ? face_->face : nullptr; }
  int32_t GetPixelSize() const { return pixel_size_; }
  float GetPointSize() const { return point_size_; }
  float GetHorizontalScale() const { return horizontal_scale_; }
  int32_t GetKerningCount() const { return kerning_.GetCount(); }
  // How often the face was resized: each one flushes the glyph cache.
  int32_t GetResizeCount() const { return resize_count_; }

 private:
  struct CFaceHandle {
    FT_Face face;
  };

  gResult LoadPayload(gCStream& stream);

  CFaceHandle* face_ = nullptr;
  CMemBlockT<unsigned char> bytes_;
  int32_t pixel_size_ = -1;
  float point_size_ = -1.0f;
  float horizontal_scale_ = 1.0f;
  gCDictionary<CKerning*, const CKerning*> kerning_;
  int32_t resize_count_ = 0;
};

// The application's font resource of that id (the provider file's font 4050), added to the font
// pool: 0, the loader's or the pool's failure (kResultOutOfMemory when the font cannot be made).
gResult LoadFontResource(int32_t id, gCStream* stream, CResourceIndex* index);
// The font the application loads at start-up from an optional resource file of its own.
inline constexpr int32_t kStartupFontId = 4050;
// When a file is at `path`, its font kStartupFontId goes into the font pool: 0 (also when there is
// no file), the open's failure, or LoadFontResource's.
gResult LoadStartupFont(const gCBasePath& path);
// The same by name from the application's resource file.
gResult LoadFontByName(const gCString& name);
// A font over the file the host's font locator gives for `name`, else its fallback, pooled under
// `name` itself: kResultCreateObject without the engine or when the file does not open or the pool
// refuses it, kResultPreference when the locator has neither, kResultOutOfMemory when the font
// cannot be made.
gResult OpenSystemFont(const gCString& name, int32_t id);
// The font pool's font of that name, else the application resource file's, else the system's:
// 0 with `font` set (null on failure); kResultCreateObject without the engine.
gResult FindFont(gCFont*& font, const gCString& name);
