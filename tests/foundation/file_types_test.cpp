// The file-type registry over a test codec table, and the dialog type lists built on it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "temp_folder.h"

namespace {

std::string U(const gCString& text) { return Utf8(text); }
gCString G(const std::string& text) { return gCString(host::ToUtf16(text).c_str()); }

// Only the first byte is set, so the five codecs below are told apart by that byte alone.
constexpr gCCodecId Id(uint8_t n) {
  gCCodecId id;
  id.bytes[0] = n;
  return id;
}

// The order of the program's codecs; GIF here can only be read.
const CCodecInfo kTestCodecs[] = {
    {u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", true, true, Id(1)},
    {u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", true, true, Id(2)},
    {u"GIF", u"*.GIF", u"image/gif", true, false, Id(3)},
    {u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", true, true, Id(4)},
    {u"PNG", u"*.PNG", u"image/png", true, true, Id(5)},
};

// Every test here starts from a registry freshly built over the five test codecs.
class FileTypesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The table has to be installed before the build, because the registry's codec lists are made
    // from it. The count must match the rows of kTestCodecs.
    SetCodecTable(kTestCodecs, 5);
    ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
  }
  void TearDown() override {
    // Taken down in the reverse order: the registry goes first, then the table it was built from.
    FreeFileTypeRegistry();
    SetCodecTable(nullptr, 0);
  }
};

// A codec entry's id is the base of its list plus its position in that list, not its position in
// the table. PNG is fifth in the table, but with GIF left out it is entry 3 of the two-way list
// and so gets 0x30003.
TEST_F(FileTypesTest, CodecListsFollowTheTable) {
  ASSERT_EQ(GetCodecList(kFileTypeDecoders)->GetCount(), 5);
  ASSERT_EQ(GetCodecList(kFileTypeEncoders)->GetCount(), 4);
  const CArrayT<gCFTypeEntry>& both = *GetCodecList(kFileTypeBothWays);
  ASSERT_EQ(both.GetCount(), 4);
  EXPECT_EQ(both[3].id, 0x30003);
  EXPECT_EQ(U(both[3].name), "PNG Image");
  EXPECT_EQ(both[3].decoder, Id(5));
  EXPECT_EQ(both[3].encoder, Id(5));
  EXPECT_EQ((*GetCodecList(kFileTypeEncoders))[2].id, 0x20002);  // TIFF, after GIF was left out
  EXPECT_EQ(U((*GetCodecList(kFileTypeEncoders))[2].name), "TIFF Image");
  // A base that belongs to no list gives null rather than an empty list, so a caller has to check
  // before it asks for the count.
  EXPECT_EQ(GetCodecList(0x40000), nullptr);

  ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);  // built again, not doubled
  EXPECT_EQ(GetCodecList(kFileTypeDecoders)->GetCount(), 5);
}

// Small ids name built-in types and ids from 0x10000 up name codec entries; one call serves both.
// The built-in pattern is a bare ".psd", while the codec table writes its patterns as "*.PNG".
TEST_F(FileTypesTest, EntriesById) {
  gCFTypeEntry entry;
  ASSERT_EQ(GetFileTypeEntry(kFileTypePsd, entry), kResultSuccess);
  EXPECT_EQ(U(entry.name), "Photoshop PSD (*.psd)");
  EXPECT_EQ(U(entry.pattern), ".psd");
  EXPECT_EQ(entry.code, FourCharCode("8BPS"));
  ASSERT_EQ(GetFileTypeEntry(0x10002, entry), kResultSuccess);
  EXPECT_EQ(U(entry.name), "GIF Image");
  EXPECT_EQ(U(entry.mime), "image/gif");
  EXPECT_EQ(entry.decoder, Id(3));
  // These ids lie just outside the valid ones: 0x10005 is one past the five decoders, 0x20004 one
  // past the four encoders, and 0x50000 belongs to no list.
  for (int32_t id : {0, 21, 22, 23, -1, 0x10005, 0x20004, 0x50000})
    EXPECT_EQ(GetFileTypeEntry(id, entry), kResultBadParameter) << id;
}

// The key is in lower case and stops before the word "Image". "All Image Files." therefore shrinks
// to "all", and "Image Files Flag.", which begins with that word, leaves nothing. JPG and JPEG
// share one key, and the Photoshop name is reduced to "psd".
TEST_F(FileTypesTest, CanonicalNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"JPEG Image", "jpeg"}, {"PNG Image", "png"},  {"Photoshop PSD (*.psd)", "psd"},
      {"JPG", "jpeg"},        {"jpeg", "jpeg"},      {"All Files (*.*)", "all files (*.*)"},
      {"All Image Files.", "all"}, {"Image Files Flag.", ""},
  };
  for (const auto& [name, key] : cases) {
    gCString text = G(name);
    CanonicalTypeName(text);
    EXPECT_EQ(U(text), key) << name;
  }
}

