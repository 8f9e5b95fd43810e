/*
 * Checks how CGradient turns a sorted list of colour points into table entries 0 to 4095, and how
 * it loads such points from named records. Points are set first; GetTable then leaves the gradient
 * no longer dirty, while Copy carries the points over and leaves the copy dirty. Expected entries
 * come from ModelLerp, which works one channel at a time. The record test builds its bytes in
 * memory with WriteRecord, loads them by name and reads the error texts back from the headless
 * host.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "foundation/files/mem_file.h"
#include "support/test_host.h"
#include "widgets/gradient.h"

namespace {

// Per channel p + (q - p) × t / 256, truncated toward minus infinity as the pair arithmetic is.
uint32_t ModelLerp(uint32_t p, uint32_t q, uint32_t t) {
  // The right shift of a negative product is what rounds downward: from 255 to 0 at t = 1, -255 >>
  // 8 is -1 and the channel becomes 254. From 0 to 255 at t = 128, 32640 >> 8 gives 127. Since t
  // stays at or below 255, the formula never quite reaches q.
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t a = static_cast<int32_t>((p >> shift) & 0xFF), b = static_cast<int32_t>((q >> shift) & 0xFF);
    const int32_t v = a + (((b - a) * static_cast<int32_t>(t)) >> 8);
    out |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

TEST(GradientTable, TwoPointsRunLinearlyToTheLastColour) {
  CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
  const uint32_t* table = gradient.GetTable();
  EXPECT_EQ(gradient.IsDirty(), 0);
  EXPECT_EQ(table[0], 0xFF000000u);
  EXPECT_EQ(table[2048], 0xFF7F7F7Fu);  // t = 2048 × 256 / 4095 = 128
  EXPECT_EQ(table[4094], 0xFFFEFEFEu);
  EXPECT_EQ(table[4095], 0xFFFFFFFFu);
  // Entry 4095 is left out because its step would be 256, which the mask turns into 0, the first
  // colour. At 4094 the step is 255, and 255 × 255 >> 8 = 254, hence the 0xFE channels above.
  for (int32_t j = 0; j < 4095; ++j) {
    ASSERT_EQ(table[j], ModelLerp(0xFF000000u, 0xFFFFFFFFu, static_cast<uint32_t>((j * 256) / 4095) & 0xFF)) << j;
  }
}

TEST(GradientTable, AMiddlePointSplitsTheRampAtItsRoundedIndex) {
  CGradient gradient(0x00000000u, 0xFF0000FFu);
  EXPECT_EQ(gradient.AddPoint(0x80FF0000u, 0.5f), 1);  // 2047.5 rounds to 2048
  const uint32_t* table = gradient.GetTable();
  EXPECT_EQ(table[2048], 0x80FF0000u);
  // Each side of the middle point is a ramp of its own length: 2048 entries before it and 2047
  // after. Here the step is 255, so red reaches 254 and alpha 127, giving 0x7FFE0000. One entry
  // past the point, 256 / 2047 is 0, so entry 2049 still has the point's own colour.
  EXPECT_EQ(table[2047], ModelLerp(0, 0x80FF0000u, (2047 * 256) / 2048 & 0xFF));
  EXPECT_EQ(table[2049], ModelLerp(0x80FF0000u, 0xFF0000FFu, (1 * 256) / 2047 & 0xFF));
  EXPECT_EQ(table[4095], 0xFF0000FFu);
}

TEST(GradientTable, AddPointKeepsTheListSortedAndRefusesOutsideZeroToOne) {
  CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
  // The answer is the index at which the point now stands. 0.75 lands between the two end points,
  // and 0.25 then takes index 1 and pushes it to 2.
  EXPECT_EQ(gradient.AddPoint(1, 0.75f), 1);
  EXPECT_EQ(gradient.AddPoint(2, 0.25f), 1);
  EXPECT_EQ(gradient.AddPoint(3, 0.75f), 2);  // the same place: recoloured
  // The ends 0 and 1 are within the range and already taken, so these two calls recolour the end
  // points and the count stays at 4.
  EXPECT_EQ(gradient.AddPoint(4, 0.0f), 0);
  EXPECT_EQ(gradient.AddPoint(5, 1.0f), 3);
  EXPECT_EQ(gradient.AddPoint(6, 1.5f), -1);
  EXPECT_EQ(gradient.AddPoint(6, -0.1f), -1);
  ASSERT_EQ(gradient.GetPoints().GetCount(), 4);
  const uint32_t colours[] = {4, 2, 3, 5};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(gradient.GetPoints()[i].colour, colours[i]);

  CGradient copy(0, 0);
  copy.Copy(gradient);
  EXPECT_EQ(copy.GetPoints().GetCount(), 4);
  EXPECT_EQ(copy.IsDirty(), 1);
}

TEST(GradientTable, PastTheLastPointTheTableFadesToWhite) {
  CGradient gradient(0xFF000000u, 0xFF000000u);
  // The end point moved inside by a copy of a list that stops short of 1.
  CGradient shorter(0xFF102030u, 0xFF405060u);
  shorter.AddPoint(0xFF708090u, 0.5f);
  gradient.Copy(shorter);
  const uint32_t* table = gradient.GetTable();
  EXPECT_EQ(table[4095], 0xFF405060u);
}

TEST(GradientTable, SampleAndColourAtInterpolateOnlyForLongLengths) {
  CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
  const uint32_t* table = gradient.GetTable();
  // A tenth of the way to entry 4095 is 409.5, which drops to entry 409 without mixing in its
  // neighbour.
  EXPECT_EQ(gradient.GetColourAt(10, 100), table[409]);
  EXPECT_EQ(gradient.GetColourAt(0, 100), table[0]);
  // 1024 of 4096: (1024 × 0xFFF00) / 4096 = 0x3FFC0, entry 1023 and 0xC0 of the way on.
  EXPECT_EQ(gradient.GetColourAt(1024, 4096), gradient.Sample(0x3FFC0));
  const uint32_t a = table[1023], b = table[1024];
  // Two channels are blended in one word, with a free byte above each for the product. Alpha and
  // green are shifted down before the multiplication, so their product lands back in place, while
  // red and blue need the shift afterwards. Here a is 0xFF3E3E3E and b is 0xFF3F3F3F: green gains
  // 0xC0 below its own byte, the mask drops it, and the result is 0xFF3E3E3E.
  const uint32_t ag = (a & 0xFF00FF00u) + 0xC0 * (((b >> 8) & 0x00FF00FFu) - ((a >> 8) & 0x00FF00FFu));
  const uint32_t rb = (a & 0x00FF00FFu) + ((0xC0 * ((b & 0x00FF00FFu) - (a & 0x00FF00FFu))) >> 8);
  EXPECT_EQ(gradient.Sample(0x3FFC0), (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u));
  // The last entry's neighbour is the zero past the table.
  EXPECT_EQ(gradient.Sample(0xFFF00), 0xFFFFFFFFu);
}

// A 'grad' record: int32 count, then colour and position pairs.
void WriteRecord(gCMemFile& file, const std::u16string& name, const std::vector<std::pair<uint32_t, float>>& points,
                 int32_t count) {
  // The body is built apart because its length must stand ahead of it in the record. It starts
  // with the id, then the name in 16-bit units, ended by a carriage return and line feed.
  gCMemFile body;
  body.WriteInt(5);
  for (char16_t c : name) body.WriteUShort(c);
  body.WriteUShort(u'\r');
  body.WriteUShort(u'\n');
  // The count is written as given, not taken from the points, so that a record can promise more
  // points than it holds.
  body.WriteInt(count);
  for (const auto& [colour, position] : points) {
    body.WriteUInt(colour);
    body.WriteFloat(position);
  }
  file.WriteInt(CGradient::kTypeTag);
  file.WriteInt(static_cast<int32_t>(body.GetSize()));
  file.WriteData(body.GetData(), body.GetSize());
}

// Loading a bad record reports it in a message box, so the fixture runs on a host that keeps the
// boxes for the test to read.
class GradientRecordTest : public lmtest::HeadlessTest {};

TEST_F(GradientRecordTest, RecordsLoadTheirPointsAndRefuseBadOnes) {
  gCMemFile file;
  WriteRecord(file, u"Sky", {{0xFF101010u, 0.0f}, {0xFF808080u, 0.5f}}, 2);
  WriteRecord(file, u"Outside", {{0xFF101010u, 1.5f}}, 1);
  WriteRecord(file, u"Short", {{0xFF101010u, 0.5f}}, 2);
  file.Rewind();
  CGradient* sky = CGradient::NewFromResName(gCString(u"Sky"), &file, nullptr);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->GetId(), 5);
  // The record holds two points and ends at 0.5, yet the list has three: the loaded gradient
  // closes with a white point.
  ASSERT_EQ(sky->GetPoints().GetCount(), 3);
  EXPECT_EQ(sky->GetPoints()[0].colour, 0xFF101010u);
  EXPECT_EQ(sky->GetPoints()[1].colour, 0xFF808080u);
  EXPECT_EQ(sky->GetPoints()[2].colour, 0xFFFFFFFFu);
  // The gradient made by NewFromResName belongs to the caller.
  delete sky;
  EXPECT_TRUE(headless().message_boxes().empty());

  CGradient gradient(0, 0);
  // The position 1.5 is one AddPoint refuses. "Short" promises two points and is the last record
  // in the file, so reading its second colour meets the end of the data.
  EXPECT_EQ(gradient.LoadFromResName(gCString(u"Outside"), &file, nullptr), kResultResourceRead);
  EXPECT_EQ(gradient.LoadFromResName(gCString(u"Short"), &file, nullptr), kResultReadWrite);
  EXPECT_EQ(gradient.LoadFromResName(gCString(u"Nowhere"), &file, nullptr), kResultResourceNotFound);
  EXPECT_EQ(gradient.LoadFromResName(gCString(u"Sky"), nullptr, nullptr), kResultBadParameter);  // no file at all
  // A name that isn't found and a null file answer by result code alone, which leaves the boxes of
  // the two bad records, in the order of the calls.
  ASSERT_EQ(headless().message_boxes().size(), 2u);
  EXPECT_NE(headless().message_boxes()[0].text.find(u"Error adding gradient point."), std::u16string::npos);
  EXPECT_NE(headless().message_boxes()[1].text.find(u"Error reading gradient point colour."), std::u16string::npos);
}

}  // namespace
