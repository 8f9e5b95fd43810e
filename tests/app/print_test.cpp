// Printing: the page layout as a table, then the core's print command on the headless printer:
// what the dialog was asked, where the picture went and with which pixels, and what a cancel, a
// failure, a page that cannot scale and a failing allocation there give.

#include <cmath>
#include <limits>

#include "app/print_layout.h"
#include "app/print_manager.h"
#include "core_fixture.h"
#include "foundation/alloc_hooks.h"
#include "host/headless/headless_print.h"
#include "platform/win_window.h"
#include "platform/window_base.h"
#include "support/test_images.h"

namespace {

using coretest::CoreTest;

// One case for LayoutPrint: the picture in cells, the page in device pixels, the printer's dpi for
// each direction, the picture's resolution, and the rectangle expected on the page. The text names
// the row when a check fails.
struct LayoutRow {
  const char* what;
  int32_t width, height, page_width, page_height;
  double dpi_x, dpi_y;
  float resolution;
  CRect target;
};

TEST(PrintLayout, PlacesThePictureAtItsSizeOrShrunkToTheRoomAndCentred) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // The row with both limits shows the order of the fits. At 100 dpi and resolution 100 the
  // picture starts as 2000 x 1000. The width may take 900 of 1000, which gives 900 x 450. The
  // height may take 360 of 400, so a further factor of 0.8 gives 720 x 360, centred at (140, 20).
  const LayoutRow rows[] = {
      {"600 dpi at 75: eight device pixels a cell", 400, 300, 4800, 6600, 600, 600, 75, {800, 2100, 4000, 4500}},
      {"wider than 90 % of the page", 1000, 100, 1000, 1000, 100, 100, 50, {50, 455, 950, 545}},
      {"taller than 90 % of the page", 100, 1000, 1000, 1000, 100, 100, 50, {455, 50, 545, 950}},
      {"both limits: the width's factor, then the height's", 2000, 1000, 1000, 400, 100, 100, 100, {140, 20, 860, 380}},
      {"above the printer's dpi: smaller, 2 in", 2400, 2400, 3000, 3000, 300, 300, 1200, {1200, 1200, 1800, 1800}},
      {"unequal dpi across and down", 100, 100, 2000, 2000, 600, 300, 100, {700, 850, 1300, 1150}},
      {"odd sizes take the integer halves", 101, 51, 1001, 501, 72, 72, 72, {450, 225, 551, 276}},
      {"a single cell", 1, 1, 600, 600, 600, 600, 75, {296, 296, 304, 304}},
      {"the largest picture on A4 at 600 dpi", 32000, 32000, 4960, 7016, 600, 600, 75, {248, 1276, 4712, 5740}},
      {"resolution 5 prints as 10", 10, 10, 1000, 1000, 100, 100, 5, {450, 450, 550, 550}},
      {"resolution 10", 10, 10, 1000, 1000, 100, 100, 10, {450, 450, 550, 550}},
      {"resolution 3000", 3000, 3000, 1000, 1000, 300, 300, 3000, {350, 350, 650, 650}},
      {"resolution 9000 prints as 3000", 3000, 3000, 1000, 1000, 300, 300, 9000, {350, 350, 650, 650}},
      {"NaN prints as 10", 10, 10, 1000, 1000, 100, 100, kNaN, {450, 450, 550, 550}},
  };
  for (const LayoutRow& row : rows) {
    SCOPED_TRACE(row.what);
    const CPrintLayout layout =
        LayoutPrint(row.width, row.height, row.page_width, row.page_height, row.dpi_x, row.dpi_y, row.resolution);
    EXPECT_EQ(layout.target.left, row.target.left);
    EXPECT_EQ(layout.target.top, row.target.top);
    EXPECT_EQ(layout.target.right, row.target.right);
    EXPECT_EQ(layout.target.bottom, row.target.bottom);
    // One factor both ways, whatever the fit did: the aspect holds within a pixel.
    const double aspect = row.dpi_y / row.dpi_x;
    // The expected height follows from the width, the dpi ratio and the picture's own ratio. With
    // 600 dpi across and 300 down, a square picture 600 device pixels wide is 300 high. The
    // tolerance of 1 covers sides that were cut to whole pixels.
    EXPECT_NEAR(layout.target.Height(), layout.target.Width() * aspect * row.height / row.width, 1.0);
    // Rounded up because 90 % of a page need not be whole: for a page 1001 wide the limit is
    // 900.9, and 901 is let through.
    EXPECT_LE(layout.target.Width(), std::ceil(0.9 * row.page_width));
    EXPECT_LE(layout.target.Height(), std::ceil(0.9 * row.page_height));
  }
  // The factor before any fit, and the sides rounded for a resampled copy.
  const CPrintLayout eight = LayoutPrint(400, 300, 4960, 7016, 600, 600, 75);
  EXPECT_DOUBLE_EQ(eight.factor_x, 8.0);
  EXPECT_EQ(eight.target.Width(), 3200);
  EXPECT_EQ(eight.target.Height(), 2400);
  // At 300 dpi a resolution of 1200 gives 300 / 1200 = 0.25, so 2400 cells take 600 device pixels.
  const CPrintLayout quarter = LayoutPrint(2400, 2400, 3000, 3000, 300, 300, 1200);
  EXPECT_DOUBLE_EQ(quarter.factor_y, 0.25);
  const CPrintLayout odd = LayoutPrint(400, 300, 1000, 1000, 100, 100, 72);
  EXPECT_EQ(odd.target.Width(), 555);  // 555.6 cut
  // The two results differ on purpose. The height is 300 x 100 / 72 = 416.7, which rounds to 417,
  // and the width rounds to 556 where the target rectangle has 555.
  EXPECT_EQ(ScaledPrintSize(400, 300, odd), CPoint(556, 417));
}

