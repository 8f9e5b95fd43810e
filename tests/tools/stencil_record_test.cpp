// The stencil record: its fixed size, the round trip, damaged records and the image stencil's picture.

#include <cstring>
#include <vector>

#include "foundation/chunk.h"
#include "foundation/files/mem_file.h"
#include "stencil_fixture.h"

namespace stencil_test {
namespace {

using RecordTest = StencilTest;

std::vector<uint8_t> RecordOf(CFrisketWidget* s, int32_t include_image) {
  gCMemFile file;
  EXPECT_EQ(s->WriteRecord(&file, include_image), kResultSuccess);
  const auto* bytes = static_cast<const uint8_t*>(file.GetData());
  return std::vector<uint8_t>(bytes, bytes + file.GetSize());
}

// Reads the record's sub-chunks (after its 12-byte header) into the stencil.
gResult ReadInto(CFrisketWidget* s, const std::vector<uint8_t>& record) {
  gCMemFile file;
  file.WriteData(record.data(), static_cast<int64_t>(record.size()));
  file.Seek(kStencilRecordHeaderSize);
  return s->ReadRecord(&file, static_cast<int64_t>(record.size()) - kStencilRecordHeaderSize);
}

// A record of the given sub-chunks, each {tag, int payload} (length 4), inside the container.
constexpr int64_t kRightLength = 4;

std::vector<uint8_t> Chunks(const std::vector<std::pair<uint32_t, int32_t>>& chunks, int64_t unit_length = kRightLength) {
  gCMemFile file;
  file.WriteUInt(kStencilRecordTag);
  file.WriteInt64(static_cast<int64_t>(chunks.size()) * 16);
  for (const auto& [tag, value] : chunks) {
    file.WriteUInt(tag);
    file.WriteInt64(tag == 0xFF00380Bu ? unit_length : kRightLength);
    file.WriteInt(value);
  }
  const auto* bytes = static_cast<const uint8_t*>(file.GetData());
  return std::vector<uint8_t>(bytes, bytes + file.GetSize());
}

TEST_F(RecordTest, RecordIs228BytesAndRoundTrips) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(12.5f, -7.25f), 2);
  s->SetRotation(0.75f, 0, 0);
  s->SetPivotOffset(CPointF(3, 4));
  s->SetFlag(1, 1);
  const std::vector<uint8_t> record = RecordOf(s, 1);
  ASSERT_EQ(record.size(), 228u);
  uint64_t length = 0;
  std::memcpy(&length, record.data() + 4, 8);
  EXPECT_EQ(length, 216u);
  CFrisketWidget copy;
  ASSERT_EQ(ReadInto(&copy, record), kResultSuccess);
  EXPECT_FLOAT_EQ(copy.GetRotation(), 0.75f);
  EXPECT_FLOAT_EQ(copy.GetPosition().x, 12.5f);
  EXPECT_FLOAT_EQ(copy.GetPivotOffset().y, 4);
  EXPECT_EQ(copy.GetMode(), 2);
  EXPECT_EQ(copy.GetKind(), kStencilRuler);
  EXPECT_EQ(copy.GetFlag(1), 1);
  EXPECT_EQ(copy.GetShownFlag(), 1);
  // The caller shows a stencil read as shown; its record is then the same bytes.
  copy.SetVisible(1, 0);
  EXPECT_EQ(RecordOf(&copy, 0), record);
}

TEST_F(RecordTest, ReaderDefaultsClampsAndSkips) {
  CFrisketWidget s;
  s.SetShownFlag(0);
  // No shown chunk reads as shown; units outside 0..4 are clamped; an unknown chunk is skipped.
  ASSERT_EQ(ReadInto(&s, Chunks({{0xFF00380Bu, 7}, {0xFF0038FFu, 99}, {0xFF00380Cu, -3}, {0xFF003808u, 2}})), kResultSuccess);
  EXPECT_EQ(s.GetShownFlag(), 1);
  EXPECT_EQ(s.GetSecondUnit(), 4);
  EXPECT_EQ(s.GetMainUnit(), 0);
  EXPECT_EQ(s.GetKind(), kStencilEllipse);
}