// Names are compared by their canonical keys, so "jpg" finds the entry called "JPEG Image".
// Photoshop is found too, although no codec in the table stands for it.
TEST_F(FileTypesTest, LookupsByName) {
  gCFTypeEntry entry;
  ASSERT_EQ(FindEncoderEntryByName(G("jpg"), entry), kResultSuccess);
  EXPECT_EQ(entry.id, 0x20001);
  ASSERT_EQ(FindEncoderEntryByName(G("Photoshop"), entry), kResultSuccess);
  EXPECT_EQ(entry.id, kFileTypePsd);
  EXPECT_EQ(FindEncoderEntryByName(G("GIF"), entry), kResultBadParameter);  // read only

  ASSERT_EQ(FindDecoderEntryByName(G("gif"), entry), kResultSuccess);
  EXPECT_EQ(entry.id, 0x10002);
  ASSERT_EQ(FindDecoderEntryByName(G("TIFF Image"), entry), kResultSuccess);
  EXPECT_EQ(entry.id, 0x10003);
  // The cut before "Image" depends on letter case. In lower case the word stays in the key, and
  // "tiff image" does not equal "tiff".
  EXPECT_EQ(FindDecoderEntryByName(G("tiff image"), entry), kResultBadParameter);  // "image" is no cut
  EXPECT_EQ(FindDecoderEntryByName(G("WEBP"), entry), kResultBadParameter);
}

// A leading dot and letter case make no difference. Image extensions are answered with ids from
// the encoder list, which is why "gif" gives 0 here although it can be decoded.
TEST_F(FileTypesTest, LookupsByExtension) {
  const std::pair<const char*, int32_t> types[] = {
      {"psd", kFileTypePsd}, {".PSD", kFileTypePsd}, {"txt", kFileTypeText}, {"wav", kFileTypeWav},
      {"vrf", kFileTypeResource}, {"jpe", 0x20001}, {".Png", 0x20003}, {"gif", 0}, {"xyz", 0},
  };
  for (const auto& [extension, id] : types) EXPECT_EQ(FindImageTypeByExtension(G(extension)), id) << extension;

  const std::pair<const char*, uint32_t> codes[] = {
      {"psd", FourCharCode("8BPS")}, {".PSD", FourCharCode("8BPS")}, {"wav", FourCharCode(".WAV")},
      {"h", FourCharCode("TEXT")},   {"png", kTypeCodeUnknown},      {"xyz", kTypeCodeUnknown},
  };
  // Type codes come from the built-in types. An extension that belongs to a codec, such as "png",
  // has no code of its own and gets the unknown one, just like "xyz".
  for (const auto& [extension, code] : codes) EXPECT_EQ(TypeCodeForExtension(G(extension)), code) << extension;
}

// The rows run in a fixed order: the caller's own entries (0 and 1), then the listed ids (2 to 4),
// then "all files" as the last row (5). Changing that order shifts every row number below.
TEST_F(FileTypesTest, ListRowsCallerEntriesFirst) {
  gCFTypeList list;
  list.AddCustomType(0, G("Lumivor Project"), G(".ptg"), kTypeCodeUnknown);
  list.AddCustomType(30, G("Preset"), G(".a,.b"), FourCharCode("PRST"));
  // The text group expands into its two members, 11 and 12. The list of ids ends at
  // kFileTypeLastIndex, so the Photoshop type written after it is not added.
  EXPECT_EQ(list.AddTypes({kFileTypeTextGroup, kFileTypeWav, kFileTypeLastIndex, kFileTypePsd}), kFileTypeLastIndex);
  ASSERT_EQ(list.GetListedIds().GetCount(), 3);  // 11, 12, 19; nothing after 22

  EXPECT_EQ(list.FindRow(kFileTypeAllFiles), 5);
  EXPECT_EQ(list.FindRow(0), 5);  // before the caller entry with id 0
  EXPECT_EQ(list.FindRow(-1), 5);
  EXPECT_EQ(list.FindRow(kFileTypeHeader), 3);
  // A type that is not listed gives -1, unlike 0 and -1 as ids, which both stand for the "all
  // files" row.
  EXPECT_EQ(list.FindRow(kFileTypePsd), -1);
  EXPECT_EQ(list.GetRowType(0), 0);
  EXPECT_EQ(list.GetRowType(2), kFileTypeText);
  EXPECT_EQ(list.GetRowType(5), kFileTypeAllFiles);
  // A row past the end counts as "all files" here, whereas GetRowTypeCode below gives 0 for such a
  // row.
  EXPECT_EQ(list.GetRowType(9), kFileTypeAllFiles);

  gCFTypeEntry entry;
  ASSERT_EQ(list.GetRowInfo(1, entry), kResultSuccess);
  EXPECT_EQ(U(entry.name), "Preset");
  ASSERT_EQ(list.GetRowInfo(4, entry), kResultSuccess);
  EXPECT_EQ(U(entry.name), "WAV Audio (*.wav)");
  // The "all files" row has no entry behind it, so the call answers kResultHandled instead of
  // success.
  EXPECT_EQ(list.GetRowInfo(5, entry), kResultHandled);
  EXPECT_EQ(list.GetRowTypeCode(0), kTypeCodeUnknown);
  EXPECT_EQ(list.GetRowTypeCode(1), FourCharCode("PRST"));
  EXPECT_EQ(list.GetRowTypeCode(5), kTypeCodeUnknown);
  EXPECT_EQ(list.GetRowTypeCode(6), 0u);

  // With 0 as the second argument the whole pattern comes back as it was given; with 1 it is the
  // first extension alone, in lower case and without star or dot.
  EXPECT_EQ(U(list.GetRowPattern(1, 0)), ".a,.b");
  EXPECT_EQ(U(list.GetRowPattern(2, 1)), "txt");
  EXPECT_EQ(U(list.GetRowPattern(5, 0)), "");
}

