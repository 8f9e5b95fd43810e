/*
 * Builds stacks with CLayerManager::BuildFirstLayer and checks the layer that comes out: its size,
 * name, paper settings and grain. FirstLayerTest runs a bare manager, so TextureCore is installed
 * as the core target, and its notice count tells an announced grain from a shared or privately
 * owned one. The CanvasTest cases go through a whole canvas instead, for the naming flag and the
 * thumbnail mask. The default grain is shared by pointer from the application's pool, so the order
 * in which the application and the layers are destroyed matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/project_info.h"
#include "canvas_test_support.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "host/files.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "paint/canvas/canvas_info.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_messages.h"
#include "platform/app_base.h"

namespace {

// The core a canvas-less stack reaches: it counts the texture notices and passes them back to the
// stack, as the canvas does.
class TextureCore : public gCCmdTarget {
 public:
  // The count goes up before the manager check, so a notice is recorded even when no stack is
  // attached. Other messages are answered with success and go no further.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    if (id != MsgPaperTextureAdded) return kResultSuccess;
    ++notices;
    return manager ? manager->HandleMessage(id, sender, data, set) : kResultSuccess;
  }
  // Not owned. The fixture sets it before this object becomes the core target.
  CLayerManager* manager = nullptr;
  int32_t notices = 0;
};

class FirstLayerTest : public testing::Test {
 protected:
  // The manager is attached before the core is installed, so the first notice a build sends
  // already finds its stack.
  void SetUp() override {
    ASSERT_EQ(app.Init(), kResultSuccess);
    core.manager = &manager;
    gCCmdTarget::SetCoreTarget(&core);
  }
  // The core target is global while core dies with the fixture, so it must be cleared here or
  // later messages would go to a dead object.
  void TearDown() override { gCCmdTarget::SetCoreTarget(nullptr); }
  // Index 0 is the bottom of the stack. The cast gives null for an entry that is not a CLayer, so
  // tests check the result before relying on it after a first build.
  CLayer* First() const { return dynamic_cast<CLayer*>(manager.GetLayer(0)); }

  // Members are destroyed in reverse order: the manager and its layers go first, while the
  // application whose pool holds the shared grain still exists. Moving app below manager would
  // break that.
  CAppBase app;
  TextureCore core;
  CLayerManager manager;
};

// A grey ramp grain of the size.
CImage8* Ramp(int32_t width, int32_t height) {
  auto* image = new CImage8(width, height);
  uint8_t* first = nullptr;
  // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
  // that returns a pointer.
  EXPECT_EQ(image->LockAll(&first), kResultSuccess);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are a byte stride apart, which need not equal the width. The value at (3, 2) is 3 * 16
    // + 2 = 50, and no two pixels share a value in the sizes used here, so a shifted or swapped
    // copy shows.
    for (int32_t x = 0; x < width; ++x) first[y * image->GetByteStride() + x] = static_cast<uint8_t>(x * 16 + y);
  }
  image->UnlockAll();
  return image;
}

// Widens byte by byte, which is right for ASCII text only; a multi-byte UTF-8 sequence would
// become several wrong characters.
gCString Wide(const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  return gCString(wide.c_str());
}

// Answers 0 when the image cannot be locked, and does not check the position, so x and y must lie
// inside the image.
uint8_t GrainAt(CImage8* image, int32_t x, int32_t y) {
  uint8_t* first = nullptr;
  if (image->LockAll(&first) != kResultSuccess) return 0;
  const uint8_t value = first[y * image->GetByteStride() + x];
  image->UnlockAll();
  return value;
}

TEST_F(FirstLayerTest, ReplacesTheStackWithOneNamedLayerOnTheDefaultGrain) {
  // An old stack with a group and a pooled texture.
  manager.SetLayerSize(20, 10);
  manager.SetNameNewLayers(1);
  // Entries are added from the bottom up: two paint layers, then a group's end marker (3), then
  // its open head (1) above it.
  for (int32_t kind : {0, 0, 3, 1}) ASSERT_EQ(manager.AddLayerAt(1, kind, manager.GetCount()), kResultSuccess);
  ASSERT_EQ(manager.GetTexturePool()->Add(Ramp(4, 4)), kResultSuccess);
  // A current index of 3 would lie outside the one-layer stack, so the build has to bring it back
  // to 0.
  manager.SetCurrentIndex(3);

  CProjectInfo info(70, 50, gCString(), gCString(), 0);
  ASSERT_EQ(manager.BuildFirstLayer(info, 0), kResultSuccess);
  ASSERT_EQ(manager.GetCount(), 1);
  CLayer* layer = First();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetKind(), kLayerKindPaint);
  EXPECT_EQ(layer->GetSize(), CPoint(70, 50));
  EXPECT_EQ(layer->GetName(), app.GetStringTable().GetText(kFirstLayerNameString, 0));
  EXPECT_FALSE(layer->GetName().IsEmpty());
  EXPECT_EQ(manager.GetCurrentIndex(), 0);
  EXPECT_EQ(manager.GetTexturePool()->GetCount(), 0);
  ASSERT_NE(manager.GetScratchLayer(), nullptr);
  EXPECT_EQ(manager.GetScratchLayer()->GetSize(), CPoint(70, 50));

  // No paper named: the shipped grain, shared through the application's pool and never announced.
  CImage8* grain = FindOrLoadImage8Res(kDefaultGrainImage, nullptr, nullptr);
  ASSERT_NE(grain, nullptr);
  EXPECT_GT(grain->GetWidth(), 0);
  // Comparing pointers, not pixels, is what proves the grain is shared.
  EXPECT_EQ(layer->GetPaperTexture(), grain);
  EXPECT_EQ(grain->IsPooled(), 1);
  EXPECT_EQ(core.notices, 0);
  EXPECT_EQ(layer->GetPaperOpacity(), 1.0f);
  EXPECT_TRUE(layer->GetPaperTextureName().IsEmpty());

  // Layers added afterwards take the painting's size and share the grain.
  ASSERT_EQ(manager.AddLayerAt(1, 0, 1), kResultSuccess);
  auto* second = dynamic_cast<CLayer*>(manager.GetLayer(1));
  EXPECT_EQ(second->GetSize(), CPoint(70, 50));
  EXPECT_EQ(second->GetPaperTexture(), grain);

  // Unnamed while layers are not named.
  manager.SetNameNewLayers(0);
  // The stack holds two layers by now; the rebuild replaces both.
  ASSERT_EQ(manager.BuildFirstLayer(info, 0), kResultSuccess);
  EXPECT_TRUE(First()->GetName().IsEmpty());
}

TEST_F(FirstLayerTest, ThePaperOfTheDescriptionInItsStoredOrder) {
  CCanvasInfo paper;
  paper.paperColour = 0xFF102030;
  // Opacity is given as a byte and read back as a fraction: 51 / 255 = 0.2.
  paper.paperOpacity = 51;
  // The five fractions all differ, so two settings stored in each other's place would fail the
  // checks below.
  paper.grainScale = 0.1f;
  paper.paperValue = 0.2f;
  paper.grainDepth = 0.3f;
  paper.paperGloss = 0.4f;
  paper.paperSecondAttribute = 0.6f;
  CImage8* carried = Ramp(8, 8);
  // The description only borrows the grain. The test keeps ownership and deletes it after both
  // passes.
  paper.grainImage = carried;
  CProjectInfo info(33, 17, gCString(), gCString(), 0);
  info.paper = &paper;

  for (int32_t preview : {0, 1}) {
    SCOPED_TRACE(preview);
    // The core outlives each pass, so the count starts again to cover this build alone.
    core.notices = 0;
    ASSERT_EQ(manager.BuildFirstLayer(info, preview), kResultSuccess);
    CLayer* layer = First();
    uint32_t colour = 0;
    layer->GetPaperColour(&colour);
    EXPECT_EQ(colour, 0xFF102030u);
    // Compared with a tolerance because it comes from a division; the other settings must come
    // back exactly as given.
    EXPECT_FLOAT_EQ(layer->GetPaperOpacity(), 0.2f);
    EXPECT_EQ(layer->GetGrainScale(), 0.1f);
    EXPECT_EQ(layer->GetPaperValue(), 0.2f);
    EXPECT_EQ(layer->GetGrainDepth(), 0.3f);
    EXPECT_EQ(layer->GetPaperGloss(), 0.4f);
    EXPECT_EQ(layer->GetPaperAttribute2(), 0.6f);
    // The carried grain is copied, never taken.
    CImage8* texture = layer->GetPaperTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture, carried);
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(GrainAt(texture, 3, 2), GrainAt(carried, 3, 2));
    if (preview) {
      // Not announced: the layer owns it.
      EXPECT_EQ(core.notices, 0);
      EXPECT_EQ(texture->IsPooled(), 0);
      EXPECT_EQ(manager.GetTexturePool()->GetCount(), 0);
    } else {
      EXPECT_EQ(core.notices, 1);
      // The single notice travels through TextureCore back to the manager, and the copy ends up in
      // the stack's pool. The following preview pass expects that pool to be empty again.
      EXPECT_EQ(texture->IsPooled(), 1);
      EXPECT_EQ(manager.GetTexturePool()->GetCount(), 1);
    }
  }
  delete carried;
}

TEST_F(FirstLayerTest, ATexturePathFallsBackToTheCanvasesFolderThenToTheDefaultGrain) {
  // A shipped texture by its resource name.
  CCanvasInfo paper;
  paper.texturePath = gCString(u"Fine Grain");
  CProjectInfo info(16, 16, gCString(), gCString(), 0);
  info.paper = &paper;
  ASSERT_EQ(manager.BuildFirstLayer(info, 0), kResultSuccess);
  ASSERT_NE(First()->GetPaperTexture(), nullptr);
  // Without this check a failed lookup that fell back to the default grain would pass unnoticed.
  EXPECT_NE(First()->GetPaperTexture(), FindOrLoadImage8Res(kDefaultGrainImage, nullptr, nullptr));
  EXPECT_EQ(First()->GetPaperTextureName(), paper.texturePath);

  // A file in the Canvases folder beside the program, named by the path alone.
  InstallImageCodecs();
  ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
  // The process id keeps test runs going on at the same time from writing or deleting each other's
  // file.
  const std::string leaf = "lm-first-layer-" + std::to_string(getpid()) + ".png";
  gCFolderRef folder;
  ASSERT_EQ(folder.SetRelative(gCString(u"Canvases"), 0), kResultSuccess);
  // Remembered so that cleanup removes the folder only if this test created it.
  const bool made_folder = !FolderExists(folder);
  if (made_folder) {
    ASSERT_EQ(CreateFolderPath(folder), kResultSuccess);
  }
  gCFRef file;
  ASSERT_EQ(folder.MakeFilePath(Wide(leaf), file), kResultSuccess);
  {
    // The picture and the output file live in their own block, so both are gone before the build
    // opens the same file for reading.
    CImage picture(5, 3);
    uint8_t* first = nullptr;
    ASSERT_EQ(picture.LockAll(&first), kResultSuccess);
    for (int32_t y = 0; y < 3; ++y) {
      // The pixel stride counts whole pixels, hence the cast pointer. Multiplying by 0x010101 puts
      // one value in all three colour bytes: x = 4 gives 160, so 0xFFA0A0A0. The largest value
      // fits a byte, so nothing carries over.
      for (int32_t x = 0; x < 5; ++x) reinterpret_cast<uint32_t*>(first)[y * picture.GetPixelStride() + x] = 0xFF000000u | (x * 40) * 0x010101u;
    }
    picture.UnlockAll();
    gCMemFile png;
    ASSERT_EQ(SaveImageByTypeName(&png, &picture, gCString(u"png")), kResultSuccess);
    gCFile out;
    ASSERT_EQ(out.OpenOrCreate(&file, gCFile::kAccessWrite), kResultSuccess);
    ASSERT_EQ(out.WriteData(png.GetData(), png.GetSize()), kResultSuccess);
  }
  paper.texturePath = Wide(leaf);
  ASSERT_EQ(manager.BuildFirstLayer(info, 0), kResultSuccess);
  CImage8* loaded = First()->GetPaperTexture();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 5);
  EXPECT_EQ(loaded->GetHeight(), 3);
  // Column 4 was written as 4 * 40 = 160 in equal colour bytes, so turning the picture into a grey
  // grain leaves the value as it was.
  EXPECT_EQ(GrainAt(loaded, 4, 1), 160);
  // The file goes first, since only an empty folder can be removed below.
  EXPECT_EQ(DeleteRefFile(file), kResultSuccess);
  if (made_folder) {
    // One byte more than the UTF-8 length leaves room for a terminator, which the resize drops
    // again so the string holds just the path.
    std::string text(static_cast<size_t>(folder.GetPath().GetUtf8Length()) + 1, '\0');
    folder.GetPath().CopyUtf8To(text.data(), static_cast<int32_t>(text.size()));
    text.resize(text.size() - 1);
    EXPECT_TRUE(host::DeleteEmptyFolder(text));
  }

  // A device is no picture: it is not read (an endless one would never end the load).
  paper.texturePath = gCString(u"/dev/zero");
  ASSERT_EQ(manager.BuildFirstLayer(info, 0), kResultSuccess);
  EXPECT_EQ(First()->GetPaperTexture(), FindOrLoadImage8Res(kDefaultGrainImage, nullptr, nullptr));

  // Nowhere at all: the default grain, and the name kept for saving.
  paper.texturePath = gCString(u"no such paper texture");
  ASSERT_EQ(manager.BuildFirstLayer(info, 0), kResultSuccess);
  EXPECT_EQ(First()->GetPaperTexture(), FindOrLoadImage8Res(kDefaultGrainImage, nullptr, nullptr));
  EXPECT_EQ(First()->GetPaperTextureName(), paper.texturePath);
}

TEST_F(FirstLayerTest, ASizeThatCannotBeMadeIsAnswered) {
  // Only the width is impossible, so a refusal can be put down to it.
  CProjectInfo info(-4, 10, gCString(), gCString(), 0);
  EXPECT_NE(manager.BuildFirstLayer(info, 0), kResultSuccess);
  // The stack still holds its one entry, which the next painting replaces.
  EXPECT_EQ(manager.GetCount(), 1);
  CProjectInfo good(8, 8, gCString(), gCString(), 0);
  ASSERT_EQ(manager.BuildFirstLayer(good, 0), kResultSuccess);
  EXPECT_EQ(First()->GetSize(), CPoint(8, 8));
}

using canvastest::CanvasTest;

TEST_F(CanvasTest, TheDocumentCanvasNamesItsFirstLayerAndAPreviewDoesNot) {
  CAppBase app;
  ASSERT_EQ(app.Init(), kResultSuccess);
  ASSERT_EQ(NewCanvas(40, 20), kResultSuccess);
  EXPECT_EQ(canvas.GetLayer(0)->GetName(), app.GetStringTable().GetText(kFirstLayerNameString, 0));
  EXPECT_EQ(canvas.GetLayerManager().GetNameNewLayers(), 1);
  // Set before the new painting, because the checks look at what NewCanvas does with it.
  canvas.SetPreviewKind(1);
  ASSERT_EQ(NewCanvas(40, 20), kResultSuccess);
  EXPECT_TRUE(canvas.GetLayer(0)->GetName().IsEmpty());
  EXPECT_EQ(canvas.GetLayerManager().GetNameNewLayers(), 0);
  // The application's pool holds the default grain and goes before the fixture's canvas.
  dynamic_cast<CLayer*>(canvas.GetLayer(0))->SetPaperTexture(nullptr);
}

TEST_F(CanvasTest, TheCurrentLayersThumbnailFollowsTheMaskWhileStencilsMask) {
  ASSERT_EQ(NewCanvas(40, 20), kResultSuccess);
  // Returns the mask the canvas wrote into the record for the current layer, which index -1 asks
  // for.
  auto draw = [&] {
    CLayerThumbnailRecord record;
    record.index = -1;
    EXPECT_EQ(canvas.HandleMessage(MsgDrawLayerThumbnail, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
    return record.mask;
  };
  EXPECT_EQ(draw(), nullptr);
  canvas.SetStencilsOn(1);
  EXPECT_EQ(draw(), canvas.GetStencilMask());
  // The equality above would also hold for two null pointers; this rules that out.
  ASSERT_NE(canvas.GetStencilMask(), nullptr);
  // A new painting brings a new mask picture, which the thumbnails then use.
  ASSERT_EQ(NewCanvas(64, 48), kResultSuccess);
  EXPECT_EQ(draw(), canvas.GetStencilMask());
  // The stencils stayed on across the new painting, and a width of 64 instead of 40 shows the mask
  // is not the old one.
  EXPECT_EQ(canvas.GetStencilMask()->GetWidth(), 64);
  canvas.SetStencilsOn(0);
  EXPECT_EQ(draw(), nullptr);
}

}  // namespace
