// The picture through the view tools' transform record: a few fixed moves checked by hand, then
// records of every kind over a stack of papered layers against a slow model (each cell found by
// complex arithmetic, the cells written into the layer and composed by the slow reference), and
// the layer taking the record.
#include "paint/compose/cell_transform.h"

#include <cmath>
#include <complex>
#include <vector>

#include "compositor_test_support.h"
#include "paint/cells/paint_cell_map.h"

namespace composetest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle is in turns, not radians, as the model's factor of two pi shows, and the flips are
// integers used as flags, where any non-zero value flips.
CViewRecord Record(float angle, float scale, float dx, float dy, int32_t flip_h, int32_t flip_v) {
  CViewRecord record;
  record.angle = angle;
  record.scale = scale;
  record.offset_x = dx;
  record.offset_y = dy;
  record.value1 = flip_h;
  record.value2 = flip_v;
  return record;
}

// The model: the cell (x, y) shows, undoing the moves one by one on the complex plane (y down)
// about the canvas centre, the offset, the turn (by -angle turns), the scale and the flips.
bool ModelSource(const CViewRecord& r, int32_t width, int32_t height, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  // The centre lies on cell edges while a cell is sampled at its middle, half a cell in. Flipping
  // column 3 of a 40 wide canvas gives 3.5 - 20 = -16.5, then 16.5 + 20 = 36.5, so column 36.
  const std::complex<double> centre(width / 2.0, height / 2.0);
  std::complex<double> p(x + 0.5, y + 0.5);
  p -= centre + std::complex<double>(r.offset_x, r.offset_y);
  // With y down, an angle of -0.25 multiplies by -i: cell (20, 25) of a 40 x 30 canvas is (0.5,
  // 10.5) from the centre, becomes (10.5, -0.5), and lands in cell (30, 14).
  p *= std::polar(1.0, 2.0 * kPi * r.angle);
  p /= static_cast<double>(r.scale);
  // The flips are undone last because going forward they come first, before scale, turn and
  // offset. Undone earlier, a flip together with a turn would give the wrong source.
  if (r.value1) p = std::complex<double>(-p.real(), p.imag());
  if (r.value2) p = std::complex<double>(p.real(), -p.imag());
  p += centre;
  // The range is tested before the conversion to integers, since a far offset would not fit in an
  // int32_t. On false the outputs are left untouched, so callers must not read them.
  if (p.real() < 0.0 || p.imag() < 0.0 || p.real() >= width || p.imag() >= height) return false;
  *sx = static_cast<int32_t>(std::floor(p.real()));
  *sy = static_cast<int32_t>(std::floor(p.imag()));
  return true;
}

// Reads row by row, so cell (x, y) sits at y * width + x, the order that WriteCells and ModelCells
// index by.
std::vector<CPaintCell> Cells(CLayer* layer) {
  std::vector<CPaintCell> cells;
  for (int32_t y = 0; y < layer->GetHeight(); ++y) {
    for (int32_t x = 0; x < layer->GetWidth(); ++x) cells.push_back(painttest::CellAt(*layer->GetCellMap(), x, y));
  }
  return cells;
}

void WriteCells(CLayer* layer, const std::vector<CPaintCell>& cells) {
  // Clearing first is what makes the layer equal to the list: cells without paint are skipped
  // below, so old paint in those places would otherwise stay.
  layer->GetCellMap()->FreeAllTiles();
  for (int32_t y = 0; y < layer->GetHeight(); ++y) {
    for (int32_t x = 0; x < layer->GetWidth(); ++x) {
      const CPaintCell& c = cells[static_cast<size_t>(y * layer->GetWidth() + x)];
      if (CellHoldsPaint(c)) painttest::SetCell(*layer->GetCellMap(), x, y, c);
    }
  }
}

// The layer's cells as the model moves them.
std::vector<CPaintCell> ModelCells(const CViewRecord& r, const std::vector<CPaintCell>& cells, int32_t w, int32_t h) {
  // Cells start out default constructed and stay so where the model finds no source, which is how
  // uncovered canvas comes out empty.
  std::vector<CPaintCell> moved(cells.size());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      int32_t sx = 0;
      int32_t sy = 0;
      if (ModelSource(r, w, h, x, y, &sx, &sy)) moved[static_cast<size_t>(y * w + x)] = cells[static_cast<size_t>(sy * w + sx)];
    }
  }
  return moved;
}

