/*
 * Checks the stored form of a gradient: what a new one holds, that Load followed by Save gives
 * back the same bytes, and that a failed Load changes nothing the tests look at. WriteForm lays
 * out the bytes by hand, so that header and points can disagree, and the memory stream is set back
 * to its start before Load reads it. FailingAllocHooks makes allocations fail around Load, to tell
 * a form refused by its contents from one refused for want of memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/failing_alloc_hooks.h"
#include "foundation/files/mem_file.h"
#include "widgets/gradient.h"

namespace {

constexpr uint32_t kGrad = 0x67726164;  // 'grad'

struct Point {
  float position;
  uint32_t colour;
};

// The stored form with the given header fields (settings 1 and -5) and points.
void WriteForm(gCStream& s, uint32_t tag, uint32_t version, int32_t count, const std::vector<Point>& points) {
  s.WriteUInt(tag);
  s.WriteUInt(version);
  // A new gradient has 0 for both settings, so 1 and -5 show whether a Load took them over.
  s.WriteBool(1);
  s.WriteInt(-5);
  // The count is independent of the points that follow, which lets a case claim too many or a
  // negative number.
  s.WriteInt(count);
  for (const Point& p : points) {
    s.WriteFloat(p.position);
    s.WriteUInt(p.colour);
  }
}

// Takes the bytes from the start up to the size, wherever the stream's read position stands.
std::vector<uint8_t> BytesOf(gCMemFile& memory) {
  return {memory.GetData(), memory.GetData() + memory.GetSize()};
}

TEST(Gradient, StartsWithItsTwoColours) {
  CGradient gradient(0xFF102030u, 0x80FFEEDDu);
  EXPECT_EQ(gradient.GetTypeTag(), static_cast<int32_t>(kGrad));
  EXPECT_EQ(gradient.IsDirty(), 1);
  const auto& points = gradient.GetPoints();
  ASSERT_EQ(points.GetCount(), 2);
  EXPECT_EQ(points[0].colour, 0xFF102030u);
  EXPECT_EQ(points[0].position, 0.0f);
  EXPECT_EQ(points[1].colour, 0x80FFEEDDu);
  EXPECT_EQ(points[1].position, 1.0f);
}

// A stored form read and written again comes back byte for byte.
TEST(Gradient, LoadThenSaveKeepsTheStoredForm) {
  gCMemFile original;
  WriteForm(original, kGrad, 1, 3, {{0.0f, 0xFF000000u}, {0.25f, 0x7F00FF00u}, {1.0f, 0xFFFFFFFFu}});
  original.Seek(0);
  CGradient gradient(0, 0);
  ASSERT_EQ(gradient.Load(&original), kResultSuccess);
  EXPECT_EQ(gradient.GetSettingFlag(), 1);
  EXPECT_EQ(gradient.GetSettingValue(), -5);
  // Loading replaces the points, so a table made from earlier ones would no longer fit.
  EXPECT_EQ(gradient.IsDirty(), 1);
  ASSERT_EQ(gradient.GetPoints().GetCount(), 3);
  EXPECT_EQ(gradient.GetPoints()[1].colour, 0x7F00FF00u);

  gCMemFile copy;
  ASSERT_EQ(gradient.Save(&copy), kResultSuccess);
  EXPECT_EQ(BytesOf(copy), BytesOf(original));
}

struct DamagedCase {
  const char* name;
  uint32_t tag;
  uint32_t version;
  int32_t count;
  std::vector<Point> points;
  gResult expected;
};

// A damaged form answers an error and leaves the gradient as it was; a count beyond the data is
// refused before anything is allocated.
TEST(Gradient, DamagedFormsLeaveTheGradient) {
  // A negative count is a bad value, while a count larger than the data is a failed read, so the
  // two answer differently. The NAN row matters because each ordered comparison with it is false:
  // a check that refuses p < 0 or p > 1 would let it through.
  const DamagedCase cases[] = {
      {"another type", 0x696D6167u, 1, 0, {}, kResultBadParameter},
      {"version 2", kGrad, 2, 0, {}, kResultBadParameter},
      {"negative count", kGrad, 1, -1, {}, kResultBadParameter},
      {"count beyond the data", kGrad, 1, 0x7FFFFFFF, {{0.5f, 1u}}, kResultReadWrite},
      {"point cut short", kGrad, 1, 2, {{0.5f, 1u}}, kResultReadWrite},
      {"position beyond 1", kGrad, 1, 1, {{1.5f, 1u}}, kResultBadParameter},
      {"position below 0", kGrad, 1, 1, {{-0.25f, 1u}}, kResultBadParameter},
      {"position not a number", kGrad, 1, 1, {{NAN, 1u}}, kResultBadParameter},
  };
  for (const auto& c : cases) {
    gCMemFile memory;
    WriteForm(memory, c.tag, c.version, c.count, c.points);
    // A count of 2 picks out the "point cut short" row. Its second point gets a position but no
    // colour, so the data ends in the middle of a point.
    if (c.count == 2) memory.WriteFloat(0.75f);  // the second point loses its colour
    memory.Seek(0);
    CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
    {
      // The hooks last for this block, so the gradient is built before them and examined after
      // them. With 0 for the huge count, kResultReadWrite rather than kResultOutOfMemory shows
      // that the count was held against the data first.
      FailingAllocHooks noMemory(c.count == 0x7FFFFFFF ? 0 : 1000);
      EXPECT_EQ(gradient.Load(&memory), c.expected) << c.name;
    }
    // Two points with white last are what the constructor set, so neither points nor settings read
    // before the error may have been stored.
    ASSERT_EQ(gradient.GetPoints().GetCount(), 2) << c.name;
    EXPECT_EQ(gradient.GetPoints()[1].colour, 0xFFFFFFFFu) << c.name;
    EXPECT_EQ(gradient.GetSettingFlag(), 0) << c.name;
    EXPECT_EQ(gradient.GetSettingValue(), 0) << c.name;
  }
  CGradient gradient(0, 0);
  EXPECT_EQ(gradient.Load(nullptr), kResultBadParameter);
  EXPECT_EQ(gradient.Save(nullptr), kResultBadParameter);
}

TEST(Gradient, PointsThatCannotBeHeldAnswerOutOfMemory) {
  gCMemFile memory;
  WriteForm(memory, kGrad, 1, 2, {{0.0f, 1u}, {1.0f, 2u}});
  memory.Seek(0);
  CGradient gradient(0, 0);
  // Declared after the form and the gradient, so that their own allocations succeed and Load is
  // the call that runs short.
  FailingAllocHooks noMemory;
  EXPECT_EQ(gradient.Load(&memory), kResultOutOfMemory);
  EXPECT_EQ(gradient.GetPoints().GetCount(), 2);
}

}  // namespace