TEST_F(RecordTest, DamagedRecordsAnswerInvalidFile) {
  CFrisketWidget s;
  struct Case {
    int64_t length;
    gResult expected;
  };
  for (const Case c : {Case{0, kResultInvalidFile}, Case{-5, kResultInvalidFile}, Case{1000000, kResultInvalidFile}}) {
    EXPECT_EQ(ReadInto(&s, Chunks({{0xFF003808u, 1}, {0xFF00380Bu, 2}}, c.length)), c.expected) << c.length;
  }
  // Cut in the middle of a value: the read error comes back.
  std::vector<uint8_t> cut = Chunks({{0xFF003801u, 0}});
  cut.resize(cut.size() - 2);
  EXPECT_NE(ReadInto(&s, cut), kResultSuccess);
}

TEST_F(RecordTest, ImageStencilCarriesItsPictureAndAnUndecodableOneIsIgnored) {
  Build();
  auto* source = new CImage8(20, 10);
  CImNav8 nav(source);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 12);
  CFrisketWidget* s = manager().CreateImageStencil(source, 0, 100, 100);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetKind(), kStencilImage);
  EXPECT_GT(RecordOf(s, 1).size(), 228u);
  EXPECT_EQ(RecordOf(s, 0).size(), 228u);
  CFrisketWidget copy;
  ASSERT_EQ(ReadInto(&copy, RecordOf(s, 1)), kResultSuccess);
  ASSERT_NE(copy.GetSourceImage(), nullptr);
  EXPECT_EQ(copy.GetSourceImage()->GetWidth(), 20);
  EXPECT_EQ(CImNav8(copy.GetSourceImage()).Row(5)[10], 120);
  ASSERT_NE(copy.GetFaceImage(), nullptr);
  EXPECT_EQ(PixelAlpha(CImNav(copy.GetFaceImage()).Row(5)[10]), 120u);
  // A ruler never writes a picture, even when asked.
  CFrisketWidget* ruler = Ruler(CPointF(0, 0));
  EXPECT_EQ(RecordOf(ruler, 1).size(), 228u);
  // Bytes that are no picture leave the kind alone.
  gCMemFile file;
  file.WriteUInt(kStencilRecordTag);
  file.WriteInt64(12 + 8);
  file.WriteUInt(0xFF00380Du);
  file.WriteInt64(8);
  file.WriteInt64(0x1122334455667788);
  CFrisketWidget plain;
  plain.SetKind(kStencilRuler);
  file.Seek(kStencilRecordHeaderSize);
  EXPECT_EQ(plain.ReadRecord(&file, 20), kResultSuccess);
  EXPECT_EQ(plain.GetKind(), kStencilRuler);
  EXPECT_EQ(plain.GetSourceImage(), nullptr);
}

TEST_F(RecordTest, ReadStencilsMessageAddsAStencilFromARecord) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(30, 20), 2);
  const std::vector<uint8_t> record = RecordOf(s, 0);
  gCMemFile file;
  file.WriteData(record.data(), static_cast<int64_t>(record.size()));
  file.Seek(kStencilRecordHeaderSize);
  CStencilReadRecord read;
  read.stream = &file;
  read.length = static_cast<int64_t>(record.size()) - kStencilRecordHeaderSize;
  manager().HandleMessage(MsgReadStencils, nullptr, PointerToMessageData(&read), 1);
  ASSERT_EQ(manager().GetCount(), 2);
  CFrisketWidget* made = manager().GetStencil(1);
  EXPECT_FLOAT_EQ(made->GetPosition().x, 30);
  EXPECT_EQ(made->GetMode(), 2);
  EXPECT_EQ(made->GetFrame(), s->GetFrame());
}

}  // namespace
}  // namespace stencil_test
