/*
 * Exercises CLayerBase from plain setters up to group compositing. Property tests set values,
 * write them as a tagged container to memory or to a file, and read them back into a fresh layer;
 * handmade containers feed the reader values out of range and damaged lengths. The group tests
 * stack an end marker, a member and a head, and call CompositePixelRow on the marker first and the
 * head last, because the first call redirects or scales what the second restores. The layer change
 * flag and the selected blend are process-wide state, so tests reset them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/chunk.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/mem_file.h"
#include "foundation/temp_folder.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"

namespace {

// With n = 0 the string holds nothing but its terminator, which gives the empty name case.
gCString Repeat(char16_t c, int n) {
  std::u16string text(static_cast<size_t>(n), c);
  return gCString(text.c_str());
}

// The caller owns the new layer; GroupCompositeTest puts it in its list and deletes it in
// TearDown.
CLayerBase* MakeEntry(int32_t kind) {
  auto* layer = new CLayerBase;
  layer->SetKind(kind);
  return layer;
}

TEST(LayerBase, DefaultsAndGroupRecord) {
  CLayerBase layer;
  EXPECT_EQ(layer.GetKind(), kLayerKindNew);
  EXPECT_EQ(layer.GetOpacity(), 1.0f);
  EXPECT_EQ(layer.GetVisible(), 1);
  EXPECT_EQ(layer.GetGroupHead(), -1);
  // Zeroed before each setter, so that a 1 afterwards can only come from that setter and not from
  // the one before.
  gLayersChanged = 0;
  layer.SetOpacity(0.5f);
  EXPECT_EQ(gLayersChanged, 1);
  gLayersChanged = 0;
  layer.SetVisible(0);
  EXPECT_EQ(gLayersChanged, 1);
  gLayersChanged = 0;
  layer.SetKind(kLayerKindOpenGroup);
  // The word 99 and the group end kind contradict the layer on purpose: if SetGroupRecord stored
  // either, the checks on word and kind below would see it.
  const CLayerGroupRecord in{99, kLayerKindGroupEnd, 2, 7, 0.25f, 0, 0};
  layer.SetGroupRecord(in);
  CLayerGroupRecord out;
  out.word = 5;
  layer.GetGroupRecord(out);
  // The kind is not taken from a record; word 0 stays the caller's.
  EXPECT_EQ(out.word, 5);
  EXPECT_EQ(out.kind, kLayerKindOpenGroup);
  EXPECT_EQ(out.depth, 2);
  EXPECT_EQ(out.head, 7);
  EXPECT_EQ(out.inherited_opacity, 0.25f);
  EXPECT_EQ(out.shown, 0);
  EXPECT_EQ(out.inherited_visible, 0);
  EXPECT_EQ(layer.Resize(30, 20), kResultSuccess);
  EXPECT_EQ(layer.GetWidth(), 30);
  EXPECT_EQ(layer.GetHeight(), 20);
  // GetSize is separate from the width and height: after Resize(30, 20) it still answers (0, 0).
  EXPECT_EQ(layer.GetSize(), CPoint(0, 0));
}

TEST(LayerBase, CopyFromNeedsTheSameKind) {
  CLayerBase a;
  CLayerBase b;
  a.SetKind(kLayerKindPaint);
  b.SetKind(kLayerKindOpenGroup);
  // A paint layer refuses an open group's values; once both kinds are equal the same call
  // succeeds.
  EXPECT_EQ(a.CopyFrom(&b), kResultBadParameter);
  b.SetKind(kLayerKindPaint);
  b.SetOpacity(0.3f);
  b.SetVisible(0);
  b.SetBlendMode(7);
  b.SetReliefMode(2);
  const gCString name(u"other");
  b.SetName(name);
  ASSERT_EQ(b.Resize(12, 9), kResultSuccess);
  ASSERT_EQ(a.CopyFrom(&b), kResultSuccess);
  EXPECT_EQ(a.GetOpacity(), 0.3f);
  EXPECT_EQ(a.GetVisible(), 0);
  EXPECT_EQ(a.GetBlendMode(), 7);
  EXPECT_EQ(a.GetReliefMode(), 2);
  EXPECT_EQ(a.GetWidth(), 12);
  // The name is not part of the copy: the source is called "other" while the target stays unnamed,
  // although its size, blend and opacity came across.
  EXPECT_EQ(a.GetName().GetLength(), 0);
}

// Writes the container of `layer` to a file (file streams write no terminator) or memory.
std::vector<uint8_t> Container(CLayerBase& layer, bool padded, bool on_file) {
  if (!on_file) {
    gCMemFile memory;
    // WriteState gives the padded form, whose name part has a fixed size, and Write gives the
    // compact one, which grows with the name.
    EXPECT_EQ(padded ? layer.WriteState(&memory) : layer.Write(&memory, 0, nullptr), kResultSuccess);
    return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetSize());
  }
  TempFolder folder;
  const gCFRef path(folder.Path("layer.bin"));
  gCFile file;
  EXPECT_EQ(file.Open(&path, gCFile::kAccessWrite), kResultSuccess);
  EXPECT_EQ(padded ? layer.WriteState(&file) : layer.Write(&file, 0, nullptr), kResultSuccess);
  // The file must be closed before ReadFile opens it by name, so that nothing written is still
  // held back in a buffer.
  EXPECT_EQ(file.Close(), kResultSuccess);
  const std::string bytes = folder.ReadFile("layer.bin");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

gResult ReadContainer(CLayerBase& layer, const std::vector<uint8_t>& bytes) {
  gCMemFile memory;
  // An empty vector may have a null data pointer, so nothing is written for it. Writing leaves the
  // position at the end, hence the rewind before the read.
  if (!bytes.empty()) memory.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  memory.Rewind();
  return layer.Read(&memory, static_cast<int64_t>(bytes.size()), nullptr);
}

TEST(LayerBase, PropertyContainerRoundTrips) {
  struct Case {
    int name_length;
    int32_t kind;
  };
  // The lengths cover no name, a short one, exactly the limit of 250 and one past it; the kinds
  // cover both container tags, since the two group kinds share one.
  const Case cases[] = {{0, kLayerKindPaint}, {7, kLayerKindPaint}, {250, kLayerKindOpenGroup}, {300, kLayerKindGroupEnd}};
  for (const Case& c : cases) {
    for (bool padded : {false, true}) {
      for (bool on_file : {false, true}) {
        SCOPED_TRACE(testing::Message() << "name " << c.name_length << " padded " << padded << " file " << on_file);
        CLayerBase layer;
        layer.SetKind(c.kind);
        const gCString name = Repeat(u'n', c.name_length);
        layer.SetName(name);
        layer.SetOpacity(0.625f);
        layer.SetVisible(0);
        layer.SetBlendMode(19);
        layer.SetReliefMode(1);
        const std::vector<uint8_t> bytes = Container(layer, padded, on_file);
        // A longer name is cut, and kept cut, to 250 characters.
        const int kept = std::min(c.name_length, 250);
        EXPECT_EQ(layer.GetName().GetLength(), kept);
        uint32_t tag = 0;
        int64_t length = 0;
        // The header is a four-byte tag and an eight-byte length that leaves out these 12 bytes.
        // The length starts at offset 4, so it is copied out instead of read through a cast
        // pointer.
        std::memcpy(&tag, bytes.data(), 4);
        std::memcpy(&length, bytes.data() + 4, 8);
        EXPECT_EQ(tag, c.kind == kLayerKindPaint ? kTagPaintLayerProperties : kTagGroupLayerProperties);
        EXPECT_EQ(length + 12, static_cast<int64_t>(bytes.size()));
        const int64_t terminator = on_file ? 0 : 2;
        // The compact name chunk is a 12-byte header, two bytes per character, two more characters
        // for the line end, and the memory terminator. Seven characters in memory give 12 + 18 + 2
        // = 32, so the container length is 112. The padded form is 528 at any length: with 250
        // characters that is 12 + 504 plus the 12-byte header of an empty filler.
        const int64_t name_part = padded ? 528 + terminator : 12 + 2 * (kept + 2) + terminator;
        // The 80 bytes are the five four-byte values (kind, opacity, visibility, blend and
        // relief), each behind a 12-byte header.
        EXPECT_EQ(length, name_part + 80);
        CLayerBase back;
        ASSERT_EQ(ReadContainer(back, bytes), kResultSuccess);
        EXPECT_EQ(back.GetName(), layer.GetName());
        EXPECT_EQ(back.GetKind(), c.kind);
        EXPECT_EQ(back.GetOpacity(), 0.625f);
        EXPECT_EQ(back.GetVisible(), 0);
        EXPECT_EQ(back.GetBlendMode(), 19);
        EXPECT_EQ(back.GetReliefMode(), 1);
      }
    }
  }
}

// A container built chunk by chunk, for values no writer produces.
std::vector<uint8_t> Handmade(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& chunks, int64_t lie = 0) {
  gCMemFile memory;
  int64_t total = 0;
  // The container's length precedes its chunks, so the sizes are summed in a first pass, with 12
  // bytes of header for each chunk.
  for (const auto& [tag, payload] : chunks) total += 12 + static_cast<int64_t>(payload.size());
  memory.WriteUInt(kTagPaintLayerProperties);
  // A lie changes only the announced container length; the chunks are still written whole with
  // their true lengths.
  memory.WriteInt64(total + lie);
  for (const auto& [tag, payload] : chunks) {
    memory.WriteUInt(tag);
    memory.WriteInt64(static_cast<int64_t>(payload.size()));
    if (!payload.empty()) memory.WriteData(payload.data(), static_cast<int64_t>(payload.size()));
  }
  return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetSize());
}

// Copies the object's bytes as they lie in memory, so T must be trivially copyable, and its size
// sets the payload length: the template argument decides between a four-byte and an eight-byte
// chunk.
template <class T>
std::vector<uint8_t> Bytes(T value) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

TEST(LayerBase, ReaderClampsValuesAndRefusesDamage) {
  CLayerBase layer;
  // The unknown tag stands before the kind on purpose: the kind is found only if the reader steps
  // over exactly the unknown chunk's eight bytes.
  ASSERT_EQ(ReadContainer(layer, Handmade({{kTagLayerBlend, Bytes<int32_t>(40)},
                                           {kTagLayerRelief, Bytes<int32_t>(-1)},
                                           {kTagLayerOpacity, Bytes<float>(1.5f)},
                                           {kTagLayerVisible, Bytes<int32_t>(7)},
                                           {0x12345678, Bytes<int64_t>(9)},
                                           {kTagLayerKind, Bytes<int32_t>(2)}})),
            kResultSuccess);
  // Finite values out of range are pulled to the nearest bound: blend 40 to 26, relief -1 to 0,
  // opacity 1.5 to 1. Any damage answer would have failed the read above.
  EXPECT_EQ(layer.GetBlendMode(), 26);
  EXPECT_EQ(layer.GetReliefMode(), 0);
  EXPECT_EQ(layer.GetOpacity(), 1.0f);
  EXPECT_EQ(layer.GetVisible(), 1);
  EXPECT_EQ(layer.GetKind(), 2);
  // The name line loses its CR LF and a trailing tab.
  std::vector<uint8_t> name;
  for (char16_t c : std::u16string(u"Sky\t\r\n")) {
    // Each character becomes its low byte and a zero, which is UTF-16 in little-endian order and
    // holds only for characters below 256. No terminator follows, as in a file.
    name.push_back(static_cast<uint8_t>(c));
    name.push_back(0);
  }
  ASSERT_EQ(ReadContainer(layer, Handmade({{kTagLayerName, name}})), kResultSuccess);
  EXPECT_EQ(layer.GetName(), gCString(u"Sky"));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // These are refused, not clamped. An empty chunk has no bytes for its value, and the last case
  // announces 14 bytes for a container whose single chunk takes 12 + 4 = 16.
  const Case bad[] = {
      {"an empty chunk", Handmade({{kTagLayerBlend, {}}})},
      {"NaN opacity", Handmade({{kTagLayerOpacity, Bytes<float>(nan)}})},
      {"infinite opacity", Handmade({{kTagLayerOpacity, Bytes<float>(std::numeric_limits<float>::infinity())}})},
      {"a chunk past its container", Handmade({{kTagLayerBlend, Bytes<int32_t>(1)}}, -2)},
  };
  for (const Case& c : bad) {
    CLayerBase other;
    EXPECT_EQ(ReadContainer(other, c.bytes), kResultInvalidFile) << c.what;
  }
  // A full-length padded name writes an empty filler, which reads back.
  CLayerBase full;
  full.SetKind(kLayerKindPaint);
  const gCString long_name = Repeat(u'x', 250);
  full.SetName(long_name);
  const std::vector<uint8_t> padded = Container(full, true, false);
  CLayerBase back;
  ASSERT_EQ(ReadContainer(back, padded), kResultSuccess);
  EXPECT_EQ(back.GetName(), long_name);
  // Truncated at every chunk boundary and inside: an error, never a crash or a partial success.
  for (size_t cut = 1; cut < padded.size(); ++cut) {
    CLayerBase partial;
    gCMemFile memory;
    memory.WriteData(padded.data(), static_cast<int64_t>(cut));
    memory.Rewind();
    const gResult result = partial.Read(&memory, static_cast<int64_t>(padded.size()), nullptr);
    EXPECT_TRUE(result == kResultReadWrite || result == kResultInvalidFile) << cut;
  }
}

class GroupCompositeTest : public testing::Test {
 protected:
  void TearDown() override {
    // The list holds plain pointers, so the layers made by MakeEntry are freed here; the blend
    // selection is global and would otherwise carry over into later tests.
    for (int32_t i = 0; i < layers.GetCount(); ++i) delete layers[i];
    SelectLayerBlend(1, 0);
  }
  // Stack bottom first: end marker, member, head.
  void Build(int32_t head_blend, float head_opacity) {
    // A failed ASSERT returns from Build only, and the calling test would go on with a shorter
    // list.
    for (int32_t kind : {kLayerKindGroupEnd, kLayerKindPaint, kLayerKindOpenGroup}) {
      CLayerBase* entry = MakeEntry(kind);
      ASSERT_EQ(entry->Resize(kWidth, 1), kResultSuccess);
      ASSERT_EQ(layers.Append(entry), kResultSuccess);
    }
    CLayerGroupRecord record;
    // The end marker finds its head by list index; 2 is the third entry appended above.
    record.head = 2;
    layers[0]->SetGroupRecord(record);
    layers[2]->SetBlendMode(head_blend);
    layers[2]->SetOpacity(head_opacity);
  }
  static constexpr int32_t kWidth = 4;
  CLayerList layers;
};

TEST_F(GroupCompositeTest, BlendedHeadComposesItsRowOntoTheSavedDestination) {
  Build(eBlendNormal, 0.5f);
  CPixel below[kWidth] = {0xFF000000, 0xFF000000, 0x00000000, 0xFF808080};
  CPixel* destination = below;
  float factor = 1.0f;
  // The end marker's call keeps the caller's row in the head and points destination, passed by
  // reference, at the head's own pixel row, so that members draw there.
  layers[0]->CompositePixelRow(layers, 0, 0, destination, factor);
  ASSERT_EQ(destination, layers[2]->GetPixelRow());
  EXPECT_EQ(layers[2]->GetRowPointer(), below);
  // The members would composite here; put their result in the group's row.
  const CPixel group[kWidth] = {0xFF102030, 0x01FFFFFF, 0xFF405060, 0x00000000};
  std::memcpy(destination, group, sizeof(group));
  layers[2]->CompositePixelRow(layers, 2, 0, destination, factor);
  ASSERT_EQ(destination, below);
  // q = 128: alpha (q x (p >> 8)) >> 24; a value that does not pass 0xFFFFFF draws nothing.
  CPixel want = 0;
  // For the first pixel (128 x 0xFF1020) >> 24 = 0x7F, and the colour is kept. For the second, 128
  // x 0x01FFFF = 0xFFFF80 stays below 0xFFFFFF, so its lower pixel is left as it was.
  BlendOverAlpha(&want, 0xFF000000, 0x7F102030, &gLinearLightTables);
  EXPECT_EQ(below[0], want);
  EXPECT_EQ(below[1], 0xFF000000u);
  EXPECT_EQ(below[2], 0x7F405060u);  // over a transparent lower the upper itself
  EXPECT_EQ(below[3], 0xFF808080u);
  // A blended head spends its opacity on its own row, so the factor for other layers does not
  // change.
  EXPECT_EQ(factor, 1.0f);
}

TEST_F(GroupCompositeTest, PassThroughScalesTheFactorAndDrawsNothing) {
  Build(eBlendPassThrough, 0.25f);
  CPixel below[kWidth] = {1, 2, 3, 4};
  CPixel* destination = below;
  float factor = 0.5f;
  layers[0]->CompositePixelRow(layers, 0, 0, destination, factor);
  EXPECT_EQ(destination, below);
  // A pass-through group has no row of its own: the members keep drawing into below, with the
  // head's opacity folded into the factor, 0.5 x 0.25 = 0.125.
  EXPECT_EQ(factor, 0.125f);
  layers[2]->CompositePixelRow(layers, 2, 0, destination, factor);
  // The head ends the group's scaling, or layers above it would be dimmed too. Powers of two keep
  // the comparison exact.
  EXPECT_EQ(factor, 0.5f);
  EXPECT_EQ(destination, below);
  EXPECT_EQ(below[3], 4u);
  // A hidden head draws nothing either; an end marker naming no head does nothing.
  layers[2]->SetBlendMode(eBlendNormal);
  layers[2]->SetVisible(0);
  layers[0]->CompositePixelRow(layers, 0, 0, destination, factor);
  // White paint in the head's row would show up in below[0] if the hidden head were composited.
  layers[2]->GetPixelRow()[0] = 0xFFFFFFFF;
  layers[2]->CompositePixelRow(layers, 2, 0, destination, factor);
  EXPECT_EQ(below[0], 1u);
  CLayerGroupRecord none;
  // Index 7 lies past the three entries, so the marker has no head to redirect to.
  none.head = 7;
  layers[0]->SetGroupRecord(none);
  // A fresh pointer keeps this check independent of where the calls above left destination.
  CPixel* unchanged = below;
  layers[0]->CompositePixelRow(layers, 0, 0, unchanged, factor);
  EXPECT_EQ(unchanged, below);
}

}  // namespace
