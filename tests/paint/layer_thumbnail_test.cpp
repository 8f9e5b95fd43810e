// Layer thumbnails: paint over paper and checkerboard scaled from the cells, refreshed where the
// layer changed and copied into the layer panel's image widget; the painted area as coverage.

#include <gtest/gtest.h>

#include <memory>

#include "compositor_test_support.h"
#include "paint/layers/layer_messages.h"
#include "widgets/image_widget.h"

namespace {

using painttest::Cell;
using painttest::SetCell;

class ThumbnailTest : public composetest::ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    layer_.Resize(64, 48);
    ASSERT_EQ(layer_.SetThumbnailSize(32, 24), kResultSuccess);
  }
  uint32_t Thumb(int32_t x, int32_t y) {
    CImNav nav(layer_.GetThumbnail());
    return nav.Row(y)[x];
  }
  static uint32_t Checker(int32_t x, int32_t y, int32_t w, int32_t h) {
    return (((x + w / 2) % 8) < 4) != (((y + h / 2) % 8) < 4) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
  }
  CLayer layer_;
};

TEST_F(ThumbnailTest, BarePaperOrCheckerboardAsThePaperFlagSays) {
  layer_.SetPaperColour(0xFF123456u);
  layer_.SetPaperFlag(0);
  ASSERT_EQ(layer_.RefreshThumbnail(64.0f, 48.0f), kResultSuccess);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(Thumb(x, y), Checker(x, y, 32, 24)) << x << "," << y;
  layer_.SetPaperFlag(1);
  ASSERT_EQ(layer_.RefreshThumbnail(64.0f, 48.0f), kResultSuccess);
  EXPECT_EQ(Thumb(0, 0), 0xFF123456u);
  EXPECT_EQ(Thumb(31, 23), 0xFF123456u);
  // Half opacity: the checkerboard shows through at about half.
  layer_.SetPaperColour(0xFF000000u);
  layer_.SetPaperOpacity(0.5f);
  ASSERT_EQ(layer_.RefreshThumbnail(64.0f, 48.0f), kResultSuccess);
  for (int32_t x : {0, 4}) {
    const int32_t level = static_cast<int32_t>(Thumb(x, 0) & 255);
    const int32_t checker = static_cast<int32_t>(Checker(x, 0, 32, 24) & 255);
    EXPECT_NEAR(level, checker / 2, 3) << x;
  }
}

TEST_F(ThumbnailTest, PaintShowsInBothScalingPaths) {
  layer_.SetPaperFlag(0);
  // Paint over the left half only.
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 32; ++x) SetCell(*layer_.GetCellMap(), x, y, Cell(0xFF00C000u));
  // Half size: box averages of 2 x 2 cells.
  ASSERT_EQ(layer_.RefreshThumbnail(64.0f, 48.0f), kResultSuccess);
  EXPECT_EQ(Thumb(3, 5), 0xFF00C000u);
  EXPECT_EQ(Thumb(20, 5), Checker(20, 5, 32, 24));
  // Near full size (the size as given): bilinear.
  CLayer near;
  near.Resize(40, 30);
  ASSERT_EQ(near.SetThumbnailSize(36, 27), kResultSuccess);
  near.SetPaperFlag(0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 20; ++x) SetCell(*near.GetCellMap(), x, y, Cell(0x8000C000u));
  ASSERT_EQ(near.RefreshThumbnail(40.0f, 30.0f), kResultSuccess);
  CImNav nav(near.GetThumbnail());
  const uint32_t inside = nav.Row(10)[5];
  const uint32_t checker = Checker(5, 10, 36, 27);
  EXPECT_NEAR(static_cast<int>((inside >> 8) & 255), (0xC0 + static_cast<int>((checker >> 8) & 255)) / 2, 2);
  EXPECT_EQ(nav.Row(10)[30], Checker(30, 10, 36, 27));
  // Sizes below 2, an unsized layer or an empty rectangle: nothing, success.
  EXPECT_EQ(near.RefreshThumbnail(1.0f, 30.0f), kResultSuccess);
  CLayer empty;
  EXPECT_EQ(empty.RefreshThumbnail(10.0f, 10.0f), kResultSuccess);
}

TEST_F(ThumbnailTest, TheStaleRectangleIsRenderedAndCopiedIntoTheWidget) {
  auto* widget = new CImWidget();
  ASSERT_EQ(root.AddChild(widget, 0), kResultSuccess);
  auto* image = new CImage(32, 24);
  widget->SetImage(image, 0, 0);
  ASSERT_EQ(layer_.RefreshThumbnail(64.0f, 48.0f), kResultSuccess);
  CLayerThumbnailRecord request;
  request.widget = widget;
  gLayersChanged = 0;
  // The first refresh copies everything (the whole layer was stale).
  ASSERT_EQ(layer_.RefreshThumbnailRect(request, 64.0f, 48.0f), kResultSuccess);
  EXPECT_EQ(layer_.GetDirtyRect(), CRect());
  // One painted cell: at least 2 x 2 thumbnail pixels are redone and copied, not much more.
  SetCell(*layer_.GetCellMap(), 20, 20, Cell(0xFF0000FFu));
  layer_.AddDirtyRect(CRect(20, 20, 21, 21));
  {
    CImNav nav(image);
    nav.Fill(0u);
  }
  ASSERT_EQ(layer_.RefreshThumbnailRect(request, 64.0f, 48.0f), kResultSuccess);
  CImNav nav(image);
  int32_t copied = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) copied += nav.Row(y)[x] != 0 ? 1 : 0;
  EXPECT_GE(copied, 4);
  EXPECT_LE(copied, 9);
  EXPECT_NE(nav.Row(10)[10], 0u);
  // Copy only: nothing rendered, everything copied.
  request.reserved = 1;
  SetCell(*layer_.GetCellMap(), 0, 0, Cell(0xFFFF0000u));
  ASSERT_EQ(layer_.RefreshThumbnailRect(request, 64.0f, 48.0f), kResultSuccess);
  EXPECT_NE(nav.Row(0)[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(nav.Row(23)[31], 0u);
  // No widget, or a layer without cells: nothing, success.
  request.widget = nullptr;
  EXPECT_EQ(layer_.RefreshThumbnailRect(request, 64.0f, 48.0f), kResultSuccess);
  CLayer empty;
  request.widget = widget;
  EXPECT_EQ(empty.RefreshThumbnailRect(request, 0.0f, 0.0f), kResultSuccess);
}

TEST_F(ThumbnailTest, CellsToImageCutsThePaintedBoxWithItsMargin) {
  CPoint origin;
  EXPECT_EQ(layer_.CellsToImage(2, &origin), nullptr);
  SetCell(*layer_.GetCellMap(), 10, 7, Cell(0x9C000000u));
  std::unique_ptr<CImage8> image(layer_.CellsToImage(2, &origin));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 5);
  EXPECT_EQ(image->GetHeight(), 5);
  EXPECT_EQ(origin, CPoint(8, 5));
  CImNav8 nav(image.get());
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(nav.Row(y)[x], x == 2 && y == 2 ? 0x9C : 0) << x << "," << y;
  // A transparent cell with thickness is not painted.
  SetCell(*layer_.GetCellMap(), 40, 40, Cell(0x00FFFFFFu, 900));
  std::unique_ptr<CImage8> same(layer_.CellsToImage(0, &origin));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->GetWidth(), 1);
}

}  // namespace