// A zero side of the picture or page, a zero dpi and a dpi that is not a number each have to give
// an empty target, so no division by them shows up as a size.
TEST(PrintLayout, APageOrPictureWithoutAreaGivesNothing) {
  EXPECT_EQ(LayoutPrint(0, 10, 100, 100, 72, 72, 72).target.Width(), 0);
  EXPECT_EQ(LayoutPrint(10, 10, 0, 100, 72, 72, 72).target.Width(), 0);
  EXPECT_EQ(LayoutPrint(10, 10, 100, 100, 0, 72, 72).target.Width(), 0);
  EXPECT_EQ(LayoutPrint(10, 10, 100, 100, 72, std::nan(""), 72).target.Width(), 0);
}

TEST(PrintManager, StartsAt75AndClampsWhatItIsGiven) {
  CGSBPrintManager manager;
  EXPECT_EQ(manager.GetResolution(), 75.0f);
  // Pairs of the value given and the value read back. The range is 10 to 3000 with both ends
  // included, and a value that is not a number becomes the lower end.
  const float cases[][2] = {{5, 10}, {10, 10}, {300, 300}, {3000, 3000}, {9000, 3000},
                            {std::numeric_limits<float>::quiet_NaN(), 10}};
  for (const auto& c : cases) {
    manager.SetResolution(c[0]);
    EXPECT_EQ(manager.GetResolution(), c[1]) << c[0];
  }
}

// Describes the image's pixels for hashing without copying them. The layout points into the image,
// so a hash shows the pixels as they are when it is taken, and the image has to outlive the
// layout.
host::SurfaceLayout LayoutOf(CImage& image) {
  uint8_t* first = nullptr;
  image.LockAll(&first);
  image.UnlockAll();
  return {first, image.GetWidth(), image.GetHeight(), image.GetByteStride(), 32};
}

// The core with a painting whose picture is blocks of colour (one half-transparent), at
// resolution 75, a main window of its own and the headless printer.
class PrintTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    window = new CAppWindow();  // deletes itself once destroyed
    ASSERT_EQ(window->CreateWin(320, 240, gCString(u"Print"), -1), 1);
    // Registered before any print, since the dialog's owner is later compared with the main
    // window's native handle.
    SetMainWindow(window);
    StartWithCanvas(400, 300);
    SendValue(MsgResolution, 75.0f);
    picture = core.GetCanvas()->GetPicture();
    ASSERT_NE(picture, nullptr);
    // Four blocks of 200 x 150 cells: red and blue above, green and half-transparent black below.
    // Different colours let a test tell from single pixels whether the picture was shifted,
    // flipped or scaled wrongly.
    imtest::Paint(*picture, [](int32_t x, int32_t y) {
      if (x < 200) return y < 150 ? 0xFFFF0000u : 0xFF00FF00u;
      return y < 150 ? 0xFF0000FFu : 0x80000000u;
    });
  }
  void TearDown() override {
    // The registration is cleared first, so that nothing finds the window through it once it is
    // destroyed. Destroy also ends the object's life, so there must be no delete here.
    SetMainWindow(nullptr);
    window->Destroy();
    CoreTest::TearDown();
  }
  host::HeadlessPrinter& printer() { return host::GetHeadlessPrinter(); }
  // The page image's pixel over the device pixel (x, y).
  uint32_t PageAt(int32_t x, int32_t y) {
    // One pixel of the page image stands for a square of step x step device pixels, so both
    // coordinates are divided before indexing. With a step of 4, device pixel (10, 9) would be
    // read from column 2, row 2.
    const int32_t step = printer().page_image_step();
    return printer().page_image()[static_cast<size_t>(y / step) * printer().page_image_width() + x / step];
  }

  CAppWindow* window = nullptr;
  CImage* picture = nullptr;
};

