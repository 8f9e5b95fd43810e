// The pictures inside a saved project file are PNGs that another program reads as the pixels we
// hold: the thumbnail, the composed picture, a layer's paper texture and the tracing image, each
// cut out of the file and decoded by ImageMagick.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "imaging/resample.h"
#include "project_fixture.h"

namespace {

using projecttest::Children;
using projecttest::Chunk;
using projecttest::Chunks;
using projecttest::FindChunk;
using projecttest::ProjectTest;

constexpr uint32_t kTagPaperTexture = 0xFF003088;

// ImageMagick's RGBA bytes of a PNG file; empty when it cannot decode it.
std::string DecodeWithImageMagick(const std::string& path) {
  const std::string command = "/usr/bin/convert 'png:" + path + "' -depth 8 rgba:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
  return pclose(pipe) == 0 ? bytes : "";
}

// Our pixels as RGBA bytes; an 8-bit image is grey and opaque.
std::string Rgba(CImageBase* image) {
  std::string bytes;
  CImNavBase nav(image, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint8_t* row = nav.RowBytes(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (nav.GetBytesPerPixel() == 1) {
        bytes += std::string(3, static_cast<char>(row[x]));
        bytes += '\xFF';
      } else {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + 4 * x, 4);
        bytes += static_cast<char>(pixel >> 16);
        bytes += static_cast<char>(pixel >> 8);
        bytes += static_cast<char>(pixel);
        bytes += static_cast<char>(pixel >> 24);
      }
    }
  }
  return bytes;
}

TEST_F(ProjectTest, ThePicturesInsideTheFileDecodeElsewhereToOurPixels) {
  if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  BuildPainting();
  CImage* picture = core.GetCanvas()->GetPicture();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(SaveAs("a.ptg"), kResultSuccess);
  const std::string bytes = folder.ReadFile("a.ptg");
  const auto chunks = Chunks(bytes);

  // The thumbnail is the picture fitted into 200 x 200: here no larger than it is.
  CImage thumbnail(picture->GetWidth(), picture->GetHeight());
  ASSERT_EQ(ResampleImage(&thumbnail, picture, 1), kResultSuccess);
  const Chunk* entry = FindChunk(chunks, kTagLayerEntry);
  ASSERT_NE(entry, nullptr);
  Chunk texture{};
  for (const Chunk& child : Children(bytes, *entry)) {
    if (child.tag == kTagPaperTexture) texture = child;
  }
  ASSERT_EQ(texture.tag, kTagPaperTexture);
  auto* base = dynamic_cast<CLayer*>(core.GetCanvas()->GetLayer(0));
  struct Kind {
    const char* what;
    Chunk chunk;
    CImageBase* expected;
  } const kinds[] = {
      {"thumbnail", *FindChunk(chunks, kTagThumbnail), &thumbnail},
      {"picture", *FindChunk(chunks, kTagPicture), picture},
      {"paper texture", texture, base->GetPaperTexture()},
      {"tracing image", *FindChunk(chunks, kTagTracingImage), core.GetCanvas()->GetTracingImage()},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const std::string name = std::string(kind.what) + ".png";
    folder.WriteFile(name, bytes.substr(kind.chunk.start + 12, kind.chunk.length));
    const std::string decoded = DecodeWithImageMagick(folder.Native(name));
    ASSERT_FALSE(decoded.empty());
    EXPECT_TRUE(decoded == Rgba(kind.expected));
  }
}

}  // namespace
