/*
 * Checks how a CLayer is stored as chunks and restored, through Write and Read for files and
 * through WriteState and ReadSnapshot for snapshots. Paint fills a layer with known values,
 * Written turns it into bytes, and ReadBytes feeds those bytes, whole, cut or altered, to a second
 * layer that is compared with the first or must answer an error. The byte offsets used to alter
 * chunks follow the layout that ChunkLayoutAndByteCounts pins down, so a change of layout touches
 * both. A snapshot carries its texture as an address, which is why a stand-by core target has to
 * answer whether an image is known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "foundation/temp_folder.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_messages.h"
#include "paint/paint_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Answers MsgIsKnownTexture for one image, as the core does for the manager's pool.
class KnownTextureCore : public gCCmdTarget {
 public:
  // The sender is the image being asked about, and data carries a pointer to the record that takes
  // the answer: 1 for the known image, 0 for another. Other messages succeed without effect.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) override {
    if (id == MsgIsKnownTexture && data) MessageDataToPointer<CLayerIndexRecord>(data)->index = sender == known ? 1 : 0;
    return kResultSuccess;
  }
  // Not owned. Null means that no image is recognised.
  gCCmdTarget* known = nullptr;
};

class LayerChunkTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
    gCCmdTarget::SetCoreTarget(&core);
  }
  void TearDown() override {
    // The core is a member of this fixture, so the global target must be cleared before the
    // fixture goes away, or it would point at a destroyed object.
    gCCmdTarget::SetCoreTarget(nullptr);
    FreeFileTypeRegistry();
  }
  // A 60 x 40 layer with some paint, its own paper and optionally a grain texture.
  static void Paint(CLayer& layer, bool texture, float grain) {
    ASSERT_EQ(layer.Resize(60, 40), kResultSuccess);
    // The fixed seed makes the paint repeatable. At most 300 of the 2400 cells are filled, fewer
    // when positions repeat, so both painted and empty cells are stored.
    std::mt19937 rng(3);
    for (int k = 0; k < 300; ++k) painttest::SetCell(*layer.GetMap(), rng() % 60, rng() % 40, painttest::RandomCell(rng));
    layer.SetPaperColour(0xFF203040);
    // The fixed float settings from here on all differ from one another, so two fields swapped
    // between writing and reading would be noticed.
    layer.SetPaperGloss(0.7f);
    layer.SetGrainDepth(grain);
    layer.SetPaperAttribute2(0.1f);
    layer.SetGrainScale(0.9f);
    layer.SetPaperValue(0.4f);
    layer.SetPaperOpacity(0.6f);
    layer.SetPaperFlag(0);
    layer.SetOpacity(0.8f);
    layer.SetBlendMode(7);
    const gCString name(u"Ground");
    layer.SetName(name);
    if (texture) {
      auto* grain_image = new CImage8(16, 8);
      CImNav8 nav(grain_image);
      for (int32_t y = 0; y < 8; ++y) {
        // Each texel gets its own value, and the largest, 15 x 16 + 7 = 247, still fits a byte; a
        // shifted or transposed texture cannot compare equal.
        for (int32_t x = 0; x < 16; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 16 + y);
      }
      // Pooling leaves deletion to the test, which must detach the texture from the layer and then
      // delete it.
      grain_image->SetPooled(1);
      layer.SetPaperTexture(grain_image);
    }
  }
  static Bytes Written(CLayer& layer) {
    gCMemFile memory;
    EXPECT_EQ(layer.Write(&memory, 0, nullptr), kResultSuccess);
    return Bytes(memory.GetData(), memory.GetData() + memory.GetSize());
  }
  // `length`: what the caller expects to read (negative: all the bytes).
  static gResult ReadBytes(CLayer& layer, const Bytes& bytes, int64_t length = -1) {
    gCMemFile memory;
    if (!bytes.empty()) memory.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
    memory.Rewind();
    // A length larger than the byte count imitates a stream that ends before its announced end.
    return layer.Read(&memory, length < 0 ? static_cast<int64_t>(bytes.size()) : length, nullptr);
  }
  // Floats are compared exactly because they should come back bit for bit. The texture is left to
  // the caller, since whether it returns depends on how the layer was read.
  static void ExpectSameLayer(CLayer& a, CLayer& b) {
    uint32_t ca = 0, cb = 0;
    a.GetPaperColour(&ca);
    b.GetPaperColour(&cb);
    EXPECT_EQ(ca, cb);
    EXPECT_EQ(a.GetPaperGloss(), b.GetPaperGloss());
    EXPECT_EQ(a.GetGrainDepth(), b.GetGrainDepth());
    EXPECT_EQ(a.GetPaperAttribute2(), b.GetPaperAttribute2());
    EXPECT_EQ(a.GetGrainScale(), b.GetGrainScale());
    EXPECT_EQ(a.GetPaperValue(), b.GetPaperValue());
    EXPECT_EQ(a.GetPaperOpacity(), b.GetPaperOpacity());
    EXPECT_EQ(a.GetPaperFlag(), b.GetPaperFlag());
    EXPECT_EQ(a.GetOpacity(), b.GetOpacity());
    EXPECT_EQ(a.GetBlendMode(), b.GetBlendMode());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_TRUE(painttest::SameCells(*a.GetMap(), *b.GetMap()));
  }
  KnownTextureCore core;
};

TEST_F(LayerChunkTest, RoundTripsWithTextureInvertedGrainAndCells) {
  TempFolder folder;
  for (bool on_file : {false, true}) {
    CLayer layer;
    Paint(layer, true, -0.3f);
    Bytes bytes;
    if (on_file) {
      const gCFRef path(folder.Path("layer.bin"));
      gCFile file;
      ASSERT_EQ(file.Open(&path, gCFile::kAccessWrite), kResultSuccess);
      ASSERT_EQ(layer.Write(&file, 0, nullptr), kResultSuccess);
      ASSERT_EQ(file.Close(), kResultSuccess);
      const std::string s = folder.ReadFile("layer.bin");
      bytes.assign(s.begin(), s.end());
    } else {
      bytes = Written(layer);
    }
    CLayer back;
    // The target gets the written size before the read; the damage test shows that a plane
    // announcing width 61 is refused by a layer 60 wide.
    ASSERT_EQ(back.Resize(60, 40), kResultSuccess);
    ASSERT_EQ(ReadBytes(back, bytes), kResultSuccess) << on_file;
    ExpectSameLayer(layer, back);
    // The paper record of a written layer holds the depth without its sign, so getting -0.3 back
    // shows that the inverted grain was stored and applied separately.
    EXPECT_EQ(back.GetGrainDepth(), -0.3f);
    ASSERT_NE(back.GetPaperTexture(), nullptr);
    // A file read builds an image of its own from the stored texture, so the pointers differ while
    // the texels match.
    EXPECT_NE(back.GetPaperTexture(), layer.GetPaperTexture());
    {
      // The inner block ends both navigators before the source image is deleted below.
      CImNav8 want(layer.GetPaperTexture());
      CImNav8 got(back.GetPaperTexture());
      ASSERT_EQ(got.GetWidth(), 16);
      for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(std::memcmp(want.Row(y), got.Row(y), 16), 0);
    }
    // Pooled: the layer leaves it to its owner.
    CImage8* pooled = layer.GetPaperTexture();
    // Detached first, so that the layer does not keep a pointer to a deleted image.
    layer.SetPaperTexture(nullptr);
    delete pooled;
  }
}

TEST_F(LayerChunkTest, WholeLayersKeepLongNamesInBothContainerForms) {
  TempFolder folder;
  // One name sits exactly at the limit and one is 50 characters over it; both must come back with
  // 250.
  for (int32_t name_length : {250, 300}) {
    for (bool on_file : {false, true}) {
      CLayer layer;
      Paint(layer, false, 0.4f);
      std::u16string letters;
      // Cycling through the alphabet makes the position visible, so the comparison below also
      // catches a name cut at the wrong end or shifted.
      for (int32_t i = 0; i < name_length; ++i) letters.push_back(static_cast<char16_t>(u'a' + i % 26));
      const gCString name(letters.c_str());
      ASSERT_EQ(layer.SetName(name), kResultSuccess);
      Bytes bytes;
      if (on_file) {
        const gCFRef path(folder.Path("named.bin"));
        gCFile file;
        ASSERT_EQ(file.Open(&path, gCFile::kAccessWrite), kResultSuccess);
        ASSERT_EQ(layer.Write(&file, 0, nullptr), kResultSuccess);
        ASSERT_EQ(file.Close(), kResultSuccess);
        const std::string text = folder.ReadFile("named.bin");
        bytes.assign(text.begin(), text.end());
      } else {
        bytes = Written(layer);
      }
      CLayer back;
      ASSERT_EQ(back.Resize(60, 40), kResultSuccess);
      ASSERT_EQ(ReadBytes(back, bytes), kResultSuccess) << name_length << " " << on_file;
      // The name is cut to 250 characters on the way out.
      EXPECT_EQ(back.GetName().GetLength(), 250) << name_length << " " << on_file;
      EXPECT_EQ(std::u16string(back.GetName().GetText()), letters.substr(0, 250));
      EXPECT_TRUE(painttest::SameCells(*layer.GetMap(), *back.GetMap()));
      EXPECT_EQ(back.GetGrainDepth(), 0.4f);
    }
  }
}

// Memory that, once armed, swallows one write while saying it was done.
class DroppingMemory : public gCMemFile {
 public:
  gResult WriteData(const void* buffer, int64_t count) override {
    // Only a write that starts at or after drop_at is swallowed. An empty write does not use up
    // the drop, and disarming it first lets every later write through. The position does not move,
    // so the output ends up shorter by that one write.
    if (drop_at >= 0 && GetPosition() >= drop_at && count > 0) {
      drop_at = -1;
      return kResultSuccess;
    }
    return gCMemFile::WriteData(buffer, count);
  }
  // Negative means off, which is also the state after the one drop.
  int64_t drop_at = -1;
};

TEST_F(LayerChunkTest, AChunkThatComesOutShorterThanAnnouncedAnswersReadWrite) {
  CLayer layer;
  Paint(layer, false, 0.5f);
  DroppingMemory memory;
  // Past the layer chunk's header: a plane's bytes go missing.
  memory.drop_at = 200;
  // Every single write reported success, so the error can only come from comparing the bytes that
  // arrived with the length announced.
  EXPECT_EQ(layer.Write(&memory, 0, nullptr), kResultReadWrite);
}

TEST_F(LayerChunkTest, ChunkLayoutAndByteCounts) {
  CLayer layer;
  Paint(layer, false, 0.5f);
  const Bytes bytes = Written(layer);
  uint32_t tag = 0;
  int64_t length = 0;
  std::memcpy(&tag, bytes.data(), 4);
  std::memcpy(&length, bytes.data() + 4, 8);
  EXPECT_EQ(tag, kTagLayer);
  // Paper chunk 52, plane count 16, five planes of their estimated sizes; no texture, no grain flag.
  int64_t planes = 0;
  // Each plane chunk is a 12-byte header plus the map's own estimate, so this also checks that the
  // estimate equals what is written. The coded flag is needed for the call only.
  for (int32_t i = 0; i < 5; ++i) {
    int32_t coded = 0;
    planes += 12 + layer.GetMap()->EstimatePlaneSize(i, &coded);
  }
  // The paper chunk's 52 bytes are a 12-byte header and a 40-byte record; the plane count's 16 are
  // a header and one four-byte number.
  EXPECT_EQ(length, 52 + 16 + planes);
  // The property container follows as a sibling.
  std::memcpy(&tag, bytes.data() + 12 + length, 4);
  EXPECT_EQ(tag, kTagPaintLayerProperties);
  // The first chunk inside is the paper record with the grain depth's absolute value.
  std::memcpy(&tag, bytes.data() + 12, 4);
  EXPECT_EQ(tag, 0xff003087u);
  float grain = 0;
  // The record starts at 24, after the layer header and the paper header, and the grain depth is
  // its third four-byte field.
  std::memcpy(&grain, bytes.data() + 24 + 8, 4);
  EXPECT_EQ(grain, 0.5f);
}

TEST_F(LayerChunkTest, DamagedChunksAnswerAnErrorAndNeverCrash) {
  CLayer layer;
  Paint(layer, false, -0.5f);
  const Bytes good = Written(layer);
  // Where each chunk starts, walking into the layer container.
  std::vector<size_t> boundaries;
  // The walk starts at 12 to step inside the layer container, and goes on while a whole 12-byte
  // header is left.
  for (size_t at = 12; at + 12 <= good.size();) {
    boundaries.push_back(at);
    uint32_t tag = 0;
    int64_t len = 0;
    std::memcpy(&tag, good.data() + at, 4);
    std::memcpy(&len, good.data() + at + 4, 8);
    // For the property container only the header is skipped, so the chunks inside it become cut
    // points as well; other chunks are skipped whole.
    at += 12 + (tag == kTagPaintLayerProperties ? 0 : static_cast<size_t>(len));
  }
  for (size_t cut : boundaries) {
    // An extra of 0 ends the stream right before a chunk header; 5 ends it inside one, after the
    // tag and a single byte of the length.
    for (size_t extra : {size_t{0}, size_t{5}}) {
      CLayer back;
      ASSERT_EQ(back.Resize(60, 40), kResultSuccess);
      const gResult result = ReadBytes(back, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(std::min(good.size(), cut + extra))),
                                       static_cast<int64_t>(good.size()));
      EXPECT_TRUE(result == kResultReadWrite || result == kResultInvalidFile) << cut << " + " << extra << ": " << result;
    }
  }
  struct Mutation {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  // Four bytes, lowest first, to match the stored numbers. On a length field this replaces only
  // the low half of its eight bytes; the high half stays zero.
  auto word = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t nan_bits = 0;
  std::memcpy(&nan_bits, &nan, 4);
  const size_t paper = 12 + 12;  // payload of the paper chunk
  // The plane count's payload is at 24 + 40 + 12 = 76. The first plane's header therefore starts
  // at count + 4 = 80, its length at 84 and its payload, which begins with the width, at 92.
  const size_t count = paper + 40 + 12;
  const Mutation mutations[] = {
      {"plane count 6", count, word(6)},
      {"NaN layer opacity", paper + 24, word(nan_bits)},
      {"layer length past the stream", 4, word(0x7FFFFFFF)},
      {"paper length 0", 12 + 4, word(0)},
      {"first plane of another width", count + 4 + 12, word(61)},
      {"first plane length lying short", count + 4 + 4, word(16)},
  };
  for (const Mutation& m : mutations) {
    Bytes bad = good;
    std::memcpy(bad.data() + m.offset, m.bytes.data(), m.bytes.size());
    CLayer back;
    ASSERT_EQ(back.Resize(60, 40), kResultSuccess);
    const gResult result = ReadBytes(back, bad);
    EXPECT_TRUE(result == kResultReadWrite || result == kResultInvalidFile) << m.what << ": " << result;
    // A failed read must not leave the layer with another size.
    EXPECT_EQ(back.GetWidth(), 60) << m.what;
  }
}

TEST_F(LayerChunkTest, AValueChunkTooShortForItsValueIsDamaged) {
  // A one-byte blend chunk: its four-byte value would take three bytes of the next chunk's header.
  Bytes bytes;
  // Appends tag, length and payload in the machine's byte order, without a layer container around
  // them.
  auto chunk = [&](uint32_t tag, const Bytes& payload) {
    const int64_t length = static_cast<int64_t>(payload.size());
    const auto* t = reinterpret_cast<const uint8_t*>(&tag);
    const auto* l = reinterpret_cast<const uint8_t*>(&length);
    bytes.insert(bytes.end(), t, t + 4);
    bytes.insert(bytes.end(), l, l + 8);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  };
  chunk(kTagLayerBlend, Bytes{2});
  // With this chunk behind it, the stream has enough bytes for a four-byte read, so the error must
  // come from the blend chunk's length and not from the end of the data.
  chunk(kTagLayerVisible, Bytes{1, 0, 0, 0});
  CLayer back;
  ASSERT_EQ(back.Resize(60, 40), kResultSuccess);
  EXPECT_EQ(ReadBytes(back, bytes), kResultInvalidFile);
}

TEST_F(LayerChunkTest, SnapshotReattachesOnlyAKnownTexture) {
  CLayer layer;
  Paint(layer, true, -0.25f);
  CImage8* pooled = layer.GetPaperTexture();
  gCMemFile state;
  ASSERT_EQ(layer.WriteState(&state), kResultSuccess);
  const Bytes bytes(state.GetData(), state.GetData() + state.GetSize());
  for (bool known : {true, false}) {
    // With no known image the core answers 0, and the stored address must then be dropped instead
    // of attached.
    core.known = known ? pooled : nullptr;
    CLayer back;
    gCMemFile memory;
    memory.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
    memory.Rewind();
    ASSERT_EQ(back.ReadSnapshot(&memory, static_cast<int64_t>(bytes.size())), kResultSuccess);
    EXPECT_EQ(back.GetPaperTexture(), known ? pooled : nullptr);
    EXPECT_EQ(back.GetGrainDepth(), -0.25f);  // the snapshot keeps the sign in the record
    EXPECT_EQ(back.GetName(), gCString(u"Ground"));
    // Read as a file, the address is never applied.
    CLayer file_read;
    // The snapshot read moved the position to the end of the data. Read gets the same bytes in
    // both rounds, so the address is ignored even while the core would recognise it.
    memory.Rewind();
    ASSERT_EQ(file_read.Read(&memory, static_cast<int64_t>(bytes.size()), nullptr), kResultSuccess);
    EXPECT_EQ(file_read.GetPaperTexture(), nullptr);
  }
  // The layers of the loop are already gone and left the pooled image alone; this one is the last
  // holder, so it lets go before the image is deleted.
  layer.SetPaperTexture(nullptr);
  delete pooled;
}

}  // namespace