TEST_F(PrintTest, ThePictureGoesOnThePageAtItsPrintedSizeWithItsOwnPixels) {
  printer().QueuePage(4960, 7016, 600, 600, true);  // A4 at 600 dpi
  // Taken before the print and compared with the hash of what the printer received, which shows
  // that the picture arrived with its own pixels and that any enlarging was left to the page.
  const uint64_t hash = host::PixelHash(LayoutOf(*picture));
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);

  ASSERT_EQ(printer().dialogs().size(), 1u);
  EXPECT_EQ(printer().dialogs()[0].job_name, u"Untitled");
  EXPECT_NE(printer().dialogs()[0].owner, nullptr);
  EXPECT_EQ(printer().dialogs()[0].owner, MainNativeWindow());
  ASSERT_EQ(printer().placements().size(), 1u);
  const host::RecordedPlacement& placed = printer().placements()[0];
  EXPECT_EQ(placed.source_width, 400);
  EXPECT_EQ(placed.source_height, 300);
  // Half the page less half the printed size: 2480 - 1600 = 880 across, and 3508 - 1200 = 2308
  // down.
  EXPECT_EQ(placed.x, 4960 / 2 - 1600);
  EXPECT_EQ(placed.y, 7016 / 2 - 1200);
  EXPECT_EQ(placed.width, 3200);
  EXPECT_EQ(placed.height, 2400);
  EXPECT_EQ(placed.pixel_hash, hash);
  // On the page: each block's colour, the translucent one over white paper, white around.
  EXPECT_EQ(PageAt(placed.x + 800, placed.y + 600), 0xFFFF0000u);
  // At factor 8 each block covers 1600 x 1200 device pixels, so offsets of 800 or 2400 across and
  // 600 or 1800 down fall on the block centres, away from the seams.
  EXPECT_EQ(PageAt(placed.x + 2400, placed.y + 600), 0xFF0000FFu);
  EXPECT_EQ(PageAt(placed.x + 800, placed.y + 1800), 0xFF00FF00u);
  // Black with alpha 0x80 over white leaves 255 - 128 = 127, which is 0x7F in each channel.
  EXPECT_EQ(PageAt(placed.x + 2400, placed.y + 1800), 0xFF7F7F7Fu);
  EXPECT_EQ(PageAt(placed.x - 20, placed.y + 600), 0xFFFFFFFFu);
  EXPECT_TRUE(app.boxes.empty());
}

TEST_F(PrintTest, CancellingPrintsNothingAndSaysNothing) {
  printer().QueueCancel();
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  EXPECT_EQ(printer().dialogs().size(), 1u);
  EXPECT_TRUE(printer().placements().empty());
  EXPECT_TRUE(app.boxes.empty());
  // Without a script the dialog is cancelled too.
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  // The printer's record adds up over both prints, so 2 means that the second message opened a
  // dialog of its own.
  EXPECT_EQ(printer().dialogs().size(), 2u);
  EXPECT_TRUE(printer().placements().empty());
}

TEST_F(PrintTest, AFailureIsShownWithThePrintSystemsReasonAndReturned) {
  printer().QueueFailure("The printer is out of paper.");
  // The print system's failure comes back as the message's result as well as in the box. The box
  // text puts the general sentence first and the queued reason on a second line.
  EXPECT_EQ(Send(MsgPrint, 0), kResultReadWrite);
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].code, kResultReadWrite);
  EXPECT_EQ(app.boxes[0].text, "The picture could not be printed.\nThe printer is out of paper.");
  EXPECT_TRUE(printer().placements().empty());
}

TEST_F(PrintTest, APageThatCannotScaleGetsACopyResampledToTheRoundedSize) {
  // Replaces the fixture's 75, because 100 / 72 gives sides that are not whole and so makes
  // cutting and rounding differ.
  SendValue(MsgResolution, 72.0f);
  printer().QueuePage(1000, 1000, 100, 100, false);
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  ASSERT_EQ(printer().placements().size(), 1u);
  const host::RecordedPlacement& placed = printer().placements()[0];
  // 400 x 300 cells at 100 / 72: 555.6 x 416.7 device pixels, centred by the cut size.
  EXPECT_EQ(placed.source_width, 556);
  EXPECT_EQ(placed.source_height, 417);
  // Source and placed sizes are equal here, so the page has no scaling left to do.
  EXPECT_EQ(placed.width, 556);
  EXPECT_EQ(placed.height, 417);
  // 500 - 277 = 223, and 292 for y. The position comes from the cut size of 555 x 416, although
  // the copy placed there is 556 x 417.
  EXPECT_EQ(placed.x, 500 - 555 / 2);
  EXPECT_EQ(placed.y, 500 - 416 / 2);
  EXPECT_EQ(PageAt(placed.x + 100, placed.y + 100), 0xFFFF0000u);
  // The seam between the blocks lies near 278 of the 556 pixels, so 450 is well inside the blue
  // one.
  EXPECT_EQ(PageAt(placed.x + 450, placed.y + 100), 0xFF0000FFu);
  EXPECT_TRUE(app.boxes.empty());
}