TEST(CellTransform, FlipsTurnsScalesAndOffsetsGoTheWayTheDragsGo) {
  struct Case {
    const char* what;
    CViewRecord record;
    int32_t x, y;    // a cell of a 40 x 30 canvas (centre 20, 15)
    int32_t sx, sy;  // where its paint came from
  } cases[] = {
      {"across", Record(0, 1, 0, 0, 1, 0), 3, 7, 36, 7},
      {"up and down", Record(0, 1, 0, 0, 0, 1), 3, 7, 3, 22},
      {"both", Record(0, 1, 0, 0, 1, 1), 0, 0, 39, 29},
      // A clockwise sweep lowers the angle: paint right of the centre goes below it.
      {"quarter turn clockwise", Record(-0.25f, 1, 0, 0, 0, 0), 20, 25, 30, 14},
      {"quarter turn back", Record(0.25f, 1, 0, 0, 0, 0), 20, 5, 29, 15},
      {"twice the size", Record(0, 2, 0, 0, 0, 0), 30, 15, 25, 15},
      {"offset", Record(0, 1, 3, -2, 0, 0), 13, 8, 10, 10},
      {"flipped, then offset", Record(0, 1, 5, 0, 1, 0), 30, 4, 14, 4},
  };
  for (const Case& c : cases) {
    const CCellTransform transform(c.record, 40, 30);
    // Minus one is no valid cell, so a coordinate left unset cannot match the expected one.
    int32_t sx = -1;
    int32_t sy = -1;
    ASSERT_TRUE(transform.SourceOf(c.x, c.y, &sx, &sy)) << c.what;
    EXPECT_EQ(sx, c.sx) << c.what;
    EXPECT_EQ(sy, c.sy) << c.what;
  }
  int32_t sx = 0;
  int32_t sy = 0;
  // Column 10 goes back to 10.5 - 20 - 25 + 20 = -14.5, left of the canvas, so there is no source
  // cell.
  EXPECT_FALSE(CCellTransform(Record(0, 1, 25, 0, 0, 0), 40, 30).SourceOf(10, 5, &sx, &sy)) << "uncovered";
  EXPECT_FALSE(CCellTransform(Record(0, 1, 3e30f, 0, 0, 0), 40, 30).SourceOf(10, 5, &sx, &sy)) << "far away";
  EXPECT_TRUE(IsIdentityRecord(CViewRecord()));
  EXPECT_FALSE(IsIdentityRecord(Record(0, 1, 0, 0, 0, 1)));
}

// The real compositor reads unmoved cells through the record. The expected picture comes from
// moving the cells by the model, writing them into the layers and composing those with no record
// set.
TEST_F(ComposeTest, ThePictureShowsTheTargetsPaintThroughTheRecordAsTheSlowModelDoes) {
  constexpr int32_t kW = 61;
  constexpr int32_t kH = 47;
  Make(kW, kH);
  std::mt19937 rng(29);
  // Papered layers: the papers stay where they are, only the paint moves.
  Paint(0)->SetPaperOpacity(1.0f);
  Paint(0)->SetPaperTexture(Texture(7, 5, rng));
  Daub(Paint(0), CRect(0, 0, kW, kH), rng);
  CLayer* top = AddPaint(1);
  top->SetPaperOpacity(0.4f);
  Daub(top, CRect(5, 9, 40, 30), rng);
  top->SetBlendMode(3);
  // Kept from before the first case, because each case overwrites the layers it targets and has to
  // put them back.
  const std::vector<std::vector<CPaintCell>> original = {Cells(Paint(0)), Cells(Paint(1))};
  // A target is a layer index, -1 for both layers, or -2 for none, matching the test in the loop
  // that writes the moved cells.
  const struct {
    const char* what;
    CViewRecord record;
    int32_t target;
  } cases[] = {
      {"flip across, top", Record(0, 1, 0, 0, 1, 0), 1},
      {"flip up and down, bottom", Record(0, 1, 0, 0, 0, 1), 0},
      {"smaller, offset", Record(0, 0.62f, 4.3f, -6.7f, 0, 0), 1},
      {"larger, turned", Record(0.137f, 2.3f, 0, 0, 0, 0), 0},
      {"everything, every layer", Record(-0.31f, 0.83f, -9.2f, 3.4f, 1, 1), -1},
      {"offset off the canvas", Record(0, 1, 70.5f, 0, 0, 0), -1},
      {"the view target moves nothing", Record(0.2f, 1.5f, 3, 3, 1, 0), -2},
  };
  for (const auto& c : cases) {
    for (const int32_t lit : {1, 0}) {
      renderer.relief_on = lit;
      renderer.ViewRecord() = c.record;
      renderer.view_state = c.target;
      const std::vector<uint32_t> moved = Compose(-1);
      // The record is reset before the moved cells go in, so that the paint is not moved twice.
      renderer.ViewRecord() = CViewRecord();
      for (int32_t li = 0; li < 2; ++li) {
        if (c.target == -1 || c.target == li) WriteCells(Paint(li), ModelCells(c.record, original[li], kW, kH));
      }
      EXPECT_EQ(FirstDifference(moved, Reference(-1), kW), "") << c.what << (lit ? ", lit" : ", unlit");
      // Both layers are restored, targeted or not, so the next lighting setting and the next case
      // start from the same paint.
      for (int32_t li = 0; li < 2; ++li) WriteCells(Paint(li), original[li]);
    }
  }
  renderer.view_state = -2;
}