TEST_F(FileTypesTest, GroupsAndCodecRows) {
  gCFTypeList list;
  EXPECT_EQ(list.AddGroup(kFileTypeBothWays), kResultSuccess);
  // A single type is no group and is refused, which leaves the list as it was: four two-way codecs
  // and the Photoshop type.
  EXPECT_EQ(list.AddGroup(kFileTypePsd), kResultBadParameter);
  const CArrayT<int32_t>& ids = list.GetListedIds();
  ASSERT_EQ(ids.GetCount(), 5);
  EXPECT_EQ(ids[0], 0x30000);
  EXPECT_EQ(ids[4], kFileTypePsd);
  EXPECT_EQ(U(list.GetRowPattern(1, 1)), "jpg");
  EXPECT_EQ(U(list.GetRowPattern(1, 0)), "*.JPG;*.JPEG;*.JPE;*.JFIF");

  EXPECT_EQ(list.SelectTypeByName(G("JPEG")), kResultSuccess);
  EXPECT_EQ(list.GetDefaultType(), 0x30001);
  // An unknown name is still answered with success, but the default stays at the last type that
  // was found.
  EXPECT_EQ(list.SelectTypeByName(G("WEBP")), kResultSuccess);
  EXPECT_EQ(list.GetDefaultType(), 0x30001);
  EXPECT_EQ(list.SelectTypeByName(G("Photoshop")), kResultSuccess);
  EXPECT_EQ(list.GetDefaultType(), kFileTypePsd);
  EXPECT_EQ(U(list.GetFileTypeKey(0x30004)), "");

  gCFTypeEntry entry;
  gCFTypeList mixed;
  // The image group adds the Photoshop type alone, without the codecs. "All images" is a row of
  // its own and does not expand.
  EXPECT_EQ(mixed.AddTypes({kFileTypeImageGroup, kFileTypeAllImages, kFileTypeLastIndex}), kFileTypeLastIndex);
  ASSERT_EQ(mixed.GetListedIds().GetCount(), 2);
  EXPECT_EQ(mixed.GetListedIds()[0], kFileTypePsd);
  EXPECT_EQ(mixed.GetListedIds()[1], kFileTypeAllImages);
  ASSERT_EQ(mixed.GetRowInfo(1, entry), kResultSuccess);
  EXPECT_EQ(U(entry.name), "All Image Files.");
  // A second call appends to the ids already listed, so the new type lands in row 2.
  mixed.AddTypes({kFileTypeUnknownFile, kFileTypeLastIndex});
  ASSERT_EQ(mixed.GetRowInfo(2, entry), kResultSuccess);
  EXPECT_EQ(U(entry.name), "Unknown File Type.");
  EXPECT_EQ(entry.code, kTypeCodeUnknown);

  gCFTypeList none;
  EXPECT_EQ(none.AddTypes({kFileTypeLastIndex}), kFileTypeLastIndex);
  EXPECT_EQ(none.GetListedIds().GetCount(), 0);
}

// Without codecs the "read and write" group holds only the Photoshop type.
TEST(FileTypeList, WithoutCodecs) {
  // This test does not use the fixture, so it drops the registry itself and does not depend on
  // what ran before it.
  FreeFileTypeRegistry();
  gCFTypeList list;
  EXPECT_EQ(list.AddGroup(kFileTypeBothWays), kResultSuccess);
  ASSERT_EQ(list.GetListedIds().GetCount(), 1);
  EXPECT_EQ(list.GetListedIds()[0], kFileTypePsd);
  EXPECT_EQ(list.GetDefaultType(), 0);
  EXPECT_EQ(list.GetAllFilesFlag(), 1);
}

}  // namespace