// The limit of 819,200 bytes lies between the two copies: 400 x 300 pixels of 4 bytes take
// 480,000, and 556 x 417 take 927,408.
void* FailLargeBlocks(size_t size) { return size >= 800 * 1024 ? nullptr : DefaultMalloc(size); }

TEST_F(PrintTest, ACopyThatCannotBeMadeForAPageThatCannotScaleIsOutOfMemory) {
  // The 480 KB copy of the picture is made; the 556 x 417 resampled one is not.
  SendValue(MsgResolution, 72.0f);
  printer().QueuePage(1000, 1000, 100, 100, false);
  const gMallocFn saved = gMallocHook;
  gMallocHook = FailLargeBlocks;
  const gResult result = Send(MsgPrint, 0);
  // Put back before the first check, because a failing ASSERT leaves the test at once and would
  // otherwise leave the hook in place for the tests after it.
  gMallocHook = saved;
  // Unlike a failure of the print system, this one is reported by the box alone, and the message
  // still answers success.
  EXPECT_EQ(result, kResultSuccess);
  EXPECT_TRUE(printer().placements().empty());
  EXPECT_EQ(printer().dialogs().size(), 1u);  // the page was still ended
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].code, kResultOutOfMemory);
  EXPECT_EQ(app.boxes[0].text, "Not enough memory");
}

TEST_F(PrintTest, OnlyDataZeroWithAComposedPicturePrints) {
  // A page is queued so that a print started by mistake would go through and be recorded. The
  // message with data 1 must not even open the dialog.
  printer().QueuePage(1000, 1000, 100, 100, true);
  EXPECT_EQ(Send(MsgPrint, 1), kResultSuccess);
  EXPECT_TRUE(printer().dialogs().empty());
}

// Built on CoreTest, since PrintTest would already have made a painting. It passes through two
// states: no canvas before the core starts, then a canvas whose picture is still null.
TEST_F(CoreTest, WithoutACanvasOrAPictureThereIsNothingToPrint) {
  host::GetHeadlessPrinter().QueuePage(1000, 1000, 100, 100, true);
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);  // no canvas
  ASSERT_EQ(Send(MsgCoreStart, 0), kResultSuccess);
  ASSERT_EQ(core.GetCanvas()->GetPicture(), nullptr);  // no painting yet
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  EXPECT_TRUE(host::GetHeadlessPrinter().dialogs().empty());
}

TEST_F(PrintTest, TheNextPrintStartsFromTheSettingsChosenAndTheStartForgetsThem) {
  // The script is used in order: the first print gets the page, the second the cancel.
  printer().QueuePage(1000, 1000, 100, 100, true);
  printer().QueueCancel();
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  ASSERT_EQ(printer().dialogs().size(), 2u);
  EXPECT_EQ(printer().dialogs()[0].settings_in, 0);
  EXPECT_NE(printer().dialogs()[0].settings_out, 0);
  // What the first dialog gave back is what the second one opens with.
  EXPECT_EQ(printer().dialogs()[1].settings_in, printer().dialogs()[0].settings_out);
  // A cancel keeps what was kept.
  EXPECT_EQ(printer().dialogs()[1].settings_out, printer().dialogs()[0].settings_out);
  EXPECT_NE(core.GetPrintManager().GetKeptSettings(), nullptr);
  // Starting the core a second time drops the kept settings, so the next dialog would begin
  // without any.
  EXPECT_EQ(Send(MsgCoreStart, 0), kResultSuccess);
  EXPECT_EQ(core.GetPrintManager().GetKeptSettings(), nullptr);
}

TEST_F(PrintTest, AStrokeAfterTheDialogClosedDoesNotReachThePage) {
  printer().QueuePage(1000, 1000, 100, 100, true);
  const uint64_t before = host::PixelHash(LayoutOf(*picture));
  // The callback paints over the whole picture while the print is under way, after the dialog and
  // before the page. The placement must still carry the earlier hash, so the pixels printed have
  // to be a copy made before this point.
  printer().SetBeforePage([this] { imtest::Paint(*picture, [](int32_t, int32_t) { return 0xFF123456u; }); });
  EXPECT_EQ(Send(MsgPrint, 0), kResultSuccess);
  ASSERT_EQ(printer().placements().size(), 1u);
  EXPECT_EQ(printer().placements()[0].pixel_hash, before);
  // Shows that the callback did run and changed the picture; without this the hash check would
  // also pass if nothing had been painted.
  EXPECT_EQ(imtest::Get(*picture, 0, 0), 0xFF123456u);
}

}  // namespace
