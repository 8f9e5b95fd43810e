/*
 * Checks how a paint layer resizes, gathers dirty areas, wets and dries cells, holds its paper
 * texture, copies itself and takes paper settings from a record. The tests paint single cells with
 * SetCell and read them back with CellAt, while the layer's other state is read through its
 * getters. Messages that a layer sends end up in the fixture's recording core, and changes of
 * appearance show in the global gLayersChanged, so both have to be reset around a test. Texture
 * ownership runs through several tests: an image marked as pooled stays the test's to delete,
 * while any other image handed to a layer belongs to that layer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/command_messages.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_info.h"
#include "paint/layers/layer.h"
#include "paint/paint_test_support.h"
#include "widgets/region.h"

namespace {

using painttest::Cell;
using painttest::CellAt;
using painttest::SetCell;

// Stands in for the core: records every message it is sent.
class RecordingCore : public gCCmdTarget {
 public:
  // Keeps three of the handler's four arguments. The sender is a plain pointer that is compared by
  // address and never followed, so an entry may outlive the layer that sent it.
  struct Message {
    uint32_t id;
    gCCmdTarget* sender;
    int64_t data;
  };
  // Stores the message before answering, so a message still counts when `answer` is set to a
  // failure.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) override {
    messages.push_back({id, sender, data});
    return answer;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Message& m : messages) n += m.id == id ? 1 : 0;
    return n;
  }
  std::vector<Message> messages;
  // The reply given to every message. A test changes it to prove that a layer hands the core's own
  // result back to its caller.
  gResult answer = kResultSuccess;
};

class LayerTest : public testing::Test {
 protected:
  // The core target, the flag and the thumbnail size are globals that outlive a test, so they are
  // set here rather than trusted to hold their defaults.
  void SetUp() override {
    gCCmdTarget::SetCoreTarget(&core);
    gLayersChanged = 0;
    gThumbnailSize = CPoint(0, 0);
  }
  // The core is a member of the fixture and dies with it, so the global pointer to it has to be
  // cleared first.
  void TearDown() override {
    gCCmdTarget::SetCoreTarget(nullptr);
    gThumbnailSize = CPoint(0, 0);
  }
  RecordingCore core;
};

// A grey ramp, value (x + 3y) & 255.
CImage8* RampTexture(int32_t width, int32_t height) {
  // The image is allocated for the caller. It passes to a layer when set as an unpooled texture;
  // otherwise the test must delete it.
  auto* image = new CImage8(width, height);
  CImNav8 nav(image);
  for (int32_t y = 0; y < height; ++y) {
    // The cast keeps the low eight bits. At x = 4, y = 2 the value is 4 + 6 = 10, which later
    // tests use to recognise a copied pixel.
    for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x + 3 * y);
  }
  return image;
}

TEST_F(LayerTest, AFreshLayerIsAnEmptyPaintLayerWithDefaultPaper) {
  CLayer layer;
  EXPECT_EQ(layer.GetKind(), kLayerKindPaint);
  EXPECT_EQ(layer.GetWidth(), 0);
  EXPECT_EQ(layer.GetHeight(), 0);
  EXPECT_EQ(layer.GetSize(), CPoint(0, 0));
  uint32_t colour = 0;
  layer.GetPaperColour(&colour);
  EXPECT_EQ(colour, 0xFFFFFFFAu);
  EXPECT_FLOAT_EQ(layer.GetPaperGloss(), 0.2f);
  EXPECT_FLOAT_EQ(layer.GetGrainDepth(), 0.5f);
  EXPECT_FLOAT_EQ(layer.GetGrainScale(), 0.5f);
  EXPECT_FLOAT_EQ(layer.GetPaperOpacity(), 1.0f);
  EXPECT_EQ(layer.GetPaperFlag(), 1);
  EXPECT_EQ(layer.GetPaperTexture(), nullptr);
  EXPECT_EQ(layer.GetVisible(), 1);
  EXPECT_FLOAT_EQ(layer.GetOpacity(), 1.0f);
  EXPECT_EQ(layer.GetMap(), layer.GetCellMap());
  EXPECT_EQ(layer.GetDirtyRect(), CRect());

  ASSERT_EQ(layer.Resize(300, 200), kResultSuccess);
  EXPECT_EQ(layer.GetSize(), CPoint(300, 200));
  // Sizing alone makes no tiles; they appear when cells are written.
  EXPECT_EQ(layer.GetMap()->CountTiles(), 0);
}

TEST_F(LayerTest, ResizingToTheSameSizeKeepsThePaintAndAnyOtherSizeLosesIt) {
  CLayer layer;
  ASSERT_EQ(layer.Resize(300, 200), kResultSuccess);
  // This cell is the witness: it must survive the resize to equal size and vanish with the tiles
  // once the width grows by a single column.
  SetCell(*layer.GetMap(), 10, 20, Cell(0xFF112233, 7));
  ASSERT_EQ(layer.Resize(300, 200), kResultSuccess);
  EXPECT_EQ(CellAt(*layer.GetMap(), 10, 20), Cell(0xFF112233, 7));
  ASSERT_EQ(layer.Resize(301, 200), kResultSuccess);
  EXPECT_EQ(layer.GetMap()->CountTiles(), 0);
  EXPECT_EQ(layer.GetSize(), CPoint(301, 200));
  // A refused size leaves the layer as it was.
  EXPECT_EQ(layer.Resize(-1, 5), kResultBadParameter);
  EXPECT_EQ(layer.GetSize(), CPoint(301, 200));
}

TEST_F(LayerTest, ResizingSizesTheThumbnailOnlyWhenThumbnailsHaveASize) {
  CLayer layer;
  ASSERT_EQ(layer.Resize(64, 32), kResultSuccess);
  EXPECT_EQ(layer.GetThumbnail()->GetWidth(), 0);
  gThumbnailSize = CPoint(40, 20);
  // The thumbnail takes the global size as it stands, and the newly sized layer is dirty over its
  // full 128 x 64 cells.
  ASSERT_EQ(layer.Resize(128, 64), kResultSuccess);
  EXPECT_EQ(layer.GetThumbnail()->GetWidth(), 40);
  EXPECT_EQ(layer.GetThumbnail()->GetHeight(), 20);
  EXPECT_EQ(layer.GetDirtyRect(), CRect(0, 0, 128, 64));
}

TEST_F(LayerTest, DirtyRectanglesGrowByUnionAndAnEmptyOneTakesTheNewAsItIs) {
  CLayer layer;
  layer.AddDirtyRect(CRect(50, 60, 70, 80));
  EXPECT_EQ(layer.GetDirtyRect(), CRect(50, 60, 70, 80));
  // The union takes the smaller left and top and the larger right and bottom: min(50, 10) = 10,
  // min(60, 65) = 60, max(70, 20) = 70, max(80, 90) = 90.
  layer.AddDirtyRect(CRect(10, 65, 20, 90));
  EXPECT_EQ(layer.GetDirtyRect(), CRect(10, 60, 70, 90));

  // Empty by width alone: the next rectangle replaces it even far away.
  CLayer other;
  // Left equals right, so the area is empty although it is 25 high. A plain union with the next
  // rectangle would give (5, 5, 110, 120) instead.
  other.AddDirtyRect(CRect(5, 5, 5, 30));
  other.AddDirtyRect(CRect(100, 100, 110, 120));
  EXPECT_EQ(other.GetDirtyRect(), CRect(100, 100, 110, 120));
}

TEST_F(LayerTest, AppearanceSettersRaiseTheFlagAndOthersDoNot) {
  // One layer serves all the cases, so settings pile up. Each case expected to raise the flag sets
  // a value that differs from the fresh layer's, such as visible going from 1 to 0.
  CLayer layer;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(CLayer&);
    int32_t raises;
  } const cases[] = {
      {"opacity", [](CLayer& l) { l.SetOpacity(0.5f); }, 1},
      {"visible", [](CLayer& l) { l.SetVisible(0); }, 1},
      {"paper colour", [](CLayer& l) { l.SetPaperColour(0xFF000000); }, 1},
      {"paper opacity", [](CLayer& l) { l.SetPaperOpacity(0.25f); }, 1},
      {"paper gloss", [](CLayer& l) { l.SetPaperGloss(0.9f); }, 0},
      {"grain depth", [](CLayer& l) { l.SetGrainDepth(-1.0f); }, 0},
      {"blend mode", [](CLayer& l) { l.SetBlendMode(3); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each setter; otherwise the 1 left by an earlier case would hide a setter that
    // raises nothing and fail those expected to give 0.
    gLayersChanged = 0;
    c.set(layer);
    EXPECT_EQ(gLayersChanged, c.raises);
  }
}

TEST_F(LayerTest, TheTextureNameAndTheNameStoreCopies) {
  CLayer layer;
  gCString name(u"grain");
  ASSERT_EQ(layer.SetPaperTextureName(name), kResultSuccess);
  // Changing the caller's string afterwards shows that the layer does not share its text.
  name.SetText(u"changed");
  EXPECT_EQ(layer.GetPaperTextureName(), gCString(u"grain"));
  ASSERT_EQ(layer.SetName(gCString(nullptr)), kResultSuccess);
  EXPECT_TRUE(layer.GetName().IsEmpty());
}

TEST_F(LayerTest, WetAllWetsOnlyCellsThatHoldSomethingAndDryAllDriesEveryTile) {
  CLayer layer;
  ASSERT_EQ(layer.Resize(300, 300), kResultSuccess);
  SetCell(*layer.GetMap(), 1, 1, Cell(0xFF000000));
  SetCell(*layer.GetMap(), 2, 1, Cell(0x00FFFFFF, 0, 0, 3));  // an attribute alone holds something
  SetCell(*layer.GetMap(), 3, 1, Cell(0x00FFFFFF));           // colour bits without alpha: nothing
  // All three cells fall into one tile, so the later count of 1 shows that wetting went over
  // existing tiles without making new ones.
  ASSERT_EQ(layer.GetMap()->CountTiles(), 1);

  layer.WetAll();
  EXPECT_EQ(CellAt(*layer.GetMap(), 1, 1).wetness, 0xFFFF);
  EXPECT_EQ(CellAt(*layer.GetMap(), 2, 1).wetness, 0xFFFF);
  EXPECT_EQ(CellAt(*layer.GetMap(), 3, 1).wetness, 0);
  EXPECT_EQ(CellAt(*layer.GetMap(), 100, 100).wetness, 0);
  EXPECT_EQ(layer.GetMap()->CountTiles(), 1);  // no tile was made

  layer.DryAll();
  // Comparing whole cells checks that drying puts wetness back to 0 and leaves colour and
  // attributes alone.
  EXPECT_EQ(CellAt(*layer.GetMap(), 1, 1), Cell(0xFF000000));
  EXPECT_EQ(CellAt(*layer.GetMap(), 2, 1), Cell(0x00FFFFFF, 0, 0, 3));
}

TEST_F(LayerTest, ClearCompactAndTileRegions) {
  CLayer layer;
  ASSERT_EQ(layer.Resize(300, 300), kResultSuccess);
  SetCell(*layer.GetMap(), 5, 5, Cell(0xFF000000));
  // Tiles are 128 cells wide, so x = 200 lies in the second column (128 to 255) and this write
  // makes a second tile.
  SetCell(*layer.GetMap(), 200, 5, Cell(0xFF000000));
  SetCell(*layer.GetMap(), 200, 5, Cell(0));  // the tile stays, empty
  CRegion region;
  layer.AddTilesToRegion(&region);
  // Regions are built from tiles that exist, not from paint: two tiles side by side give 256 x
  // 128, although the second holds nothing.
  EXPECT_EQ(region.GetBounds(), CRect(0, 0, 256, 128));

  // Compact drops the emptied tile and keeps the painted one, whereas Clear drops that one too but
  // leaves the layer's size alone.
  layer.Compact();
  EXPECT_EQ(layer.GetMap()->CountTiles(), 1);
  layer.Clear();
  EXPECT_EQ(layer.GetMap()->CountTiles(), 0);
  EXPECT_EQ(layer.GetSize(), CPoint(300, 300));
}

TEST_F(LayerTest, TexturesOwnedOrPooledAndAnnouncedOnlyWhenOwned) {
  CLayer layer;
  CImage8* pooled = RampTexture(4, 4);
  // The mark has to be set before the layer receives the image, because it decides whether the
  // texture is announced and who deletes it.
  pooled->SetPooled(1);
  layer.SetPaperTexture(pooled);
  EXPECT_EQ(core.Count(MsgPaperTextureAdded), 0);
  EXPECT_EQ(layer.GetPaperTexture(), pooled);

  CImage8* owned = RampTexture(4, 4);
  layer.SetPaperTexture(owned);  // the pooled one is not deleted
  // Fatal on failure, since back() on an empty vector is undefined.
  ASSERT_EQ(core.Count(MsgPaperTextureAdded), 1);
  EXPECT_EQ(core.messages.back().sender, &layer);
  EXPECT_EQ(core.messages.back().data, PointerToMessageData(owned));

  // Setting the texture the layer holds keeps it.
  layer.SetPaperTexture(owned);
  EXPECT_EQ(layer.GetPaperTexture(), owned);
  EXPECT_EQ(owned->GetWidth(), 4);
  // The layer let go of this image when it took `owned`, so deleting it here leaves no pointer
  // behind in the layer.
  delete pooled;
  // `owned` goes with the layer; ASan reports a leak or a double free otherwise.
}

TEST_F(LayerTest, CopyFromCopiesPaperPropertiesAndCellsButNotTheNameOrGroupState) {
  CLayer source;
  ASSERT_EQ(source.Resize(200, 150), kResultSuccess);
  // With tiles of 128, this cell sits in the second column and second row of tiles, so a copy that
  // handled just the first tile would miss it.
  SetCell(*source.GetMap(), 130, 140, Cell(0x80102030, 9, 5, 1, 2));
  source.SetPaperColour(0xFF203040);
  source.SetPaperGloss(0.7f);
  source.SetGrainDepth(-0.25f);
  source.SetPaperAttribute2(0.1f);
  source.SetGrainScale(0.9f);
  source.SetPaperValue(3.5f);
  source.SetOpacity(0.4f);
  source.SetPaperOpacity(0.6f);
  source.SetVisible(0);
  source.SetPaperFlag(0);
  source.SetBlendMode(12);
  source.SetReliefMode(2);
  source.SetName(gCString(u"Source"));
  // A group record on the source lets the test tell a copied group head (4) from the untouched one
  // (-1).
  CLayerGroupRecord group;
  group.head = 4;
  group.depth = 2;
  source.SetGroupRecord(group);

  CLayer copy;
  copy.SetName(gCString(u"Copy"));
  ASSERT_EQ(copy.CopyFrom(&source), kResultSuccess);
  EXPECT_EQ(copy.GetSize(), CPoint(200, 150));
  EXPECT_EQ(CellAt(*copy.GetMap(), 130, 140), Cell(0x80102030, 9, 5, 1, 2));
  uint32_t colour = 0;
  copy.GetPaperColour(&colour);
  EXPECT_EQ(colour, 0xFF203040u);
  EXPECT_FLOAT_EQ(copy.GetPaperGloss(), 0.7f);
  EXPECT_FLOAT_EQ(copy.GetGrainDepth(), -0.25f);
  EXPECT_FLOAT_EQ(copy.GetPaperAttribute2(), 0.1f);
  EXPECT_FLOAT_EQ(copy.GetGrainScale(), 0.9f);
  EXPECT_FLOAT_EQ(copy.GetPaperValue(), 3.5f);
  EXPECT_FLOAT_EQ(copy.GetOpacity(), 0.4f);
  EXPECT_FLOAT_EQ(copy.GetPaperOpacity(), 0.6f);
  EXPECT_EQ(copy.GetVisible(), 0);
  EXPECT_EQ(copy.GetPaperFlag(), 0);
  EXPECT_EQ(copy.GetBlendMode(), 12);
  EXPECT_EQ(copy.GetReliefMode(), 2);
  EXPECT_EQ(copy.GetName(), gCString(u"Copy"));
  EXPECT_EQ(copy.GetGroupHead(), -1);
  // The copy's whole area counts as changed, so a thumbnail refresh would cover all of it.
  EXPECT_EQ(copy.GetDirtyRect(), CRect(0, 0, 200, 150));
  // The copy is independent.
  SetCell(*source.GetMap(), 130, 140, Cell(0));
  EXPECT_EQ(CellAt(*copy.GetMap(), 130, 140).thickness, 9);
}

TEST_F(LayerTest, CopyFromRefusesGroupEntriesAndChangesNothing) {
  // Each group kind is tried as source and as target, because CopyFrom must refuse both directions
  // before it touches size or paper.
  for (int32_t kind : {kLayerKindOpenGroup, kLayerKindClosedGroup, kLayerKindGroupEnd}) {
    SCOPED_TRACE(kind);
    CLayer paint;
    ASSERT_EQ(paint.Resize(10, 10), kResultSuccess);
    paint.SetPaperColour(0xFF010203);
    CLayer group;
    group.SetKind(kind);
    group.SetPaperColour(0xFF999999);
    EXPECT_EQ(paint.CopyFrom(&group), kResultBadParameter);
    EXPECT_EQ(group.CopyFrom(&paint), kResultBadParameter);
    uint32_t colour = 0;
    paint.GetPaperColour(&colour);
    EXPECT_EQ(colour, 0xFF010203u);
    EXPECT_EQ(paint.GetSize(), CPoint(10, 10));
    EXPECT_EQ(group.GetSize(), CPoint(0, 0));
  }
  CLayer paint;
  EXPECT_EQ(paint.CopyFrom(nullptr), kResultBadParameter);
}

TEST_F(LayerTest, CopiesOfALayerWithAnOwnedTextureEachOwnTheirOwn) {
  // Both layers live on the heap so that the test can end them one after the other and show that
  // neither frees the other's texture.
  auto* source = new CLayer;
  ASSERT_EQ(source->Resize(8, 8), kResultSuccess);
  source->SetPaperTexture(RampTexture(5, 3));
  auto* copy = new CLayer;
  copy->SetPaperTexture(RampTexture(2, 2));  // replaced and deleted by the copy
  ASSERT_EQ(copy->CopyFrom(source), kResultSuccess);
  ASSERT_NE(copy->GetPaperTexture(), nullptr);
  EXPECT_NE(copy->GetPaperTexture(), source->GetPaperTexture());
  EXPECT_EQ(copy->GetPaperTexture()->GetWidth(), 5);
  {
    CImNav8 nav(copy->GetPaperTexture());
    EXPECT_EQ(nav.Row(2)[4], 10);
  }
  // Deleting both is clean under ASan.
  delete source;
  delete copy;

  // A pooled texture is shared, and a source without texture clears the copy's.
  CImage8* pooled = RampTexture(3, 3);
  pooled->SetPooled(1);
  CLayer a, b, c;
  a.SetPaperTexture(pooled);
  ASSERT_EQ(b.CopyFrom(&a), kResultSuccess);
  EXPECT_EQ(b.GetPaperTexture(), pooled);
  // Gives b a texture of its own in place of the shared one, so the next copy, from c which has
  // none, has something to remove.
  b.SetPaperTexture(RampTexture(1, 1));
  ASSERT_EQ(b.CopyFrom(&c), kResultSuccess);
  EXPECT_EQ(b.GetPaperTexture(), nullptr);
  // Takes the pooled image out of its last holder before it is deleted.
  a.SetPaperTexture(nullptr);
  delete pooled;
}

TEST_F(LayerTest, PaperSettingsRoundTripThroughARecord) {
  CLayer layer;
  CCanvasInfo info;
  info.paperColour = 0xC0405060;
  info.paperOpacity = 128;
  info.grainScale = 0.75f;
  info.paperValue = 2.0f;
  info.grainDepth = -0.5f;
  info.paperGloss = 0.6f;
  info.paperSecondAttribute = 0.2f;
  info.texturePath.SetText(u"missing texture");  // no picture by that name: the texture stays
  // With true the record is applied to the layer, with false the layer fills the record. Applying
  // also asks the core for one redraw.
  ASSERT_EQ(layer.PaperSettings(&info, true), kResultSuccess);
  EXPECT_EQ(core.Count(MsgRedrawCanvas), 1);

  CCanvasInfo back;
  ASSERT_EQ(layer.PaperSettings(&back, false), kResultSuccess);
  EXPECT_EQ(back.paperColour, 0xC0405060u);
  EXPECT_EQ(back.paperOpacity, 128);
  EXPECT_FLOAT_EQ(back.grainScale, 0.75f);
  EXPECT_FLOAT_EQ(back.paperValue, 2.0f);
  EXPECT_FLOAT_EQ(back.grainDepth, -0.5f);
  EXPECT_FLOAT_EQ(back.paperGloss, 0.6f);
  EXPECT_FLOAT_EQ(back.paperSecondAttribute, 0.2f);
  // The path is kept although no picture was found for it, so saving the settings again does not
  // lose the name.
  EXPECT_EQ(back.texturePath, gCString(u"missing texture"));
  EXPECT_EQ(back.grainImage, nullptr);
  // The record counts opacity from 0 to 255 and the layer from 0 to 1, so 128 is held as 128 / 255
  // and has to come back as 128.
  EXPECT_FLOAT_EQ(layer.GetPaperOpacity(), 128.0f / 255.0f);

  EXPECT_EQ(layer.PaperSettings(nullptr, true), kResultSuccess);
  core.answer = kResultReadWrite;
  EXPECT_EQ(layer.PaperSettings(&info, true), kResultReadWrite);  // the core's answer
}

TEST_F(LayerTest, ApplyingOnlyChangedColourAndOpacityRaisesTheFlag) {
  CLayer layer;
  CCanvasInfo same;
  // Colour and opacity equal a fresh layer's. The record's default gloss of 0.3 differs from the
  // layer's 0.2, yet gloss raises nothing.
  same.paperColour = 0xFFFFFFFA;
  same.paperOpacity = 255;
  gLayersChanged = 0;
  ASSERT_EQ(layer.ApplyCanvasInfo(&same), kResultSuccess);
  EXPECT_EQ(gLayersChanged, 0);
  same.paperOpacity = 254;
  ASSERT_EQ(layer.ApplyCanvasInfo(&same), kResultSuccess);
  EXPECT_EQ(gLayersChanged, 1);
}

TEST_F(LayerTest, AGrainImageBecomesAnOwnedTextureQuietlyOrAnnounced) {
  CImage8* grain = RampTexture(6, 4);
  for (int32_t quietly : {1, 0}) {
    SCOPED_TRACE(quietly);
    // The core outlives both passes, so the first pass's messages must not count in the second.
    core.messages.clear();
    CLayer layer;
    CCanvasInfo info;
    info.grainImage = grain;
    info.applyQuietly = quietly;
    ASSERT_EQ(layer.ApplyCanvasInfo(&info), kResultSuccess);
    CImage8* texture = layer.GetPaperTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture, grain);  // a copy the layer owns
    EXPECT_EQ(texture->IsPooled(), 0);
    EXPECT_EQ(core.Count(MsgPaperTextureAdded), quietly ? 0 : 1);
    {
      CImNav8 nav(texture);
      // Proves that the pixels were copied too: 5 + 3 * 3 = 14.
      EXPECT_EQ(nav.Row(3)[5], 14);
    }
    // A record without grain leaves the texture.
    CCanvasInfo plain;
    ASSERT_EQ(layer.ApplyCanvasInfo(&plain), kResultSuccess);
    EXPECT_EQ(layer.GetPaperTexture(), texture);
    // Filling a record lends it the layer's texture.
    CCanvasInfo back;
    ASSERT_EQ(layer.PaperSettings(&back, false), kResultSuccess);
    EXPECT_EQ(back.grainImage, texture);
  }
  // The layers held copies of it, so the test still owns the original and deletes it once, after
  // both passes.
  delete grain;
}

TEST_F(LayerTest, OnMessageAnswersOnlyThePaperSettingsMessage) {
  CLayer layer;
  CCanvasInfo info;
  info.paperColour = 0xFF00FF00;
  // Any other message, even with a record in the sender argument, does nothing.
  for (uint32_t id : {MsgRedrawCanvas, MsgPaperTextureAdded, 0xFF001007u, 0u}) {
    // The record travels in the sender argument, so the handler must check the id before it treats
    // that pointer as a record.
    EXPECT_EQ(layer.HandleMessage(id, CanvasInfoAsSender(&info), 0, 1), kResultSuccess);
  }
  uint32_t colour = 0;
  layer.GetPaperColour(&colour);
  EXPECT_EQ(colour, 0xFFFFFFFAu);
  EXPECT_TRUE(core.messages.empty());

  // The last argument picks the direction: 1 applies the record to the layer, and 0, used below,
  // fills the record from the layer.
  ASSERT_EQ(layer.HandleMessage(MsgLayerPaperSettings, CanvasInfoAsSender(&info), 0, 1), kResultSuccess);
  layer.GetPaperColour(&colour);
  EXPECT_EQ(colour, 0xFF00FF00u);
  CCanvasInfo query;
  ASSERT_EQ(layer.HandleMessage(MsgLayerPaperSettings, CanvasInfoAsSender(&query), 0, 0), kResultSuccess);
  EXPECT_EQ(query.paperColour, 0xFF00FF00u);
}

}  // namespace
