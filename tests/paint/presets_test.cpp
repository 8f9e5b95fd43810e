/*
 * Checks that paper presets and size presets are written byte for byte as expected, read back
 * unchanged, and refused when damaged. The tests build files by hand from a text header line
 * followed by tagged, sized records, then compare them with saved files or feed them to the
 * readers. Header texts, folder names and extensions come from the running application's string
 * table, so the application must be initialised before the helpers that look them up are used.
 * Size preset tests also point the user's config folder into a temporary folder and answer file
 * dialogs from a queue, which has to be filled before the call that opens the dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/chunk.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/mem_file.h"
#include "foundation/files/program_folders.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/resources/string_table.h"
#include "foundation/temp_folder.h"
#include "host/headless/headless_file_dialogs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_info.h"
#include "paint/layers/layer.h"
#include "paint/size_preset.h"
#include "platform/app_base.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The application with its string tables and resource file, as the program runs; message boxes
// are recorded.
class PresetApp : public CAppBase {
 public:
  // Answers success without waiting for anyone, so a test can run unattended and then look at what
  // would have been shown.
  gResult ShowMessageBox(gResult code, const gCString& text) override {
    shown.push_back({code, text});
    return kResultSuccess;
  }
  struct Box {
    gResult code;
    gCString text;
  };
  std::vector<Box> shown;
};

class PresetTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
  // string table.
  void SetUp() override { ASSERT_EQ(app.Init(), kResultSuccess); }

  // Keeps every string but `missing`.
  void DropString(uint32_t missing) {
    // Writes the table out as a stream, one entry after another as id, a zero, an empty key and
    // the text, leaves out one id, and loads the result in place of the old table.
    gCStringTable& table = app.GetStringTable();
    gCMemFile copy;
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      if (table.GetIdAt(i) == missing) continue;
      ASSERT_EQ(copy.WriteUInt(table.GetIdAt(i)), 0);
      ASSERT_EQ(copy.WriteInt(0), 0);
      ASSERT_EQ(copy.WriteWideText(gCString(u""), 0), 0);  // the program's table keeps no keys
      ASSERT_EQ(copy.WriteWideText(table.GetTextAt(i), 0), 0);
    }
    // Writing left the position at the end, so loading without this step would find no entries.
    ASSERT_EQ(copy.Rewind(), 0);
    ASSERT_EQ(table.ClearAndLoad(&copy), 0);
    // A lookup that finds nothing answers a text starting with a percent sign, which confirms that
    // the string is really gone.
    ASSERT_TRUE(GetAppString(missing, 0).GetText()[0] == u'%');
  }

  // Adds no separator, so the folder's path has to end with one for the file to land inside it.
  std::string Path(const char* name) { return folder.path() + name; }

  PresetApp app;
  TempFolder folder;
};

// Binary mode keeps CR and LF as they are. A file that cannot be opened gives an empty vector,
// which a comparison with expected bytes then reports.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates, so a loop that reuses one path never leaves the tail of a longer earlier case behind.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian builders of preset files.
void PutWide(Bytes& out, const std::u16string& text) {
  // Each UTF-16 unit becomes two bytes, low byte first: 'R' (0x0052) is written as 52 00.
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}
void PutWord(Bytes& out, uint32_t word) {
  // Shifts by 0, 8, 16 and 24 put the low byte first: 0xFE102030 becomes 30 20 10 FE.
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(word >> s));
}
// A record is a 4-byte tag, an 8-byte size and the payload, so its head takes 12 bytes. The size
// is passed apart from the payload so that tests can write a false one; -4 goes out as the words
// 0xFFFFFFFC and 0xFFFFFFFF.
void PutChunk(Bytes& out, uint32_t tag, int64_t size, const Bytes& payload) {
  PutWord(out, tag);
  PutWord(out, static_cast<uint32_t>(size));
  PutWord(out, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
  out.insert(out.end(), payload.begin(), payload.end());
}
Bytes Word(uint32_t w) {
  Bytes b;
  PutWord(b, w);
  return b;
}
// Copies the bits instead of converting the value: 1.0f becomes the bytes 00 00 80 3F.
Bytes FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return Word(w);
}
// Takes 2 * (letters + 2) bytes, as CR and LF are two bytes each as well.
Bytes WideLine(const std::u16string& text) {
  Bytes b;
  PutWide(b, text + u"\r\n");
  return b;
}
// Looks the text up in the running application, so hand-built files follow the table, and the
// answer changes once DropString has removed the id.
std::u16string Header(uint32_t id) {
  const gCString text = GetAppString(id, 0);
  return std::u16string(text.GetText(), static_cast<size_t>(text.GetLength()));
}

// Reads bytes as a paper preset through a file, as the pane does.
gResult ReadPaper(const std::string& path, const Bytes& bytes, CCanvasInfo& info) {
  // Always goes through a real file, since texts in memory streams end differently. A failed open
  // has its own result, so it is not mistaken for a reader's answer. The path is widened char by
  // char, which holds for ASCII paths.
  WriteBytes(path, bytes);
  gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
  gCFile file;
  if (file.Open(&ref, gCFile::kAccessRead) != kResultSuccess) return kResultFileOpen;
  return CCanvasInfo::Read(&file, &info);
}

// One string's text; a copy, since GetAscii answers in one shared buffer.
std::string Text(uint32_t id) { return std::string(GetAppString(id, 0).GetAscii()); }

gCFRef RefTo(const std::string& path) { return gCFRef(gCString(std::u16string(path.begin(), path.end()).c_str())); }

// --- Paper presets.

TEST_F(PresetTest, APaperPresetRoundTripsByteForByte) {
  CCanvasInfo info;
  info.name.SetText(u"Rag paper");
  info.texturePath.SetText(u"Cold Press");
  // Four different bytes, so a wrong byte order would show in the file.
  info.paperColour = 0xFE102030;
  info.paperOpacity = 200;
  info.grainScale = 0.125f;
  info.paperValue = -3.0f;
  info.grainDepth = -0.75f;
  info.paperGloss = 0.9f;
  info.paperSecondAttribute = 0.33f;
  gCFRef first = RefTo(Path("first.lmpaper"));
  ASSERT_EQ(CCanvasInfo::SaveToFile(&info, &first), kResultSuccess);

  // Built without the writer, so the test pins the layout itself: the header line, the version
  // record under tag 0, then tags 1 to 9 in rising order.
  Bytes expected;
  PutWide(expected, Header(kPaperPresetHeaderString) + u"\r\n");
  PutChunk(expected, 0, 4, Word(1));
  // Nine letters with CR and LF make 11 units, hence a size of 22 bytes.
  PutChunk(expected, 1, 2 * (9 + 2), WideLine(u"Rag paper"));
  PutChunk(expected, 2, 2 * (10 + 2), WideLine(u"Cold Press"));
  PutChunk(expected, 3, 4, Word(0xFE102030));
  PutChunk(expected, 4, 4, Word(200));
  PutChunk(expected, 5, 4, FloatWord(0.125f));
  PutChunk(expected, 6, 4, FloatWord(-3.0f));
  PutChunk(expected, 7, 4, FloatWord(-0.75f));
  PutChunk(expected, 8, 4, FloatWord(0.9f));
  PutChunk(expected, 9, 4, FloatWord(0.33f));
  EXPECT_EQ(ReadBytes(Path("first.lmpaper")), expected);

  CCanvasInfo back;
  ASSERT_EQ(ReadPaper(Path("first.lmpaper"), expected, back), kResultSuccess);
  EXPECT_EQ(back.name, info.name);
  EXPECT_EQ(back.texturePath, info.texturePath);
  EXPECT_EQ(back.paperColour, info.paperColour);
  EXPECT_EQ(back.paperOpacity, 200);
  // Compared exactly, without tolerance, because floats are stored as their bits and must not be
  // rounded on the way.
  EXPECT_EQ(back.grainDepth, -0.75f);
  EXPECT_EQ(back.paperSecondAttribute, 0.33f);
  gCFRef second = RefTo(Path("second.lmpaper"));
  // Saving what was read and getting the same bytes also covers the fields not compared one by one
  // above.
  ASSERT_EQ(CCanvasInfo::SaveToFile(&back, &second), kResultSuccess);
  EXPECT_EQ(ReadBytes(Path("second.lmpaper")), expected);
}

TEST_F(PresetTest, APresetRoundTripsThroughAMemoryStream) {
  // Memory streams end their texts with a terminator, which the lengths count.
  CCanvasInfo info;
  info.name.SetText(u"In memory");
  info.texturePath.SetText(u"Laid");
  info.grainDepth = 0.7f;
  gCMemFile memory;
  ASSERT_EQ(CCanvasInfo::Write(&info, &memory), kResultSuccess);
  CCanvasInfo back;
  // No Rewind comes between writing and reading here, yet the whole preset must be found.
  ASSERT_EQ(CCanvasInfo::Read(&memory, &back), kResultSuccess);
  EXPECT_EQ(back.name, info.name);
  EXPECT_EQ(back.texturePath, info.texturePath);
  EXPECT_EQ(back.grainDepth, 0.7f);
}

TEST_F(PresetTest, HeaderOnlyReorderedRepeatedAndUnknownRecords) {
  Bytes header;
  PutWide(header, Header(kPaperPresetHeaderString) + u"\r\n");
  CCanvasInfo defaults;
  // A header with no records is a valid file, and the record keeps the values it was constructed
  // with.
  ASSERT_EQ(ReadPaper(Path("h.lmpaper"), header, defaults), kResultSuccess);
  EXPECT_EQ(defaults.paperColour, 0xFFFFFFFAu);
  EXPECT_EQ(defaults.paperGloss, 0.3f);
  EXPECT_TRUE(defaults.name.IsEmpty());

  Bytes mixed = header;
  // The last tag comes first here, to show that records may stand in any order.
  PutChunk(mixed, 9, 4, FloatWord(0.5f));
  PutChunk(mixed, 77, 6, Bytes{1, 2, 3, 4, 5, 6});  // unknown, skipped by its size
  PutChunk(mixed, 3, 4, Word(0x11111111));
  PutChunk(mixed, 1, 4, WideLine(u""));  // an empty name is CR LF alone
  PutChunk(mixed, 3, 4, Word(0x22222222));  // the last one wins
  PutChunk(mixed, 2, 8, WideLine(u"ab"));
  CCanvasInfo info;
  // The old text must be replaced by the stored empty one; an empty name in the file does not mean
  // that the name is left alone.
  info.name.SetText(u"old");
  ASSERT_EQ(ReadPaper(Path("m.lmpaper"), mixed, info), kResultSuccess);
  EXPECT_EQ(info.paperColour, 0x22222222u);
  EXPECT_EQ(info.paperSecondAttribute, 0.5f);
  EXPECT_TRUE(info.name.IsEmpty());
  EXPECT_EQ(info.texturePath, gCString(u"ab"));
}

TEST_F(PresetTest, AnEmptyNameIsWrittenAsCrLfAlone) {
  CCanvasInfo info;
  gCFRef ref = RefTo(Path("empty.lmpaper"));
  ASSERT_EQ(CCanvasInfo::SaveToFile(&info, &ref), kResultSuccess);
  const Bytes bytes = ReadBytes(Path("empty.lmpaper"));
  // Offset of the name record: the header and its CR LF at two bytes per unit, then the version
  // record of 12 + 4 = 16 bytes.
  const size_t name_record = 2 * (Header(kPaperPresetHeaderString).size() + 2) + 16;
  // The name record is 16 bytes as well, so this guards the indexing below against reading past
  // the end.
  ASSERT_GT(bytes.size(), name_record + 16);
  EXPECT_EQ(bytes[name_record], 1);      // tag 1
  EXPECT_EQ(bytes[name_record + 4], 4);  // size 4
  EXPECT_EQ(bytes[name_record + 12], '\r');
  EXPECT_EQ(bytes[name_record + 14], '\n');
  CCanvasInfo back;
  back.name.SetText(u"x");
  ASSERT_EQ(ReadPaper(Path("empty.lmpaper"), bytes, back), kResultSuccess);
  EXPECT_TRUE(back.name.IsEmpty());
}

TEST_F(PresetTest, HeadersThatDifferAreRefused) {
  const std::u16string good = Header(kPaperPresetHeaderString);
  std::u16string one_off = good;
  // Picks a letter that differs from whatever stands there, so the header is wrong whatever its
  // text is. Index 3 needs a header of at least four units.
  one_off[3] = one_off[3] == u'x' ? u'y' : u'x';
  const std::u16string cases[] = {one_off, good + u"!", good.substr(0, good.size() - 1), u""};
  for (const std::u16string& header : cases) {
    Bytes bytes;
    PutWide(bytes, header + u"\r\n");
    // A well-formed colour record follows the wrong header. The colour staying at its default
    // shows that reading stopped at the header.
    PutChunk(bytes, 3, 4, Word(5));
    CCanvasInfo info;
    EXPECT_EQ(ReadPaper(Path("bad.lmpaper"), bytes, info), kResultBadParameter);
    EXPECT_EQ(info.paperColour, 0xFFFFFFFAu);
  }
  EXPECT_EQ(CCanvasInfo::Read(nullptr, nullptr), kResultBadParameter);
}

TEST_F(PresetTest, DamagedPaperPresetsAnswerReadOrInvalidFileAndNeverCrash) {
  Bytes header;
  PutWide(header, Header(kPaperPresetHeaderString) + u"\r\n");
  // One damaged record per case, with the stated size kept apart from the bytes that really
  // follow.
  struct Case {
    const char* what;
    uint32_t tag;
    int64_t size;
    Bytes payload;
  } const cases[] = {
      {"size 0, even as the last record", 3, 0, {}},
      {"negative size", 3, -4, Word(1)},
      {"size past the end", 3, 400, Word(1)},
      {"size past the end by one", 5, 5, Word(1)},
      {"short fixed record", 5, 2, Bytes{0, 0}},
      {"short version", 0, 3, Bytes{1, 0, 0}},
      {"name without its line end", 1, 4, Bytes{'a', 0, 'b', 0}},
      {"path whose line end lies in the next record", 2, 2, Bytes{'a', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = header;
    PutChunk(bytes, c.tag, c.size, c.payload);
    // The wording of `what` decides whether a second record is added, so rewording that case
    // changes what it tests. The second record supplies a CR LF that a reader searching past the
    // first record's two bytes would wrongly take as the path's end.
    if (std::string(c.what).find("next record") != std::string::npos) PutChunk(bytes, 1, 4, WideLine(u""));
    CCanvasInfo info;
    EXPECT_EQ(ReadPaper(Path("d.lmpaper"), bytes, info), kResultInvalidFile);
  }

  // A whole file cut at every byte: a cut at a record boundary is a valid shorter file (a header
  // ended by its CR alone counts as whole), any other cut is an error.
  CCanvasInfo full;
  full.name.SetText(u"cut");
  full.texturePath.SetText(u"Fine Grain");
  gCFRef ref = RefTo(Path("whole.lmpaper"));
  ASSERT_EQ(CCanvasInfo::SaveToFile(&full, &ref), kResultSuccess);
  const Bytes whole = ReadBytes(Path("whole.lmpaper"));
  // Two bytes less than the header line removes the LF unit and leaves the CR.
  std::vector<size_t> boundaries = {header.size() - 2, header.size()};
  // Steps from record to record using the size stored 4 bytes after each start. With the name
  // "cut", the version record takes 16 bytes and the name record 12 + 2 * 5 = 22, giving
  // boundaries 16 and 38 bytes after the header.
  for (size_t at = header.size(); at < whole.size();) {
    uint64_t size = 0;
    // Copies eight file bytes straight into an integer, which matches the file's order on a
    // little-endian machine.
    std::memcpy(&size, &whole[at + 4], 8);
    at += 12 + size;
    boundaries.push_back(at);
  }
  // Starts at 0, the empty file, and stops one byte short of the whole, so the last boundary in
  // the list is never tried.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    CCanvasInfo info;
    const gResult result = ReadPaper(Path("cut.lmpaper"), Bytes(whole.begin(), whole.begin() + cut), info);
    const bool boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
    // Away from a boundary, either error is accepted, because the answer depends on which part of
    // a record is cut.
    if (boundary)
      EXPECT_EQ(result, kResultSuccess);
    else
      EXPECT_TRUE(result == kResultReadWrite || result == kResultInvalidFile) << result;
  }
}

TEST_F(PresetTest, WritingWithoutTheHeaderTextAnswers24AndWritesNothing) {
  gCFRef ref = RefTo(Path("kept.lmpaper"));
  CCanvasInfo info;
  ASSERT_EQ(CCanvasInfo::SaveToFile(&info, &ref), kResultSuccess);
  const Bytes before = ReadBytes(Path("kept.lmpaper"));
  // Must come after the first save, which needs the header text to produce the file that is to be
  // kept.
  DropString(kPaperPresetHeaderString);
  gCMemFile memory;
  EXPECT_EQ(CCanvasInfo::Write(&info, &memory), kResultCreateObject);
  EXPECT_EQ(memory.GetSize(), 0);
  // With a changed name, a save that got through despite the missing header would alter the bytes
  // compared below.
  info.name.SetText(u"changed");
  EXPECT_EQ(CCanvasInfo::SaveToFile(&info, &ref), kResultCreateObject);
  EXPECT_EQ(ReadBytes(Path("kept.lmpaper")), before);
  EXPECT_EQ(CCanvasInfo::Write(&info, nullptr), kResultBadParameter);
}

TEST_F(PresetTest, AGrainImageIsNeverStoredSoTheLayerKeepsItsTexture) {
  auto* grain = new CImage8(3, 3);
  CCanvasInfo info;
  info.grainImage = grain;
  gCFRef ref = RefTo(Path("g.lmpaper"));
  ASSERT_EQ(CCanvasInfo::SaveToFile(&info, &ref), kResultSuccess);
  CCanvasInfo back;
  ASSERT_EQ(ReadPaper(Path("g.lmpaper"), ReadBytes(Path("g.lmpaper")), back), kResultSuccess);
  EXPECT_EQ(back.grainImage, nullptr);
  // With neither an image nor a path in the record there is nothing to load, so the answer is
  // null.
  EXPECT_EQ(CCanvasInfo::GetPaperGrain(&back), nullptr);

  CLayer layer;
  auto* texture = new CImage8(2, 2);
  texture->SetPooled(1);  // no core here to announce it to
  layer.SetPaperTexture(texture);
  ASSERT_EQ(layer.ApplyCanvasInfo(&back), kResultSuccess);
  EXPECT_EQ(layer.GetPaperTexture(), texture);
  // The texture is pooled and remains the test's, so the layer has to drop its pointer before the
  // delete.
  layer.SetPaperTexture(nullptr);
  delete texture;
  // `info` still points to the image here; the record only borrows it, and the test frees it.
  delete grain;
}

TEST_F(PresetTest, TexturesComeFromTheResourceFileByNameOrFromFiles) {
  CCanvasInfo info;
  info.texturePath.SetText(u"Fine Grain");
  // The caller owns the returned picture, and likewise the image from GetPaperGrain, so each is
  // deleted after use.
  CImage* picture = CCanvasInfo::LoadPaperTexture(&info);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 256);
  delete picture;
  CImage8* grain = CCanvasInfo::GetPaperGrain(&info);
  ASSERT_NE(grain, nullptr);
  EXPECT_EQ(grain->GetHeight(), 256);
  delete grain;

  // A picture file by its path.
  {
    CImage8 source(4, 2);
    CImNav8 nav(&source);
    // The second row holds 0, 60, 120 and 180. The last is 0xB4, which must appear in all three
    // colour channels with full alpha.
    for (int x = 0; x < 4; ++x) nav.Row(1)[x] = static_cast<uint8_t>(60 * x);
    CCanvasInfo from_grain;
    // Lending the address of a local image works because the record does not take ownership.
    from_grain.grainImage = &source;
    CImage* colour = CCanvasInfo::LoadPaperTexture(&from_grain);  // opaque grey
    ASSERT_NE(colour, nullptr);
    CImNav pixels(colour);
    EXPECT_EQ(pixels.Row(1)[3], 0xFFB4B4B4u);
    // Releases the pixels before the image is deleted, since the navigator itself lives on to the
    // end of the block.
    pixels.Unlock();
    delete colour;
  }
  info.texturePath.SetText(u"no such texture.png");
  EXPECT_EQ(CCanvasInfo::LoadPaperTexture(&info), nullptr);
  EXPECT_EQ(CCanvasInfo::GetPaperGrain(&info), nullptr);
}

TEST_F(PresetTest, EveryShippedTextureTilesAndEveryShippedPresetReadsBack) {
  for (const char16_t* name : {u"Fine Grain", u"Medium Grain", u"Rough Grain", u"Cold Press", u"Canvas Weave", u"Laid"}) {
    CCanvasInfo info;
    info.texturePath.SetText(name);
    CImage8* grain = CCanvasInfo::GetPaperGrain(&info);
    ASSERT_NE(grain, nullptr) << gCString(name).GetAscii();
    const int32_t side = grain->GetWidth();
    EXPECT_TRUE(side >= 256 && side <= 512 && grain->GetHeight() == side);
    // Across the seams the grain steps no more than inside the picture.
    CImNav8 nav(grain);
    // When the picture repeats sideways, its last column meets its first. The sum of steps across
    // that seam is compared with the sum between two neighbouring columns in the middle.
    int64_t inside = 0, seam = 0;
    for (int32_t y = 0; y < side; ++y) {
      inside += std::abs(nav.Row(y)[side / 2] - nav.Row(y)[side / 2 - 1]);
      seam += std::abs(nav.Row(y)[0] - nav.Row(y)[side - 1]);
    }
    // The extra `side` allows one level per row, so a nearly flat texture does not fail on tiny
    // differences. With side 256 and an inside sum of 1000, the seam may reach 2256.
    EXPECT_LE(seam, inside * 2 + side) << gCString(name).GetAscii();
    nav.Unlock();
    delete grain;
  }

  gCString program;
  ASSERT_EQ(GetAppFolder(program), kResultSuccess);
  gCFolderRef papers(program.Concat(GetAppString(kPaperFolderString, 0)));
  CArrayT<gCFRef*> files;
  // Fills the array with file references that the caller must delete, which the loop does after
  // reading each preset.
  ASSERT_EQ(ListFolder(papers, &files, nullptr), kResultSuccess);
  EXPECT_GE(files.GetCount(), 7);
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    gCFile file;
    ASSERT_EQ(file.Open(files[i], gCFile::kAccessRead), kResultSuccess);
    CCanvasInfo info;
    EXPECT_EQ(CCanvasInfo::Read(&file, &info), kResultSuccess);
    // A shipped preset's stored name has to equal its file name without the extension.
    EXPECT_EQ(info.name, files[i]->GetBaseName());
    // A preset may come without a texture; one that names a texture must be able to load it.
    if (!info.texturePath.IsEmpty()) {
      CImage8* grain = CCanvasInfo::GetPaperGrain(&info);
      EXPECT_NE(grain, nullptr) << info.name.GetAscii();
      delete grain;
    }
    delete files[i];
  }
}

TEST_F(PresetTest, TextsOfFilesAndPathsAreTheSameInEveryLanguage) {
  // These ids are above the largest signed 32-bit value, so they need an unsigned type.
  const uint32_t fixed[] = {3000000051, 3000000053, 3000000054, 3000000059, 3000000277, 3000000278, 3000000279};
  const uint32_t translated[] = {3000000377, 3000000378, 3000000379};
  // The table at index 0 is the one that the other two are compared with.
  gCStringTable tables[3];
  const char16_t* names[] = {u"Resources:system.vsf", u"Resources:system_FR.vsf", u"Resources:system_DE.vsf"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tables[i].LoadFile(gCString(names[i]), 1), kResultSuccess);
  for (uint32_t id : fixed) {
    SCOPED_TRACE(id);
    EXPECT_NE(tables[0].GetText(id, 0).GetText()[0], u'%');
    EXPECT_EQ(tables[1].GetText(id, 0), tables[0].GetText(id, 0));
    EXPECT_EQ(tables[2].GetText(id, 0), tables[0].GetText(id, 0));
  }
  for (uint32_t id : translated) {
    SCOPED_TRACE(id);
    // Guards the other direction: text meant for people must differ from the first table, so a
    // table copied without translation fails.
    EXPECT_NE(tables[1].GetText(id, 0), tables[0].GetText(id, 0));
    EXPECT_NE(tables[2].GetText(id, 0), tables[0].GetText(id, 0));
  }
}

// --- Size presets.

class SizePresetTest : public PresetTest {
 protected:
  // Initialises the application first, then moves the user's config folder into the temporary one,
  // so presets saved by a test never reach the real user's folder. The old value is copied at
  // once, because setenv may invalidate the pointer from getenv.
  void SetUp() override {
    PresetTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_config_ = old != nullptr;
    if (old) old_config_ = old;
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    dialogs().Clear();
  }
  // The dialogs are one shared instance and the environment belongs to the process, so both would
  // leak into later tests. A variable that was unset is removed again, not left empty.
  void TearDown() override {
    dialogs().Clear();
    if (had_config_)
      setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  host::HeadlessFileDialogs& dialogs() { return host::GetHeadlessFileDialogs(); }
  // Spells out the folder the program is expected to use below the config home. It ends with a
  // slash so that a file name can be appended directly.
  std::string PresetFolder() {
    return Path("config") + "/Oriskel/Lumivor Studio/" + Text(kSizePresetFolderString) + "/";
  }

  // The file name matters: Load takes the preset's name from it, so the default makes the name
  // "sized".
  gResult LoadBytes(const Bytes& bytes, CLM3SizePreset& preset, const char* name = "sized.lmsize") {
    WriteBytes(Path(name), bytes);
    gCFRef ref = RefTo(Path(name));
    return CLM3SizePreset::Load(&ref, &preset);
  }
  // The version follows the header text with no separator, and `around` stands on both sides of
  // the pair, ahead of the line end.
  Bytes SizeHeader(const std::u16string& around = u"", const std::u16string& version = u"1") {
    Bytes b;
    PutWide(b, around + Header(kSizePresetHeaderString) + version + around + u"\r\n");
    return b;
  }

  bool had_config_ = false;
  std::string old_config_;
};

TEST_F(SizePresetTest, SaveAsWritesIntoTheUserFolderAndLoadReadsItBack) {
  CLM3SizePreset preset;
  preset.width = 21.0f;
  preset.height = 29.7f;
  preset.resolution = 300.0f;
  preset.unit = 3;
  const std::string file = PresetFolder() + "A4.lmsize";
  // The answer is queued before SaveAs, which opens the dialog and takes it during the call.
  dialogs().QueueChoice(file, 0);
  ASSERT_EQ(CLM3SizePreset::SaveAs(&preset), kResultSuccess);
  EXPECT_TRUE(app.shown.empty());
  // The dialog starts in the user's presets folder, on the suggested name, offering the type.
  ASSERT_EQ(dialogs().requests().size(), 1u);
  const host::FileDialogRequest& request = dialogs().requests()[0];
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.folder, PresetFolder());
  EXPECT_EQ(request.file_name, Text(kSizePresetDefaultNameString) + Text(kSizePresetExtensionString));
  ASSERT_GE(request.filters.size(), 1u);
  ASSERT_EQ(request.filters[0].patterns.size(), 1u);
  EXPECT_TRUE(request.filters[0].patterns[0] == u"*.lmsize");
  // Size presets carry the version in the header line and have no version record. The order is
  // width, height, resolution, unit.
  Bytes expected = SizeHeader();
  PutChunk(expected, 0xFF003401, 4, FloatWord(21.0f));
  PutChunk(expected, 0xFF003402, 4, FloatWord(29.7f));
  PutChunk(expected, 0xFF003101, 4, FloatWord(300.0f));
  PutChunk(expected, 0xFF003400, 4, Word(3));
  EXPECT_EQ(ReadBytes(file), expected);

  CLM3SizePreset back;
  gCFRef ref = RefTo(file);
  ASSERT_EQ(CLM3SizePreset::Load(&ref, &back), kResultSuccess);
  EXPECT_EQ(back.width, 21.0f);
  EXPECT_EQ(back.height, 29.7f);
  EXPECT_EQ(back.resolution, 300.0f);
  EXPECT_EQ(back.unit, 3);
  // No record holds the name; it comes from the file, so A4.lmsize loads as "A4".
  EXPECT_EQ(back.name, gCString(u"A4"));
  EXPECT_TRUE(CLM3SizePreset::IsComplete(&back));

  // A cancelled dialog writes nothing and shows nothing.
  dialogs().QueueCancel();
  ASSERT_EQ(CLM3SizePreset::SaveAs(&preset), kResultSuccess);
  EXPECT_TRUE(app.shown.empty());
}

TEST_F(SizePresetTest, WithoutTheDefaultNameTheFileIsCalledNewSize) {
  DropString(kSizePresetDefaultNameString);
  CLM3SizePreset preset;
  preset.unit = 0;
  // No choice is queued, so the dialog ends as a cancel, yet the request with its suggested name
  // is still recorded.
  ASSERT_EQ(CLM3SizePreset::SaveAs(&preset), kResultSuccess);
  ASSERT_EQ(dialogs().requests().size(), 1u);
  EXPECT_EQ(dialogs().requests()[0].file_name, "New Size" + Text(kSizePresetExtensionString));
}

TEST_F(SizePresetTest, AFolderThatCannotBeMadeIsShownAndAnsweredZero) {
  WriteBytes(Path("config"), Bytes{1});  // a file where the config folder should be
  CLM3SizePreset preset;
  // The failure has already been shown to the user, so the caller gets success and need not report
  // it a second time.
  EXPECT_EQ(CLM3SizePreset::SaveAs(&preset), kResultSuccess);
  ASSERT_EQ(app.shown.size(), 1u);
  EXPECT_EQ(app.shown[0].text, GetAppString(kSizePresetSaveFailedString, 0));
  // A missing header is answered, not shown.
  unlink(Path("config").c_str());
  DropString(kSizePresetHeaderString);
  EXPECT_EQ(CLM3SizePreset::SaveAs(&preset), kResultCreateObject);
  // Still the one box from the first attempt, so the missing header reached the caller through the
  // result alone.
  EXPECT_EQ(app.shown.size(), 1u);
}

TEST_F(SizePresetTest, HeadersWithBlanksOrAnotherVersionLoadAndOthersAreRefused) {
  for (const std::u16string& around : {std::u16string(u""), std::u16string(u" \t "), std::u16string(u"\t")}) {
    // Version 7 and blanks around the text are both accepted, while the header text itself still
    // has to match.
    Bytes bytes = SizeHeader(around, u"7");
    PutChunk(bytes, 0xFF003400, 4, Word(2));
    CLM3SizePreset preset;
    EXPECT_EQ(LoadBytes(bytes, preset), kResultSuccess);
    EXPECT_EQ(preset.unit, 2);
    EXPECT_EQ(preset.name, gCString(u"sized"));
  }
  Bytes other;
  PutWide(other, u"Something else\r\n");
  CLM3SizePreset preset;
  EXPECT_EQ(LoadBytes(other, preset), kResultBadParameter);
  // An empty file has no line to read, which is a read error; a line with the wrong text is a bad
  // parameter.
  EXPECT_EQ(LoadBytes(Bytes{}, preset), kResultReadWrite);
  gCFRef none;  // the open dialog asks, and is cancelled
  // Cancelling is told apart from success here, because no preset was loaded, whereas a cancelled
  // SaveAs answers success.
  EXPECT_EQ(CLM3SizePreset::Load(&none, &preset), kResultHandled);
  gCFRef missing = RefTo(Path("missing.lmsize"));
  EXPECT_NE(CLM3SizePreset::Load(&missing, &preset), kResultSuccess);
}

TEST_F(SizePresetTest, RecordsAreTakenAsRawWordsUnknownOnesSkippedAndDamagedOnesRefused) {
  Bytes bytes = SizeHeader();
  // Three bytes, so the records after it are found only if the reader skips exactly the stated
  // size.
  PutChunk(bytes, 0x12345678, 3, Bytes{9, 9, 9});
  PutChunk(bytes, 0xFF003401, 4, Word(0x7FC00001));  // a NaN's bits come through unchanged
  // Longer than a float needs: the first four bytes are 1.0f, and the other four must be skipped
  // so that the next record starts in the right place.
  PutChunk(bytes, 0xFF003402, 8, Bytes{0, 0, 0x80, 0x3F, 7, 7, 7, 7});
  PutChunk(bytes, 0xFF003101, 4, FloatWord(72.0f));
  CLM3SizePreset preset;
  ASSERT_EQ(LoadBytes(bytes, preset), kResultSuccess);
  uint32_t bits;
  // A NaN never equals itself, so the test compares the bits.
  std::memcpy(&bits, &preset.width, 4);
  EXPECT_EQ(bits, 0x7FC00001u);
  EXPECT_EQ(preset.height, 1.0f);
  EXPECT_EQ(preset.unit, -1);  // no unit record
  EXPECT_FALSE(CLM3SizePreset::IsComplete(&preset));

  struct Case {
    const char* what;
    uint32_t tag;
    int64_t size;
    Bytes payload;
  } const cases[] = {
      {"size 0", 0xFF003400, 0, {}},
      {"negative", 0xFF003400, -1, Word(0)},
      {"past the end", 0x1, 100, Word(0)},
      {"short width", 0xFF003401, 2, Bytes{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = SizeHeader();
    PutChunk(damaged, c.tag, c.size, c.payload);
    CLM3SizePreset p;
    EXPECT_EQ(LoadBytes(damaged, p), kResultInvalidFile);
  }
  Bytes whole = SizeHeader();
  PutChunk(whole, 0xFF003401, 4, FloatWord(5));
  PutChunk(whole, 0xFF003400, 4, Word(1));
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CLM3SizePreset p;
    const gResult result = LoadBytes(Bytes(whole.begin(), whole.begin() + cut), p);
    // Accepts each ordinary answer, since a cut may fall in the header, inside a record or between
    // records. What counts is that every length ends in one of them.
    EXPECT_TRUE(result == kResultSuccess || result == kResultReadWrite || result == kResultInvalidFile ||
                result == kResultBadParameter)
        << cut << " " << result;
  }
}

// Uses TEST without the fixture, since the check works on the preset's fields alone and needs no
// application.
TEST(SizePresetCompleteTest, CompleteNeedsFinitePositiveSizesAndAKnownUnit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each false row spoils a single field of an otherwise complete preset, so a failure points to
  // the check that is missing. Units 0 and 3 pass while -1 and 4 fail.
  struct Case {
    float w, h, r;
    int32_t unit;
    bool complete;
  } const cases[] = {
      {100, 50, 72, 0, true}, {1, 1, 1, 3, true},   {-1, 50, 72, 0, false}, {100, 50, 72, -1, false},
      {nan, 50, 72, 0, false}, {100, inf, 72, 0, false}, {100, 50, 0, 0, false}, {100, 50, 72, 4, false},
      {-5, 50, 72, 1, false},
  };
  for (const Case& c : cases) {
    CLM3SizePreset preset;
    preset.width = c.w;
    preset.height = c.h;
    preset.resolution = c.r;
    preset.unit = c.unit;
    EXPECT_EQ(CLM3SizePreset::IsComplete(&preset), c.complete) << c.w << " " << c.h << " " << c.r << " " << c.unit;
  }
  // A preset that nobody has filled in is incomplete, and null is answered with false instead of
  // being followed.
  CLM3SizePreset fresh;
  EXPECT_FALSE(CLM3SizePreset::IsComplete(&fresh));
  EXPECT_FALSE(CLM3SizePreset::IsComplete(nullptr));
}

}  // namespace