// Here the record is applied to the cell map itself. Comparing whole cells also covers the fields
// that would not show in a composed picture.
TEST_F(ComposeTest, TheLayerTakesTheRecordCellForCell) {
  constexpr int32_t kW = 150;  // past one tile across
  constexpr int32_t kH = 40;
  Make(kW, kH);
  std::mt19937 rng(31);
  Daub(Paint(0), CRect(0, 0, 140, 30), rng);
  const std::vector<CPaintCell> before = Cells(Paint(0));
  for (const CViewRecord& record : {Record(0, 1, 0, 0, 1, 0), Record(0.4f, 0.7f, 11.5f, -3.2f, 0, 1)}) {
    // Each record starts from the same cells, since the transform rewrites the map in place and
    // would otherwise build on the previous result.
    WriteCells(Paint(0), before);
    ASSERT_EQ(TransformCellMap(Paint(0)->GetCellMap(), record), kResultSuccess);
    EXPECT_TRUE(Cells(Paint(0)) == ModelCells(record, before, kW, kH));
  }
  // The starting record changes nothing.
  WriteCells(Paint(0), before);
  ASSERT_EQ(TransformCellMap(Paint(0)->GetCellMap(), CViewRecord()), kResultSuccess);
  EXPECT_TRUE(Cells(Paint(0)) == before);
}

// Each case checks three things: the result code, whether the record went back to identity, and
// which layers' cells moved. A group target succeeds and resets the record without moving its
// member.
TEST_F(ComposeTest, TheCanvasCommitsToPaintLayersOnlyAndStartsTheRecordAgain) {
  constexpr int32_t kW = 40;
  constexpr int32_t kH = 30;
  Make(kW, kH);
  std::mt19937 rng(37);
  Daub(Paint(0), CRect(0, 0, 25, 20), rng);
  CLayer* member = AddPaint(1);
  Daub(member, CRect(10, 5, 40, 30), rng);
  const int32_t head = Group(1, 1, 0, 1.0f);
  const std::vector<std::vector<CPaintCell>> before = {Cells(Paint(0)), Cells(member)};
  const CViewRecord flip = Record(0, 1, 0, 0, 1, 0);
  const struct {
    const char* what;
    int32_t target;
    gResult result;
    // The first two say whose cells must match the model's flip. The last is set where the target
    // is refused, and the record must then survive.
    bool first_moves, member_moves, record_kept;
  } cases[] = {
      {"a paint layer", 0, kResultSuccess, true, false, false},
      {"every paint layer", -1, kResultSuccess, true, true, false},
      {"a group keeps its members", head, kResultSuccess, false, false, false},
      {"outside the stack", head + 1, kResultBadParameter, false, false, true},
      {"below every layer", -2, kResultBadParameter, false, false, true},
  };
  for (const auto& c : cases) {
    // Earlier cases may have moved either layer, so both are rewritten before the commit.
    WriteCells(Paint(0), before[0]);
    WriteCells(member, before[1]);
    renderer.ViewRecord() = flip;
    EXPECT_EQ(canvas.CommitTransform(c.target), c.result) << c.what;
    EXPECT_EQ(IsIdentityRecord(renderer.ViewRecord()), !c.record_kept) << c.what;
    EXPECT_TRUE(Cells(Paint(0)) == (c.first_moves ? ModelCells(flip, before[0], kW, kH) : before[0])) << c.what;
    EXPECT_TRUE(Cells(member) == (c.member_moves ? ModelCells(flip, before[1], kW, kH) : before[1])) << c.what;
  }
  // The last two cases are refused and leave the flip set, so it is cleared by hand.
  renderer.ViewRecord() = CViewRecord();
}

}  // namespace
}  // namespace composetest
