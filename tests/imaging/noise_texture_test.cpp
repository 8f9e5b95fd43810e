/*
 * Tests the noise texture: its settings, the chunk format that stores them, the generators that
 * turn a point into a 16-bit value and the functions that blend such values. A texture picks its
 * generator and blend function by number, and Save and Load carry the settings through a 'nois'
 * chunk of tagged sub-chunks. Two globals are shared by all textures: the seed generator, which
 * the fixture resets around each of its tests, and the unit vector table, which the first texture
 * built fills. Tests that call gradient noise directly therefore build a CNoise first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/chunk.h"
#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"
#include "imaging/noise/noise_texture.h"
#include "imaging/noise/value_noise.h"

namespace {

// The array of 5 takes four characters and the terminator, so a tag of another length does not
// compile.
constexpr uint32_t Tag(const char (&code)[5]) { return static_cast<uint32_t>(ResourceTag(code)); }

// Every test starts with the shared seed generator at (0, 0), as at program start.
class NoiseTest : public testing::Test {
 protected:
  // Generator values depend on this seed, so the pinned numbers below hold only from a known
  // start.
  void SetUp() override { gNoiseGenerator.Seed(0, 0); }
  // Blend mode 11 moves the shared seed, and without the reset that would reach tests that do not
  // use this fixture.
  void TearDown() override { gNoiseGenerator.Seed(0, 0); }

  // A 'nois' chunk whose payload `body` writes, with its length filled in; the stream is then
  // rewound for reading.
  void WriteNoiseChunk(const std::function<void(gCStream*)>& body, uint32_t tag = Tag("nois")) {
    ASSERT_EQ(memory_.WriteUInt(tag), kResultSuccess);
    // The length is not known until the body is written, so a 0 holds its place and this position
    // is where it is patched in.
    const int64_t lengthAt = memory_.GetPosition();
    ASSERT_EQ(memory_.WriteInt64(0), kResultSuccess);
    body(&memory_);
    const int64_t end = memory_.GetPosition();
    memory_.Seek(lengthAt);
    // The length counts neither the tag nor its own 8 bytes. With a 4-byte payload, lengthAt is 4
    // and end is 16, which gives 16 - 4 - 8 = 4.
    memory_.WriteInt64(end - lengthAt - 8);
    memory_.Seek(0);
  }
  // The bytes of the stored form of a gradient: tag, version, flag, int, count, points.
  static void WriteGradientForm(gCStream* s, uint32_t tag, uint32_t version, int32_t count,
                                const std::vector<std::pair<float, uint32_t>>& points) {
    s->WriteUInt(tag);
    s->WriteUInt(version);
    s->WriteBool(1);
    // Differs from the default setting value 0, so a damaged gradient that was partly applied
    // would be noticed.
    s->WriteInt(7);
    // The count is passed apart from the points, so a caller can announce more points than it
    // writes.
    s->WriteInt(count);
    for (const auto& [position, colour] : points) {
      s->WriteFloat(position);
      s->WriteUInt(colour);
    }
  }
  std::vector<uint8_t> Bytes() { return {memory_.GetData(), memory_.GetData() + memory_.GetSize()}; }

  gCMemFile memory_;
};

// Copies the bytes because a word may begin at an offset where reading it through a uint32_t
// pointer is not allowed.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The defaults matter beyond a new texture: Load leaves settings without a sub-chunk as they were,
// so these values fill the gaps.
TEST_F(NoiseTest, ConstructionDefaults) {
  CNoise noise;
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 0.1f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.1f);
  EXPECT_EQ(noise.GetAngle(), 0.0f);
  EXPECT_EQ(noise.IsActive(), 1);
  EXPECT_EQ(noise.GetPan(), CPointF(0, 0));
  EXPECT_EQ(noise.GetBlendAmount(), 1.0f);
  EXPECT_EQ(noise.GetType(), 4);
  EXPECT_EQ(noise.GetBlendMode(), 0);
  EXPECT_EQ(noise.IsDirty(), 1);
  EXPECT_EQ(noise.GetGenerator(), GetNoiseGeneratorOfType(4));
  EXPECT_EQ(noise.GetBlendFunc(), GetNoiseBlendFunc(0));
  EXPECT_EQ(noise.GetSecondGenerator(), nullptr);
  EXPECT_EQ(noise.GetGradient().GetSettingFlag(), 1);
  EXPECT_EQ(noise.GetGradient().IsDirty(), 1);
  const auto& points = noise.GetGradient().GetPoints();
  ASSERT_EQ(points.GetCount(), 2);
  EXPECT_EQ(points[0].colour, 0xFF000000u);
  EXPECT_EQ(points[1].colour, 0xFFFFFFFFu);
  EXPECT_EQ(points[1].position, 1.0f);
}

TEST_F(NoiseTest, UnitVectorsAreFilledOnceAndShared) {
  // An earlier test may have filled the table already, so it is emptied to make the next
  // constructor do the work.
  std::fill(std::begin(gNoiseUnitVectors), std::end(gNoiseUnitVectors), CPoint{});
  { CNoise first; }
  const std::vector<CPoint> filled(std::begin(gNoiseUnitVectors), std::end(gNoiseUnitVectors));
  for (const CPoint& v : filled) {
    const double length = std::hypot(v.x, v.y);
    // The components are whole numbers, so rounding moves the length a little away from 32767.
    ASSERT_NEAR(length, 32767.0, 1.5);
  }
  // Another texture leaves the table as it is, even one changed since.
  gNoiseUnitVectors[5] = CPoint(1, 2);
  CNoise second;
  EXPECT_EQ(gNoiseUnitVectors[5], CPoint(1, 2));
  // The table is global, so the entry is put back for whatever runs later.
  gNoiseUnitVectors[5] = filled[5];
  // Filling again from empty gives the same table: the table generator starts at (10000, 0).
  std::fill(std::begin(gNoiseUnitVectors), std::end(gNoiseUnitVectors), CPoint{});
  CNoise third;
  EXPECT_TRUE(std::equal(filled.begin(), filled.end(), std::begin(gNoiseUnitVectors)));
}

// Setting one scale pulls the other along when they would be more than a factor of 30 apart; the
// value just set wins. From (1, 0.1) a vertical 100 lifts the horizontal scale to 100 / 30, and a
// horizontal 0.001 then lowers the vertical one to 0.03.
TEST_F(NoiseTest, ScalesStayWithinThirtyOfEachOther) {
  CNoise noise;
  noise.SetScaleX(1.0f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.1f);
  noise.SetScaleY(100.0f);
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 100.0f / 30.0f);
  noise.SetScaleX(0.001f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.03f);
  noise.SetScaleY(-3.0f);
  // The sign comes along too: -3 / 30 = -0.1 replaces the positive 0.001.
  EXPECT_FLOAT_EQ(noise.GetScaleX(), -0.1f);
}

TEST_F(NoiseTest, TypesAndNames) {
  CNoise noise;
  noise.ClearDirty();
  noise.SetType(12);
  EXPECT_EQ(noise.IsDirty(), 1);
  EXPECT_EQ(noise.GetGenerator(), GetNoiseGeneratorOfType(12));
  // Valid types run from 0 to 37. Others are accepted but leave the texture without a generator,
  // so users of GetGenerator must expect null.
  for (int32_t outside : {-1, 38, 1000}) {
    noise.SetType(outside);
    EXPECT_EQ(noise.GetGenerator(), nullptr);
  }
  for (int32_t t = 0; t < kNoiseTypeCount; ++t) EXPECT_NE(GetNoiseGeneratorOfType(t), nullptr) << t;
  EXPECT_STREQ(GetNoiseTypeName(-1), "No Noise");
  EXPECT_STREQ(GetNoiseTypeName(0), "Checkers");
  EXPECT_STREQ(GetNoiseTypeName(4), "Turbulence");
  EXPECT_STREQ(GetNoiseTypeName(21), "Zebresque");
  EXPECT_STREQ(GetNoiseTypeName(37), "Balls");
  // The name table has one entry beyond the types, a label for the count. It has a name but no
  // generator.
  EXPECT_STREQ(GetNoiseTypeName(38), "Noise Count");
  EXPECT_EQ(GetNoiseTypeName(39), nullptr);
  EXPECT_EQ(GetNoiseTypeName(-2), nullptr);
}

// Mode 11 has no blend function. It draws a second type from the shared seed generator and leaves
// the first type alone. Since the generators read that same seed, the draw also changes what
// unrelated types return for a point.
TEST_F(NoiseTest, BlendModeElevenDrawsASecondTypeAndReseedsEveryGenerator) {
  CNoise noise;
  noise.SetType(7);
  // A sample of a type not in use here, taken before the draw, to show that the new seed reaches
  // it.
  const int32_t before = GetNoiseGeneratorOfType(2)(123.0f, 456.0f);
  noise.SetBlendMode(CNoise::kRandomSecondMode);
  EXPECT_EQ(noise.GetBlendFunc(), nullptr);
  EXPECT_EQ(noise.GetType(), 7);
  EXPECT_EQ(noise.GetGenerator(), GetNoiseGeneratorOfType(7));
  ASSERT_GE(noise.GetSecondType(), 0);
  ASSERT_LT(noise.GetSecondType(), kNoiseTypeCount);
  EXPECT_EQ(noise.GetSecondGenerator(), GetNoiseGeneratorOfType(noise.GetSecondType()));
  // The first draw from (0, 0): word0 becomes 214013.
  EXPECT_EQ(NoiseSeedOf(gNoiseGenerator), 214013u);
  EXPECT_NE(GetNoiseGeneratorOfType(2)(123.0f, 456.0f), before);
  // Other modes leave the generator alone.
  noise.SetBlendMode(3);
  EXPECT_EQ(NoiseSeedOf(gNoiseGenerator), 214013u);
}

// Each value set here differs from its default, so a field lost on the way would show. The floats
// are exact in binary, which allows comparing them with EXPECT_EQ.
TEST_F(NoiseTest, SaveThenLoadRestoresEveryField) {
  CNoise saved;
  saved.SetScaleX(2.5f);
  saved.SetScaleY(0.5f);
  saved.SetAngle(0.75f);
  saved.SetActive(0);
  saved.SetPan(CPointF(-12.5f, 300.0f));
  saved.SetBlendAmount(0.25f);
  saved.SetType(23);
  saved.SetBlendMode(8);
  saved.SetSeed(0x11223344u, 0xAABBCCDDu);
  saved.GetGradient().SetSettingValue(-9);
  ASSERT_EQ(saved.Save(&memory_), kResultSuccess);
  memory_.Seek(0);

  CNoise loaded;
  ASSERT_EQ(loaded.Load(&memory_), kResultSuccess);
  EXPECT_EQ(loaded.GetScaleX(), 2.5f);
  EXPECT_EQ(loaded.GetScaleY(), 0.5f);
  EXPECT_EQ(loaded.GetAngle(), 0.75f);
  EXPECT_EQ(loaded.IsActive(), 0);
  EXPECT_EQ(loaded.GetPan(), CPointF(-12.5f, 300.0f));
  EXPECT_EQ(loaded.GetBlendAmount(), 0.25f);
  EXPECT_EQ(loaded.GetType(), 23);
  EXPECT_EQ(loaded.GetGenerator(), GetNoiseGeneratorOfType(23));
  EXPECT_EQ(loaded.GetBlendMode(), 8);
  EXPECT_EQ(loaded.GetBlendFunc(), GetNoiseBlendFunc(8));
  EXPECT_EQ(loaded.GetSeedWord(0), 0x11223344u);
  EXPECT_EQ(loaded.GetSeedWord(1), 0xAABBCCDDu);
  EXPECT_EQ(loaded.GetGradient().GetSettingFlag(), 1);
  EXPECT_EQ(loaded.GetGradient().GetSettingValue(), -9);
  EXPECT_EQ(loaded.GetGradient().GetPoints().GetCount(), 2);
  // Load must read the chunk to its end, or whatever follows it in a stream would be read from the
  // wrong place.
  EXPECT_EQ(memory_.GetPosition(), memory_.GetSize());

  // Blend mode 11 comes back by drawing a new second type.
  saved.SetBlendMode(CNoise::kRandomSecondMode);
  // Taken after SetBlendMode, which has drawn once itself, so a change seen below comes from Load.
  const uint32_t seedBefore = NoiseSeedOf(gNoiseGenerator);
  // Empties the stream, so the second chunk does not end up behind the first.
  memory_.Reset();
  ASSERT_EQ(saved.Save(&memory_), kResultSuccess);
  memory_.Seek(0);
  ASSERT_EQ(loaded.Load(&memory_), kResultSuccess);
  EXPECT_EQ(loaded.GetBlendMode(), CNoise::kRandomSecondMode);
  EXPECT_NE(loaded.GetSecondGenerator(), nullptr);
  // The second type is not restored but drawn anew, so loading such a texture moves the seed for
  // all generators.
  EXPECT_NE(NoiseSeedOf(gNoiseGenerator), seedBefore);
}

// The layout byte by byte: the sub-chunks in their order, both lengths back-patched, the
// gradient's own form inside 'grad' and the seed words low word first.
TEST_F(NoiseTest, SavedLayout) {
  CNoise noise;
  noise.SetSeed(0x01020304u, 0x0A0B0C0Du);
  ASSERT_EQ(noise.Save(&memory_), kResultSuccess);
  const std::vector<uint8_t> bytes = Bytes();
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(WordAt(bytes, 0), Tag("nois"));
  int64_t length = 0;
  std::memcpy(&length, bytes.data() + 4, 8);
  // The 12 bytes not counted are the outer tag of 4 and the length of 8.
  EXPECT_EQ(length, static_cast<int64_t>(bytes.size()) - 12);

  std::vector<uint32_t> tags;
  size_t at = 12;
  size_t gradientAt = 0;
  size_t seedAt = 0;
  // Walks the sub-chunks by their lengths; the condition makes sure a whole header of 12 bytes is
  // left to read.
  while (at + 12 <= bytes.size()) {
    int64_t sub = 0;
    std::memcpy(&sub, bytes.data() + at + 4, 8);
    tags.push_back(WordAt(bytes, at));
    if (tags.back() == Tag("grad")) gradientAt = at;
    if (tags.back() == Tag("seed")) seedAt = at;
    at += 12 + static_cast<size_t>(sub);
  }
  // Ending exactly at the last byte shows that the lengths add up, with no gap and no overrun.
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(tags, (std::vector<uint32_t>{Tag("scal"), Tag("angl"), Tag("actv"), Tag("pann"), Tag("blam"),
                                         Tag("type"), Tag("blnd"), Tag("grad"), Tag("seed")}));

  // Starts behind the chunk's tag, so the bytes begin with the 8-byte length, and ends where
  // 'seed' begins. The 36 payload bytes are five 4-byte fields, 20 in all, and two points of 8.
  // The tag reads 'darg' because words are stored low byte first.
  const std::vector<uint8_t> gradient(bytes.begin() + gradientAt + 4, bytes.begin() + seedAt);
  const std::vector<uint8_t> expected = {
      0x24, 0, 0, 0, 0, 0, 0, 0,  // 36 payload bytes
      'd', 'a', 'r', 'g', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
      0, 0, 0, 0, 0x00, 0x00, 0x00, 0xFF,       // 0.0, opaque black
      0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF  // 1.0, white
  };
  EXPECT_EQ(gradient, expected);
  // Skips the 12-byte header of 'seed'. The low byte comes first within a word, so 0x01020304 is
  // stored as 4, 3, 2, 1.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + seedAt + 12, bytes.end()),
            (std::vector<uint8_t>{4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A}));
}

// The order shows in the result. Horizontal 1 and then vertical 100 lifts the horizontal scale to
// 3.33; the other way round, setting 1 last would pull the vertical scale down to 30.
TEST_F(NoiseTest, ScaleChunkAppliesHorizontalThenVertical) {
  WriteNoiseChunk([](gCStream* s) { WriteChunkFloatPair(s, Tag("scal"), CPointF(1.0f, 100.0f)); });
  CNoise noise;
  ASSERT_EQ(noise.Load(&memory_), kResultSuccess);
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 3.3333333f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 100.0f);
}

// Load changes only what the chunk names. The angle set beforehand survives, and the unknown tag
// in front must not stop the type behind it from being read.
TEST_F(NoiseTest, TypeOnlyChunkKeepsEverythingElse) {
  WriteNoiseChunk([](gCStream* s) {
    WriteChunkData(s, Tag("zzzz"), "hello", 5);  // unknown: skipped by its length
    WriteChunkUInt(s, Tag("type"), 12);
  });
  CNoise noise;
  noise.SetAngle(0.5f);
  noise.ClearDirty();
  ASSERT_EQ(noise.Load(&memory_), kResultSuccess);
  EXPECT_EQ(noise.GetType(), 12);
  EXPECT_EQ(noise.GetGenerator(), GetNoiseGeneratorOfType(12));
  EXPECT_EQ(noise.IsDirty(), 1);
  EXPECT_EQ(noise.GetAngle(), 0.5f);
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 0.1f);
  EXPECT_EQ(noise.GetBlendMode(), 0);
}

// A stream that ends right after the outer header counts as a chunk without sub-chunks, even
// though the length claims 400 bytes. Load answers success and changes nothing.
TEST_F(NoiseTest, HeaderWithoutPayloadLoadsNothing) {
  memory_.WriteUInt(Tag("nois"));
  memory_.WriteInt64(400);
  memory_.Seek(0);
  CNoise noise;
  EXPECT_EQ(noise.Load(&memory_), kResultSuccess);
  EXPECT_EQ(noise.GetType(), 4);
}

// `body` writes the damaged part, and `expected` is the result Load must return for it.
struct DamagedCase {
  const char* name;
  std::function<void(gCStream*)> body;
  gResult expected;
};

// Damaged chunks answer an error; what was applied before the damage stays.
TEST_F(NoiseTest, DamagedChunksAnswerAnError) {
  const uint32_t grad = Tag("grad");
  // Writes a 'grad' sub-chunk with a correct length, so the damage in those cases lies in the
  // gradient's form alone.
  auto gradientChunk = [grad](gCStream* s, auto writeForm) {
    s->WriteUInt(grad);
    const int64_t at = s->GetPosition();
    s->WriteInt64(0);
    writeForm(s);
    const int64_t end = s->GetPosition();
    s->Seek(at);
    s->WriteInt64(end - at - 8);
    // Back to the end after patching, or later writes would overwrite the payload.
    s->Seek(end);
  };
  const DamagedCase cases[] = {
      {"sub-chunk longer than its container",
       [](gCStream* s) {
         s->WriteUInt(Tag("angl"));
         // Claims 40 bytes where 4 follow, which reaches past the end of the outer chunk.
         s->WriteInt64(40);
         s->WriteFloat(1.0f);
       },
       kResultInvalidFile},
      {"negative sub-chunk length",
       [](gCStream* s) {
         s->WriteUInt(Tag("angl"));
         s->WriteInt64(-4);
       },
       kResultInvalidFile},
      {"type of three bytes", [](gCStream* s) { WriteChunkData(s, Tag("type"), "abc", 3); }, kResultInvalidFile},
      {"cut-off sub-chunk header", [](gCStream* s) { s->WriteUInt(Tag("type")); }, kResultReadWrite},
      {"gradient of another type",
       [&](gCStream* s) {
         gradientChunk(s, [](gCStream* g) { WriteGradientForm(g, Tag("imag"), 1, 0, {}); });
       },
       kResultBadParameter},
      {"gradient reaching into the next chunk",
       [&](gCStream* s) {
         s->WriteUInt(grad);
         // The 20 bytes are the five fixed fields. The announced point lies outside them, so the
         // read must stop at the sub-chunk's own end.
         s->WriteInt64(20);  // the form without its point, which would come from the next chunk
         WriteGradientForm(s, grad, 1, 1, {});
         s->WriteUInt(0x3F000000u);  // an empty chunk whose tag reads as the position 0.5
         s->WriteInt64(0);
       },
       kResultReadWrite},
      {"empty gradient chunk", [&](gCStream* s) { gradientChunk(s, [](gCStream*) {}); }, kResultInvalidFile},
  };
  for (const auto& c : cases) {
    memory_.Reset();
    WriteNoiseChunk([&](gCStream* s) {
      // An intact sub-chunk goes first, and its type 9 must be in force although Load then fails.
      WriteChunkUInt(s, Tag("type"), 9);
      c.body(s);
    });
    CNoise noise;
    EXPECT_EQ(noise.Load(&memory_), c.expected) << c.name;
    EXPECT_EQ(noise.GetType(), 9) << c.name;
    const auto& points = noise.GetGradient().GetPoints();
    // A gradient is taken whole or not at all: after a failed one the two default points and the
    // setting value 0 are still there.
    ASSERT_EQ(points.GetCount(), 2) << c.name;
    EXPECT_EQ(points[0].colour, 0xFF000000u) << c.name;
    EXPECT_EQ(noise.GetGradient().GetSettingValue(), 0) << c.name;
  }
}

// The outer tag is checked before anything is applied, so the type keeps its default 4. A null
// stream is a bad parameter, while an empty one is a read error.
TEST_F(NoiseTest, LoadRefusesOtherTagsAndNoStream) {
  WriteNoiseChunk([](gCStream* s) { WriteChunkUInt(s, Tag("type"), 3); }, Tag("noiz"));
  CNoise noise;
  EXPECT_EQ(noise.Load(&memory_), kResultBadParameter);
  EXPECT_EQ(noise.GetType(), 4);
  EXPECT_EQ(noise.Load(nullptr), kResultBadParameter);
  EXPECT_EQ(noise.Save(nullptr), kResultBadParameter);
  gCMemFile empty;
  EXPECT_EQ(noise.Load(&empty), kResultReadWrite);
}

// A stream that refuses every write after the first `allowed` bytes.
class ShortStream : public gCMemFile {
 public:
  explicit ShortStream(int64_t allowed) : allowed_(allowed) {}
  gResult WriteData(const void* buffer, int64_t count) override {
    // A write that would cross the limit is refused whole, so no partial data is stored. Patching
    // a length further back still passes.
    if (GetPosition() + count > allowed_) return kResultReadWrite;
    return gCMemFile::WriteData(buffer, count);
  }

 private:
  int64_t allowed_;
};

// The limits cut the save at different places. With 0 the first tag fails; with 11 the tag fits
// but the length, which would end at 12, does not; with whole - 1 only the last write fails. None
// of these failures may be lost on the way out.
TEST_F(NoiseTest, SaveReturnsTheFirstFailingWrite) {
  CNoise noise;
  ASSERT_EQ(noise.Save(&memory_), kResultSuccess);
  const int64_t whole = memory_.GetSize();
  for (int64_t allowed : {int64_t{0}, int64_t{11}, int64_t{40}, whole - 20, whole - 1}) {
    ShortStream stream(allowed);
    EXPECT_EQ(noise.Save(&stream), kResultReadWrite) << allowed;
  }
}

// Fixed results for seed (0, 0). A change in a formula, the seeding or the vector table shows
// here, and would also change how saved textures look.
TEST_F(NoiseTest, PinnedGeneratorValues) {
  CNoise noise;  // fills the unit vectors
  auto at = [](int32_t type, float x, float y) { return GetNoiseGeneratorOfType(type)(x, y); };
  EXPECT_EQ(at(0, 10, 10), 0);
  EXPECT_EQ(at(0, 210, 10), 65535);
  // (-10, 10) and (10, 10) lie in different checkers, so coordinates are rounded down. Cutting
  // towards zero would merge the cells on both sides of the axis.
  EXPECT_EQ(at(0, -10, 10), 65535);
  EXPECT_EQ(at(0, -10, -10), 0);
  EXPECT_EQ(at(1, 0, 0), 32767);
  EXPECT_EQ(at(2, 0, 0), 17236);
  EXPECT_EQ(at(3, 0, 0), 17740);
  // 2 x 17740 - 65536 is -30056, and its bitwise complement is 30055.
  EXPECT_EQ(at(4, 0, 0), 30055);  // 2 x 17740 - 65536 folded back
  EXPECT_EQ(at(5, 0, 0), 32733);
  EXPECT_EQ(at(12, 0, 0), 32767);
  EXPECT_EQ(at(27, 0, 0), 65534);
  EXPECT_EQ(at(28, 0, 0), 32767);
  EXPECT_EQ(at(29, 0, 0), 0);  // mortar at the origin
  // The coordinate is scaled by 1024, so 1 / 1024 lands on lattice column 1.
  EXPECT_EQ(at(2, 1.0f / 1024, 0), static_cast<int32_t>(ValueNoise2D(0u, 1, 0)));
}

// Every generator is a pure function of the point and the seed, stays in 16 bits where its
// formula keeps it there, and stays defined for any float, however large or odd.
TEST_F(NoiseTest, GeneratorsAreDefinedEverywhere) {
  CNoise noise;
  const float odd[] = {0.0f, -0.5f, 1e9f, -1e9f, 3.4e38f, INFINITY, -INFINITY, NAN};
  for (int32_t type = 0; type < kNoiseTypeCount; ++type) {
    const NoiseGenerator generate = GetNoiseGeneratorOfType(type);
    const bool folds = type == 4 || type == 14;  // turbulence folds through the complement
    for (int32_t k = 0; k < 300; ++k) {
      // Sample points spread over both signs, with fractions that keep them off whole coordinates:
      // x runs from -500.25 to at most 498.75.
      const float x = static_cast<float>(k * 37 % 1000) - 500.25f;
      const float y = static_cast<float>(k * 91 % 800) - 123.5f;
      const int32_t v = generate(x, y);
      // Two calls in a row must agree, so a generator may not keep state or move the seed.
      ASSERT_EQ(v, generate(x, y)) << type;
      if (!folds) {
        ASSERT_TRUE(v >= 0 && v <= 65535) << GetNoiseTypeName(type) << " " << v << " at " << x << "," << y;
      }
    }
    for (float x : odd) {
      // The values are ignored; the calls just have to return. Converting NaN or a huge float to
      // an integer is undefined in C++, so generators must limit their input first.
      for (float y : odd) generate(x, y);
    }
  }
}

// Patterns that should vary across the plane do; the plates and checkers stay flat inside a cell.
TEST_F(NoiseTest, PatternsVaryAndCellsHoldTogether) {
  CNoise noise;
  for (int32_t type = 0; type < kNoiseTypeCount; ++type) {
    std::vector<int32_t> values;
    for (int32_t k = 0; k < 400; ++k) values.push_back(GetNoiseGeneratorOfType(type)(k * 13.7f, k * 7.3f));
    // std::unique drops only neighbouring duplicates, so the values are sorted before they are
    // counted.
    std::sort(values.begin(), values.end());
    const auto distinct = std::unique(values.begin(), values.end()) - values.begin();
    EXPECT_GE(distinct, 2) << GetNoiseTypeName(type);
  }
  // Type 23 is flat inside a cell, and these two points are close enough to share one.
  EXPECT_EQ(GetNoiseGeneratorOfType(23)(10.0f, 10.0f), GetNoiseGeneratorOfType(23)(10.5f, 10.5f));
}

TEST_F(NoiseTest, PerlinNoiseIsContinuous) {
  CNoise noise;
  int32_t previous = PerlinNoise2D(0.0f, 3.0f);
  for (int32_t k = 1; k < 2000; ++k) {
    const int32_t v = PerlinNoise2D(k * 0.05f, 3.0f);
    // The value is taken modulo 65536, so a step across the wrap counts the short way round.
    const int32_t step = std::abs(v - previous);
    // A step from 65530 to 10 differs by 65520, but the short way round it is 16.
    ASSERT_LE(std::min(step, 65536 - step), 1500) << k;
    previous = v;
  }
}

// `p` is the value blended into and `v` the noise. An `amount` of 65536 applies the mode in full,
// 0 leaves `p` as it is in mode 0.
struct BlendCase {
  int32_t mode;
  uint16_t p;
  uint16_t v;
  int32_t amount;
  uint16_t expected;
};

// Halfway in mode 0, 40000 moves to 30000. Mode 1 adds and stops at 65535, mode 2 subtracts and
// stops at 0. Mode 3 multiplies: 40000 x 20000 / 65536 = 12207. Mode 9 doubles that product for a
// low `p`, 2 x 10000 x 20000 / 65536 = 6103, and works from the complements for a high one. The
// numbers 12 and -1 have no mode of their own: `v` replaces `p` whatever the amount.
TEST(NoiseBlend, Modes) {
  const BlendCase cases[] = {
      {0, 40000, 20000, 65536, 20000}, {0, 40000, 20000, 32768, 30000}, {0, 40000, 20000, 0, 40000},
      {1, 40000, 20000, 65536, 60000}, {1, 50000, 20000, 65536, 65535}, {2, 40000, 20000, 65536, 20000},
      {2, 10000, 20000, 65536, 0},     {3, 40000, 20000, 65536, 12207}, {4, 10000, 20000, 65536, 10000},
      {5, 10000, 20000, 65536, 55535}, {6, 40000, 20000, 65536, 30000}, {6, 40000, 20000, 32768, 35000},
      {7, 10000, 20000, 65536, 20000}, {8, 10000, 20000, 65536, 10000}, {9, 40000, 20000, 65536, 30052},
      {9, 10000, 20000, 65536, 6103},  {12, 40000, 20000, 0, 20000},    {-1, 1, 2, 12345, 2},
  };
  for (const auto& c : cases) {
    uint16_t p = c.p;
    // The function is called without a null check, so modes 10 and 11, which have none, must stay
    // out of the table.
    GetNoiseBlendFunc(c.mode)(&p, c.v, c.amount);
    EXPECT_EQ(p, c.expected) << "mode " << c.mode << " amount " << c.amount;
  }
  EXPECT_EQ(GetNoiseBlendFunc(10), nullptr);
  EXPECT_EQ(GetNoiseBlendFunc(11), nullptr);
}

TEST(NoiseJulia, InsideOutsideAndClamped) {
  EXPECT_EQ(NoiseJulia(0.0f, 0.0f, 0.5f, 1.0f), 1.0f);  // starts at 0: the orbit of i stays bounded
  EXPECT_EQ(NoiseJulia(3.0f, 3.0f, 0.5f, 1.0f), 0.0f);  // escapes at once
  // Crosses the set from side to side with other parameters, checking that the result stays
  // between 0 and 1.
  for (float u = -1.5f; u <= 1.5f; u += 0.1f) {
    const float b = NoiseJulia(u, 0.3f, 0.8f, 4.0f);
    ASSERT_GE(b, 0.0f);
    ASSERT_LE(b, 1.0f);
  }
}

}  // namespace
